"""Shared by the install, package and run tests: the command line CMake
passes, the files an install must hold, and make as a user would run it."""
import argparse
import os
import subprocess
import xml.etree.ElementTree as ElementTree

# The editor's AppStream component, which names its metainfo file.
APPSTREAM_ID = "invalid.figed.figed"


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--icon-sizes", required=True)
    parser.add_argument("--man-sources", required=True)
    parser.add_argument("--screenshot-tool", required=True)
    parser.add_argument("--fonts", required=True)
    parser.add_argument("--figtool", action="store_true")
    args = parser.parse_args()
    args.icon_sizes = [int(s) for s in args.icon_sizes.split(";")]
    args.fonts = args.fonts.split(";")
    args.man_sources = args.man_sources.split(";")
    args.man_pages = [os.path.basename(p) for p in args.man_sources]
    return args


def expected_files(args):
    """Every file an install holds, relative to the prefix."""
    files = {"bin/figed", "share/applications/figed.desktop", "share/mime/packages/figed.xml",
             "share/doc/figed/copyright", "share/doc/figed/changelog.gz",
             f"share/metainfo/{APPSTREAM_ID}.metainfo.xml"}
    if args.figtool:
        files.add("bin/figtool")
    files |= {f"share/man/man1/{page}.gz" for page in args.man_pages}
    files |= {f"share/icons/hicolor/{n}x{n}/apps/figed.png" for n in args.icon_sizes}
    return files


def files_under(root):
    """Every file (not folder) below root, relative to it."""
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def make_command(args, target, **variables):
    """make TARGET in the source tree, on this build unless BUILD is given,
    and the environment without make's own variables of an outer make
    (ctest under make test)."""
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
    variables = {"BUILD": args.build, **variables}
    command = ["make", "-s", "-C", args.source, target]
    command += [f"{k}={v}" for k, v in variables.items()]
    return command, env


def run_make(args, target, **variables):
    """make TARGET as make_command puts it; a failure fails the test."""
    command, env = make_command(args, target, **variables)
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=240)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed:\n{result.stdout}\n{result.stderr}")
    return result


DISPLAY_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")


def no_display_env(env=None):
    """The environment (this process's unless given) without a display, so
    a program that would open a window cannot and ends instead of waiting."""
    env = dict(os.environ if env is None else env)
    for name in DISPLAY_VARIABLES:
        env.pop(name, None)
    return env


def check_metainfo(test, path, version):
    """The AppStream metadata at path passes appstreamcli's validation
    (offline) and describes the editor: its id, desktop entry, licence,
    screenshot, content rating, and this version as its release."""
    result = subprocess.run(["appstreamcli", "validate", "--no-net", path], capture_output=True,
                            text=True)
    test.assertEqual(result.returncode, 0, result.stdout + result.stderr)
    root = ElementTree.parse(path).getroot()
    test.assertEqual(root.get("type"), "desktop-application")
    test.assertEqual(root.findtext("id"), APPSTREAM_ID)
    test.assertEqual(os.path.basename(path), f"{APPSTREAM_ID}.metainfo.xml")
    test.assertEqual(root.findtext("launchable"), "figed.desktop")
    test.assertEqual(root.findtext("project_license"), "LicenseRef-proprietary")
    for field in ("name", "summary", "description/p"):
        test.assertTrue((root.findtext(field) or "").strip(), field)
    image = root.findtext("screenshots/screenshot/image") or ""
    test.assertTrue(image.endswith("/docs/figed-screenshot.png"), image)
    test.assertIsNotNone(root.find("content_rating"))
    releases = [r.get("version") for r in root.findall("releases/release")]
    test.assertEqual(releases[:1], [version])
