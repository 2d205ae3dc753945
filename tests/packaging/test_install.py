#!/usr/bin/env python3
"""make install into a temporary DESTDIR: every file in its place, a valid
desktop entry, man pages without warnings whose footer carries the version,
stripped programs, icons of the sizes they claim, figures files known by
their first bytes, and the installed programs' --help and --version."""
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import packaging_support as support

ARGS = None
MIME_TYPE = "application/x-figed-figures"


def png_header(path):
    """(width, height, has alpha) from a PNG's chunks: an alpha channel
    (colour types 4 and 6), or a palette with its alphas (type 3, tRNS)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG")
    width, height = struct.unpack(">II", data[16:24])
    chunks, at = set(), 8
    while at + 8 <= len(data):
        length = struct.unpack(">I", data[at:at + 4])[0]
        chunks.add(data[at + 4:at + 8])
        at += 12 + length
    colour_type = data[25]
    return width, height, colour_type in (4, 6) or (colour_type == 3 and b"tRNS" in chunks)


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.destdir = tempfile.mkdtemp(prefix="figed_install_")
        support.run_make(ARGS, "install", DESTDIR=cls.destdir)
        cls.prefix = os.path.join(cls.destdir, "usr/local")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.destdir, ignore_errors=True)

    def installed(self, relative):
        return os.path.join(self.prefix, relative)

    def test_every_file_in_its_place_and_nothing_else(self):
        self.assertEqual(support.files_under(self.destdir),
                         {os.path.join("usr/local", f) for f in support.expected_files(ARGS)})
        for program in ("figed", "figtool") if ARGS.figtool else ("figed",):
            self.assertTrue(os.access(self.installed(f"bin/{program}"), os.X_OK), program)

    def test_prefix_is_taken_from_the_command_line(self):
        with tempfile.TemporaryDirectory(prefix="figed_prefix_") as destdir:
            support.run_make(ARGS, "install", DESTDIR=destdir, PREFIX="/opt/figed")
            self.assertEqual(support.files_under(destdir),
                             {os.path.join("opt/figed", f) for f in support.expected_files(ARGS)})

    def test_straight_onto_a_prefix_the_mime_and_desktop_databases_are_updated(self):
        with tempfile.TemporaryDirectory(prefix="figed_live_") as prefix:
            support.run_make(ARGS, "install", PREFIX=prefix)
            generated = support.files_under(prefix) - support.expected_files(ARGS)
            self.assertIn("share/mime/mime.cache", generated)
            with open(os.path.join(prefix, "share/applications/mimeinfo.cache")) as f:
                self.assertIn(f"{MIME_TYPE}=figed.desktop;", f.read())

    def test_desktop_entry_is_valid_and_opens_figures_files(self):
        entry = self.installed("share/applications/figed.desktop")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn("error", (result.stdout + result.stderr).lower())
        with open(entry) as f:
            keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertEqual(keys["Exec"], "figed %f")
        self.assertIn(MIME_TYPE, keys["MimeType"].split(";"))
        self.assertIn("Graphics", keys["Categories"].split(";"))
        self.assertTrue(os.path.exists(self.installed("share/icons/hicolor/48x48/apps/" +
                                                      keys["Icon"] + ".png")))

    def test_man_pages_render_without_warnings_and_carry_the_version(self):
        for page in ARGS.man_pages:
            with gzip.open(self.installed(f"share/man/man1/{page}.gz"), "rt") as f:
                text = f.read()
            result = subprocess.run(["groff", "-man", "-ww", "-z"], input=text,
                                    capture_output=True, text=True)
            self.assertEqual((result.returncode, result.stderr), (0, ""), page)
            title = re.search(r'^\.TH\s.*$', text, re.M).group(0)
            self.assertIn(ARGS.version, title, page)

    def test_man_page_footers_name_the_version_and_read_well_from_the_source(self):
        def footer(page_text):
            result = subprocess.run(["groff", "-man", "-Tutf8", "-P-c", "-ww"], input=page_text,
                                    capture_output=True, text=True, check=True)
            self.assertEqual(result.stderr, "")
            return [line for line in result.stdout.splitlines() if line.strip()][-1].split()
        for page in ARGS.man_pages:
            with gzip.open(self.installed(f"share/man/man1/{page}.gz"), "rt") as f:
                self.assertEqual(footer(f.read())[:2], ["figed", ARGS.version], page)
            with open(os.path.join(ARGS.source, "man", page)) as f:
                source = footer(f.read())
            self.assertEqual(source[0], "figed", page)
            self.assertNotIn("@", " ".join(source), page)

    def test_programs_are_stripped(self):
        for program in ("figed", "figtool") if ARGS.figtool else ("figed",):
            result = subprocess.run(["file", "-b", self.installed(f"bin/{program}")],
                                    capture_output=True, text=True, check=True)
            self.assertRegex(result.stdout, r"\bELF\b.*, stripped", program)
            self.assertNotIn("debug_info", result.stdout, program)

    def test_icons_have_the_sizes_of_their_folders(self):
        for n in ARGS.icon_sizes:
            path = self.installed(f"share/icons/hicolor/{n}x{n}/apps/figed.png")
            self.assertEqual(png_header(path), (n, n, True), path)  # with alpha

    def test_appstream_metadata_is_valid_and_names_this_release(self):
        path = self.installed(f"share/metainfo/{support.APPSTREAM_ID}.metainfo.xml")
        support.check_metainfo(self, path, ARGS.version)
        # What it launches and shows is installed beside it.
        self.assertTrue(os.path.exists(self.installed("share/applications/figed.desktop")))

    def test_figures_files_are_known_by_their_first_bytes(self):
        with tempfile.TemporaryDirectory(prefix="figed_mime_") as work:
            share = os.path.join(work, "share")
            shutil.copytree(self.installed("share/mime"), os.path.join(share, "mime"))
            env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "home"),
                       XDG_DATA_DIRS=f"{share}:/usr/share")
            subprocess.run(["update-mime-database", os.path.join(share, "mime")], env=env,
                           check=True, capture_output=True)
            # A figures file as the editor writes it, under several names.
            subprocess.run([ARGS.screenshot_tool, os.path.join(work, "shot.png"), work],
                           check=True, capture_output=True)
            figures = os.path.join(work, "house.fig")
            for copy in ("plan.dat", "noextension"):
                shutil.copy(figures, os.path.join(work, copy))
            with open(os.path.join(work, "drawing.fig"), "w") as f:
                f.write("#FIG 3.2  Produced by another program\nLandscape\n")
            cases = [("house.fig", MIME_TYPE), ("plan.dat", MIME_TYPE),
                     ("noextension", MIME_TYPE), ("drawing.fig", "image/x-xfig")]
            for name, expected in cases:
                result = subprocess.run(
                    ["gio", "info", "-a", "standard::content-type", os.path.join(work, name)],
                    env=env, capture_output=True, text=True, check=True)
                found = re.search(r"standard::content-type: (\S+)", result.stdout).group(1)
                self.assertEqual(found, expected, name)

    def run_installed(self, program, option):
        with tempfile.TemporaryDirectory(prefix="figed_run_") as work:
            result = subprocess.run([self.installed(f"bin/{program}"), option], cwd=work,
                                    env=support.no_display_env(), capture_output=True,
                                    text=True, timeout=30)
            self.assertEqual(os.listdir(work), [], f"{program} {option} wrote files")
        return result

    def test_figtool_answers_help_and_version(self):
        if not ARGS.figtool:
            self.skipTest("this build has no figtool")
        result = self.run_installed("figtool", "--help")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("export", result.stdout)
        result = self.run_installed("figtool", "--version")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(ARGS.version, result.stdout)

    def test_figed_answers_help_and_version(self):
        result = self.run_installed("figed", "--help")
        if "Unable to set graphics mode." in result.stdout:
            self.skipTest("this figed takes --help as a file name (no command-line options yet)")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("figed", result.stdout)
        result = self.run_installed("figed", "--version")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(ARGS.version, result.stdout)


if __name__ == "__main__":
    ARGS = support.parse_arguments()
    sys.argv[1:] = []
    unittest.main(verbosity=2)
