"""The keyboard in the page, through the web host's own key path (the
browser's key events on the canvas): a table of keys and what each must
show, Escape closing each again; then Ctrl+E, whose downloaded SVG and EPS
must be byte for byte what figtool export writes of the same figure.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE (figtool is taken
from the desktop build's folder)."""

import os
import subprocess
import tempfile
import time

import browser as web
import e2e_support as e2e
from e2e_support import check

ALT, CTRL, SHIFT = web.ALT, web.CTRL, web.SHIFT
INSERT_X, FIGURES_X = 30, 190
CIRCLE, SAVE = 6, 7
INSERT_LABELS = ["line", "rectangle", "arc", "circle", "ellipse", "*fill"]
FIGURES_LABELS = ["list", "display", "new", "edit", "save", "save as", "*emove"]
FILES_LABELS = ["open", "save???"]

def press(editor, name, modifiers=0):
    web.press_key(editor, name, modifiers, settle=0.15)


def labels_shown(screen, column, labels, first_row=3):
    return all(screen.cell_has_ink(column + j, first_row + i)
               for i, label in enumerate(labels) for j, letter in enumerate(label) if letter != " ")


def nothing_open(start):
    def same(screen):
        return all(start.colour(x, y) == screen.colour(x, y)
                   for y in range(16, 440, 4) for x in range(0, 640, 4))
    return same


# Keys, then the column and labels of the drop-down that must be open
# (None: the keys window).
KEY_TABLE = [
    ([("F10", 0)], 2, INSERT_LABELS),
    ([("f", ALT)], 22, FIGURES_LABELS),
    ([("l", ALT)], 50, FILES_LABELS),
    ([("F10", 0), ("ArrowRight", 0), ("ArrowRight", 0)], 22, FIGURES_LABELS),
    ([("l", ALT), ("ArrowLeft", 0)], 22, FIGURES_LABELS),
    ([("F1", 0)], None, None),
    ([("?", 0)], None, None),
]


def test_key_table(browser, address, figed):
    editor = web.WebEditor(browser, address)
    editor.move(630, 470)
    start = editor.screen()
    for keys, column, labels in KEY_TABLE:
        what = " ".join(("Alt+" if m else "") + k for k, m in keys)
        for name, modifiers in keys:
            press(editor, name, modifiers)
        shown = editor.screen()
        if labels:
            check(labels_shown(shown, column, labels), f"{what}: the drop-down is not open")
        else:
            check(all(shown.cell_has_ink(c, 9) for c in (3, 4, 5)), f"{what}: no keys window")
        press(editor, "Escape")
        check(nothing_open(start)(editor.screen()), f"{what}: Escape left it open")


def figtool_export(figed, fig_bytes, name, out):
    folder = tempfile.mkdtemp(prefix="figed-web-keys-")
    path = os.path.join(folder, "plan.fig")
    with open(path, "wb") as f:
        f.write(fig_bytes)
    figtool = os.path.join(os.path.dirname(figed), "figtool")
    target = os.path.join(folder, out)
    subprocess.run([figtool, "export", path, name, "-o", target], check=True, timeout=60)
    return open(target, "rb").read()


def downloaded(browser, name):
    path = os.path.join(browser.downloads, name)
    e2e.wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0,
                 f"the download of {name}")
    time.sleep(0.3)
    return open(path, "rb").read()


def test_picture_key_downloads_what_figtool_writes(browser, address, figed):
    editor = web.WebEditor(browser, address)
    e2e.choose(editor, INSERT_X, CIRCLE)
    editor.drag((280, 280), (300, 280))
    e2e.click_in_place(editor, 500, 400)
    e2e.choose(editor, FIGURES_X, SAVE)
    e2e.answer(editor, "house")
    e2e.answer(editor, "plan")
    e2e.wait_for(lambda: "PLAN.fig" in editor.stored_files(), "PLAN.fig stored")
    browser.evaluate("document.querySelector('[data-file=\"PLAN.fig\"]').click()")
    fig_bytes = downloaded(browser, "PLAN.fig")
    for picture in ("house.svg", "house.eps"):
        press(editor, "e", CTRL)
        e2e.answer(editor, picture)
        page = downloaded(browser, picture)
        desktop = figtool_export(figed, fig_bytes, "HOUSE", picture)
        check(page == desktop, f"{picture}: the page's picture differs from figtool's")
    # A format the page cannot write is said, and nothing is downloaded.
    press(editor, "e", CTRL)
    e2e.answer(editor, "house.png")
    check(editor.screen().cell_has_ink(3, 28, colours=(15, 12, 14)), "no error window")
    check(not os.path.exists(os.path.join(browser.downloads, "house.png")), "a PNG came")


if __name__ == "__main__":
    web.run([test_key_table, test_picture_key_downloads_what_figtool_writes])
