"""The editor is open on plan.fig when, in a shell, figtool compacts the file
and renames a figure in it (both replace or rewrite the file under its
name). FIGURES > list then shows the new name, edit finds that figure and
draws its own elements, and the undo of an edit leaves the window's frame
as start-up drew it."""

import os
import struct
import subprocess
import tempfile

import e2e_support as e2e
from e2e_support import check

FIG_VERSION = 321091
MOVE, DRAW = 1, 2
DEV_LEFT, DEV_RIGHT, DEV_TOP, DEV_BOTTOM = 0, 639, 20, 459
H = (DEV_BOTTOM - DEV_TOP) / (DEV_RIGHT - DEV_LEFT)
MIN_X, MAX_X, MIN_Y, MAX_Y = -0.5, 0.5, -H / 2, H / 2
FIGURES_X = 190
LIST, EDIT = 3, 6  # screen rows of the FIGURES drop-down


def world(dx, dy):
    nx = (dx - DEV_LEFT) / (DEV_RIGHT - DEV_LEFT)
    ny = (DEV_BOTTOM - dy) / (DEV_BOTTOM - DEV_TOP)
    return MIN_X + (MAX_X - MIN_X) * nx, MIN_Y + (MAX_Y - MIN_Y) * ny


def record(name, points, deleted=0):
    raw_name = name.encode().ljust(17, b"\0")
    out = struct.pack("<ihB17sfff", FIG_VERSION, len(points), deleted, raw_name, 1.0, 0.0, 0.0)
    for i, (x, y) in enumerate(points):
        out += struct.pack("<hff", MOVE if i == 0 else DRAW, *world(x, y))
    return out


def figtool(figed, *args):
    tool = os.path.join(os.path.dirname(figed), "figtool")
    run = subprocess.run([tool, *args], capture_output=True, text=True, timeout=30)
    check(run.returncode == 0, f"figtool {' '.join(args)}: {run.stderr}")


def title(editor):
    return editor.server.xdotool("getwindowname", editor.window).strip()


def test_list_and_edit_follow_the_replaced_file(server, figed):
    folder = tempfile.mkdtemp(prefix="figed-e2e-")
    with open(os.path.join(folder, "plan.fig"), "wb") as out:
        out.write(record("OLD", [(100, 100), (120, 100)], deleted=1)
                  + record("ONE", [(100, 300), (200, 300)])
                  + record("TWO", [(300, 150), (500, 150)]))
    editor = e2e.Editor(server, figed, args=("plan.fig",), cwd=folder)
    try:
        start = editor.screen()
        figtool(figed, "compact", os.path.join(folder, "plan.fig"))
        figtool(figed, "rename", os.path.join(folder, "plan.fig"), "TWO", "NEWNAME")

        e2e.choose(editor, FIGURES_X, LIST)
        listed = editor.screen()
        # ONE at column 2, the second name at column 22: seven letters.
        check(all(listed.cell_has_ink(2 + i, 3) for i in range(3)), "ONE is not listed")
        check(all(listed.cell_has_ink(22 + i, 3) for i in range(7)),
              "NEWNAME is not listed (the list read the file as it was)")

        e2e.choose(editor, FIGURES_X, EDIT)
        e2e.answer(editor, "newname")
        e2e.wait_for(lambda: title(editor) == "FIGURES EDITOR - NEWNAME (plan.fig)",
                     f"the title of the loaded figure (is {title(editor)!r})")
        edited = editor.screen()
        check(edited.colour(400, 150) == 7, "NEWNAME's line is not drawn")
        check(edited.colour(150, 300) == 0, "ONE's line is drawn: another figure was loaded")

        # Delete the line, then take that back: both redraws keep the frame.
        e2e.click_in_place(editor, 400, 150)
        editor.key("Delete")
        editor.key("ctrl+z")
        editor.settle()
        undone = editor.screen()
        check(undone.colour(400, 150) == 7, "the undo did not bring the line back")
        for y in range(21, 459):
            for x in (0, 639):
                check(undone.colour(x, y) == start.colour(x, y) == 8,
                      f"the side border at ({x},{y}) is not as start-up drew it")
        for x in range(640):
            check(undone.colour(x, 20) == start.colour(x, 20),
                  f"the menu bar's bottom row at x = {x} is not as start-up drew it")
    finally:
        editor.kill()


if __name__ == "__main__":
    e2e.run([test_list_and_edit_follow_the_replaced_file])
