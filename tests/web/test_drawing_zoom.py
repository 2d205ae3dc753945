"""Drawing in the web page as in a drawing program, in headless Chromium: by
finger, a line follows the finger in yellow while it is held and lands in
grey where it was let go, with no yellow left; by mouse, the wheel zooms in
about the pointer and a line drawn then lands where it was drawn.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import browser as web
import e2e_support as e2e
from e2e_support import check
from test_screens import TouchEditor, touch_device

GREY, YELLOW = 7, 14
LINE = 3  # screen row of INSERT > line


def near(screen, x, y, colour, reach=1):
    return any(screen.colour(x + dx, y + dy) == colour
               for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1))


def test_a_line_follows_the_finger(browser, address, figed):
    touch_device(browser)
    editor = TouchEditor(browser, address)
    e2e.choose(editor, 30, LINE)
    editor.move(260, 200)
    editor.press()
    editor.move(300, 220)
    editor.move(330, 240)
    held = editor.screen()
    check(near(held, 295, 220, YELLOW), "no preview of the segment under the finger")
    editor.release()
    drawn = editor.screen()
    check(near(drawn, 295, 220, GREY), "the segment was not drawn where the finger let go")
    check(not near(drawn, 295, 220, YELLOW, 0), "the preview stayed on the screen")


def test_the_wheel_zooms_about_the_pointer(browser, address, figed):
    editor = web.WebEditor(browser, address)
    e2e.choose(editor, 30, LINE)
    editor.drag((260, 200), (330, 240))
    e2e.click_in_place(editor, 500, 400)
    editor.move(295, 220)
    cx, cy = editor.css(295, 220)
    browser.page("Input.dispatchMouseEvent", type="mouseWheel", x=cx, y=cy, deltaX=0,
                 deltaY=-100)
    zoomed = editor.screen()
    check(near(zoomed, 295, 220, GREY), "the point under the pointer moved")
    check(near(zoomed, 338, 245, GREY) and near(zoomed, 252, 195, GREY),
          "the line did not grow by 1.25 about the pointer")
    e2e.choose(editor, 30, LINE)
    editor.drag((400, 300), (460, 300))
    e2e.click_in_place(editor, 500, 400)
    check(near(editor.screen(), 430, 300, GREY), "a line drawn after the zoom landed elsewhere")


if __name__ == "__main__":
    web.run([test_a_line_follows_the_finger, test_the_wheel_zooms_about_the_pointer])
