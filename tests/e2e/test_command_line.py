"""The real program's command line: --help and --version answer on standard
output with status 0 and open no window; bad arguments give one line on
standard error, status 2, and create nothing."""

import os
import subprocess
import tempfile

import e2e_support as e2e
from e2e_support import check


def run(figed, *arguments, cwd):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([figed, *arguments], env=env, cwd=cwd, capture_output=True,
                          timeout=30)


def test_help_version_and_usage_errors(server, figed):
    with tempfile.TemporaryDirectory() as folder:
        for option in ("--help", "--version"):
            result = run(figed, option, cwd=folder)
            check(result.returncode == 0, f"{option} ended with {result.returncode}")
            check(result.stdout and not result.stderr, f"{option} wrote {result!r}")
        version = run(figed, "--version", cwd=folder).stdout.decode()
        check(version.startswith("figed ") and version.count("\n") == 1,
              f"--version printed {version!r}")
        for arguments in (["--bogus"], [""], ["sub/"], ["a", "-b"]):
            result = run(figed, *arguments, cwd=folder)
            check(result.returncode == 2, f"{arguments} ended with {result.returncode}")
            err = result.stderr.decode()
            check(err.startswith("figed: ") and err.count("\n") == 1 and not result.stdout,
                  f"{arguments} wrote {result!r}")
        check(os.listdir(folder) == [], f"files were created: {os.listdir(folder)}")


def test_answers_that_cannot_be_written(server, figed):
    """A full disk or a closed standard output is a write error, status 2."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    with tempfile.TemporaryDirectory() as folder:
        for option in ("--help", "--version"):
            with open("/dev/full", "w") as full:
                result = subprocess.run([figed, option], env=env, cwd=folder, stdout=full,
                                        stderr=subprocess.PIPE, timeout=30)
            err = result.stderr.decode()
            check(result.returncode == 2 and err == "figed: write error: No space left on device\n",
                  f"{option} > /dev/full: {result.returncode} {err!r}")
            result = subprocess.run(["sh", "-c", f'"$0" {option} >&-', figed], env=env,
                                    cwd=folder, stderr=subprocess.PIPE, timeout=30)
            err = result.stderr.decode()
            check(result.returncode == 2 and err == "figed: write error: Bad file descriptor\n",
                  f"{option} >&-: {result.returncode} {err!r}")


if __name__ == "__main__":
    e2e.run([test_help_version_and_usage_errors, test_answers_that_cannot_be_written])
