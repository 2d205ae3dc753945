"""The page's accessibility, in headless Chromium: axe-core (installed from
tests/web's package lock) finds no serious or critical violation on a
desktop, on a phone with files listed, with a notice and after the editor
ended; each stored file has a download and a picture link named with it, the
stored files are a list, there is one heading, what a finger uses is at least
44 CSS px, and every button's label fits it.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import json
import os

import browser as web
import e2e_support as e2e
from e2e_support import check
from test_page import EXIT_X, draw_circle, save_as
from test_storage import stored

AXE = os.path.join(web.HERE, "node_modules", "axe-core", "axe.min.js")
FINGER = 44  # CSS px

# The serious and critical violations, one line each.
RUN_AXE = """axe.run(document, {resultTypes: ['violations']}).then((results) =>
  results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', ')))"""

# Shown controls a pointer can use, with their size and whether their
# label overflows them.
CONTROLS = """[...document.querySelectorAll('button, a[href], input, [tabindex]')]
  .filter((e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden')
  .map((e) => { const r = e.getBoundingClientRect();
    return {what: e.id || e.getAttribute('aria-label') || e.textContent.trim() || e.tagName,
            width: r.width, height: r.height, screen: e.id === 'figed-screen',
            overflows: e.tagName === 'BUTTON' && e.scrollWidth > e.clientWidth + 0.5}; })"""


def axe_violations(browser):
    check(os.path.exists(AXE), f"no {AXE}: run `npm ci` in tests/web (make test does)")
    if not browser.evaluate("typeof axe !== 'undefined'"):
        browser.evaluate(open(AXE).read() + "; undefined")
    return browser.evaluate(RUN_AXE, await_promise=True)


def check_page(browser, what, touch):
    found = axe_violations(browser)
    check(found == [], f"{what}: axe finds {json.dumps(found, indent=1)}")
    for control in browser.evaluate(CONTROLS):
        check(not control["overflows"], f"{what}: the label of {control['what']} overflows it")
        if touch and not control["screen"]:
            check(control["width"] >= FINGER - 1e-3 and control["height"] >= FINGER - 1e-3,
                  f"{what}: {control['what']} is {control['width']} x {control['height']}")


def phone(browser, width, height):
    browser.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=3, mobile=True)
    browser.page("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)


def test_axe_and_targets(browser, address, figed):
    """(where, touch): the page as it starts, with a file stored, with the
    storage's notice and after EXIT."""
    for width, height, touch in ((1024, 768, False), (390, 844, True), (1024, 768, True)):
        what = f"{width} x {height}{' touch' if touch else ''}"
        if touch:
            phone(browser, width, height)
        else:
            browser.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
                         deviceScaleFactor=1, mobile=False)
        editor = web.WebEditor(browser, address) if not touch else touch_editor(browser, address)
        check(browser.evaluate("document.querySelectorAll('h1').length") == 1,
              f"{what}: not one heading")
        check_page(browser, f"{what}, as it starts", touch)
        if not touch:
            draw_circle(editor)
            save_as(editor, "wheel", f"access{width}")
            check(f"ACCESS{width}.fig" in stored(editor), "no file stored")
            e2e.wait_for(lambda: browser.evaluate(
                "document.querySelector('#stored-files a') !== null"), "the download link")
        names = browser.evaluate("[...document.querySelectorAll('#stored-files a')]"
                                 ".map((a) => a.getAttribute('aria-label'))")
        files = browser.evaluate("Module.figedHost.list()")
        check(names and names == [f"{action} {f}" for f in files
                                  for action in ("download", "picture")],
              f"{what}: the links of {files} are named {names}")
        check(browser.evaluate("[...document.getElementById('stored-files').childNodes]"
                               ".every((n) => n.nodeName === 'LI')"),
              f"{what}: the stored files' list holds more than items")
        if touch:
            browser.evaluate("document.body.classList.add('files-open')")
        check_page(browser, f"{what}, with files", touch)
        browser.evaluate("document.body.classList.remove('files-open')")
        browser.evaluate("warn('The browser\\'s storage failed: a test.')")
        check_page(browser, f"{what}, with a notice", touch)
    browser.page("Emulation.clearDeviceMetricsOverride")
    editor = web.WebEditor(browser, address)
    editor.move(EXIT_X, e2e.row_y(1))
    editor.press()
    editor.move(EXIT_X, e2e.row_y(2))
    editor.release()
    e2e.wait_for(lambda: browser.evaluate("!document.getElementById('ending').hidden"),
                 "the ending")
    check_page(browser, "after EXIT", False)


def touch_editor(browser, address):
    """The page loaded on a touch device, its touch bar up."""
    browser.evaluate("window.figedLeft = true")
    browser.navigate(address)
    browser.wait_until("!window.figedLeft && window.Module && Module.figedHost &&"
                       " Module.figedHost.frames > 0 &&"
                       " document.getElementById('loading').hidden", "the first frame")
    browser.wait_until("!document.getElementById('touch-bar').hidden", "the touch bar")
    return None


if __name__ == "__main__":
    web.run([test_axe_and_targets])
