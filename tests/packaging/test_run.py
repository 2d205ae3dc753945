#!/usr/bin/env python3
"""make run on a fresh build tree, as a newcomer's first command: it builds
the editor and what the editor links, nothing else (no tests, tools or
figtool), and starts it; here without a display, so the editor says it has
no graphics mode and ends. The editor it built holds no test code."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

import packaging_support as support

ARGS = None
# Libraries that only tests, tools and figtool link.
NOT_FOR_THE_EDITOR = ("libdevice_scripted.a", "libtest_support.a", "libfigtool_core.a")
# Test code the editor must not carry: what it is, and a pattern of its symbols.
TEST_CODE = [("the scripted host", "dev::ScriptedHost"), ("the tests' support", "test_support::")]


def is_elf_program(path):
    if not os.access(path, os.X_OK) or os.path.islink(path):
        return False
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def built_files(root):
    """Programs and static libraries below root, relative to it, leaving out
    CMake's own probes of the compilers."""
    programs, libraries = set(), set()
    for folder, folders, names in os.walk(root):
        folders[:] = [f for f in folders if f != "CMakeFiles"]
        for name in names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if name.endswith(".a"):
                libraries.add(relative)
            elif is_elf_program(path):
                programs.add(relative)
    return programs, libraries


def run_command(tree):
    """make run on the tree, in make_command's environment without a display:
    with one the editor would open its window and wait."""
    command, env = support.make_command(ARGS, "run", BUILD=tree, JOBS="8")
    return command, support.no_display_env(env)


class RunEnvironmentTest(unittest.TestCase):
    def test_no_display_and_no_outer_make(self):
        outer = {"DISPLAY": ":7", "WAYLAND_DISPLAY": "wayland-7", "SDL_VIDEODRIVER": "x11",
                 "MAKEFLAGS": "-j1 --jobserver-auth=3,4", "MFLAGS": "-j1", "MAKELEVEL": "1",
                 "HOME": "/home/someone"}
        with mock.patch.dict(os.environ, outer):
            _, env = run_command("tree")
        for name in (*support.DISPLAY_VARIABLES, "MAKEFLAGS", "MFLAGS", "MAKELEVEL"):
            self.assertFalse(name in env, f"{name} reaches make run")
        self.assertEqual(env.get("HOME"), "/home/someone", "the rest of the environment goes on")


class RunTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tree = tempfile.mkdtemp(prefix="figed_run_tree_")
        cls.work = tempfile.mkdtemp(prefix="figed_run_")
        command, env = run_command(cls.tree)
        cls.result = subprocess.run(command, env=env, cwd=cls.work, capture_output=True,
                                    text=True, timeout=840)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tree, ignore_errors=True)
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_starts_the_editor(self):
        self.assertIn("Unable to set graphics mode.", self.result.stdout,
                      self.result.stdout + self.result.stderr)

    def test_builds_the_editor_alone(self):
        programs, libraries = built_files(self.tree)
        self.assertEqual(programs, {"figed"}, self.result.stdout + self.result.stderr)
        for library in NOT_FOR_THE_EDITOR:
            self.assertNotIn(library, libraries)

    def test_the_editor_and_its_libraries_hold_no_test_code(self):
        _, libraries = built_files(self.tree)
        for built in ["figed", *sorted(libraries)]:
            symbols = subprocess.run(["nm", "-C", os.path.join(self.tree, built)],
                                     capture_output=True, text=True, check=True).stdout
            for what, pattern in TEST_CODE:
                found = [line for line in symbols.splitlines() if pattern in line]
                self.assertEqual(found[:3], [], f"{built} holds {what}")


if __name__ == "__main__":
    ARGS = support.parse_arguments()
    sys.argv[1:] = []
    unittest.main(verbosity=2)
