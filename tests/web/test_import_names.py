"""Files opened from the computer under the names browsers and other
programs give them, in headless Chromium: each is stored under a name the
editor's file prompt can type (the page says which), and the editor opens
it by that name; names the editor itself makes come back unchanged.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import json
import os
import struct
import tempfile
import urllib.parse
import urllib.request

import browser as web
import e2e_support as e2e
from e2e_support import check
from test_page import FIGURES_X

FIG_VERSION = 321091
LIST = 3  # FIGURES > list

# (the computer's file name, the name it is stored under)
NAMES = [("plan (1).fig", "PLAN (1).fig"),            # a browser's second download
         ("My plan.fig", "MY PLAN.fig"),
         ("abcdefghijklmnopqrst.fig", "ABCDEFGHIJKLMNOPQRS.fig"),  # 20 letters: cut to fit
         ("plan.FIG", "PLAN.fig"),
         ("été 2024.fig", "_T_ 2024.fig"),
         ("plan", "PLAN.fig"),
         (" .fig", " .fig"),                          # names the editor made
         ("]YGXWN.fig", "]YGXWN.fig"),
         ("ROOF.", "ROOF."),
         ("DRAFT.DAT", "DRAFT.DAT")]


def figure_bytes(name):
    record = struct.pack("<ihB17sfff", FIG_VERSION, 2, 0, name.ljust(17, b"\0"), 0.1, 0.0, 0.0)
    return record + struct.pack("<hff", 1, -0.1, 0.0) + struct.pack("<hff", 2, 0.1, 0.1)


def choose_file(browser, path):
    browser.page("DOM.enable")
    node = browser.page("Runtime.evaluate",
                        expression="document.getElementById('open-file')")["result"]
    browser.page("DOM.setFileInputFiles", files=[path], objectId=node["objectId"])


def test_imports_take_every_name(browser, address, figed):
    editor = web.WebEditor(browser, address)
    folder = tempfile.mkdtemp(prefix="figed-names-")
    for given, kept in NAMES:
        path = os.path.join(folder, given)
        data = figure_bytes(b"TOWER")
        with open(path, "wb") as out:
            out.write(data)
        choose_file(browser, path)
        e2e.wait_for(lambda: editor.page_text("files-message").startswith(given + " "),
                     f"the page's word on {given!r} (it says "
                     f"{editor.page_text('files-message')!r})")
        told = editor.page_text("files-message")
        check(f"as {kept}:" in told, f"{given!r}: the page says {told!r}")
        check(kept in editor.stored_files(), f"{given!r}: stored are {editor.stored_files()}")
        check(bytes(browser.evaluate(f"Array.from(Module.figedHost.read({kept!r}))")) == data,
              f"{given!r}: the stored bytes differ")
        check(len(kept) <= 23, f"{kept!r} is longer than the file prompt takes")
    # The editor opens one by what the page said to type.
    e2e.choose(editor, FIGURES_X, LIST)
    e2e.answer(editor, "plan (1)")
    check(all(editor.screen().cell_has_ink(2 + i, 3) for i in range(5)),
          "TOWER is not listed from PLAN (1).fig")


# A launch of the installed page with a file from the desktop, as the
# browser's launch queue gives it.
LAUNCH = """Object.defineProperty(window, 'launchQueue', {configurable: true,
  value: {setConsumer(consumer) { window.figedLaunch = consumer; }}});"""


def test_installed_page_opens_fig_files(browser, address, figed):
    """The manifest declares a handler of .fig files within the page's scope
    and screenshots that are there; a file the desktop opens with the
    installed page is stored as one chosen in the page would be."""
    manifest = json.loads(urllib.request.urlopen(address + "manifest.webmanifest").read())
    handlers = manifest.get("file_handlers", [])
    check(any(".fig" in sum(h["accept"].values(), []) and
              urllib.parse.urljoin(address, h["action"]).startswith(address) for h in handlers),
          f"no .fig file handler in the page's scope: {handlers}")
    check(manifest.get("screenshots"), "no screenshots")
    for shot in manifest["screenshots"]:
        image = web.decode_png(urllib.request.urlopen(address + shot["src"]).read())
        check(f"{image.width}x{image.height}" == shot["sizes"] and shot.get("label"),
              f"{shot}: the picture is {image.width} x {image.height}")
    browser.page("Page.addScriptToEvaluateOnNewDocument", source=LAUNCH)
    editor = web.WebEditor(browser, address)
    data = list(figure_bytes(b"TOWER"))
    browser.evaluate(f"""figedLaunch({{files: [{{getFile: async () =>
        new File([new Uint8Array({data})], 'plan (2).fig')}}]}})""", await_promise=True)
    e2e.wait_for(lambda: "PLAN (2).fig" in editor.stored_files(), "the launched file stored")
    check(bytes(browser.evaluate("Array.from(Module.figedHost.read('PLAN (2).fig'))")) ==
          bytes(data), "the launched file's bytes differ")


if __name__ == "__main__":
    web.run([test_imports_take_every_name, test_installed_page_opens_fig_files])
