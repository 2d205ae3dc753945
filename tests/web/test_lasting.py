"""Saved work stays saved in the page, in headless Chromium: a file
replaced by a rename and then removed leaves storage, a save followed at
once by a reload brings nothing stale back, a closed tab's work on a stored
figure saves back into its record in the next tab, and two tabs saving into
one file a few milliseconds apart keep both figures.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import struct
import time

import browser as web
import e2e_support as e2e
from e2e_support import check
from test_page import FIGURES_X, INSERT_X, draw_circle, save_as
from test_storage import error_window_shown, in_fresh_browser, stored, unsaved_mark

LINE, SAVE = 3, 7  # screen rows of INSERT > line and FIGURES > save
HEADER, DETAIL = struct.Struct("<ihB17sfff"), struct.Struct("<hff")

# The keys of the page's storage, in one look at IndexedDB.
STORED_KEYS = """new Promise((resolve) => IDBFS.getRemoteSet({mountpoint: '/figures'},
  (e, remote) => resolve(Object.keys(remote.entries).sort())))"""


def stored_bytes(browser, path):
    """The bytes of a path as IndexedDB holds them (not the tab's copy)."""
    return bytes(browser.evaluate(f"""new Promise((resolve) => {{
      const store = figedStorage.transaction('readonly').objectStore(IDBFS.DB_STORE_NAME);
      IDBFS.loadRemoteEntry(store, {path!r}, (e, entry) =>
          resolve(entry && entry.contents ? Array.from(new Uint8Array(entry.contents.buffer,
              entry.contents.byteOffset, entry.contents.byteLength)) : []));
    }})""", await_promise=True))


def live_figures(data):
    """name -> detail count of each live record of a figures file."""
    figures, at = {}, 0
    while at + HEADER.size <= len(data):
        _, count, deleted, name = HEADER.unpack_from(data, at)[:4]
        if not deleted:
            name = name.split(b"\0")[0].decode()
            check(name not in figures, f"two live records named {name}")
            figures[name] = count
        at += HEADER.size + max(count, 0) * DETAIL.size
    return figures


def title(editor):
    return editor.browser.evaluate("document.title")


def draw_line(editor, i):
    """INSERT > line, a different one for each i."""
    e2e.choose(editor, INSERT_X, LINE)
    editor.drag((100 + 20 * i, 120), (140 + 20 * i, 200 + 5 * i))
    e2e.click_in_place(editor, 500, 400)


def test_replaced_file_leaves_storage(browser, address, figed):
    """(what the folder does, the keys storage keeps): a file renamed over
    another and then removed is gone, not brought back from the replaced
    one; the runtime's own lookups agree with the listing."""
    web.WebEditor(browser, address)
    rows = [("rename over, unlink",
             "FS.writeFile(A, 'old'); FS.writeFile(B, 'new'); FS.rename(B, A); FS.unlink(A)",
             []),
            ("rename over, keep",
             "FS.writeFile(A, 'old'); FS.writeFile(B, 'new'); FS.rename(B, A)", ["A"]),
            ("unlink then make again",
             "FS.writeFile(A, 'old'); FS.unlink(A); FS.writeFile(B, 'new')", ["B"])]
    for what, steps, kept in rows:
        keys = browser.evaluate(f"""(async () => {{
          const A = '/figures/A', B = '/figures/B';
          for (const path of [A, B]) if (FS.analyzePath(path).exists) FS.unlink(path);
          await figedStorage.store();
          {steps};
          await figedStorage.store();
          return {STORED_KEYS};
        }})()""", await_promise=True)
        names = [k.rsplit("/", 1)[1] for k in keys if k in ("/figures/A", "/figures/B")]
        check(names == kept, f"{what}: storage keeps {names}, not {kept}")
        for name in ("A", "B"):
            found = browser.evaluate(f"FS.analyzePath('/figures/{name}').exists")
            check(found == (name in kept), f"{what}: the folder still finds {name}")
        if kept:
            check(stored_bytes(browser, f"/figures/{kept[0]}") == b"new",
                  f"{what}: {kept[0]} is stored with the replaced bytes")


def reload_after_save(browser, address, delay):
    editor = web.WebEditor(browser, address)
    for i in range(3):
        draw_line(editor, i)
    save_as(editor, "trio", "plan")
    e2e.wait_for(lambda: title(editor) == "FIGURES EDITOR - TRIO (PLAN.fig)",
                 f"{delay} s: the saved title (it is {title(editor)!r})")
    time.sleep(delay)
    editor.load(reload=True)
    editor.settle(0.5)
    check(not error_window_shown(editor), f"reload {delay} s after the save: a message")
    check(not unsaved_mark(title(editor)), f"reload {delay} s after the save: {title(editor)!r}")
    check(not browser.evaluate("FS.readdir('/figures/.state/figed')"
                               ".some((n) => n.endsWith('.fig'))"),
          f"reload {delay} s after the save: a recovery file came back")
    figures = live_figures(stored_bytes(browser, "/figures/PLAN.fig"))
    check(list(figures) == ["TRIO"], f"reload {delay} s after the save: PLAN.fig holds {figures}")
    return figures["TRIO"]


def test_reload_after_a_save_brings_nothing_back(browser, address, figed):
    """Three lines saved, then a reload from 0.01 to 3 s later: no
    recovered copy of the figure, which is stored whole."""
    counts = []
    for delay in (0.01, 0.3, 3):
        counts.append(None)
        in_fresh_browser(lambda b: counts.__setitem__(-1, reload_after_save(b, address, delay)))
    check(len(set(counts)) == 1, f"the saved figure's size differs between reloads: {counts}")


def test_closed_tab_work_saves_back(browser, address, figed):
    """Work on a stored figure left unsaved in a closed tab comes back in the
    next tab with its place in the file: a save writes it over its record
    (no second record, no refusal)."""
    first = web.WebEditor(browser, address)
    draw_circle(first)
    save_as(first, "wheel", "plan")
    saved = live_figures(stored_bytes(browser, "/figures/PLAN.fig"))
    draw_line(first, 0)
    first.browser.wait_until(
        "!Module.figedHost.storageChanged() && "
        "FS.readdir('/figures/.state/figed').some((n) => n.endsWith('.fig'))",
        "the first tab's recovery file in storage")
    tab = browser.new_tab()
    browser.call("Target.closeTarget", targetId=browser.target)
    second = web.WebEditor(tab, address)
    e2e.wait_for(lambda: error_window_shown(second), "no word of the recovered work")
    second.key("Return")
    check(title(second) == "FIGURES EDITOR - WHEEL* (PLAN.fig)",
          f"the recovered work's title is {title(second)!r}")
    e2e.choose(second, FIGURES_X, SAVE)
    e2e.wait_for(lambda: error_window_shown(second) or not unsaved_mark(title(second)),
                 "the save of the recovered work, or its refusal")
    check(not error_window_shown(second), "the save of the recovered work was refused")
    check(title(second) == "FIGURES EDITOR - WHEEL (PLAN.fig)",
          f"after the save the title is {title(second)!r}")
    stored(second)
    figures = live_figures(stored_bytes(tab, "/figures/PLAN.fig"))
    check(list(figures) == ["WHEEL"] and figures["WHEEL"] > saved["WHEEL"],
          f"PLAN.fig holds {figures} (it held {saved})")


def menu_held_on_save(editor):
    """FIGURES opened and the pointer on save, the button still down: the
    release is the save."""
    editor.move(FIGURES_X, e2e.row_y(1))
    editor.press()
    editor.move(FIGURES_X, e2e.row_y(2))
    editor.move(FIGURES_X, e2e.row_y(SAVE))


def test_two_tabs_save_into_one_file(browser, address, figed):
    """(the gap between two tabs' saves into PLAN, each of its own figure):
    both saves are kept, whichever tab waited for the other's lock."""
    one = web.WebEditor(browser, address)
    draw_circle(one)
    save_as(one, "one", "plan")
    two = web.WebEditor(browser.new_tab(), address + "?file=plan")
    draw_circle(two)
    save_as(two, "two", "plan")
    stored(two)
    last = live_figures(stored_bytes(browser, "/figures/PLAN.fig"))
    check(sorted(last) == ["ONE", "TWO"], f"PLAN.fig holds {last}")
    for round_, gap_ms in enumerate((0, 1, 5, 10)):
        for editor in (one, two):
            editor.browser.page("Page.bringToFront")
            draw_line(editor, round_)
            menu_held_on_save(editor)
        # The releases, without the settle that WebEditor.release waits.
        for editor, gap in ((one, gap_ms), (two, 0)):
            editor.buttons = 0
            editor._mouse("mouseReleased", editor.x, editor.y, "left")
            time.sleep(gap / 1000)
        for editor in (one, two):
            e2e.wait_for(lambda: not unsaved_mark(title(editor)),
                         f"{gap_ms} ms: the save of {title(editor)!r}")
            stored(editor)
        now = live_figures(stored_bytes(browser, "/figures/PLAN.fig"))
        check(sorted(now) == ["ONE", "TWO"] and all(now[n] > last[n] for n in now),
              f"{gap_ms} ms apart: PLAN.fig holds {now}, before the saves {last}")
        last = now


if __name__ == "__main__":
    web.run([test_replaced_file_leaves_storage, test_reload_after_a_save_brings_nothing_back,
             test_closed_tab_work_saves_back, test_two_tabs_save_into_one_file])
