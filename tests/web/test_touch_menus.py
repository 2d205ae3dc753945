"""The menus under a finger on a phone, in headless Chromium: a tap on the
menu bar between two entries (on the title between FIGURES and FILES) opens
the nearer one, a tap on a drop-down row's spare part (past its label, or
just beside its frame) runs that entry, and a mouse click at the same place
between the entries opens nothing.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import time

import browser as web
import e2e_support as e2e
from e2e_support import check
from test_page import FIGURES_X

PHONE = (360, 640, 3)  # CSS width, height, device pixels per CSS pixel
TEXT_COLOURS = (15, 12)  # white labels, and the light red of a highlighted one

# The drop-downs' first labels: FIGURES' "list" and FILES' "open", both in
# columns from their window's first and on screen row 3.
DROP_DOWNS = {"FIGURES": 22, "FILES": 50}
SAVE_ROW = 7  # FIGURES > save, four letters from column 22

# (what, how, the place on row 1 in screen pixels, the drop-down that opens
# or None; the mouse's click on FIGURES shows that the mouse reaches the
# page as a mouse). The title lies over x 240..399; FIGURES' frame ends at x 255,
# FILES' begins at 392.
BAR_TAPS = [("a tap on the title nearer FIGURES", "finger", 270, "FIGURES"),
            ("a tap on the title nearer FILES", "finger", 380, "FILES"),
            ("a click on FIGURES", "mouse", FIGURES_X, "FIGURES"),
            ("a click on the title nearer FIGURES", "mouse", 270, None)]

# (what, the place on FIGURES > save's row): the drop-down's frame spans
# x 160..231, "save" x 168..199.
ROW_TAPS = [("past the label", 220), ("just beside the frame", 235),
            ("beside the frame within a finger's 2.5 mm (16 px here)", 245)]

BOX = """(() => { const r = Module.figedHost.canvas.getBoundingClientRect();
  return [r.left, r.top, r.width, r.height]; })()"""

# The shown frame's pixels in a rectangle of the screen, row by row.
PIXELS = """(() => {{ const d = Module.figedHost.image.data, w = Module.figedHost.image.width,
  out = []; for (let y = {y0}; y < {y1}; ++y) for (let x = {x0}; x < {x1}; ++x) {{
    const i = 4 * (y * w + x); out.push([d[i], d[i + 1], d[i + 2]]); }} return out; }})()"""

KEYBOARD_BAR_UP = "!document.getElementById('touch-keys').hidden"


class Phone:
    """The page on a phone: places in screen pixels, taps of one finger,
    mouse clicks, and the text cells of the shown frame."""

    def __init__(self, browser, address):
        self.browser = browser
        width, height, ratio = PHONE
        browser.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
                     deviceScaleFactor=ratio, mobile=True)
        browser.page("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        browser.evaluate("window.figedLeft = true")
        browser.navigate(address)
        web.wait_ready(browser, "the first frame")
        e2e.wait_for(lambda: browser.evaluate("Module.figedHost.fittedRatio") == ratio,
                     "the screen fitted to the phone")
        self.settle()
        self.left, self.top, width, height = browser.evaluate(BOX)
        check(width < e2e.DEVICE_WIDTH, f"the screen is {width} CSS px wide: not a phone's")
        self.per_pixel = width / e2e.DEVICE_WIDTH

    def css(self, x, y):
        return (self.left + (x + 0.5) * self.per_pixel, self.top + (y + 0.5) * self.per_pixel)

    def settle(self, seconds=0.25):
        web.settle(self.browser, seconds)

    def tap(self, x, y):
        cx, cy = self.css(x, y)
        self.browser.page("Input.dispatchTouchEvent", type="touchStart",
                          touchPoints=[{"x": cx, "y": cy, "id": 0}])
        self.browser.page("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        self.settle()

    def click(self, x, y):
        cx, cy = self.css(x, y)
        self.browser.page("Input.dispatchMouseEvent", type="mouseMoved", x=cx, y=cy)
        for kind, buttons in (("mousePressed", 1), ("mouseReleased", 0)):
            self.browser.page("Input.dispatchMouseEvent", type=kind, x=cx, y=cy, button="left",
                              buttons=buttons, clickCount=1)
        self.settle()

    def cells_have_text(self, column, row, count):
        """Whether the text cells from a column on a row show letters."""
        x0, y0 = (column - 1) * e2e.CELL_W, (row - 1) * e2e.CELL_H
        pixels = self.browser.evaluate(PIXELS.format(x0=x0, y0=y0, x1=x0 + count * e2e.CELL_W,
                                                     y1=y0 + e2e.CELL_H))
        colours = [e2e.PALETTE.index(tuple(p)) for p in pixels if tuple(p) in e2e.PALETTE]
        check(len(colours) == len(pixels), "the frame shows colours off the palette")
        return any(c in TEXT_COLOURS for c in colours)

    def open_drop_downs(self):
        return [name for name, column in DROP_DOWNS.items()
                if self.cells_have_text(column, 3, 4)]


def bar_tap(browser, address, what, how, x, opens):
    phone = Phone(browser, address)
    check(phone.open_drop_downs() == [], f"{what}: a drop-down shows before it")
    (phone.tap if how == "finger" else phone.click)(x, e2e.row_y(1))
    expect = [opens] if opens else []
    if opens:
        e2e.wait_for(lambda: phone.open_drop_downs() == expect,
                     f"{what}: {opens}' drop-down (shown: {phone.open_drop_downs()})")
    else:
        phone.settle(0.5)
        check(phone.open_drop_downs() == [], f"{what}: {phone.open_drop_downs()} opened")


def test_a_tap_between_bar_entries_opens_the_nearer(browser, address, figed):
    for what, how, x, opens in BAR_TAPS:
        bar_tap(browser, address, what, how, x, opens)
    browser.page("Emulation.clearDeviceMetricsOverride")


def row_tap(browser, address, what, x):
    phone = Phone(browser, address)
    phone.tap(FIGURES_X, e2e.row_y(1))
    e2e.wait_for(lambda: phone.open_drop_downs() == ["FIGURES"], f"{what}: FIGURES' drop-down")
    check(not browser.evaluate(KEYBOARD_BAR_UP), f"{what}: the keyboard bar is up before")
    phone.tap(x, e2e.row_y(SAVE_ROW))
    # save asks the untitled figure's name: a prompt, which brings the
    # keyboard bar up on a touch device.
    e2e.wait_for(lambda: browser.evaluate(KEYBOARD_BAR_UP), f"{what}: FIGURES > save's prompt")


def test_a_tap_on_a_rows_spare_part_runs_it(browser, address, figed):
    for what, x in ROW_TAPS:
        row_tap(browser, address, what, x)
    browser.page("Emulation.clearDeviceMetricsOverride")


if __name__ == "__main__":
    web.run([test_a_tap_between_bar_entries_opens_the_nearer,
             test_a_tap_on_a_rows_spare_part_runs_it])
