"""The keys the README lists that test_elements.py does not send, sent from
the browser's keyboard through the page's own key handling, in headless
Chromium, each with its effect read from the screen: Ctrl+A, Ctrl+Z, Ctrl+Y,
Ctrl+Shift+Z, R, Shift+R, H and V.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import importlib.util
import os

import browser as web
import e2e_support as e2e
from e2e_support import check
from test_page import GREY, INSERT_X
from test_storage import LINE

# The page's element tests (not the desktop's of the same name): the
# desktop test's drawing helpers.
_spec = importlib.util.spec_from_file_location(
    "page_elements", os.path.join(web.HERE, "test_elements.py"))
page_elements = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(page_elements)
CTRL, SHIFT, YELLOW = web.CTRL, web.SHIFT, page_elements.YELLOW
desktop, press_key = page_elements.desktop, web.press_key

# An L: a long arm down, a short one right; its box is 260..300 x 200..280,
# centred on (280, 240). Each shape is where a key puts its arms.
L_SHAPE = [((260, 200), (260, 280)), ((260, 280), (300, 280))]
TURNED = {  # the L after each key, as the screen shows it (y grows down)
    "R": [((320, 220), (240, 220)), ((240, 220), (240, 260))],
    "Shift+R": [((240, 260), (320, 260)), ((320, 260), (320, 220))],
    "H": [((300, 200), (300, 280)), ((300, 280), (260, 280))],
    "V": [((260, 280), (260, 200)), ((260, 200), (300, 200))],
}
CIRCLE = ((450, 240), 30)


def points_of(shape):
    """A few points along each arm, ends left out."""
    points = []
    for (x1, y1), (x2, y2) in shape:
        for t in (0.25, 0.5, 0.75):
            points.append((round(x1 + (x2 - x1) * t), round(y1 + (y2 - y1) * t)))
    return points


def shows(screen, shape, colour):
    """Whether every point of the shape's arms has the colour within a pixel."""
    return all(screen.count(x - 1, y - 1, x + 1, y + 1, colour) > 0 for x, y in points_of(shape))


def none_on(screen, shape, colour, other):
    """Whether no point of shape's arms (off the other shape) has the colour."""
    others = set(points_of(other))
    return all(screen.count(x - 1, y - 1, x + 1, y + 1, colour) == 0
               for x, y in points_of(shape) if (x, y) not in others)


def circle_shows(screen, colour):
    (cx, cy), r = CIRCLE
    return screen.count(cx - r - 1, cy - 1, cx - r + 1, cy + 1, colour) > 0


def draw_l(editor):
    e2e.choose(editor, INSERT_X, LINE)
    for start, end in L_SHAPE:
        editor.drag(start, end)
    e2e.click_in_place(editor, 600, 420)


def test_documented_keys_reach_the_editor(browser, address, figed):
    editor = web.WebEditor(browser, address)
    draw_l(editor)
    desktop.draw_circle(editor, *CIRCLE)

    press_key(editor, "a", CTRL)
    screen = editor.screen()
    check(shows(screen, L_SHAPE, YELLOW) and circle_shows(screen, YELLOW),
          "Ctrl+A: not every element is selected")
    press_key(editor, "Escape")

    # The circle was inserted last.
    for keys, back in [([("z", CTRL)], [("y", CTRL)]), ([("z", CTRL)], [("Z", CTRL | SHIFT)])]:
        for name, modifiers in keys:
            press_key(editor, name, modifiers)
        check(not circle_shows(editor.screen(), GREY),
              "Ctrl+Z: the circle inserted last is still there")
        for name, modifiers in back:
            press_key(editor, name, modifiers)
        what = "Ctrl+Y" if back[0][0] == "y" else "Ctrl+Shift+Z"
        check(circle_shows(editor.screen(), GREY), f"{what}: the circle did not come back")

    editor.click(260, 240)  # on the L's long arm
    check(shows(editor.screen(), L_SHAPE, YELLOW), "a click did not select the L")
    # Each key, then the key that undoes it.
    for key, name, modifiers, undo in [("R", "r", 0, ("R", SHIFT)), ("Shift+R", "R", SHIFT, ("r", 0)),
                                       ("H", "h", 0, ("h", 0)), ("V", "v", 0, ("v", 0))]:
        press_key(editor, name, modifiers)
        screen = editor.screen()
        check(shows(screen, TURNED[key], YELLOW) and none_on(screen, L_SHAPE, YELLOW, TURNED[key]),
              f"{key}: the L is not where the key puts it")
        press_key(editor, *undo)
        check(shows(editor.screen(), L_SHAPE, YELLOW), f"{key}: the L did not come back")


if __name__ == "__main__":
    web.run([test_documented_keys_reach_the_editor])
