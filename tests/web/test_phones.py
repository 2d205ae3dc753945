"""The page on phones and tablets without a keyboard, in headless Chromium:
the screen's share of a phone's width (or of its height in landscape), the
files panel folded behind its button, the touch bar's buttons each doing
what its key does, and the page's notices: a storage failure's taken away
once a store works, a page without IndexedDB saying so, Ctrl+A kept by the
editor, and ?file= held to the file prompt's length.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import importlib.util
import json
import os
import urllib.request

import browser as web
import e2e_support as e2e
from e2e_support import check
from test_screens import TouchEditor, touch_device
from test_storage import (allow_stores, error_window_shown, in_fresh_browser, refuse_stores,
                          stored, unsaved_mark)
from test_page import FIGURES_X, draw_circle, save_as

SAVE = 7  # the screen row of FIGURES > save

# The page's element-editing test (the desktop one of that name comes first
# on the path): its key presses and the desktop test's circle.
_spec = importlib.util.spec_from_file_location(
    "web_elements", os.path.join(web.HERE, "test_elements.py"))
web_elements = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(web_elements)
CTRL, SHIFT, desktop, press_key = web.CTRL, web.SHIFT, web_elements.desktop, web.press_key

# (CSS width, height, device pixels per CSS pixel, the side the screen must
# nearly fill)
PHONES = [(360, 640, 3, "width"), (390, 844, 3, "width"), (412, 915, 2.625, "width"),
          (640, 360, 3, "height"), (844, 390, 3, "height")]
LEAST_SHARE = 0.9

BOX = """((id) => {{ const r = document.getElementById(id).getBoundingClientRect();
  return {{left: r.left, top: r.top, width: r.width, height: r.height, right: r.right,
          bottom: r.bottom, shown: getComputedStyle(document.getElementById(id)).display
          !== 'none' && r.width > 0}}; }})({!r})"""

# Each touch-bar button's name, size and place, and its accessible name.
BUTTONS = """[...document.querySelectorAll('#touch-bar button')].map((b) => {
  const r = b.getBoundingClientRect();
  return {name: b.textContent.trim(), label: b.getAttribute('aria-label') || b.textContent.trim(),
          width: r.width, height: r.height, left: r.left, top: r.top, bottom: r.bottom,
          right: r.right};
})"""


def box(browser, element_id):
    return browser.evaluate(BOX.format(element_id))


def phone(browser, width, height, ratio):
    browser.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=ratio, mobile=True)
    browser.page("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)


def tap_at(browser, x, y):
    for kind, points in (("touchStart", [{"x": x, "y": y, "id": 0}]), ("touchEnd", [])):
        browser.page("Input.dispatchTouchEvent", type=kind, touchPoints=points)


def tap_element(browser, element_id):
    where = box(browser, element_id)
    tap_at(browser, where["left"] + where["width"] / 2, where["top"] + where["height"] / 2)


def in_view(browser, where):
    return (where["left"] >= 0 and where["top"] >= 0 and
            where["right"] <= browser.evaluate("innerWidth") + 1e-3 and
            where["bottom"] <= browser.evaluate("innerHeight") + 1e-3)


def phone_layout(browser, address, width, height, ratio, side):
    what = f"{width} x {height} at {ratio}"
    phone(browser, width, height, ratio)
    browser.evaluate("window.figedLeft = true")
    browser.navigate(address)
    browser.wait_until("!window.figedLeft && window.Module && Module.figedHost &&"
                       " Module.figedHost.frames > 0", f"{what}: the first frame")
    e2e.wait_for(lambda: browser.evaluate("Module.figedHost.fittedRatio") == ratio,
                 f"{what}: the screen fitted")
    screen = box(browser, "figed-screen")
    check(in_view(browser, screen), f"{what}: the screen {screen} is not all in view")
    check(abs(screen["width"] * 3 - screen["height"] * 4) < 0.05, f"{what}: not 4:3 {screen}")
    across = screen["width"] / width if side == "width" else screen["height"] / height
    check(across >= LEAST_SHARE, f"{what}: the screen takes {across:.0%} of the {side}")
    row = screen["height"] / 480 * e2e.CELL_H
    check(row >= 8, f"{what}: a menu row is {row:.1f} CSS px high")

    buttons = browser.evaluate(BUTTONS)
    check([b["name"] for b in buttons][:8] ==
          ["Delete", "Duplicate", "Copy", "Paste", "Undo", "Redo", "Grid", "Snap"],
          f"{what}: the touch bar has {[b['name'] for b in buttons]}")
    for b in buttons:
        check(b["width"] >= 40 and b["height"] >= 40, f"{what}: {b['name']} is {b}")
        check(in_view(browser, b), f"{what}: {b['name']} is out of view {b}")
        check(b["label"], f"{what}: a button without a name")
        overlap = not (b["right"] <= screen["left"] or b["left"] >= screen["right"] or
                       b["bottom"] <= screen["top"] or b["top"] >= screen["bottom"])
        check(not overlap, f"{what}: {b['name']} covers the screen")

    check(not box(browser, "files")["shown"], f"{what}: the files panel is not folded away")
    toggle = box(browser, "files-toggle")
    check(toggle["shown"] and in_view(browser, toggle) and toggle["height"] >= 40,
          f"{what}: the files button {toggle}")
    tap_element(browser, "files-toggle")
    e2e.wait_for(lambda: box(browser, "files")["shown"], f"{what}: the files panel unfolded")
    check(in_view(browser, box(browser, "open-file")) or box(browser, "files")["height"] > 0,
          f"{what}: the unfolded panel is out of view")
    tap_element(browser, "files-close")
    e2e.wait_for(lambda: not box(browser, "files")["shown"], f"{what}: the panel folded again")
    return across


def test_phones_fill_the_screen(browser, address, figed):
    for width, height, ratio, side in PHONES:
        phone_layout(browser, address, width, height, ratio, side)
    browser.page("Emulation.clearDeviceMetricsOverride")


# The last frame shown, hashed, and the pixels that differ from a kept one.
FRAME_HASH = """(() => { const d = new Uint32Array(Module.figedHost.image.data.buffer);
  let h = 2166136261; for (let i = 0; i < d.length; ++i) h = Math.imul(h ^ d[i], 16777619);
  return h >>> 0; })()"""
KEEP_FRAME = "window.keptFrame = Module.figedHost.image.data.slice(); true"
CHANGED = """(() => { const a = window.keptFrame, b = Module.figedHost.image.data; let n = 0;
  for (let i = 0; i < a.length; i += 4) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] ||
      a[i + 2] !== b[i + 2]) ++n; return n; })()"""

# (touch-bar buttons, the keys they stand for, whether the screen changes;
# None where that is the keys' own affair, as for keys the editor may not
# take yet): a circle at (300, 240) picked by a tap on its top comes first.
BAR_ROWS = [(["Delete"], [("Delete", 0)], True),
            (["Duplicate"], [("d", CTRL)], True),
            (["Copy", "Paste"], [("c", CTRL), ("v", CTRL)], True),
            (["Undo"], [("z", CTRL)], True),
            (["Undo", "Redo"], [("z", CTRL), ("y", CTRL)], None),
            (["Grid"], [("g", 0)], True),
            (["Snap"], [("p", 0)], True),
            (["Turn"], [("r", 0)], None),
            (["Turn back"], [("R", SHIFT)], None),
            (["Mirror H"], [("h", 0)], None),
            (["Mirror V"], [("v", 0)], None)]


def picked_circle(tab, address):
    editor = TouchEditor(tab, address)
    desktop.draw_circle(editor, (300, 240), 40)
    editor.click(300, 201)
    editor.settle()
    tab.evaluate(KEEP_FRAME)
    return editor


def tap_button(editor, name):
    where = editor.browser.evaluate(
        f"(() => {{ const b = [...document.querySelectorAll('#touch-bar button')]"
        f".find((b) => b.textContent.trim() === {name!r}); if (!b) return null;"
        f" const r = b.getBoundingClientRect(); return [r.left + r.width / 2,"
        f" r.top + r.height / 2]; }})()")
    check(where is not None, f"no {name} button")
    tap_at(editor.browser, *where)
    editor.settle(0.15)


def bar_row(browser, address, buttons, keys, changes):
    what = "+".join(buttons)
    touch_device(browser)
    by_keys = picked_circle(browser, address)
    tab = browser.new_tab()
    touch_device(tab)
    by_bar = picked_circle(tab, address)
    check(browser.evaluate(FRAME_HASH) == tab.evaluate(FRAME_HASH),
          f"{what}: the two tabs do not start alike")
    browser.page("Page.bringToFront")
    for name, modifiers in keys:
        press_key(by_keys, name, modifiers)
    tab.page("Page.bringToFront")
    for name in buttons:
        tap_button(by_bar, name)
    by_keys.settle()
    by_bar.settle()
    check(browser.evaluate(FRAME_HASH) == tab.evaluate(FRAME_HASH),
          f"{what}: the buttons left another screen than the keys")
    if changes is not None:
        check((tab.evaluate(CHANGED) > 0) == changes,
              f"{what}: the screen {'did not change' if changes else 'changed'}")
    check(not error_window_shown(by_bar), f"{what}: a message came up")


def test_touch_bar_does_what_the_keys_do(browser, address, figed):
    for buttons, keys, changes in BAR_ROWS:
        in_fresh_browser(bar_row, address, buttons, keys, changes)


def test_notices(browser, address, figed):
    """A storage failure's notice goes once a store works again; Ctrl+A on
    the screen selects no text of the page."""
    editor = web.WebEditor(browser, address)
    draw_circle(editor)
    refuse_stores(browser)
    save_as(editor, "wheel", "full")
    e2e.wait_for(lambda: "storage failed" in editor.page_text("notice-text") and
                 browser.evaluate("!document.getElementById('notice').hidden"),
                 "the notice of the failed store")
    while error_window_shown(editor):
        editor.key("Return")
    allow_stores(browser)
    e2e.choose(editor, FIGURES_X, SAVE)
    e2e.wait_for(lambda: not unsaved_mark(browser.evaluate("document.title")),
                 "the save once the storage works")
    stored(editor)
    e2e.wait_for(lambda: browser.evaluate("document.getElementById('notice').hidden"),
                 "the failure's notice taken away after a store that worked")

    # The browser selects the page's text on a Ctrl+A that nobody took.
    browser.evaluate("window.addEventListener('keydown', (e) => {"
                     " if (e.key === 'a') window.ctrlA = e.defaultPrevented; }); true")
    press_key(editor, "a", CTRL)
    check(browser.evaluate("window.ctrlA") is True, "Ctrl+A on the screen is left to the page")
    check(not error_window_shown(editor), "Ctrl+A brought up a message")


def test_without_storage_the_notice_says_so(browser, address, figed):
    browser.page("Page.addScriptToEvaluateOnNewDocument",
                 source="Object.defineProperty(window, 'indexedDB', {value: undefined});")
    editor = web.WebEditor(browser, address)
    check(browser.evaluate("!document.getElementById('notice').hidden"), "no notice")
    text = editor.page_text("notice-text")
    check("until this tab closes" in text, f"the notice says {text!r}")


# (?file= name, whether the editor opens it): the file prompt takes 23
# characters with ".fig".
FILE_ARGUMENTS = [("A" * 19, True), ("A" * 20, False), ("B" * 19 + ".fig", True),
                  ("C" * 40, False)]


def file_argument(browser, address, name, opens):
    editor = web.WebEditor(browser, address + "?file=" + urllib.request.quote(name))
    title = browser.evaluate("document.title")
    notice = editor.page_text("notice-text")
    shown = browser.evaluate("!document.getElementById('notice').hidden")
    if opens:
        check(".fig)" in title and not shown, f"?file={name}: {title!r}, notice {notice!r}")
        return
    check(".fig)" not in title, f"?file={name} opened: {title!r}")
    check(shown and "23 characters" in notice, f"?file={name}: the notice says {notice!r}")
    check(stored(editor) == [], f"?file={name}: stored {stored(editor)}")


def test_file_argument_follows_the_prompt(browser, address, figed):
    for name, opens in FILE_ARGUMENTS:
        in_fresh_browser(file_argument, address, name, opens)


def fetched(address, name):
    with urllib.request.urlopen(address + name) as reply:
        return reply.read()


def test_manifest_installs_with_large_icons(browser, address, figed):
    """The manifest names the app by an id and offers 512-pixel icons, one
    maskable: the maskable one is opaque to its corners and holds the
    256-pixel icon whole within the middle circle launchers keep."""
    manifest = json.loads(fetched(address, "manifest.webmanifest"))
    check(manifest.get("id"), f"the manifest has no id: {manifest}")
    icons = {(i["sizes"], i.get("purpose", "any")): i["src"] for i in manifest["icons"]}
    check(("512x512", "any") in icons and ("512x512", "maskable") in icons,
          f"no 512-pixel icons, plain and maskable: {icons}")
    small = web.decode_png(fetched(address, "icon-256.png"), keep_alpha=True)
    for purpose in ("any", "maskable"):
        icon = web.decode_png(fetched(address, icons[("512x512", purpose)]), keep_alpha=True)
        check((icon.width, icon.height) == (512, 512), f"{purpose}: {icon.width} x {icon.height}")
        # (a pixel of the large icon, the small icon's pixel it shows)
        pairs = ([((2 * x, 2 * y), (x, y)) for x, y in [(128, 128), (20, 40), (200, 100)]]
                 if purpose == "any" else
                 [((128 + x, 128 + y), (x, y)) for x, y in [(128, 128), (40, 60), (200, 30)]])
        for (x, y), (sx, sy) in pairs:
            expect = small.rgba(sx, sy)
            if purpose == "maskable":
                expect = (expect[:3] if expect[3] == 255 else icon.rgba(x, y)[:3]) + (255,)
            check(icon.rgba(x, y) == expect,
                  f"{purpose}: pixel ({x}, {y}) is {icon.rgba(x, y)}, not {expect}")
    mask = web.decode_png(fetched(address, icons[("512x512", "maskable")]), keep_alpha=True)
    for x, y in [(0, 0), (511, 0), (0, 511), (511, 511), (256, 10)]:
        check(mask.rgba(x, y) == (0x20, 0x20, 0x20, 255),
              f"maskable: ({x}, {y}) is {mask.rgba(x, y)}, not the background")


if __name__ == "__main__":
    web.run([test_phones_fill_the_screen, test_touch_bar_does_what_the_keys_do, test_notices,
             test_without_storage_the_notice_says_so, test_file_argument_follows_the_prompt,
             test_manifest_installs_with_large_icons])
