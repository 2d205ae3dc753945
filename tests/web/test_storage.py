"""The page's storage in headless Chromium: tabs that share it without
losing each other's files, a recovery file of each tab's own, names that
would leave the stored folder, a storage that fails, a browser without
IndexedDB, the question before leaving unsaved work, and the page opening
again with the server stopped.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import gzip
import os
import re
import struct
import sys
import tempfile
import time
import urllib.request

import browser as web
import e2e_support as e2e
from e2e_support import check
from test_page import FIGURES_X, FIG_VERSION, INSERT_X, GREY, draw_circle, near, save_as

LINE, SAVE = 3, 7      # screen rows of INSERT > line and FIGURES > save
ERROR_FILL = 7         # the error window: light grey across the foot of the screen


def unsaved_mark(title):
    """The editor's title: "FIGURES EDITOR - NAME", "*" when unsaved, then
    " (FILE)" when a file is open."""
    return re.search(r"\*( \(.*\))?$", title) is not None


def refuse_stores(browser):
    """The browser's storage refuses every write from now on, as a full
    disk's would."""
    browser.evaluate("window.figedPut = IDBObjectStore.prototype.put;"
                     "IDBObjectStore.prototype.put = function() {"
                     "  throw new DOMException('no room', 'QuotaExceededError'); }")


def allow_stores(browser):
    """The storage takes writes again after refuse_stores."""
    browser.evaluate("IDBObjectStore.prototype.put = window.figedPut")


def error_window_shown(editor):
    return editor.screen().count(40, 448, 600, 450, ERROR_FILL) > 400


# Files whose local copy differs from the stored one (by the time of its
# last change), or that only one side has (folders' times do not count).
UNSTORED = """new Promise((resolve) => IDBFS.getLocalSet({mountpoint: '/figures'}, (e, local) =>
  IDBFS.getRemoteSet({mountpoint: '/figures'}, (e2, remote) => {
    const keys = new Set([...Object.keys(local.entries), ...Object.keys(remote.entries)]);
    resolve([...keys].filter((k) => !(local.entries[k] && FS.isDir(FS.stat(k).mode)) && (!local.entries[k] || !remote.entries[k] ||
        local.entries[k].timestamp.getTime() !== remote.entries[k].timestamp.getTime())));
  })))"""


def stored(editor):
    """Waits until the tab has stored what it changed; the files listed."""
    editor.browser.wait_until("!Module.figedHost.storageChanged()", "the tab's store")
    return editor.stored_files()


def file_bytes(editor, name):
    return bytes(editor.browser.evaluate(f"Array.from(Module.figedHost.read({name!r}))"))


def downloaded(editor, name):
    """The file as the page's download link gives it."""
    return editor.browser.download(name)


def front(editor):
    editor.browser.page("Page.bringToFront")


def draw_line(editor):
    e2e.choose(editor, INSERT_X, LINE)
    editor.drag((200, 200), (260, 230))
    e2e.click_in_place(editor, 500, 400)


def saves(figure, file):
    def act(editor):
        draw_circle(editor)
        save_as(editor, figure, file)
        return [file.upper() + ".fig"]
    act.__name__ = f"saves {figure} in {file}"
    return act


def opens_from_computer(editor):
    """A .fig file from the computer, through the page's file input."""
    figure = struct.pack("<ihB17sfff", FIG_VERSION, 2, 0, b"TOWER".ljust(17, b"\0"), 0.1, 0, 0)
    figure += struct.pack("<hff", 1, -0.1, 0.0) + struct.pack("<hff", 2, 0.1, 0.1)
    path = os.path.join(tempfile.mkdtemp(prefix="figed-upload-"), "tower.fig")
    with open(path, "wb") as out:
        out.write(figure)
    editor.browser.page("DOM.enable")
    node = editor.browser.page("Runtime.evaluate",
                               expression="document.getElementById('open-file')")["result"]
    editor.browser.page("DOM.setFileInputFiles", files=[path], objectId=node["objectId"])
    e2e.wait_for(lambda: "TOWER.fig" in editor.stored_files(), "TOWER.fig opened")
    return ["TOWER.fig"]


def draws(editor):
    draw_line(editor)
    return []


def test_tabs_keep_each_others_files(browser, address, figed):
    """(what tab B does, then closes; what tab A, open all along, does
    next): after a reload of A every file either tab stored is listed, and
    downloads with the bytes it was stored with."""
    rows = [(saves("wheel", "keep"), draws),
            (saves("cart", "barn"), saves("house", "plan")),
            (opens_from_computer, draws)]
    editor_a = web.WebEditor(browser, address)
    kept = {}
    for b_does, a_does in rows:
        what = f"B {b_does.__name__}, A {a_does.__name__}"
        tab = browser.new_tab()
        editor_b = web.WebEditor(tab, address)
        for name in b_does(editor_b):
            check(name in stored(editor_b), f"{what}: {name} not stored by B")
            kept[name] = file_bytes(editor_b, name)
        tab.close()
        front(editor_a)
        for name in kept:  # B's files reach A's panel without a reload
            e2e.wait_for(lambda: name in editor_a.page_text("stored-files"),
                         f"{what}: {name} in tab A's list")
        for name in a_does(editor_a):
            check(name in stored(editor_a), f"{what}: {name} not stored by A")
            kept[name] = file_bytes(editor_a, name)
        stored(editor_a)
        editor_a.load(reload=True)
        listed = editor_a.stored_files()
        for name, data in kept.items():
            check(name in listed, f"{what}: {name} is gone after a reload of A ({listed})")
            check(downloaded(editor_a, name) == data, f"{what}: {name} lost its bytes")


def test_a_load_keeps_what_this_tab_has_not_stored(browser, address, figed):
    """Tab A changes a file it cannot store yet (its storage refuses);
    tab B stores the same file anew, changed in the same millisecond: A's
    load of B's stores leaves A's own bytes in place, and A's next store
    keeps them and reaches B."""
    editor_a = web.WebEditor(browser, address)
    tab = browser.new_tab()
    web.WebEditor(tab, address)
    path = "/figures/SHARED.fig"

    def run(where, steps):
        return where.evaluate(f"(async () => {{ const path = {path!r}; {steps} }})()",
                              await_promise=True)

    def text(where):
        return run(where, "return FS.readFile(path, {encoding: 'utf8'});")

    run(browser, "FS.writeFile(path, 'first'); return await figedStorage.store();")
    run(tab, "return await figedStorage.load();")
    check(text(tab) == "first", f"tab B has {text(tab)!r} of A's first store")
    refuse_stores(browser)
    stored_now = run(browser, "FS.writeFile(path, 'mine'); return await figedStorage.store();")
    check(stored_now is False, "tab A's store was not refused")
    # The two tabs' changes fall in one millisecond, as they can.
    mine_time = run(browser, "return FS.stat(path).mtime.getTime();")
    run(tab, f"FS.writeFile(path, 'theirs'); FS.utime(path, {mine_time}, {mine_time});"
             " return await figedStorage.store();")
    run(browser, "return await figedStorage.load();")
    check(text(browser) == "mine", f"tab A's unstored file became {text(browser)!r}")
    allow_stores(browser)
    run(browser, "return await figedStorage.store();")
    run(tab, "return await figedStorage.load();")
    check(text(tab) == "mine", f"tab B has {text(tab)!r} after A's store")
    tab.close()


def test_each_tab_its_own_recovery(browser, address, figed):
    """A second tab starts clean while the first one runs with unsaved work;
    once the first is closed, the next tab brings its work back."""
    first = web.WebEditor(browser, address)
    draw_circle(first)
    first.browser.wait_until(
        "!Module.figedHost.storageChanged() && "
        "FS.readdir('/figures/.state/figed').some((n) => n.endsWith('.fig'))",
        "the first tab's recovery file in storage")

    second = web.WebEditor(browser.new_tab(), address)
    screen = second.screen()
    check(not near(screen, 300, 280, GREY), "the second tab took the first tab's circle")
    check(screen.count(40, 448, 600, 450, ERROR_FILL) < 400,
          "the second tab shows a message at its start")
    check(not unsaved_mark(second.browser.evaluate("document.title")),
          f"the second tab's title is {second.browser.evaluate('document.title')!r}")

    browser.call("Target.closeTarget", targetId=browser.target)
    third_tab = second.browser.browser.new_tab()
    third = web.WebEditor(third_tab, address)
    e2e.wait_for(lambda: error_window_shown(third), "the message that the work was recovered")
    third.key("Return")  # the message that the work was recovered
    screen = third.screen()
    check(near(screen, 300, 280, GREY) and near(screen, 260, 280, GREY),
          "the closed tab's circle did not come back in the next tab")
    check(unsaved_mark(third.browser.evaluate("document.title")),
          "the recovered work is not marked unsaved")


# What the file prompt and ?file= take: stored in the folder and listed, or
# refused with the creation error; never a clean title with nothing kept.
NAMES = [("plan", "PLAN.fig"), ("sub/plan", None), ("/tmp/plan", None), ("../plan", None)]
ARGUMENTS = [("plan", "plan.fig"), ("sub/plan", None), ("/tmp/y", None), ("../x", None)]


def in_fresh_browser(work, *args):
    """Runs work(browser, *args) in a browser of its own, so that no row
    recovers another row's unsaved work."""
    browser = web.Browser(downloads=tempfile.mkdtemp(prefix="figed-downloads-"))
    try:
        work(browser, *args)
    finally:
        browser.close()


def prompt_entry(browser, address, entry, kept):
    editor = web.WebEditor(browser, address)
    before = stored(editor)
    draw_circle(editor)
    save_as(editor, "wheel", entry)
    title = editor.browser.evaluate("document.title")
    if kept:
        check(kept in stored(editor), f"prompt {entry!r}: {kept} not stored")
        check(not unsaved_mark(title), f"prompt {entry!r}: title {title!r} after the save")
        return
    check(error_window_shown(editor), f"prompt {entry!r}: no creation error")
    editor.key("Return")
    check(stored(editor) == before, f"prompt {entry!r}: stored {stored(editor)}")
    check(not browser.evaluate("FS.analyzePath('/tmp/PLAN.fig').exists || "
                               "FS.analyzePath('/PLAN.fig').exists"),
          f"prompt {entry!r}: a file was made outside the stored folder")
    check(unsaved_mark(browser.evaluate("document.title")),
          f"prompt {entry!r}: the title looks saved")


def file_argument(browser, address, argument, kept):
    editor = web.WebEditor(browser, address + "?file=" + urllib.request.quote(argument))
    if kept:
        check(kept in stored(editor), f"?file={argument}: {kept} not stored")
        check(not error_window_shown(editor), f"?file={argument}: an error at the start")
        return
    check(error_window_shown(editor), f"?file={argument}: no creation error")
    editor.key("Return")
    check(not browser.evaluate("FS.analyzePath('/tmp/y.fig').exists || "
                               "FS.analyzePath('/x.fig').exists"),
          f"?file={argument}: a file was made outside the stored folder")


def test_names_stay_in_the_folder(browser, address, figed):
    for entry, kept in NAMES:
        in_fresh_browser(prompt_entry, address, entry, kept)
    for argument, kept in ARGUMENTS:
        in_fresh_browser(file_argument, address, argument, kept)


def test_file_argument_finds_a_stored_file_whatever_its_case(browser, address, figed):
    """?file=tower opens the stored TOWER.fig, as the command line finds a
    file whatever the case of its letters, instead of making an empty
    tower.fig beside it."""
    editor = web.WebEditor(browser, address)
    opens_from_computer(editor)
    stored(editor)
    tab = browser.new_tab()
    second = web.WebEditor(tab, address + "?file=tower")
    listed = stored(second)
    check("tower.fig" not in listed, f"?file=tower made a second file: {listed}")
    check(not error_window_shown(second), "?file=tower: an error at the start")
    title = second.browser.evaluate("document.title")
    check("TOWER.fig" in title, f"?file=tower: the title {title!r} names another file")


def test_failed_store_is_told(browser, address, figed):
    """The browser's storage refuses writes during a save: the save fails as
    a failed sync does on the desktop (the unsaved mark stays), the page
    says so and leaving asks first; once the storage works again, the next
    save is kept."""
    editor = web.WebEditor(browser, address)
    draw_circle(editor)
    refuse_stores(browser)
    save_as(editor, "wheel", "full")
    e2e.wait_for(lambda: "storage failed" in editor.page_text("notice-text"),
                 "the page's word that the storage failed")
    check(browser.evaluate("!document.getElementById('notice').hidden"), "the notice is hidden")
    check(error_window_shown(editor), "the editor does not say that the save failed")
    for _ in range(3):  # the save's error, and the recovery file's, refused as well
        if error_window_shown(editor):
            editor.key("Return")
    check(unsaved_mark(browser.evaluate("document.title")),
          f"the title {browser.evaluate('document.title')!r} looks saved")
    check(browser.evaluate("unsavedWork()"), "leaving would not ask")

    allow_stores(browser)
    # What the failed stores left (the recovery file among them) is stored
    # by the editor's next polls, with no new change.
    unstored = lambda: browser.evaluate(UNSTORED, await_promise=True)  # noqa: E731
    e2e.wait_for(lambda: unstored() == [], "the files left by the failed stores in storage")
    e2e.choose(editor, FIGURES_X, SAVE)
    e2e.wait_for(lambda: not unsaved_mark(browser.evaluate("document.title")),
                 "a clean title after the save with the storage working")
    check("FULL.fig" in stored(editor), "FULL.fig not stored once the storage worked")
    saved = file_bytes(editor, "FULL.fig")
    editor.load(reload=True)
    check("FULL.fig" in editor.stored_files(), "FULL.fig is gone after a reload")
    check(file_bytes(editor, "FULL.fig") == saved and b"WHEEL" in saved,
          "FULL.fig after the reload does not hold the saved figure")


def test_without_indexeddb(browser, address, figed):
    """The page tells the truth: files last as long as the tab."""
    browser.page("Page.addScriptToEvaluateOnNewDocument",
                 source="Object.defineProperty(window, 'indexedDB', {value: undefined});")
    editor = web.WebEditor(browser, address)
    hint = editor.page_text("storage-hint")
    check("until this tab closes" in hint and "Download" in hint, f"the page says {hint!r}")
    draw_circle(editor)
    save_as(editor, "wheel", "plan")
    e2e.wait_for(lambda: "PLAN.fig" in editor.page_text("stored-files"), "PLAN.fig listed")
    check(file_bytes(editor, "PLAN.fig")[:4] == struct.pack("<i", FIG_VERSION),
          "PLAN.fig does not hold the figure")
    check(downloaded(editor, "PLAN.fig") == file_bytes(editor, "PLAN.fig"),
          "the download does not hold the file's bytes")
    editor.move(580, e2e.row_y(1))
    editor.press()
    editor.move(580, e2e.row_y(2))
    editor.release()
    e2e.wait_for(lambda: "ended" in editor.page_text("ending-text"), "the end of the editor")
    ending = editor.page_text("ending-text")
    check("stay in this browser" not in ending and "kept no files" in ending,
          f"the ending says {ending!r}")


def test_leaving_asks_only_with_unsaved_work(browser, address, figed):
    """(what was done since the page loaded, whether leaving asks): the
    title's mark stands before the file's name once a file is open."""
    rows = [("nothing", lambda editor: None, False),
            ("a circle, unsaved", draw_circle, True),
            ("a circle saved", lambda editor: (draw_circle(editor), save_as(editor, "cart", "ask")),
             False),
            ("a circle saved, then a line", lambda editor: (
                draw_circle(editor), save_as(editor, "cart", "ask"), draw_line(editor)), True)]
    for what, done, asks in rows:
        editor = web.WebEditor(browser, address)
        done(editor)
        stored(editor)
        asked = len(browser.dialogs)
        editor.load()
        new = [d["type"] for d in browser.dialogs[asked:]]
        check(new == (["beforeunload"] if asks else []), f"{what}: leaving asked {new}")


def test_offline_and_compressed(browser, address, figed):
    """The server sends compressed files to a browser that takes them, and a
    favicon; after one load the page opens again with the server stopped."""
    site = os.path.abspath(sys.argv[1])
    server, own = web.serve_web.start(site)
    try:
        for name in ("figed.wasm", "figed.js", ""):
            request = urllib.request.Request(own + name, headers={"Accept-Encoding": "gzip"})
            with urllib.request.urlopen(request) as reply:
                body = reply.read()
                check(reply.headers["Content-Encoding"] == "gzip", f"{name or '/'} not compressed")
            plain = open(os.path.join(site, name or "index.html"), "rb").read()
            check(gzip.decompress(body) == plain, f"{name or '/'}: compressed bytes differ")
            check(len(body) < len(plain), f"{name or '/'}: no smaller compressed")
            with urllib.request.urlopen(own + name) as reply:  # no Accept-Encoding
                check(reply.headers["Content-Encoding"] is None and reply.read() == plain,
                      f"{name or '/'} compressed for a client that takes no gzip")
        with urllib.request.urlopen(own + "favicon.png") as reply:
            check(reply.read()[:8] == b"\x89PNG\r\n\x1a\n", "no favicon")

        editor = web.WebEditor(browser, own)
        browser.wait_until("navigator.serviceWorker.controller !== null", "the service worker")
        e2e.wait_for(lambda: browser.evaluate(
            "caches.open('figed-site').then((c) => c.keys()).then((k) => k.length)",
            await_promise=True) >= 10, "the kept copy of the page's files")
    finally:
        server.shutdown()
        server.server_close()
    editor.load()  # a navigation: a reload that skips caches would skip the worker too
    check_screen = editor.screen()
    check(check_screen.colour(320, 240) == 1, "the page opened offline shows no origin mark")


if __name__ == "__main__":
    web.run([test_tabs_keep_each_others_files, test_a_load_keeps_what_this_tab_has_not_stored,
             test_each_tab_its_own_recovery,
             test_names_stay_in_the_folder, test_file_argument_finds_a_stored_file_whatever_its_case,
             test_failed_store_is_told, test_without_indexeddb,
             test_leaving_asks_only_with_unsaved_work, test_offline_and_compressed])
