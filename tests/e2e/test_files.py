"""A new user draws a figure, saves it under a typed name into a typed file,
starts a new figure, lists the file, edits the saved figure back, adds to
it, saves it again and exits with Confirm. Every byte of the file is
checked against what the picks must have produced."""

import math
import os
import struct

import e2e_support as e2e
from e2e_support import check

FIG_VERSION = 321091
DETAIL_EMPTY, MOVE, DRAW, CIRCLE = -1, 1, 2, 3

# Figure window 1 lies between the menu row (frame bottom 20) and the status
# line (frame top 459), full width; world x runs -0.5..0.5, y -h/2..h/2.
DEV_LEFT, DEV_RIGHT, DEV_TOP, DEV_BOTTOM = 0, 639, 20, 459
H = (DEV_BOTTOM - DEV_TOP) / (DEV_RIGHT - DEV_LEFT)
MIN_X, MAX_X, MIN_Y, MAX_Y = -0.5, 0.5, -H / 2, H / 2


def world(dx, dy):
    nx = (dx - DEV_LEFT) / (DEV_RIGHT - DEV_LEFT)
    ny = (DEV_BOTTOM - dy) / (DEV_BOTTOM - DEV_TOP)
    return MIN_X + (MAX_X - MIN_X) * nx, MIN_Y + (MAX_Y - MIN_Y) * ny


def detail(kind, x, y):
    return struct.pack("<hff", kind, x, y)


def header(count, deleted, name, scale=0.1, origin=(0.0, 0.0)):
    raw_name = name.encode().ljust(17, b"\0")
    return struct.pack("<ihB17sfff", FIG_VERSION, count, deleted, raw_name, scale, *origin)


INSERT_X, FIGURES_X, EXIT_X = 30, 190, 580
LIST, NEW, EDIT, SAVE = 3, 5, 6, 7  # screen rows of the FIGURES drop-down


def test_save_list_edit_save_exit(server, figed):
    editor = e2e.Editor(server, figed)
    try:
        e2e.choose(editor, INSERT_X, 3)  # line
        editor.drag((260, 200), (300, 220))
        e2e.click_in_place(editor, 500, 400)
        e2e.choose(editor, INSERT_X, 4)  # rectangle
        editor.drag((380, 220), (340, 190))  # from bottom right to top left
        e2e.click_in_place(editor, 500, 400)

        e2e.choose(editor, FIGURES_X, SAVE)
        e2e.answer(editor, "house")      # the figure has no name yet
        e2e.answer(editor, "plan")       # and no file is open: PLAN.fig is created
        path = os.path.join(editor.cwd, "PLAN.fig")
        e2e.wait_for(lambda: os.path.exists(path) and os.path.getsize(path) == 36 + 8 * 10,
                     f"the first save into PLAN.fig (folder holds {os.listdir(editor.cwd)})")

        e2e.choose(editor, FIGURES_X, NEW)
        e2e.choose(editor, FIGURES_X, LIST)
        e2e.answer(editor, "plan")       # "new" closed the file: list asks for it
        listed = editor.screen()
        check(all(listed.cell_has_ink(2 + i, 3) for i in range(5)), "HOUSE is not listed")

        e2e.choose(editor, FIGURES_X, EDIT)
        e2e.answer(editor, "house")
        edited = editor.screen()
        check(edited.colour(280, 210) == 7 and edited.colour(360, 190) == 7,
              "the edited figure was not drawn back")

        e2e.choose(editor, INSERT_X, 6)  # circle
        editor.drag((280, 280), (300, 280))
        e2e.click_in_place(editor, 500, 400)
        e2e.choose(editor, FIGURES_X, SAVE)  # 9 elements outgrow the 8 slots

        editor.move(EXIT_X, e2e.row_y(1))
        editor.press()
        editor.move(EXIT_X, e2e.row_y(2))
        editor.release()
        status, out, err = editor.wait()
        check(status == 1, f"EXIT Confirm ended with status {status}: {err}")
    finally:
        editor.kill()

    line = [detail(MOVE, *world(260, 200)), detail(DRAW, *world(300, 220))]
    left, top = world(340, 190)
    right, bottom = world(380, 220)
    rectangle = [detail(MOVE, left, top), detail(DRAW, right, top), detail(DRAW, right, bottom),
                 detail(DRAW, left, bottom), detail(DRAW, left, top)]
    cx, cy = world(280, 280)
    px, py = world(300, 280)
    circle = [detail(MOVE, cx, cy), detail(CIRCLE, math.sqrt((px - cx) ** 2 + (py - cy) ** 2), 0.0)]
    empty = detail(DETAIL_EMPTY, 0.0, 0.0)

    expected = (header(8, 1, "HOUSE") + b"".join(line + rectangle) + empty
                + header(10, 0, "HOUSE") + b"".join(line + rectangle + circle) + empty)
    actual = open(path, "rb").read()
    check(len(actual) == len(expected), f"file is {len(actual)} bytes, expected {len(expected)}")
    for offset, (a, b) in enumerate(zip(actual, expected)):
        check(a == b, f"byte {offset}: {a:#04x}, expected {b:#04x}")


if __name__ == "__main__":
    e2e.run([test_save_list_edit_save_exit])
