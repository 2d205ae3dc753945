"""A user corrects a figure in the real window: a click on a circle's rim
at the menu bar and Delete remove that circle only; a drag of a circle's
rim moves its centre by the drag; a drag carried up onto the menu bar and
down an entry's place opens and runs nothing (EXIT's Confirm would end the
editor). The saved file holds what the screen showed, record for record."""

import os
import struct

import e2e_support as e2e
from e2e_support import check

MOVE, CIRCLE, EMPTY = 1, 3, -1
INSERT_X, FIGURES_X = 30, 190
CIRCLE_ROW, SAVE_ROW = 6, 7

# Figure window 1, as the editor lays it out at 640 x 480.
DEV_LEFT, DEV_RIGHT, DEV_TOP, DEV_BOTTOM = 0, 639, 20, 459
H = (DEV_BOTTOM - DEV_TOP) / (DEV_RIGHT - DEV_LEFT)


def world(dx, dy):
    return (-0.5 + (dx - DEV_LEFT) / (DEV_RIGHT - DEV_LEFT),
            -H / 2 + H * (DEV_BOTTOM - dy) / (DEV_BOTTOM - DEV_TOP))


def draw_circle(editor, centre, radius):
    e2e.choose(editor, INSERT_X, CIRCLE_ROW)
    editor.drag(centre, (centre[0] + radius, centre[1]))
    e2e.click_in_place(editor, 600, 420)  # ends the command


def save_as(editor, figure, file):
    e2e.choose(editor, FIGURES_X, SAVE_ROW)
    e2e.answer(editor, figure)
    e2e.answer(editor, file)


def stored_records(path):
    e2e.wait_for(lambda: os.path.exists(path) and os.path.getsize(path) >= 36,
                 f"the save into {path}")
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<h", data, 4)[0]
    return [struct.unpack_from("<hff", data, 36 + 10 * i) for i in range(count)]


def used(records):
    return [r for r in records if r[0] != EMPTY]


def near(a, b, tolerance=1.5 / 640):
    return abs(a[0] - b[0]) <= tolerance and abs(a[1] - b[1]) <= tolerance


def test_click_a_rim_and_delete(server, figed):
    editor = e2e.Editor(server, figed)
    try:
        draw_circle(editor, (200, 240), 30)
        draw_circle(editor, (420, 240), 30)
        editor.click(200, 211)  # one pixel inside the first circle's top
        editor.key("Delete")
        save_as(editor, "pair", "shapes")
        records = used(stored_records(os.path.join(editor.cwd, "SHAPES.fig")))
        check(len(records) == 2, f"one circle stored, found {records}")
        check(records[0][0] == MOVE and near(records[0][1:], world(420, 240)),
              f"the second circle's centre stays, found {records[0]}")
        check(records[1][0] == CIRCLE, f"a circle record follows, found {records[1]}")
    finally:
        editor.kill()


def test_drag_a_rim_moves_the_centre(server, figed):
    editor = e2e.Editor(server, figed)
    try:
        draw_circle(editor, (300, 240), 40)
        editor.drag((300, 200), (340, 220))  # the top of the rim, 40 right, 20 down
        save_as(editor, "moved", "moved")
        records = used(stored_records(os.path.join(editor.cwd, "MOVED.fig")))
        check(len(records) == 2, f"the circle's two records, found {records}")
        check(records[0][0] == MOVE and near(records[0][1:], world(340, 260)),
              f"the centre moved by the drag to {world(340, 260)}, found {records[0]}")
        check(abs(records[1][1] - 40 / 639) < 1.5 / 640, f"the radius stays, found {records[1]}")
    finally:
        editor.kill()


EXIT_X = 70 * 8 + 4  # the EXIT button, text column 71


def test_drag_onto_the_menu_bar_opens_and_runs_nothing(server, figed):
    editor = e2e.Editor(server, figed)
    try:
        draw_circle(editor, (300, 240), 40)
        editor.move(300, 200)  # the top of the rim
        editor.press()
        editor.move(300, 150)
        editor.move(EXIT_X, e2e.row_y(1))  # onto EXIT
        editor.move(EXIT_X, e2e.row_y(2))  # down to where Confirm would be
        shown = editor.screen()
        check(not shown.cell_has_ink(71, 2), "EXIT's drop-down did not open under the drag")
        editor.release()
        editor.settle(0.5)
        check(editor.proc.poll() is None, "the release ran nothing: the editor goes on")
        save_as(editor, "kept", "kept")
        records = used(stored_records(os.path.join(editor.cwd, "KEPT.fig")))
        check(len(records) == 2, f"the circle's two records, found {records}")
        # Released on the figure window under the menu bar: the centre moved
        # by the drag, from (300, 240) by (EXIT_X - 300, row_y(2) - 200).
        centre = (EXIT_X, 240 + e2e.row_y(2) - 200)
        check(records[0][0] == MOVE and near(records[0][1:], world(*centre)),
              f"the centre moved to {world(*centre)}, found {records[0]}")
    finally:
        editor.kill()


if __name__ == "__main__":
    e2e.run([test_click_a_rim_and_delete, test_drag_a_rim_moves_the_centre,
             test_drag_onto_the_menu_bar_opens_and_runs_nothing])
