#!/usr/bin/env python3
"""make deb: the package holds the install under /usr, declares the
runtime libraries as Debian names them, installs into a temporary root with
dpkg and leaves nothing behind when removed."""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import packaging_support as support

ARGS = None


def dpkg_deb(*arguments):
    return subprocess.run(["dpkg-deb", *arguments], check=True, capture_output=True,
                          text=True).stdout


class DebTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="figed_deb_")
        support.run_make(ARGS, "deb", DEB_DIR=cls.work)
        packages = glob.glob(os.path.join(cls.work, "*.deb"))
        if len(packages) != 1:
            raise AssertionError(f"make deb made {packages}")
        cls.package = packages[0]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_name_carries_the_version(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                              text=True, check=True).stdout.strip()
        self.assertEqual(os.path.basename(self.package), f"figed_{ARGS.version}_{arch}.deb")

    def test_contents_are_the_install_under_usr(self):
        entries = [line.split()[-1] for line in dpkg_deb("-c", self.package).splitlines()]
        self.assertTrue(all(e.startswith("./usr/") for e in entries), entries)
        files = {e[len("./usr/"):] for e in entries if not e.endswith("/")}
        self.assertEqual(files, support.expected_files(ARGS))

    def test_control_fields_and_dependencies(self):
        fields = dict(re.findall(r"^(\S+): (.*)$", dpkg_deb("-f", self.package), re.M))
        self.assertEqual((fields["Package"], fields["Version"], fields["Section"]),
                         ("figed", ARGS.version, "graphics"))
        depends = {d.split()[0] for d in fields["Depends"].split(", ")}
        # Computed from the programs' libraries, named as Debian names them.
        wanted = {"libc6", "libstdc++6", "libsdl2-2.0-0"}
        if ARGS.figtool:
            wanted.add("libcairo2")
        self.assertLessEqual(wanted, depends)

    def test_installs_into_a_root_and_removes_cleanly(self):
        root = os.path.join(self.work, "root")
        admin = os.path.join(root, "var/lib/dpkg")
        for folder in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(admin, folder))
        open(os.path.join(admin, "status"), "w").close()
        dpkg = ["dpkg", f"--root={root}", "--log=/dev/null"]
        # The empty root has none of the libraries: only their presence
        # is forced, everything else dpkg checks as usual.
        subprocess.run(dpkg + ["--force-depends", "-i", self.package], check=True,
                       capture_output=True, text=True)
        status = subprocess.run(dpkg + ["-s", "figed"], check=True, capture_output=True,
                                text=True).stdout
        self.assertIn("Status: install ok installed", status)
        installed = support.files_under(os.path.join(root, "usr"))
        self.assertEqual(installed, support.expected_files(ARGS))
        subprocess.run(dpkg + ["--force-depends", "-P", "figed"], check=True,
                       capture_output=True, text=True)
        self.assertEqual(support.files_under(os.path.join(root, "usr")), set())


if __name__ == "__main__":
    ARGS = support.parse_arguments()
    sys.argv[1:] = []
    unittest.main(verbosity=2)
