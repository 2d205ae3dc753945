"""The editor in a web page, in headless Chromium: the first screen, a
circle drawn with the mouse, a save into the browser's storage that a reload
still finds, a download that holds the desktop build's bytes, a .fig file
opened from the computer, the ways out, and an idle page that costs no
processor time.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE (the desktop build,
for the same picks under Xvfb)."""

import base64
import os
import struct
import sys
import tempfile
import time

import browser as web
import e2e_support as e2e
from e2e_support import check

BLUE, LIGHT_BLUE, GREY, WHITE, BLACK = 1, 9, 7, 15, 0
INSERT_X, FIGURES_X, EXIT_X = 30, 190, 580
CIRCLE, LIST, SAVE = 6, 3, 7  # screen rows of the drop-down entries
FIG_VERSION = 321091


# Whether an element of the page is laid out inside the window.
SHOWN = """(() => {{ const box = document.getElementById('{}').getBoundingClientRect();
  return box.width > 0 && box.height > 0 && box.top >= 0 && box.bottom <= innerHeight; }})()"""


def near(screen, x, y, colour):
    return any(screen.colour(x + dx, y + dy) == colour for dx in (-1, 0, 1) for dy in (-1, 0, 1))


def draw_circle(editor):
    """INSERT > circle: centre (280, 280), radius to (300, 280), then a
    click in place ends the command."""
    e2e.choose(editor, INSERT_X, CIRCLE)
    editor.drag((280, 280), (300, 280))
    e2e.click_in_place(editor, 500, 400)


def save_as(editor, figure, file):
    e2e.choose(editor, FIGURES_X, SAVE)
    e2e.answer(editor, figure)
    e2e.answer(editor, file)


def check_sharp(editor, shot, rows):
    """Every page pixel of these screen rows is a palette colour and equal
    to the others of its screen pixel: whole-number scale, no smoothing."""
    s = editor.scale
    for y in rows:
        for x in range(e2e.DEVICE_WIDTH):
            left, top = int(editor.left) + x * s, int(editor.top) + y * s
            first = shot.rgb(left, top)
            check(first in e2e.PALETTE, f"screen pixel ({x},{y}) shows {first}")
            for dy in range(s):
                for dx in range(s):
                    check(shot.rgb(left + dx, top + dy) == first,
                          f"screen pixel ({x},{y}) is not one colour at scale {s}")


def check_start_screen(editor):
    screen = editor.screen()
    check_sharp(editor, screen.image, [0, 10, 17, 20, 240, 462, 470])
    for i, letter in enumerate("FIGURES EDITOR"):
        check(screen.cell_has_ink(34 + i, 1) == (letter != " "), f"title letter {i} ({letter})")
    # The six buttons: blue frame, light blue fill; each label from its first
    # column.
    for left, label_column, label in [(0, 2, "INSERT"), (80, 12, "CHANGE"),
                                      (160, 22, "FIGURES"), (392, 51, "FILES"),
                                      (464, 60, "VERSION"), (544, 70, "EXIT")]:
        check(screen.colour(left + 1, 10) == BLUE and screen.colour(left + 30, 20) == BLUE,
              f"{label}: no blue border")
        check(screen.colour(left + 70, 17) == LIGHT_BLUE, f"{label}: no light blue fill")
        check(all(screen.cell_has_ink(label_column + i, 1) for i in range(len(label))),
              f"{label}: label not shown")
    # The status bar on the last row, and the figure window with its grey
    # sides and the origin mark between them.
    check(screen.colour(1, 470) == BLUE and screen.colour(320, 460) == BLUE, "status bar border")
    check(screen.count(20, 462, 620, 463, LIGHT_BLUE) == 2 * 601, "status bar fill")
    check(screen.colour(0, 240) == 8 and screen.colour(639, 240) == 8, "figure window sides")
    check(screen.colour(320, 240) == BLUE, "origin mark")
    return screen


def check_pointer(browser, scale):
    """The driver's arrow as the canvas's CSS cursor: its masks drawn at the
    screen's scale, the hot spot (1, 1) in the middle of its block."""
    cursor = browser.evaluate("document.getElementById('figed-screen').style.cursor")
    hot = 1 * scale + scale // 2
    check(cursor.startswith('url("data:image/png;base64,')
          and cursor.endswith(f'") {hot} {hot}, default'),
          f"the pointer is not the arrow's picture at scale {scale}: {cursor[:40]}..."
          f"{cursor[-30:]}")
    picture = web.decode_png(base64.b64decode(cursor.split(",", 1)[1].split('"')[0]),
                             keep_alpha=True)
    check(picture.width == 16 * scale and picture.height == 16 * scale,
          f"the pointer picture is {picture.width} x {picture.height} at scale {scale}")
    for x, y, rgba, what in [(0, 0, (0, 0, 0, 255), "black outline"),
                             (1, 1, (255, 255, 255, 255), "white inside"),
                             (15, 0, (0, 0, 0, 0), "transparent around")]:
        for corner in [(x * scale, y * scale), ((x + 1) * scale - 1, (y + 1) * scale - 1)]:
            check(picture.rgba(*corner) == rgba,
                  f"pointer pixel {corner} is {picture.rgba(*corner)}, not {what}")


def check_fit(browser):
    """The canvas follows the page's size at whole scales, and the pointer
    with it."""
    width = "document.getElementById('figed-screen').getBoundingClientRect().width"
    for page_width, page_height, scale in [(900, 700, 1), (2500, 1600, 3),
                                           (1600, 1013, 2)]:
        browser.page("Emulation.setDeviceMetricsOverride", width=page_width, height=page_height,
                     deviceScaleFactor=1, mobile=False)
        e2e.wait_for(lambda: browser.evaluate(width) == 640 * scale,
                     f"scale {scale} in a page of {page_width} x {page_height}")
        check_pointer(browser, scale)
    browser.page("Emulation.clearDeviceMetricsOverride")


def test_start_screen_circle_and_idle(browser, address, figed):
    editor = web.WebEditor(browser, address)
    check_start_screen(editor)
    check_pointer(browser, editor.scale)
    check_fit(browser)

    draw_circle(editor)
    screen = editor.screen()
    for x, y in [(300, 280), (260, 280), (280, 260), (280, 300)]:
        check(near(screen, x, y, GREY), f"circle: no line near ({x},{y})")
    check(screen.count(270, 270, 290, 290, GREY) == 0, "circle: ink inside")
    # MOVE and CIRCLE: the status line shows 2 at its column 20 (screen
    # column 21), one digit.
    check(screen.cell_has_ink(21, 30) and not screen.cell_has_ink(22, 30),
          "the status line does not show the count")

    # Idle in the menu bar: the page's main thread does (almost) nothing.
    def task_seconds():
        metrics = browser.page("Performance.getMetrics")["metrics"]
        return next(m["value"] for m in metrics if m["name"] == "TaskDuration")

    start, started = task_seconds(), time.time()
    time.sleep(10)
    share = (task_seconds() - start) / (time.time() - started)
    print(f"     idle page: {share * 100:.3f} % of the main thread over 10 s")
    check(share < 0.01, f"the idle page keeps the processor {share * 100:.2f} % busy")


def desktop_file(figed, picks):
    """The same picks in the desktop build under Xvfb; returns PLAN.fig."""
    server = e2e.XServer()
    editor = None
    try:
        editor = e2e.Editor(server, figed)
        picks(editor)
        path = os.path.join(editor.cwd, "PLAN.fig")
        e2e.wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0,
                     "the desktop save into PLAN.fig")
        editor.settle()
        return open(path, "rb").read()
    finally:
        if editor:
            editor.kill()
        server.close()


def circle_saved(editor):
    draw_circle(editor)
    save_as(editor, "house", "plan")


def test_save_reload_list_download(browser, address, figed):
    editor = web.WebEditor(browser, address)
    circle_saved(editor)
    e2e.wait_for(lambda: "PLAN.fig" in editor.page_text("stored-files"),
                 "PLAN.fig in the page's list of stored files")

    web_bytes = browser.download("PLAN.fig")
    desktop_bytes = desktop_file(figed, circle_saved)
    check(len(web_bytes) == 36 + 2 * 10, f"the saved file has {len(web_bytes)} bytes")
    check(web_bytes == desktop_bytes,
          f"page and desktop files differ:\n{web_bytes.hex()}\n{desktop_bytes.hex()}")

    # A reload starts the editor afresh; the file is still there.
    editor.load(reload=True)
    check("PLAN.fig" in editor.stored_files(), "PLAN.fig is gone after a reload")
    e2e.choose(editor, FIGURES_X, LIST)
    e2e.answer(editor, "plan")
    listed = editor.screen()
    check(all(listed.cell_has_ink(2 + i, 3) for i in range(5)) and not listed.cell_has_ink(7, 3),
          "FIGURES > list does not show HOUSE after the reload")


def test_undo_title_and_recovery(browser, address, figed):
    """Ctrl+Z and Ctrl+Y in the page, the unsaved mark in the page's title,
    and unsaved work back after a reload (the recovery file is stored)."""
    editor = web.WebEditor(browser, address)
    draw_circle(editor)
    check(browser.evaluate("document.title") == "FIGURES EDITOR - untitled*",
          f"the page's title is {browser.evaluate('document.title')!r}")

    def ctrl(key):
        browser.page("Input.dispatchKeyEvent", type="keyDown", key=key, modifiers=2)
        browser.page("Input.dispatchKeyEvent", type="keyUp", key=key, modifiers=2)
        editor.settle()

    ctrl("z")
    check(not near(editor.screen(), 300, 280, GREY), "Ctrl+Z left the circle")
    ctrl("y")
    check(near(editor.screen(), 300, 280, GREY), "Ctrl+Y did not bring the circle back")

    recovery = ("!Module.figedHost.storageChanged() && "
                "FS.readdir('/figures/.state/figed').some((n) => n.endsWith('.fig'))")
    e2e.wait_for(lambda: browser.evaluate(recovery), "the recovery file in storage")
    editor.load(reload=True)
    editor.key("Return")  # the message that the figure was recovered
    screen = editor.screen()
    check(all(near(screen, x, y, GREY) for x, y in [(300, 280), (260, 280)]),
          "the unsaved circle did not come back after the reload")


def test_typed_text(browser, address, figed):
    """Characters come from the key's meaning in the user's layout: AltGr
    (Ctrl with Alt) gives them too, Ctrl alone is the browser's; Backspace
    takes one back."""
    editor = web.WebEditor(browser, address)
    e2e.choose(editor, FIGURES_X, SAVE)
    alt, ctrl = 1, 2
    for key, modifiers in [("h", 0), ("@", ctrl | alt), ("x", ctrl), ("q", 0), ("z", 0)]:
        browser.page("Input.dispatchKeyEvent", type="keyDown", key=key, text=key,
                     modifiers=modifiers)
        browser.page("Input.dispatchKeyEvent", type="keyUp", key=key, modifiers=modifiers)
    editor.key("BackSpace")
    editor.key("Return")
    e2e.answer(editor, "keys")
    e2e.wait_for(lambda: "KEYS.fig" in editor.stored_files(), "KEYS.fig stored")
    stored = bytes(browser.evaluate("Array.from(Module.figedHost.read('KEYS.fig'))"))
    check(stored[7:24].rstrip(b"\0") == b"H@Q", f"the typed name was stored as {stored[7:24]!r}")


def test_open_from_computer(browser, address, figed):
    editor = web.WebEditor(browser, address)
    name = b"TOWER".ljust(17, b"\0")
    figure = struct.pack("<ihB17sfff", FIG_VERSION, 2, 0, name, 0.1, 0.0, 0.0)
    figure += struct.pack("<hff", 1, -0.1, 0.0) + struct.pack("<hff", 2, 0.1, 0.1)
    folder = tempfile.mkdtemp(prefix="figed-upload-")
    path = os.path.join(folder, "tower.fig")
    with open(path, "wb") as out:
        out.write(figure)
    not_figures = os.path.join(folder, "notes.fig")
    with open(not_figures, "wb") as out:
        out.write(b"shopping list: nothing of a figure in here, just text.")

    def choose_file(file):
        browser.page("DOM.enable")
        node = browser.page("Runtime.evaluate",
                            expression="document.getElementById('open-file')")["result"]
        browser.page("DOM.setFileInputFiles", files=[file], objectId=node["objectId"])

    choose_file(not_figures)
    e2e.wait_for(lambda: "not a figures file" in editor.page_text("files-message"),
                 "the refusal of a file that holds no figures")
    check(editor.stored_files() == [], "a file that holds no figures was stored")

    choose_file(path)
    e2e.wait_for(lambda: "TOWER.fig" in editor.page_text("stored-files"), "TOWER.fig stored")
    check(bytes(browser.evaluate("Array.from(Module.figedHost.read('TOWER.fig'))")) == figure,
          "the stored file does not hold the bytes opened")
    e2e.choose(editor, FIGURES_X, LIST)
    e2e.answer(editor, "tower")
    listed = editor.screen()
    check(all(listed.cell_has_ink(2 + i, 3) for i in range(5)), "TOWER is not listed")


def test_exit_confirm_and_no_display(browser, address, figed):
    editor = web.WebEditor(browser, address)
    editor.move(EXIT_X, e2e.row_y(1))
    editor.press()
    editor.move(EXIT_X, e2e.row_y(2))
    editor.release()
    e2e.wait_for(lambda: "ended (exit status 1)" in editor.page_text("ending-text"),
                 "the page's message after EXIT Confirm")
    check(browser.evaluate(SHOWN.format("ending-text")), "the message after EXIT is not in view")
    check(not browser.evaluate(SHOWN.format("figed-screen")), "the screen is still shown after EXIT")

    # A page whose canvas gives no drawing context: no graphics mode.
    browser.page("Page.addScriptToEvaluateOnNewDocument",
                 source="HTMLCanvasElement.prototype.getContext = () => null;")
    browser.navigate(address)
    e2e.wait_for(lambda: browser.evaluate(
        "!!document.getElementById('ending') && !document.getElementById('ending').hidden"),
        "the page's message without a screen")
    check(editor.page_text("program-output").strip() == "Unable to set graphics mode.",
          f"no screen printed {editor.page_text('program-output')!r}")
    check("has ended" in editor.page_text("ending-text"), "no message that the editor ended")
    check(browser.evaluate(SHOWN.format("program-output")), "the output is not in view")


if __name__ == "__main__":
    web.run([test_start_screen_circle_and_idle, test_save_reload_list_download,
             test_undo_title_and_recovery, test_typed_text,
             test_open_from_computer, test_exit_confirm_and_no_display])
