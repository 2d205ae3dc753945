"""Editing with precision in the web page, by mouse and by finger, in
headless Chromium: a click or tap whose pointer slips 2 pixels selects and
moves nothing; a drag carried up onto EXIT and down to where Confirm would
be opens no drop-down and runs nothing, and the circle lands where it was
let go; a band drawn from empty space selects only the circle wholly inside
it; R turns the selection upright. The saved file holds what the screen
showed.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import importlib.util
import os

import browser as web
import e2e_support as e2e
from e2e_support import check
from test_page import GREY
from test_screens import RECTANGLE, TouchEditor, touch_device

# The page's own element tests (the e2e folder has one of the same name).
_spec = importlib.util.spec_from_file_location("web_elements",
                                               os.path.join(web.HERE, "test_elements.py"))
elements = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(elements)
YELLOW, FIGURE_AREA, desktop = elements.YELLOW, elements.FIGURE_AREA, elements.desktop
leftmost, topmost, press_key = elements.leftmost, elements.topmost, web.press_key
saved_records = elements.saved_records

EXIT_X = 70 * 8 + 4                  # the EXIT button, text column 71
EXIT_DROP_DOWN = (552, 16, 615, 31)  # where its drop-down (Confirm) would open
TEXT_COLOURS = (15, 12)              # an entry's text, plain or highlighted


def editors(browser, address):
    """The page by mouse, then by finger."""
    yield "mouse", web.WebEditor(browser, address)
    touch_device(browser)
    yield "touch", TouchEditor(browser, address)


def text_pixels(screen, area):
    return sum(screen.count(*area, colour) for colour in TEXT_COLOURS)


def test_a_slipping_click_moves_nothing(browser, address, figed):
    for way, editor in editors(browser, address):
        editor.load(reload=True)
        desktop.draw_circle(editor, (300, 240), 40)
        editor.move(300, 200)  # the top of the rim
        editor.press()
        editor.move(302, 201)  # 2 pixels aside, 1 down: under the threshold
        editor.release()
        screen = editor.screen()
        check(topmost(screen, 300, YELLOW) == 200, f"{way}: the circle is not selected in place")
        check(leftmost(screen, 240, YELLOW, start=240) == 260,
              f"{way}: the circle's left side moved")
        records = saved_records(editor, "still", f"still{way}")
        check(desktop.near(records[0][1:], desktop.world(300, 240)),
              f"{way}: the centre moved, found {records[0]}")


def test_a_drag_onto_the_menu_bar_runs_nothing(browser, address, figed):
    for way, editor in editors(browser, address):
        editor.load(reload=True)
        desktop.draw_circle(editor, (300, 240), 40)
        editor.move(300, 200)
        editor.press()
        editor.move(300, 150)
        editor.move(EXIT_X, e2e.row_y(1))
        editor.move(EXIT_X, e2e.row_y(2))
        screen = editor.screen()
        check(text_pixels(screen, EXIT_DROP_DOWN) == 0, f"{way}: EXIT's drop-down opened")
        editor.release()
        screen = editor.screen()
        check(text_pixels(screen, EXIT_DROP_DOWN) == 0, f"{way}: the release ran Confirm")
        # Let go on the figure window under the menu bar: the circle moved
        # by the drag, its top now at the release.
        check(topmost(screen, EXIT_X, YELLOW, start=21) == e2e.row_y(2),
              f"{way}: the circle is not where it was let go")
        records = saved_records(editor, "moved", f"moved{way}")
        centre = (EXIT_X, 240 + e2e.row_y(2) - 200)
        check(desktop.near(records[0][1:], desktop.world(*centre)),
              f"{way}: the centre is not at {desktop.world(*centre)}, found {records[0]}")


def test_a_band_selects_and_r_turns(browser, address, figed):
    editor = web.WebEditor(browser, address)
    desktop.draw_circle(editor, (200, 240), 30)
    desktop.draw_circle(editor, (420, 240), 30)
    editor.drag((150, 180), (260, 300))  # round the first circle only
    screen = editor.screen()
    check(topmost(screen, 200, YELLOW) == 210 and topmost(screen, 420, GREY) == 210,
          "the band did not select the first circle alone")
    check(screen.count(*FIGURE_AREA, YELLOW) < 400, "the band is still drawn")
    press_key(editor, "Escape")
    # A wide rectangle, then R: it stands upright about its centre.
    e2e.choose(editor, 30, RECTANGLE)
    editor.drag((260, 330), (340, 350))
    e2e.click_in_place(editor, 600, 420)
    editor.click(300, 330)
    press_key(editor, "r")
    screen = editor.screen()
    left, top = leftmost(screen, 340, YELLOW, start=250), topmost(screen, 300, YELLOW, start=280)
    check(left is not None and abs(left - 290) <= 1 and top is not None and abs(top - 300) <= 1,
          f"R: the rectangle does not stand upright about its centre (left {left}, top {top})")
    records = saved_records(editor, "turned", "turned")
    check(len(records) == 9, f"two circles and the rectangle's five records, found {records}")


if __name__ == "__main__":
    web.run([test_a_slipping_click_moves_nothing, test_a_drag_onto_the_menu_bar_runs_nothing,
             test_a_band_selects_and_r_turns])
