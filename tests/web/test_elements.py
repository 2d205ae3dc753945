"""Correcting a figure in the web page, in headless Chromium: circles drawn
with fingers, a tap on one's rim and Delete remove that circle only; a
finger drag of a rim moves the circle by the drag; every key the element
editing uses reaches the editor from the browser's keyboard (Delete,
Backspace, arrows, Shift+arrows, Ctrl+D, Ctrl+C, Ctrl+V, G, '[', ']', P,
Escape). The saved file holds what the screen showed.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import importlib.util
import os
import struct

import browser as web
import e2e_support as e2e
from e2e_support import check
from test_page import INSERT_X, GREY, save_as
from test_screens import TouchEditor, touch_device
from test_storage import LINE, file_bytes, stored

# The desktop test of the same edits: its figure window's world points.
_spec = importlib.util.spec_from_file_location(
    "desktop_elements", os.path.join(web.HERE, "..", "e2e", "test_elements.py"))
desktop = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(desktop)

YELLOW, DARK_GREY = 14, 8  # the selection, the grid's dots
FIGURE_AREA = (1, 21, 638, 458)
SHIFT, CTRL = web.SHIFT, web.CTRL


def saved_records(editor, figure, file):
    save_as(editor, figure, file)
    name = file.upper() + ".fig"
    e2e.wait_for(lambda: name in stored(editor), f"{name} stored")
    data = file_bytes(editor, name)
    count = struct.unpack_from("<h", data, 4)[0]
    return desktop.used([struct.unpack_from("<hff", data, 36 + 10 * i) for i in range(count)])


def leftmost(screen, row, colour, start=200):
    """The first column from start on where the row shows the colour."""
    return next((x for x in range(start, 600) if screen.colour(x, row) == colour), None)


def topmost(screen, column, colour, start=150):
    return next((y for y in range(start, 400) if screen.colour(column, y) == colour), None)


def test_tap_a_rim_and_delete(browser, address, figed):
    touch_device(browser)
    editor = TouchEditor(browser, address)
    desktop.draw_circle(editor, (200, 240), 30)
    desktop.draw_circle(editor, (420, 240), 30)
    editor.click(200, 211)  # a tap one pixel inside the first circle's top
    screen = editor.screen()
    check(topmost(screen, 200, YELLOW) == 210, "the tapped circle is not drawn as the selection")
    check(topmost(screen, 420, GREY) == 210, "the other circle is not drawn as before")
    web.press_key(editor, "Delete")
    screen = editor.screen()
    check(screen.count(160, 200, 240, 280, GREY) + screen.count(160, 200, 240, 280, YELLOW) == 0,
          "the deleted circle is still on the screen")
    check(topmost(screen, 420, GREY) == 210, "the other circle went too")
    records = saved_records(editor, "pair", "shapes")
    check(len(records) == 2 and records[0][0] == desktop.MOVE and
          desktop.near(records[0][1:], desktop.world(420, 240)) and
          records[1][0] == desktop.CIRCLE, f"one circle, the second, stored: found {records}")


def test_finger_drag_moves_a_circle(browser, address, figed):
    touch_device(browser)
    editor = TouchEditor(browser, address)
    desktop.draw_circle(editor, (300, 240), 40)
    editor.drag((300, 200), (340, 220))  # the top of the rim, 40 right, 20 down
    screen = editor.screen()
    check(topmost(screen, 340, YELLOW) == 220, "the circle is not drawn where the drag ended")
    check(screen.count(255, 195, 265, 285, GREY) + screen.count(255, 195, 265, 285, YELLOW) == 0,
          "the circle's left side is still where it was")
    records = saved_records(editor, "moved", "moved")
    check(len(records) == 2 and records[0][0] == desktop.MOVE and
          desktop.near(records[0][1:], desktop.world(340, 260)),
          f"the centre moved by the drag to {desktop.world(340, 260)}, found {records}")
    check(abs(records[1][1] - 40 / 639) < 1.5 / 640, f"the radius stays, found {records[1]}")


def test_every_element_key_reaches_the_editor(browser, address, figed):
    """A circle at (300, 240), radius 40, picked by a click on its top; each
    key's effect read from the screen: where the selection's left side
    (its centre's row) and top (its centre's column) are drawn."""
    editor = web.WebEditor(browser, address)
    desktop.draw_circle(editor, (300, 240), 40)
    editor.click(300, 201)
    screen = editor.screen()
    left, top = leftmost(screen, 240, YELLOW), topmost(screen, 300, YELLOW)
    check(left is not None and top is not None, "the click did not pick the circle")
    # (keys, modifiers, the selection's left side and top after them)
    moves = [("ArrowRight", 0, 1, 0), ("ArrowLeft", 0, 0, 0), ("ArrowDown", 0, 0, 1),
             ("ArrowUp", 0, 0, 0), ("ArrowRight", SHIFT, 10, 0), ("ArrowLeft", SHIFT, 0, 0),
             ("ArrowDown", SHIFT, 0, 10), ("ArrowUp", SHIFT, 0, 0)]
    for name, modifiers, dx, dy in moves:
        web.press_key(editor, name, modifiers)
        screen = editor.screen()
        what = f"{'Shift+' if modifiers else ''}{name}"
        moved = (leftmost(screen, 240 + dy, YELLOW) - left,
                 topmost(screen, 300 + dx, YELLOW) - top)
        check(moved == (dx, dy), f"{what}: the selection moved by {moved}, not {dx}, {dy}")

    # (keys, then: the copy is the selection 10 pixels right and down, the
    # original in the line colour; the next key removes the copy)
    for keys, remove in [(["d"], "Delete"), (["c", "v"], "Backspace")]:
        for k in keys:
            web.press_key(editor, k, CTRL)
        screen = editor.screen()
        what = "+".join(f"Ctrl+{k.upper()}" for k in keys)
        check(leftmost(screen, 250, YELLOW) == left + 10 and
              leftmost(screen, 240, GREY) == left, f"{what}: no copy 10 pixels right and down")
        web.press_key(editor, remove)
        screen = editor.screen()
        check(screen.count(*FIGURE_AREA, YELLOW) == 0 and leftmost(screen, 240, GREY) == left,
              f"{remove}: the copy is not removed alone")
        editor.click(300, 201)

    web.press_key(editor, "Escape")
    screen = editor.screen()
    check(screen.count(*FIGURE_AREA, YELLOW) == 0 and leftmost(screen, 240, GREY) == left,
          "Escape: the selection is not cleared")

    dots = []
    for k in ["g", "]", "[", "g"]:
        web.press_key(editor, k)
        dots.append(editor.screen().count(20, 40, 200, 150, DARK_GREY))
    check(dots[0] > 0 and dots[1] < dots[0] and dots[2] == dots[0] and dots[3] == 0,
          f"G, ], [, G: grid dots {dots} in an empty corner")

    # P snaps a line's first pick, 3 pixels right and 2 down of the centre,
    # onto the centre.
    web.press_key(editor, "p")
    e2e.choose(editor, INSERT_X, LINE)
    editor.drag((303, 242), (360, 242))
    e2e.click_in_place(editor, 500, 400)
    screen = editor.screen()
    check(screen.colour(300, 240) == GREY and screen.colour(301, 240) == GREY,
          "P: the line does not start on the circle's centre")


if __name__ == "__main__":
    web.run([test_tap_a_rim_and_delete, test_finger_drag_moves_a_circle,
             test_every_element_key_reaches_the_editor])
