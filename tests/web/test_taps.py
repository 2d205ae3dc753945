"""Taps and the keyboard on the page, in headless Chromium with touch
events: a prompt opened by a tap is not closed by that tap's own click on
the keyboard bar that came up under the finger; the ending message and
"Start again" fit a phone and take a tap; the keyboard bar's field shows
the typed name; Tab and Shift+Tab leave the screen for the page's controls
and come back, without disturbing a prompt's typing.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import time

import browser as web
import e2e_support as e2e
from e2e_support import check
from test_page import EXIT_X, FIGURES_X
from test_storage import file_bytes, stored

# (CSS width, height, device pixels per CSS pixel)
PORTRAIT_PHONES = [(360, 740, 3), (390, 844, 3), (412, 915, 2.625)]
LANDSCAPE_PHONES = [(740, 360, 3), (844, 390, 3)]
FILES_X, OPEN_X = 420, 400  # FILES on the menu bar; its "open" on row 3
SAVE_ROW = 7

BOX = """((element) => { const r = element.getBoundingClientRect();
  return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
          height: r.height}; })"""
KEYBOARD_BAR_UP = "!document.getElementById('touch-keys').hidden"


class TouchPage:
    """The page on a touch device of the given size: taps of one finger at
    screen pixels or on elements."""

    def __init__(self, browser, address, width, height, ratio):
        self.browser = browser
        browser.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
                     deviceScaleFactor=ratio, mobile=True)
        browser.page("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        browser.evaluate("window.figedLeft = true")
        browser.navigate(address)
        self.wait_ready(ratio)

    def wait_ready(self, ratio):
        self.browser.wait_until("!window.figedLeft && window.Module && Module.figedHost &&"
                                " Module.figedHost.frames > 0 &&"
                                f" Module.figedHost.fittedRatio === {ratio} &&"
                                " document.getElementById('loading').hidden", "the first frame")
        self.settle()

    def settle(self, seconds=0.25):
        deadline = time.time() + 10
        last = self.browser.evaluate("Module.figedHost.frames")
        while time.time() < deadline:
            time.sleep(seconds)
            now = self.browser.evaluate("Module.figedHost.frames")
            if now == last:
                return
            last = now

    def css(self, x, y):
        box = self.box("Module.figedHost.canvas")
        per_pixel = box["width"] / e2e.DEVICE_WIDTH
        return box["left"] + (x + 0.5) * per_pixel, box["top"] + (y + 0.5) * per_pixel

    def box(self, element):
        return self.browser.evaluate(f"({BOX})({element})")

    def tap_css(self, x, y, settle=True):
        self.browser.page("Input.dispatchTouchEvent", type="touchStart",
                          touchPoints=[{"x": x, "y": y, "id": 0}])
        self.browser.page("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        if settle:
            self.settle()

    def tap(self, x, y):
        self.tap_css(*self.css(x, y))

    def tap_element(self, element):
        box = self.box(element)
        self.tap_css(box["left"] + box["width"] / 2, box["top"] + box["height"] / 2)

    def title(self):
        return self.browser.evaluate("document.title")


def test_a_tapped_prompt_stays_open(browser, address, figed):
    """On portrait phones: FILES, then "open", by taps; the file prompt's
    keyboard bar comes up under the finger and keeps the typed name; its
    Enter (a later tap) opens the file."""
    for width, height, ratio in PORTRAIT_PHONES:
        what = f"{width} x {height}"
        phone = TouchPage(browser, address, width, height, ratio)
        phone.tap(FILES_X, e2e.row_y(1))
        phone.tap(OPEN_X, e2e.row_y(3))
        e2e.wait_for(lambda: browser.evaluate(KEYBOARD_BAR_UP), f"{what}: the keyboard bar")
        bar = phone.box("document.getElementById('touch-keys')")
        _, finger_y = phone.css(OPEN_X, e2e.row_y(3))
        check(bar["top"] <= finger_y <= bar["bottom"],
              f"{what}: the bar {bar} is not under the finger at {finger_y}")
        browser.page("Input.insertText", text="tap")
        browser.page("Input.insertText", text="s")
        shown = browser.evaluate("document.getElementById('typing').value")
        check(shown == "taps", f"{what}: the field shows {shown!r}")
        phone.tap_element("document.querySelector('#touch-keys [data-key=\"13\"]')")
        e2e.wait_for(lambda: "(TAPS.FIG)" in phone.title().upper(),
                     f"{what}: the file taps opened (title {phone.title()!r})")
    browser.page("Emulation.clearDeviceMetricsOverride")


def test_field_follows_the_prompt(browser, address, figed):
    """The keyboard bar's field and the prompt agree through typing, the
    field's own deletion, and the bar's Backspace: the figure is named as
    the field last showed."""
    width, height, ratio = LANDSCAPE_PHONES[1]
    phone = TouchPage(browser, address, width, height, ratio)
    phone.tap(FIGURES_X, e2e.row_y(1))
    phone.tap(FIGURES_X, e2e.row_y(SAVE_ROW))
    e2e.wait_for(lambda: browser.evaluate(KEYBOARD_BAR_UP), "the figure name's keyboard bar")
    field = "document.getElementById('typing')"
    browser.page("Input.insertText", text="ROOF")
    # The field's own Backspace and a replaced selection, as a phone's
    # keyboard makes them.
    browser.evaluate(f"{field}.setSelectionRange(1, 3)")
    browser.page("Input.insertText", text="A")
    phone.tap_element("document.querySelector('#touch-keys [data-key=\"8\"]')")
    browser.page("Input.insertText", text="MP")
    check(browser.evaluate(f"{field}.value") == "RAMP",
          f"the field shows {browser.evaluate(f'{field}.value')!r}")
    phone.tap_element("document.querySelector('#touch-keys [data-key=\"13\"]')")
    check(browser.evaluate(f"{field}.value") == "", "the field keeps the ended entry")
    browser.page("Input.insertText", text="ramps")
    phone.tap_element("document.querySelector('#touch-keys [data-key=\"13\"]')")
    e2e.wait_for(lambda: "RAMPS.fig" in stored(phone_editor(phone)), "RAMPS.fig stored")
    check(b"RAMP\x00" in file_bytes(phone_editor(phone), "RAMPS.fig"),
          "the figure is not named RAMP")
    browser.page("Emulation.clearDeviceMetricsOverride")


# A visual viewport the test sizes, as a phone's keyboard does.
FAKE_VIEWPORT = """(() => { const view = new EventTarget();
  Object.assign(view, {offsetTop: 0, offsetLeft: 0, scale: 1, width: innerWidth,
                       height: innerHeight});
  Object.defineProperty(window, 'visualViewport', {configurable: true, value: view});
  window.figedView = view; })()"""


def test_prompt_above_the_keyboard(browser, address, figed):
    """A landscape phone with a prompt open: when the keyboard takes the
    lower half, the screen's foot (where the prompt is) and the keyboard
    bar both lie in what is left in view; with the keyboard gone the page
    is laid out as before."""
    width, height, ratio = LANDSCAPE_PHONES[1]
    browser.page("Page.addScriptToEvaluateOnNewDocument", source=FAKE_VIEWPORT)
    phone = TouchPage(browser, address, width, height, ratio)
    canvas = "Module.figedHost.canvas"
    laid_out = phone.box(canvas)
    phone.tap(FIGURES_X, e2e.row_y(1))
    phone.tap(FIGURES_X, e2e.row_y(SAVE_ROW))
    e2e.wait_for(lambda: browser.evaluate(KEYBOARD_BAR_UP), "the figure name's keyboard bar")
    in_view = 190
    browser.evaluate(f"figedView.height = {in_view}; figedView.dispatchEvent(new Event('resize'))")
    screen, bar = phone.box(canvas), phone.box("document.getElementById('touch-keys')")
    check(screen["bottom"] <= in_view + 1e-3 and screen["bottom"] > in_view - 10,
          f"the screen's foot is at {screen['bottom']}, the keyboard at {in_view}")
    check(bar["top"] == 0 and bar["bottom"] < in_view, f"the keyboard bar is at {bar}")
    browser.page("Input.insertText", text="ROOF")
    phone.tap_element("document.querySelector('#touch-keys [data-key=\"13\"]')")
    browser.evaluate(f"figedView.height = {height}; figedView.dispatchEvent(new Event('resize'))")
    e2e.wait_for(lambda: phone.box(canvas) == laid_out, "the screen back in its place")
    browser.page("Emulation.clearDeviceMetricsOverride")


def phone_editor(phone):
    """What test_storage's helpers take of an editor: its browser."""
    class Held:
        browser = phone.browser

        def stored_files(self):
            return phone.browser.evaluate("Module.figedHost.list()")
    return Held()


def test_ending_fits_and_takes_a_tap(browser, address, figed):
    """EXIT > Confirm by taps on phones: the whole message and "Start
    again" lie in view, nothing covers the button, it is finger-sized, and
    its tap starts the editor again."""
    for width, height, ratio in PORTRAIT_PHONES + LANDSCAPE_PHONES:
        what = f"{width} x {height}"
        phone = TouchPage(browser, address, width, height, ratio)
        phone.tap(EXIT_X, e2e.row_y(1))
        phone.tap(EXIT_X, e2e.row_y(2))
        e2e.wait_for(lambda: browser.evaluate("!document.getElementById('ending').hidden"),
                     f"{what}: the ending")
        for part in ("ending-text", "restart"):
            box = phone.box(f"document.getElementById('{part}')")
            check(box["width"] > 0 and box["left"] >= 0 and box["top"] >= 0 and
                  box["right"] <= width + 1e-3 and box["bottom"] <= height + 1e-3,
                  f"{what}: {part} at {box} is not in view")
            place = phone.box("document.getElementById('screen-place')")
            check(box["bottom"] <= place["bottom"] + 1e-3 or browser.evaluate(
                "getComputedStyle(document.getElementById('screen-place')).overflow")
                == "visible", f"{what}: {part} is cut off by the screen's place")
        button = phone.box("document.getElementById('restart')")
        check(button["width"] >= 44 and button["height"] >= 44, f"{what}: the button is {button}")
        middle = (button["left"] + button["width"] / 2, button["top"] + button["height"] / 2)
        check(browser.evaluate(f"document.elementFromPoint({middle[0]}, {middle[1]}).id")
              == "restart", f"{what}: something covers \"Start again\"")
        # The tap reloads the page: its queries wait for the new document's
        # load event, as a query sent while it loads fails.
        browser.evaluate("window.figedLeft = true")
        browser.forget_events("Page.loadEventFired")
        phone.tap_css(*middle, settle=False)
        browser.wait_event("Page.loadEventFired", timeout=60)
        phone.wait_ready(ratio)
    browser.page("Emulation.clearDeviceMetricsOverride")


def focused(browser):
    return browser.evaluate("(() => { const e = document.activeElement;"
                            " return e ? e.id || e.textContent.trim() || e.tagName : null; })()")


def tab(browser, back=False):
    for kind in ("rawKeyDown", "keyUp"):
        browser.page("Input.dispatchKeyEvent", type=kind, key="Tab", code="Tab",
                     windowsVirtualKeyCode=9, modifiers=8 if back else 0)


def test_tab_leaves_the_screen_and_comes_back(browser, address, figed):
    """From the screen, Tab reaches the page's controls ("Open a .fig file"
    among them) and Shift+Tab comes back to the screen; a prompt left and
    come back to takes the rest of its name as if never left."""
    editor = web.WebEditor(browser, address)
    check(focused(browser) == "figed-screen", f"the page starts with {focused(browser)} focused")
    reached = []
    while "open-file" not in reached:
        check(len(reached) < 4, f"Tab went {reached}, not to \"Open a .fig file\"")
        tab(browser)
        reached.append(focused(browser))
        check(reached[-1] != "figed-screen", f"Tab went {reached}")
    for _ in reached:
        tab(browser, back=True)
    check(focused(browser) == "figed-screen", f"Shift+Tab came back to {focused(browser)}")

    e2e.choose(editor, FIGURES_X, SAVE_ROW)
    editor.type("AR")
    tab(browser)
    check(focused(browser) != "figed-screen", "Tab stayed on the screen during a prompt")
    tab(browser, back=True)
    check(focused(browser) == "figed-screen", f"Shift+Tab came back to {focused(browser)}")
    editor.type("CH")
    editor.key("Return")
    e2e.answer(editor, "tabs")
    e2e.wait_for(lambda: "TABS.fig" in stored(editor), "TABS.fig stored")
    check(b"ARCH\x00" in file_bytes(editor, "TABS.fig"), "the figure is not named ARCH")


if __name__ == "__main__":
    web.run([test_a_tapped_prompt_stays_open, test_field_follows_the_prompt,
             test_prompt_above_the_keyboard,
             test_ending_fits_and_takes_a_tap, test_tab_leaves_the_screen_and_comes_back])
