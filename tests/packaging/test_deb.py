#!/usr/bin/env python3
"""make deb: the package holds the install under /usr, declares the
runtime libraries as Debian names them, passes lintian without errors,
carries a machine-readable copyright file and a changelog of its version,
installs into a temporary root with dpkg and leaves nothing behind when
removed."""
import email.utils
import glob
import gzip
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import packaging_support as support

ARGS = None
DEP5_FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
# Debian's parser of the copyright format is a module of Debian's Python.
DEBIAN_PYTHON = "/usr/bin/python3"


def dpkg_deb(*arguments):
    return subprocess.run(["dpkg-deb", *arguments], check=True, capture_output=True,
                          text=True).stdout


def packaged_file(package, path):
    """The bytes of one file of the package's data."""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", package], check=True,
                          capture_output=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        return archive.extractfile("./" + path).read()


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
        # Computed from the programs' libraries, named as Debian names them,
        # with the packages of the libraries loaded on first use.
        wanted = {"libc6", "libstdc++6", "libsdl2-2.0-0"}
        loaded = ["libpng16.so.16", "libz.so.1"] + (["libcairo.so.2"] if ARGS.figtool else [])
        for soname in loaded:
            owner = subprocess.run(["dpkg-query", "-S", "*/" + soname], capture_output=True,
                                   text=True, check=True).stdout
            wanted.add(owner.split(":")[0])
        self.assertLessEqual(wanted, depends)

    def test_passes_lintian_without_errors(self):
        result = subprocess.run(["lintian", "--fail-on", "error", "--no-tag-display-limit",
                                 self.package], capture_output=True, text=True, timeout=240)
        errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual((result.returncode, errors), (0, []), result.stdout + result.stderr)

    def test_copyright_file_is_machine_readable_and_names_every_licence(self):
        path = os.path.join(self.work, "copyright")
        with open(path, "wb") as f:
            f.write(packaged_file(self.package, "usr/share/doc/figed/copyright"))
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dep5_summary.py")
        result = subprocess.run([DEBIAN_PYTHON, script, path], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        summary = json.loads(result.stdout)
        self.assertEqual((summary["format"], summary["upstream_name"]), (DEP5_FORMAT, "figed"))
        self.assertEqual(summary["files"][0]["patterns"], ["*"])
        for paragraph in summary["files"]:
            self.assertTrue(paragraph["copyright"], paragraph)
            # A licence is given in full where it is named or in a paragraph
            # of its own.
            self.assertTrue(paragraph["has_text"] or summary["licenses"].get(paragraph["license"]),
                            paragraph)
        # The console fonts built into the programs, each with its terms.
        named = {pattern for p in summary["files"] for pattern in p["patterns"]}
        self.assertLessEqual(set(ARGS.fonts), named)

    def test_changelog_begins_with_this_version(self):
        changelog = gzip.decompress(packaged_file(self.package,
                                                  "usr/share/doc/figed/changelog.gz")).decode()
        first = changelog.splitlines()[0]
        self.assertRegex(first, rf"^figed \({re.escape(ARGS.version)}\) \w+; urgency=\w+$")

    def test_carries_appstream_metadata_of_its_changelogs_release(self):
        relative = f"usr/share/metainfo/{support.APPSTREAM_ID}.metainfo.xml"
        path = os.path.join(self.work, os.path.basename(relative))
        with open(path, "wb") as f:
            f.write(packaged_file(self.package, relative))
        support.check_metainfo(self, path, ARGS.version)
        changelog = gzip.decompress(packaged_file(self.package,
                                                  "usr/share/doc/figed/changelog.gz")).decode()
        version = re.match(r"^figed \(([^)]+)\)", changelog).group(1)
        date = email.utils.parsedate_to_datetime(
            re.search(r"^ -- .*?  (.+)$", changelog, re.M).group(1)).date().isoformat()
        release = ElementTree.parse(path).getroot().find("releases/release")
        self.assertEqual((release.get("version"), release.get("date")), (version, date))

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
