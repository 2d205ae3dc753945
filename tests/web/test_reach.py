"""How far a pick reaches on a tablet, in headless Chromium (1024 x 768 at
2 device pixels a CSS pixel: one CSS pixel a screen pixel): a finger picks a
circle from 2.5 mm (9 CSS px) off its rim and not from a little beyond, the
nearer of two wins, and the mouse keeps its own reach of 3 pixels.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import importlib.util
import os

import browser as web
from e2e_support import check
from test_screens import TouchEditor, touch_device

_spec = importlib.util.spec_from_file_location(
    "desktop_elements", os.path.join(web.HERE, "..", "e2e", "test_elements.py"))
desktop = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(desktop)

YELLOW = 14  # the selection
CENTRE, RADIUS = (200, 240), 30
TOP = CENTRE[1] - RADIUS  # the rim's top row

# (what, how, pixels above the rim's top, picked)
ROWS = [("a finger at 8 px", "finger", 8, True),
        ("a finger at 2.5 mm", "finger", 9, True),
        ("a finger a little beyond", "finger", 12, False),
        ("the mouse at 3 px", "mouse", 3, True),
        ("the mouse at 5 px", "mouse", 5, False)]


def mouse_click(editor, x, y):
    cx, cy = editor.css(x, y)
    editor.browser.page("Input.dispatchMouseEvent", type="mouseMoved", x=cx, y=cy)
    for kind, buttons in (("mousePressed", 1), ("mouseReleased", 0)):
        editor.browser.page("Input.dispatchMouseEvent", type=kind, x=cx, y=cy, button="left",
                            buttons=buttons, clickCount=1)
    editor.settle()


def selected_top(editor, column=CENTRE[0]):
    """The first row from 150 down where the column shows the selection."""
    screen = editor.screen()
    return next((y for y in range(150, 400) if screen.colour(column, y) == YELLOW), None)


def test_reach_of_finger_and_mouse(browser, address, figed):
    touch_device(browser)
    for what, how, off, picked in ROWS:
        editor = TouchEditor(browser, address)
        check(editor.scale == 2, f"{what}: the screen is at {editor.scale} device px a pixel")
        desktop.draw_circle(editor, CENTRE, RADIUS)
        check(selected_top(editor) is None, f"{what}: a selection before the pick")
        if how == "finger":
            editor.click(CENTRE[0], TOP - off)
        else:
            mouse_click(editor, CENTRE[0], TOP - off)
        top = selected_top(editor)
        check((top == TOP) == picked, f"{what}: the circle {'not ' if picked else ''}picked "
              f"(selection's top {top})")
    browser.page("Emulation.clearDeviceMetricsOverride")


def test_nearest_wins(browser, address, figed):
    """Two circles whose rims are 10 px apart: a finger 4 px from the lower
    one's top (6 px from the upper one's bottom) picks the lower one."""
    touch_device(browser)
    editor = TouchEditor(browser, address)
    lower = (CENTRE[0], CENTRE[1] + 2 * RADIUS + 10)
    desktop.draw_circle(editor, CENTRE, RADIUS)
    desktop.draw_circle(editor, lower, RADIUS)
    editor.click(CENTRE[0], lower[1] - RADIUS - 4)
    top = selected_top(editor)
    check(top == lower[1] - RADIUS, f"the selection's top is {top}, not the lower circle's")
    browser.page("Emulation.clearDeviceMetricsOverride")


if __name__ == "__main__":
    web.run([test_reach_of_finger_and_mouse, test_nearest_wins])
