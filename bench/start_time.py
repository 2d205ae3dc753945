"""The editor's start to its first frame, side by side with xlogo's, whole
processes under a private Xvfb: from just before the program starts until
its window shows a picture (first_frame, built beside the benchmarks). The
two are started alternately after a warm-up, each time in a fresh folder
for the editor's recovery files, with one home folder for the whole run (so
that caches a user keeps, such as the editor's compose table, are warm after
the warm-up); the medians and their ratio are printed, with the shared
libraries each had mapped by its first frame. Run as root, both programs run
as the user nobody, as a desktop user would start them (Xlib keeps no
caches for root)."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import e2e_support as e2e  # noqa: E402

WARM_UP = 3
RUNS = 21


NOBODY = 65534
SETTLE_SECONDS = 0.3


def as_user(command):
    """The command as a desktop user runs it: under nobody when run as root."""
    if os.geteuid() != 0:
        return command
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *command]


def own_folder(prefix):
    folder = tempfile.mkdtemp(prefix=prefix)
    if os.geteuid() == 0:
        os.chown(folder, NOBODY, NOBODY)
    return folder


def first_frame(tool, command, env):
    """Milliseconds to the first frame and the libraries mapped by then."""
    # The X server is left a moment after the last program's end: it is
    # still busy with that program's leaving for tens of milliseconds, which
    # would fall on whichever program starts next.
    time.sleep(SETTLE_SECONDS)
    state = own_folder("figed-start-")
    try:
        result = subprocess.run(as_user([tool, *command]), env=dict(env, XDG_STATE_HOME=state),
                                cwd=state,
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            raise SystemExit(f"{command[0]}: {result.stderr.strip()}")
        ms, libraries = result.stdout.split()
        return float(ms), int(libraries)
    finally:
        shutil.rmtree(state, ignore_errors=True)


def main():
    figed = os.path.abspath(sys.argv[1])
    tool = os.path.join(os.path.dirname(figed), "bench", "first_frame")
    xlogo = shutil.which("xlogo")
    if not xlogo:
        print("xlogo is missing (x11-apps): start time not measured")
        return
    server = e2e.XServer()
    home = None
    try:
        # As a desktop session without a session bus would start it.
        home = own_folder("figed-home-")
        env = {k: v for k, v in server.env.items()
               if k not in ("DBUS_SESSION_BUS_ADDRESS", "XDG_CACHE_HOME", "XCOMPOSECACHE")}
        env["HOME"] = home
        programs = {"figed": [figed], "xlogo": [xlogo]}
        times = {name: [] for name in programs}
        libraries = {}
        for run in range(WARM_UP + RUNS):
            for name, command in programs.items():
                ms, mapped = first_frame(tool, command, env)
                if run >= WARM_UP:
                    times[name].append(ms)
                    libraries[name] = mapped
        figed_ms = statistics.median(times["figed"])
        xlogo_ms = statistics.median(times["xlogo"])
        print(f"start to first frame, median of {RUNS} alternate runs: "
              f"figed {figed_ms:.1f} ms ({libraries['figed']} libraries), "
              f"xlogo {xlogo_ms:.1f} ms ({libraries['xlogo']} libraries), "
              f"ratio {figed_ms / xlogo_ms:.2f}")
    finally:
        server.close()
        if home:
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
