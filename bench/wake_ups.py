"""Wake-ups of the real editor at rest in the menu bar, beside xlogo's, both
on one private X server and traced by strace side by side over the same
seconds.

A wake-up is a return from a call that waits (poll, select, epoll, futex,
a sleep) in any thread of the process. Prints, for each program, wake-ups
a second and system calls a second."""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import e2e_support as e2e  # noqa: E402

SECONDS = 10
WAITS = {"poll", "ppoll", "select", "pselect6", "epoll_wait", "epoll_pwait", "epoll_pwait2",
         "futex", "nanosleep", "clock_nanosleep", "restart_syscall"}
# "1234  poll([...], 1, -1) = 1" or "1234  <... poll resumed>...) = 1"
CALL = re.compile(r"^\d+\s+(?:<\.\.\. (\w+) resumed>|(\w+)\().*\)\s+=\s")


def counts(trace_path):
    """(wake-ups, system calls) completed in a trace."""
    wakes = calls = 0
    with open(trace_path) as trace:
        for line in trace:
            match = CALL.match(line)
            if not match:
                continue  # unfinished, detached, or a signal
            calls += 1
            if (match.group(1) or match.group(2)) in WAITS:
                wakes += 1
    return wakes, calls


def trace(pids):
    """Traces every pid over the same SECONDS; returns {pid: (wakes, calls)}."""
    folder = tempfile.mkdtemp(prefix="figed-wakeups-")
    tracers = {}
    for pid in pids:
        path = os.path.join(folder, f"{pid}.trace")
        tracers[pid] = (path, subprocess.Popen(["strace", "-f", "-qq", "-o", path, "-p", str(pid)],
                                               stderr=subprocess.DEVNULL))
    time.sleep(SECONDS)
    for _, tracer in tracers.values():
        tracer.terminate()
    for _, tracer in tracers.values():
        tracer.wait(timeout=10)
    return {pid: counts(path) for pid, (path, _) in tracers.items()}


def main():
    figed = os.path.abspath(sys.argv[1])
    server = e2e.XServer()
    editor = xlogo = None
    try:
        editor = e2e.Editor(server, figed)
        xlogo = subprocess.Popen(["xlogo"], env=server.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        time.sleep(1.5)  # both drawn and at rest
        result = trace([editor.proc.pid, xlogo.pid])
        for name, pid in (("figed", editor.proc.pid), ("xlogo", xlogo.pid)):
            wakes, calls = result[pid]
            print(f"{name} at rest: {wakes / SECONDS:.1f} wake-ups a second, "
                  f"{calls / SECONDS:.1f} system calls a second (over {SECONDS} s, side by side)")
    finally:
        if xlogo:
            xlogo.kill()
            xlogo.wait()
        if editor:
            editor.kill()
        server.close()


if __name__ == "__main__":
    main()
