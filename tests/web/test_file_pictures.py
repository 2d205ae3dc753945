"""The files panel's "picture" of a stored figures file: one SVG download
per live figure, named STEM-FIGURE.svg as figtool export --all names its
files and byte for byte what figtool export FILE NAME -o OUT.svg writes;
a damaged, foreign or empty file gives no download, a clear message in the
panel, and a page that goes on working.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE (figtool is taken
from the desktop build's folder)."""

import os
import struct
import subprocess
import tempfile

import browser as web
import e2e_support as e2e
from e2e_support import check

FIG_VERSION = 321091
MOVE, DRAW, CIRCLE = 1, 2, 3
ARC_CORNER1, ARC_CORNER2, ARC_START, ARC_END = 4, 5, 6, 7
ELLIPSE_CORNER1, ELLIPSE_CORNER2 = 8, 9
EMPTY_SLOT = -1


def record(name, details, deleted=0, count=None, version=FIG_VERSION):
    header = struct.pack("<ihB17sfff", version, len(details) if count is None else count,
                         deleted, name.ljust(17, b"\0"), 0.1, 0.0, 0.0)
    return header + b"".join(struct.pack("<hff", *d) for d in details)


HOUSE = [(MOVE, 0, 0), (DRAW, 1, 0), (DRAW, 1, 1), (DRAW, 0.5, 1.5), (DRAW, 0, 1), (DRAW, 0, 0),
         (MOVE, 0.5, 0.5), (CIRCLE, 0.2, 0), (EMPTY_SLOT, 0, 0)]
# Names that figtool's rule changes: a space and a Latin-1 letter become
# "_", and a name taken already, without case, gets a number.
PLAN = (record(b"HOUSE", HOUSE)
        + record(b"barn", [(MOVE, 0, 0), (DRAW, 2, 1)])
        + record(b"OLD", [(MOVE, 0, 0), (DRAW, 5, 5)], deleted=1)
        + record(b"a b", [(ELLIPSE_CORNER1, 0, 0), (ELLIPSE_CORNER2, 1, 0.5)])
        + record(b"A_B", [(ARC_CORNER1, 0, 0), (ARC_CORNER2, 1, 1), (ARC_START, 1, 0.5),
                          (ARC_END, 0.5, 1)])
        + record(b"\xe9TE", [(MOVE, -1, -1), (DRAW, 1, 1)])
        + record(b"EMPTY", []))
LIVE_NAMES = [b"HOUSE", b"barn", b"a b", b"A_B", b"\xe9TE", b"EMPTY"]
DOWNLOADS = ["PLAN-HOUSE.svg", "PLAN-barn.svg", "PLAN-a_b.svg", "PLAN-A_B-2.svg", "PLAN-_TE.svg",
             "PLAN-EMPTY.svg"]


def figtool_path(figed):
    return os.path.join(os.path.dirname(figed), "figtool")


def figtool_pictures(figed, fig_bytes):
    """{figure name: figtool export's SVG of it}, and the names of the files
    figtool export --all writes of the same file."""
    folder = tempfile.mkdtemp(prefix="figed-web-pictures-")
    path = os.path.join(folder, "plan.fig")
    with open(path, "wb") as f:
        f.write(fig_bytes)
    pictures = {}
    for name in LIVE_NAMES:
        target = os.path.join(folder, "one.svg")
        subprocess.run([figtool_path(figed), "export", path, name, "-o", target], check=True,
                       timeout=60, stderr=subprocess.DEVNULL)
        pictures[name] = open(target, "rb").read()
    every = os.path.join(folder, "all")
    subprocess.run([figtool_path(figed), "export", path, "--all", every], check=True,
                   timeout=60, stderr=subprocess.DEVNULL)
    return pictures, sorted(os.listdir(every))


def store(browser, editor, name, fig_bytes):
    """The bytes stored in the browser under name, listed in the panel."""
    browser.evaluate(f"Module.figedHost.put({name!r}, new Uint8Array({list(fig_bytes)}))",
                     await_promise=True)
    e2e.wait_for(lambda: browser.evaluate(
        f"document.querySelector('[aria-label=\"picture {name}\"]') !== null"),
        f"the picture link of {name}")
    check(name in editor.stored_files(), f"{name} is not stored")


def click_picture(browser, name):
    """Clicks the picture link of the stored file; the panel's message."""
    browser.evaluate("document.getElementById('files-message').textContent = ''")
    browser.evaluate(f"document.querySelector('[aria-label=\"picture {name}\"]').click()")
    browser.wait_until("document.getElementById('files-message').textContent !== ''",
                       f"a message after the picture of {name}")
    return browser.evaluate("document.getElementById('files-message').textContent")


def watch_downloads(browser):
    browser.evaluate("window.pictureDownloads = []; Module.onDownload = (name) => "
                     "window.pictureDownloads.push(name)")


def test_pictures_are_figtools(browser, address, figed):
    editor = web.WebEditor(browser, address)
    store(browser, editor, "PLAN.fig", PLAN)
    watch_downloads(browser)
    browser.forget_events("Browser.downloadProgress")
    message = click_picture(browser, "PLAN.fig")
    check(all(name in message for name in DOWNLOADS), f"the message names not all: {message!r}")
    check(browser.evaluate("window.pictureDownloads") == DOWNLOADS,
          f"downloaded {browser.evaluate('window.pictureDownloads')}")
    # Each download finished in the browser's folder.
    for _ in DOWNLOADS:
        while browser.wait_event("Browser.downloadProgress", session=False)["state"] != \
                "completed":
            pass
    desktop, all_names = figtool_pictures(figed, PLAN)
    check(all_names == sorted(n[len("PLAN-"):] for n in DOWNLOADS),
          f"figtool export --all names them {all_names}")
    for figure, name in zip(LIVE_NAMES, DOWNLOADS):
        page = open(os.path.join(browser.downloads, name), "rb").read()
        check(page == desktop[figure], f"{name}: the page's picture differs from figtool's")
    check(not any(n.startswith("PLAN-OLD") for n in os.listdir(browser.downloads)),
          "a removed figure was pictured")


# (file name, bytes, what the message must say)
PROBLEMS = [
    ("EMPTY.fig", b"", "EMPTY.fig has no figures to picture"),
    ("GONE.fig", record(b"OLD", [(MOVE, 0, 0)], deleted=1), "GONE.fig has no figures to picture"),
    ("OTHER.fig", record(b"HOUSE", HOUSE, version=1),
     "OTHER.fig is not a figures file of this editor"),
    ("COUNT.fig", record(b"HOUSE", HOUSE) + record(b"BARN", [], count=-5),
     f"COUNT.fig is damaged at byte {36 + 10 * len(HOUSE)}: bad record count -5"),
    ("VERSION.fig", record(b"HOUSE", HOUSE) + record(b"BARN", [(MOVE, 0, 0)], version=7),
     f"VERSION.fig is damaged at byte {36 + 10 * len(HOUSE)}: version 7, not {FIG_VERSION}"),
    ("TORN.fig", record(b"HOUSE", HOUSE) + record(b"BARN", [(MOVE, 0, 0)], count=3),
     f"TORN.fig is damaged at byte {36 + 10 * len(HOUSE)}: the file ends inside a figure"),
]


def fnv1a(data):
    value = 0xcbf29ce484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return value


def cut_short_journal(size):
    """The side file of a save cut short (its oldest format: the size
    before the change, no ranges, the hash)."""
    body = b"FIGJRNL\x01" + struct.pack("<qI", size, 0)
    return body + struct.pack("<Q", fnv1a(body))


def test_problems_are_told(browser, address, figed):
    editor = web.WebEditor(browser, address)
    watch_downloads(browser)
    # A file whose last save was cut short holds bytes of two versions
    # until the editor puts the old ones back: no picture is made of it.
    store(browser, editor, "HALF.fig-journal", cut_short_journal(len(PLAN)))
    store(browser, editor, "HALF.fig", PLAN)
    message = click_picture(browser, "HALF.fig")
    check(message == "HALF.fig has a save not yet finished (the editor puts it right when it "
          "opens the file); no picture was made.", f"HALF.fig: the panel says {message!r}")
    for name, fig_bytes, said in PROBLEMS:
        store(browser, editor, name, fig_bytes)
        message = click_picture(browser, name)
        check(message == said + "; no picture was made.", f"{name}: the panel says {message!r}")
        check(browser.evaluate("window.pictureDownloads") == [], f"{name}: a picture came")
    # The page goes on: the editor draws, and a sound file still gives its
    # pictures.
    frames = editor.frames()
    e2e.choose(editor, 30, 6)  # INSERT circle
    editor.drag((280, 280), (300, 280))
    check(editor.frames() > frames, "the editor stopped drawing")
    store(browser, editor, "PLAN.fig", PLAN)
    click_picture(browser, "PLAN.fig")
    check(browser.evaluate("window.pictureDownloads") == DOWNLOADS, "no pictures after them")


EXIT_X = 580  # the EXIT button


def test_pictures_after_the_editor_ended(browser, address, figed):
    """The files panel stays after EXIT, its pictures too."""
    editor = web.WebEditor(browser, address)
    store(browser, editor, "PLAN.fig", PLAN)
    watch_downloads(browser)
    editor.move(EXIT_X, e2e.row_y(1))
    editor.press()
    editor.move(EXIT_X, e2e.row_y(2))
    editor.release()
    browser.wait_until("!document.getElementById('ending').hidden", "the ending")
    click_picture(browser, "PLAN.fig")
    check(browser.evaluate("window.pictureDownloads") == DOWNLOADS, "no pictures after EXIT")


if __name__ == "__main__":
    web.run([test_pictures_are_figtools, test_problems_are_told,
             test_pictures_after_the_editor_ended])
