"""The page on phones, tablets and odd screens, in headless Chromium: the
whole screen in view at every size and pixel density with every screen
pixel the same size, fingers that tap, drag and give the right button, the
on-screen keyboard's way into a prompt, where the keyboard goes after a
click beside the screen, and a usage error shown on the page.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import os
import time

import browser as web
import e2e_support as e2e
from e2e_support import check
from test_page import FIGURES_X, INSERT_X

RECTANGLE = 4          # screen row of INSERT > rectangle
SAVE, SAVE_AS = 7, 8   # and of FIGURES > save and save as
MOVE, PRESS, RELEASE = 0, 1, 2
LEFT, RIGHT = 1, 2

VIEWPORTS = [(390, 844), (768, 1024), (844, 390), (1366, 657), (300, 200)]
DENSITIES = [1, 1.25, 1.5, 2]

GEOMETRY = """(() => {
  const r = document.getElementById('figed-screen').getBoundingClientRect();
  const p = document.getElementById('screen-place').getBoundingClientRect();
  return {left: r.left, top: r.top, width: r.width, height: r.height,
          placeWidth: p.width, placeHeight: p.height, viewWidth: innerWidth,
          viewHeight: innerHeight, ratio: devicePixelRatio, scrolled: scrollY};
})()"""


def whole(device_pixels):
    """Layout keeps CSS sizes in 64ths of a pixel: whole within that."""
    return abs(device_pixels - round(device_pixels)) < 0.05


def check_blocks(browser, box, scale, what):
    """Every screen pixel of the menu bar's first 48 x 24 pixels (border,
    fill, letters) is a scale x scale block of one colour in device pixels."""
    ratio = box["ratio"]
    shot = browser.page("Page.captureScreenshot", format="png", clip={
        "x": round(box["left"] * ratio) / ratio, "y": round(box["top"] * ratio) / ratio,
        "width": 48 * scale / ratio,
        "height": 24 * scale / ratio, "scale": 1})
    image = web.decode_png(web.base64.b64decode(shot["data"]))
    check(image.width == 48 * scale and image.height == 24 * scale,
          f"{what}: the screenshot is {image.width} x {image.height}, not in device pixels")
    colours = set()
    for y in range(24):
        for x in range(48):
            first = image.rgb(x * scale, y * scale)
            colours.add(first)
            for dy in range(scale):
                for dx in range(scale):
                    check(image.rgb(x * scale + dx, y * scale + dy) == first,
                          f"{what}: screen pixel ({x},{y}) is not one colour")
    check(len(colours) >= 3, f"{what}: the menu bar's corner shows {len(colours)} colours")


def test_every_screen_size(browser, address, figed):
    editor = web.WebEditor(browser, address)
    for width, height in VIEWPORTS:
        for ratio in DENSITIES:
            what = f"{width} x {height} at {ratio}"
            browser.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
                         deviceScaleFactor=ratio, mobile=False)
            e2e.wait_for(lambda: browser.evaluate("innerWidth") == width and
                         browser.evaluate("Module.figedHost.fittedRatio") == ratio,
                         f"{what}: the screen fitted to the viewport")
            editor.settle()
            box = browser.evaluate(GEOMETRY)
            check(box["scrolled"] == 0, f"{what}: scrolled")
            check(box["left"] >= 0 and box["top"] >= 0 and
                  box["left"] + box["width"] <= box["viewWidth"] + 1e-3 and
                  box["top"] + box["height"] <= box["viewHeight"] + 1e-3,
                  f"{what}: the screen {box} is not all in view")
            check(abs(box["width"] * 3 - box["height"] * 4) < 0.05,
                  f"{what}: the screen is not 4:3 ({box})")
            across = box["width"] * ratio  # device pixels
            fits = min(box["placeWidth"] * ratio / 640, box["placeHeight"] * ratio / 480)
            fits_css = min(box["placeWidth"] / 640, box["placeHeight"] / 480)
            # Smaller than one device pixel, or one CSS pixel, a screen pixel
            # (a phone): as large as fits.
            if fits < 1 or fits_css < 1:
                check(abs(box["width"] - min(box["placeWidth"], box["placeHeight"] * 4 / 3))
                      < 0.05, f"{what}: the scaled-down screen does not fill its place {box}")
                continue
            scale = round(across / 640)
            check(scale >= 1 and whole(across) and round(across) == 640 * scale,
                  f"{what}: the screen is {across} device pixels wide")
            check(scale == int(fits + 1e-9), f"{what}: scale {scale} where {fits:.2f} fits")
            check(whole(box["left"] * ratio) and whole(box["top"] * ratio),
                  f"{what}: the screen starts between device pixels {box}")
            check_blocks(browser, box, scale, what)
    browser.page("Emulation.clearDeviceMetricsOverride")


class TouchEditor(web.WebEditor):
    """The page driven by one finger: a press touches, a move drags the
    finger while it is down, a release lifts it."""

    def touch(self, kind, points):
        self.browser.page("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def point(self, x, y, finger=0):
        cx, cy = self.css(x, y)
        return {"x": cx, "y": cy, "id": finger}

    def move(self, x, y):
        self.x, self.y = x, y
        if self.buttons:
            self.touch("touchMove", [self.point(x, y)])
        self.settle(0.05)

    def press(self, button=1):
        self.buttons = 1
        self.touch("touchStart", [self.point(self.x, self.y)])
        self.settle(0.08)

    def release(self, button=1):
        self.buttons = 0
        self.touch("touchEnd", [])
        self.settle(0.1)


def touch_device(browser):
    browser.page("Emulation.setDeviceMetricsOverride", width=1024, height=768,
                 deviceScaleFactor=2, mobile=True)
    browser.page("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)


def rectangle_picks(editor):
    """INSERT > rectangle by a tap on INSERT and a tap on the entry, a drag
    from (200, 150) to (330, 260), a tap that ends the command."""
    editor.move(INSERT_X, e2e.row_y(1))
    editor.press()
    editor.release()
    editor.move(INSERT_X, e2e.row_y(RECTANGLE))
    editor.press()
    editor.release()
    editor.drag((200, 150), (330, 260))
    e2e.click_in_place(editor, 500, 400)


def test_touch_draws_as_the_mouse_does(browser, address, figed):
    """Taps choose INSERT > rectangle and a finger drags it out: the same
    screen, pixel for pixel, as the mouse's picks in the desktop window."""
    touch_device(browser)
    editor = TouchEditor(browser, address)
    rectangle_picks(editor)
    page = editor.screen()
    for x, y in [(200, 150), (330, 150), (200, 260), (330, 260), (265, 150), (200, 205)]:
        check(page.colour(x, y) == 7, f"no rectangle line at ({x},{y})")

    server = e2e.XServer()
    desktop = None
    try:
        desktop = e2e.Editor(server, figed)
        rectangle_picks(desktop)
        screen = desktop.screen()
        differing = [(x, y) for y in range(e2e.DEVICE_HEIGHT) for x in range(e2e.DEVICE_WIDTH)
                     if page.colour(x, y) != screen.colour(x, y)]
        check(differing == [], f"{len(differing)} pixels differ from the desktop's, first "
                               f"{differing[:5]}")
    finally:
        if desktop:
            desktop.kill()
        server.close()


# (what the fingers do, what the editor is given): a finger's press comes at
# the place it touched, a second finger before that press makes a right click.
GESTURES = [
    ("tap", [("touchStart", [(100, 300)]), ("touchEnd", [])],
     [(PRESS, 100, 300, LEFT), (RELEASE, 100, 300, LEFT)]),
    ("drag", [("touchStart", [(100, 300)]), ("touchMove", [(140, 300)]),
              ("touchMove", [(180, 320)]), ("touchEnd", [])],
     [(PRESS, 100, 300, LEFT), (MOVE, 140, 300, 0), (MOVE, 180, 320, 0),
      (RELEASE, 180, 320, LEFT)]),
    ("rest, then lift", [("touchStart", [(120, 310)]), ("wait", []), ("touchEnd", [])],
     [(PRESS, 120, 310, LEFT), (RELEASE, 120, 310, LEFT)]),
    ("two-finger tap", [("touchStart", [(100, 300)]), ("touchStart", [(100, 300), (160, 300)]),
                        ("touchEnd", [(160, 300)]), ("touchEnd", [])],
     [(PRESS, 100, 300, RIGHT), (RELEASE, 100, 300, RIGHT)]),
]

# Records what the page gives the host; the module's first call of an
# export puts the export itself in its place, so the record puts itself back.
RECORD = """(() => {
  window.figedGiven = [];
  const give = Module._figed_pointer_input;
  const record = (host, kind, at, button) => {
    figedGiven.push([kind, at >> 16, at & 0xFFFF, button]);
    give(host, kind, at, button);
    Module._figed_pointer_input = record;
  };
  Module._figed_pointer_input = record;
})()"""


def test_finger_gestures(browser, address, figed):
    touch_device(browser)
    editor = TouchEditor(browser, address)
    browser.evaluate(RECORD)
    for what, steps, given in GESTURES:
        browser.evaluate("figedGiven.length = 0")
        for kind, points in steps:
            if kind == "wait":
                time.sleep(0.4)
                continue
            editor.touch(kind, [editor.point(x, y, i) for i, (x, y) in enumerate(points)])
            time.sleep(0.03)
        editor.settle()
        got = [tuple(g) for g in browser.evaluate("figedGiven")]
        # Moves to the place already reached say nothing new.
        got = [g for i, g in enumerate(got) if g[0] != MOVE or i == 0 or got[i - 1][1:3] != g[1:3]]
        check(got == given, f"{what}: the editor was given {got}, not {given}")


def press_key_button(editor, code):
    x, y = editor.browser.evaluate(
        f"(() => {{ const r = document.querySelector('#touch-keys [data-key=\"{code}\"]')"
        ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    editor.browser.page("Input.dispatchTouchEvent", type="touchStart",
                        touchPoints=[{"x": x, "y": y}])
    editor.browser.page("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    editor.settle(0.1)


def test_on_screen_keyboard(browser, address, figed):
    """A prompt opened by touch brings up the keyboard bar, focused; what is
    typed there and its Enter answer the prompts."""
    touch_device(browser)
    editor = TouchEditor(browser, address)
    bar_up = "!document.getElementById('touch-keys').hidden"
    check(not browser.evaluate(bar_up), "the keyboard bar is up before a prompt")
    e2e.choose(editor, FIGURES_X, SAVE)
    e2e.wait_for(lambda: browser.evaluate(bar_up), "the keyboard bar at the prompt")
    check(browser.evaluate("document.activeElement.id") == "typing",
          "the keyboard bar's text field has no focus (no on-screen keyboard)")
    for text in ("wheelx", "touch"):
        browser.page("Input.insertText", text=text)
        if text.endswith("x"):
            press_key_button(editor, 8)  # Backspace takes the x back
        press_key_button(editor, 13)
    e2e.wait_for(lambda: "TOUCH.fig" in editor.stored_files(), "TOUCH.fig stored")
    stored = bytes(browser.evaluate("Array.from(Module.figedHost.read('TOUCH.fig'))"))
    check(stored[7:24].rstrip(b"\0") == b"WHEEL", f"the name was stored as {stored[7:24]!r}")
    e2e.wait_for(lambda: not browser.evaluate(bar_up), "the keyboard bar gone after the prompts")

    e2e.choose(editor, FIGURES_X, SAVE_AS)  # Escape from the bar cancels the prompt
    e2e.wait_for(lambda: browser.evaluate(bar_up), "the keyboard bar at the second prompt")
    press_key_button(editor, 27)
    e2e.wait_for(lambda: not browser.evaluate(bar_up), "the keyboard bar gone after Escape")


# Places of the page, in CSS pixels of a 1600 x 1100 window, clicked while a
# prompt waits: beside the screen and on the files panel's heading.
BESIDE = [("beside the screen", "[8, 300]"),
          ("the files panel", "(() => { const r = document.querySelector('#files h2')"
                              ".getBoundingClientRect(); return [r.left + 5, r.top + 5]; })()")]


def test_keyboard_comes_back(browser, address, figed):
    """The screen shows when it has the keyboard; a click beside it while a
    prompt waits gives the keyboard back to the prompt."""
    editor = web.WebEditor(browser, address)
    outline = "getComputedStyle(document.getElementById('figed-screen')).outlineStyle"
    check(browser.evaluate(outline) != "none", "the screen with the keyboard shows no outline")
    browser.evaluate("document.getElementById('open-file').focus()")
    check(browser.evaluate(outline) == "none", "the screen without the keyboard has an outline")
    for where, at in BESIDE:
        editor.load()  # each row's save asks for a name and a file afresh
        e2e.choose(editor, FIGURES_X, SAVE)
        browser.evaluate("document.getElementById('open-file').focus()")
        x, y = browser.evaluate(at)
        for kind in ("mousePressed", "mouseReleased"):
            browser.page("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                         clickCount=1)
        check(browser.evaluate("document.activeElement.id") == "figed-screen",
              f"a click on {where} left the keyboard elsewhere")
        editor.type("back")
        editor.key("Return")
        name = "side" if where.startswith("beside") else "panel"
        editor.type(name)
        editor.key("Return")
        e2e.wait_for(lambda: f"{name.upper()}.fig" in editor.stored_files(),
                     f"the prompt's answer typed after a click on {where}")


def test_usage_error_on_the_page(browser, address, figed):
    editor = web.WebEditor.__new__(web.WebEditor)
    editor.browser = browser
    browser.navigate(address + "?file=-x")
    e2e.wait_for(lambda: browser.evaluate(
        "!!document.getElementById('ending') && !document.getElementById('ending').hidden"),
        "the page's message after a usage error")
    output = editor.page_text("program-output")
    check("unknown option '-x'" in output and "usage:" in output,
          f"the page shows {output!r}, not the reason")
    check("exit status 2" in editor.page_text("ending-text"), "the exit status is not shown")


if __name__ == "__main__":
    web.run([test_every_screen_size, test_touch_draws_as_the_mouse_does, test_finger_gestures,
             test_on_screen_keyboard, test_keyboard_comes_back, test_usage_error_on_the_page])
