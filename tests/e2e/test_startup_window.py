"""The real editor starts in a window titled FIGURES EDITOR with its menu
bar, title and status bar, ends when the window is closed, refuses to
start without a display, and launches no session bus where there is none."""

import os
import stat
import subprocess
import tempfile

import e2e_support as e2e
from e2e_support import check

BLUE, LIGHT_BLUE, WHITE, DARK_GREY, BLACK = 1, 9, 15, 8, 0


def test_layout_and_close(server, figed):
    editor = e2e.Editor(server, figed)
    try:
        check(editor.width >= 640 and editor.height >= 480,
              f"window {editor.width}x{editor.height} is smaller than the screen")
        screen = editor.screen()
        screen.save("/tmp/figed-startup.png")

        # Title "FIGURES EDITOR" from column 34 of row 1, white on black.
        title = "FIGURES EDITOR"
        for i, letter in enumerate(title):
            inked = screen.cell_has_ink(34 + i, 1)
            check(inked == (letter != " "), f"title cell {34 + i} ({letter!r}) ink {inked}")
        check(screen.count(264, 0, 375, 15, WHITE) > 100, "title text is not white")

        # Six bordered buttons: blue 3-pixel side borders, light blue fill,
        # their labels written from column 1 of each button.
        # Frames start at x 0, 80, 160, 392, 464, 544; each later button is
        # painted over the right edge of the one before.
        frame_lefts = [0, 80, 160, 392, 464, 544]
        labels = {2: "INSERT", 12: "CHANGE", 22: "FIGURES", 51: "FILES", 60: "VERSION", 70: "EXIT"}
        for left in frame_lefts:
            check(screen.colour(left + 1, 17) == BLUE, f"button at {left}: left border")
            check(screen.colour(left + 20, 17) == LIGHT_BLUE, f"button at {left}: fill")
            check(screen.colour(left + 20, 20) == BLUE, f"button at {left}: bottom border")
        check(screen.colour(638, 10) == BLUE, "last button: right border")
        for column, label in labels.items():
            for i in range(len(label)):
                check(screen.cell_has_ink(column + i, 1), f"label {label} letter {i} missing")

        # Status bar along the last row: blue border, light blue fill.
        check(screen.colour(1, 470) == BLUE, "status bar left border")
        check(screen.colour(300, 460) == BLUE, "status bar top border")
        check(screen.count(100, 462, 600, 463, LIGHT_BLUE) > 900, "status bar fill")

        # Figure window between them: black, grey side borders, the origin
        # mark at its centre.
        check(screen.colour(0, 240) == DARK_GREY, "figure window left border")
        check(screen.colour(639, 240) == DARK_GREY, "figure window right border")
        check(screen.count(100, 100, 200, 200, BLACK) == 101 * 101, "figure window not clear")
        check(screen.colour(320, 240) == BLUE and screen.colour(310, 240) == BLUE
              and screen.colour(320, 230) == BLUE, "origin mark at the centre")

        editor.close_window()
        status, out, err = editor.wait()
        check(status == 1, f"closing the window ended with status {status}: {err}")
    finally:
        editor.kill()


def test_no_display(server, figed):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "SDL_VIDEODRIVER",
                                                            "WAYLAND_DISPLAY")}
    result = subprocess.run([figed], env=env, capture_output=True, timeout=30)
    check(result.stdout == b"Unable to set graphics mode.",
          f"no display printed {result.stdout!r}")
    check(result.returncode == 2, f"no display ended with status {result.returncode}")


def test_no_session_bus_launched(server, figed):
    # A desktop without a session bus: none named, none at its usual place,
    # and a dbus-launch first on the path that notes when it is run.
    folder = tempfile.mkdtemp(prefix="figed-bus-")
    runtime = os.path.join(folder, "runtime")
    os.mkdir(runtime)
    marker = os.path.join(folder, "launched")
    launcher = os.path.join(folder, "dbus-launch")
    with open(launcher, "w") as script:
        script.write(f"#!/bin/sh\necho \"$@\" >> {marker}\nexit 1\n")
    os.chmod(launcher, stat.S_IRWXU)
    kept = server.env
    server.env = {k: v for k, v in kept.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
    server.env.update(PATH=folder + os.pathsep + kept.get("PATH", ""), XDG_RUNTIME_DIR=runtime)
    editor = None
    try:
        editor = e2e.Editor(server, figed)
        check(editor.screen().cell_has_ink(34, 1), "the editor did not draw its screen")
        if os.path.exists(marker):
            with open(marker) as launched:
                raise e2e.E2EError(f"a session bus was launched: dbus-launch {launched.read().strip()}")
    finally:
        server.env = kept
        if editor:
            editor.kill()


if __name__ == "__main__":
    e2e.run([test_layout_and_close, test_no_display, test_no_session_bus_launched])
