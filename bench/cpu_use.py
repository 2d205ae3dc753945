"""Processor use of the real editor under Xvfb: idle in the menu bar, and
while a rectangle pick follows a pointer that moves every frame.

Prints processor seconds over wall seconds for each, as whole-process
figures of the figed process."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import e2e_support as e2e  # noqa: E402


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime + stime
    return ticks / os.sysconf("SC_CLK_TCK")


def measure(pid, seconds, action=None):
    start_cpu, start_wall = cpu_seconds(pid), time.time()
    while time.time() - start_wall < seconds:
        if action:
            action()
        else:
            time.sleep(0.1)
    return (cpu_seconds(pid) - start_cpu) / (time.time() - start_wall)


def main():
    figed = os.path.abspath(sys.argv[1])
    server = e2e.XServer()
    editor = None
    try:
        editor = e2e.Editor(server, figed)
        editor.settle(1.0)
        idle = measure(editor.proc.pid, 10)
        print(f"idle in the menu bar: {idle * 100:.2f} % of one core over 10 s")

        # INSERT -> rectangle, then hold the button in the drawing area and
        # move the pointer about every 16 ms for 5 s.
        editor.move(40, 8)
        editor.press()
        editor.move(40, 60)
        editor.release()
        editor.move(200, 200)
        editor.press()
        state = {"i": 0}

        def wiggle():
            state["i"] += 1
            x = 200 + (state["i"] * 7) % 200
            y = 200 + (state["i"] * 3) % 100
            sx, sy = editor.to_screen(x, y)
            server.xdotool("mousemove", sx, sy)
            time.sleep(0.016)

        dragging = measure(editor.proc.pid, 5, wiggle)
        print(f"dragging a rectangle: {dragging * 100:.2f} % of one core over 5 s")
        editor.release()
    finally:
        if editor:
            editor.kill()
        server.close()


if __name__ == "__main__":
    main()
