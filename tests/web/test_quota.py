"""The browser's storage as the files' only home, in headless Chromium: a
full storage (IndexedDB refusing with QuotaExceededError every write of
bytes, while it still takes removals and empty files) keeps the page's notice up, saying that the
storage is full, through the stores after it that store no bytes (the
failed save's removal of what it had begun) until a store of bytes works;
nothing drawn is lost once there is room again. The page asks for persistent
storage once it stores a file, and says so when the browser refuses.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import browser as web
import e2e_support as e2e
from e2e_support import check
from test_lasting import draw_line, live_figures, stored_bytes
from test_page import FIGURES_X, save_as
from test_storage import (allow_stores, error_window_shown, file_bytes, in_fresh_browser,
                          unsaved_mark)

SAVE = 7
LINES_DETAILS = 7  # the detail records the three drawn lines are saved as
NOTICE_UP = "!document.getElementById('notice').hidden"

# Every figures event the page is given, kept in order.
RECORD_EVENTS = """(() => { window.figedEvents = [];
  const given = Module.onFiguresEvent;
  Module.onFiguresEvent = (kind, detail, name) => {
    window.figedEvents.push([kind, detail || null, name || null,
                             !document.getElementById('notice').hidden]);
    given(kind, detail, name);
    window.figedEvents[window.figedEvents.length - 1].push(
        !document.getElementById('notice').hidden);
  }; })()"""


def fill_storage(browser):
    """IndexedDB refuses every record with bytes from now on, as a full
    storage does; removals and empty files still go through."""
    browser.evaluate("window.figedPut = IDBObjectStore.prototype.put;"
                     "IDBObjectStore.prototype.put = function(value, key) {"
                     "  if (value && value.contents && value.contents.length > 0)"
                     "    throw new DOMException('no room', 'QuotaExceededError');"
                     "  return window.figedPut.call(this, value, key); }")


def failures(browser):
    return browser.evaluate("figedEvents.filter((e) => e[0] === 'storage-error').length")


def test_full_storage_keeps_its_notice(browser, address, figed):
    """Three lines and a save into a full storage: the notice says the
    storage is full and stays up through the stores that fail after it; with
    room again it goes, and the next save keeps all three lines."""
    editor = web.WebEditor(browser, address)
    for i in range(3):
        draw_line(editor, i)
    browser.evaluate(RECORD_EVENTS)
    fill_storage(browser)
    save_as(editor, "three", "plan")
    e2e.wait_for(lambda: failures(browser) >= 1, "a failed store")
    while error_window_shown(editor):
        editor.key("Return")
    # The failed save removes what it had begun, and that store goes
    # through with the notice kept up.
    stores_after = ("figedEvents.slice(figedEvents.findIndex((e) => e[0] === 'storage-error'))"
                    ".filter((e) => e[0] === 'stored').length")
    e2e.wait_for(lambda: browser.evaluate(stores_after) >= 1, "a store after the failed one")
    browser.wait_until("!Module.figedHost.storageChanged()", "the tab's store")
    events = browser.evaluate("figedEvents")
    first = next(i for i, e in enumerate(events) if e[0] == "storage-error")
    hidden = [e for e in events[first:] if not e[4]]
    check(hidden == [], f"the notice went while the storage was full: {hidden}")
    check(browser.evaluate(NOTICE_UP), "the notice is not up")
    text = editor.page_text("notice-text")
    check("storage" in text and "full" in text, f"the notice says {text!r}")
    check(unsaved_mark(browser.evaluate("document.title")), "the title looks saved")

    allow_stores(browser)  # room again
    e2e.choose(editor, FIGURES_X, SAVE)
    e2e.wait_for(lambda: not unsaved_mark(browser.evaluate("document.title")),
                 "a clean title after the save with room")
    e2e.wait_for(lambda: not browser.evaluate(NOTICE_UP), "the notice gone once a store worked")
    browser.wait_until("!Module.figedHost.storageChanged()", "the tab's store")
    kept = stored_bytes(browser, "/figures/PLAN.fig")
    check(kept == file_bytes(editor, "PLAN.fig"), "the stored file is not the saved one")
    check(live_figures(kept) == {"THREE": LINES_DETAILS}, f"the stored file holds "
          f"{live_figures(kept)}")


# (what the browser answers to persist(), whether the page says it may
# remove the files)
PERSIST_ANSWERS = [("refuses", "false", True), ("agrees", "true", False)]


def persistence_row(browser, address, what, answer, told):
    """Whether the page asks once a file is stored, once, and what it says."""
    script = ("navigator.storage.persisted = () => Promise.resolve(false);"
              "window.figedPersistAsked = 0;"
              "navigator.storage.persist = () => { ++window.figedPersistAsked;"
              f" return Promise.resolve({answer}); }};")
    browser.page("Page.addScriptToEvaluateOnNewDocument", source=script)
    editor = web.WebEditor(browser, address)
    check(browser.evaluate("figedPersistAsked") == 0, f"{what}: asked with no file stored")
    draw_line(editor, 0)
    save_as(editor, "one", f"keep{answer}")
    browser.wait_until("!Module.figedHost.storageChanged()", "the tab's store")
    e2e.wait_for(lambda: browser.evaluate("figedPersistAsked") == 1,
                 f"{what}: persistence asked once the file was stored")
    e2e.wait_for(lambda: ("may remove" in editor.page_text("persistence")) == told,
                 f"{what}: the page says {editor.page_text('persistence')!r}")
    draw_line(editor, 1)
    e2e.choose(editor, FIGURES_X, SAVE)
    browser.wait_until("!Module.figedHost.storageChanged()", "the tab's store")
    check(browser.evaluate("figedPersistAsked") == 1, f"{what}: asked again")


def test_persistent_storage_asked_once_a_file_is_stored(browser, address, figed):
    for row in PERSIST_ANSWERS:
        in_fresh_browser(persistence_row, address, *row)


if __name__ == "__main__":
    web.run([test_full_storage_keeps_its_notice,
             test_persistent_storage_asked_once_a_file_is_stored])
