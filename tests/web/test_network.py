"""The page over the network, in headless Chromium and plain HTTP: the
server's brotli and gzip copies and its 304 answers, the page within its
budget of compressed bytes, the first visit's files fetched once, a reload
answered by 304s, and the installed page opening on a stalled network (a
server that accepts and never answers) as it does with the server down.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import gzip
import os
import socket
import subprocess
import sys
import threading
import urllib.error
import urllib.request

import browser as web
import e2e_support as e2e
from e2e_support import check

# What the page as served may take, compressed as a browser takes it.
BUDGET = 200_000
# The files a visit loads (the service worker's kept copy).
PAGE_FILES = ["", "page.js", "page.css", "figed.js", "figed.wasm", "manifest.webmanifest",
              "service-worker.js", "favicon.png", "icon-192.png", "icon-256.png",
              "icon-512.png", "icon-maskable-512.png"]


def site():
    return os.path.abspath(sys.argv[1])


def get(address, headers=None):
    """(status, headers, body) of a GET; a 304 is an answer, not an error."""
    request = urllib.request.Request(address, headers=headers or {})
    try:
        with urllib.request.urlopen(request) as reply:
            return reply.status, reply.headers, reply.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers, error.read()


def unbrotli(data):
    return subprocess.run(["brotli", "-d", "-c"], input=data, capture_output=True,
                          check=True).stdout


def test_codings_and_conditional_requests(browser, address, figed):
    """(Accept-Encoding, the coding sent): brotli where it is taken, gzip
    otherwise, the plain file to a client that takes neither; each coding
    has its own tag, which a conditional request names to get a 304."""
    rows = [("gzip, deflate, br, zstd", "br"), ("gzip", "gzip"), ("br;q=0, gzip", "gzip"),
            ("*", "br"), ("gzip;q=0, *;q=0.5", "br"), ("identity", None), ("", None),
            ("br;q=0, gzip;q=0", None)]
    for name in ("", "figed.wasm", "figed.js", "page.css"):
        plain = open(os.path.join(site(), name or "index.html"), "rb").read()
        tags = set()
        for accepted, coding in rows:
            headers = {"Accept-Encoding": accepted} if accepted else {}
            status, reply, body = get(address + name, headers)
            what = f"{name or '/'} for {accepted!r}"
            check(status == 200 and reply["Content-Encoding"] == coding,
                  f"{what}: {status}, coded {reply['Content-Encoding']}")
            decoded = {"br": unbrotli, "gzip": gzip.decompress, None: bytes}[coding](body)
            check(decoded == plain, f"{what}: the bytes differ from the file's")
            check(coding is None or len(body) < len(plain), f"{what}: no smaller")
            check("Accept-Encoding" in reply["Vary"], f"{what}: no Vary")
            tag = reply["ETag"]
            tags.add((coding, tag))
            for condition, unchanged in (({"If-None-Match": tag}, True),
                                         ({"If-None-Match": f'"other", W/{tag}'}, True),
                                         ({"If-None-Match": '"other"'}, False),
                                         ({"If-Modified-Since": reply["Last-Modified"]}, True),
                                         ({"If-Modified-Since": "Thu, 01 Jan 1970 00:00:00 GMT"},
                                          False)):
                status, again, body = get(address + name, {**headers, **condition})
                check(status == (304 if unchanged else 200) and
                      (body == b"") == unchanged and again["ETag"] == tag,
                      f"{what} with {condition}: {status}, {len(body)} bytes")
        check(len({tag for _, tag in tags}) == len({coding for coding, _ in tags}),
              f"{name or '/'}: the codings' tags are not each their own: {tags}")


def test_page_within_its_budget(browser, address, figed):
    """Every file a visit loads, brotli-compressed where it has a copy, is
    under the budget; a browser's own visit takes brotli."""
    total = 0
    for name in PAGE_FILES:
        status, reply, body = get(address + name, {"Accept-Encoding": "gzip, deflate, br"})
        check(status == 200, f"{name or '/'}: {status}")
        total += len(body)
    check(total < BUDGET, f"the page as served takes {total} bytes")
    browser.page("Network.enable")
    web.WebEditor(browser, address)
    codings = {}
    for event in browser.events:
        if event.get("method") == "Network.responseReceived":
            response = event["params"]["response"]
            codings[response["url"].rsplit("/", 1)[1]] = \
                {k.lower(): v for k, v in response["headers"].items()}.get("content-encoding")
    check(codings.get("figed.wasm") == "br" and codings.get("figed.js") == "br",
          f"the browser was sent {codings}")


class Stall:
    """A server at a port that accepts connections and never answers."""

    def __init__(self, port):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(64)
        self.held = []
        threading.Thread(target=self._hold, daemon=True).start()

    def _hold(self):
        while True:
            try:
                self.held.append(self.sock.accept()[0])
            except OSError:
                return

    def close(self):
        self.sock.close()
        for connection in self.held:
            connection.close()


def installed_page(browser):
    """The page loaded once from its own server, its files kept by the
    service worker; returns (editor, server, address, the server's log)."""
    server, address = web.serve_web.start(site())
    server.log = []
    editor = web.WebEditor(browser, address)
    browser.wait_until("navigator.serviceWorker.controller !== null", "the service worker")
    e2e.wait_for(lambda: browser.evaluate(
        "caches.open('figed-site').then((c) => c.keys()).then((k) => k.length)",
        await_promise=True) >= len(PAGE_FILES) - 1, "the kept copy of the page's files")
    return editor, server, address, server.log


def test_first_visit_once_and_reloads_by_304(browser, address, figed):
    """The first visit fetches each file once (the service worker keeps what
    the page loaded); a reload's files are all answered 304."""
    editor, server, own, log = installed_page(browser)
    try:
        asked = [path for path, _, _ in log]
        twice = sorted({path for path in asked if asked.count(path) > 1})
        check(twice == [], f"the first visit asked for {twice} more than once")
        full = {path for path, status, _ in log if status == 200}
        check({"/figed.wasm", "/figed.js", "/"} <= full, f"the first visit fetched {full}")
        first = len(log)
        editor.load()
        after = log[first:]
        sent = [(path, size) for path, status, size in after if status == 200]
        check(any(path == "/figed.wasm" for path, _, _ in after),
              "the reload did not ask for figed.wasm")
        check(sent == [], f"the reload was sent {sent} again")
    finally:
        server.shutdown()
        server.server_close()


def test_installed_page_opens_on_a_stalled_network(browser, address, figed):
    """(what the network does): the installed page opens from its kept copy,
    whether the server is gone or accepts and never answers; the editor's
    origin mark shows."""
    for what, stalled in (("a stalled server", True), ("the server down", False)):
        editor, server, own, log = installed_page(browser)
        port = server.server_address[1]
        server.shutdown()
        server.server_close()
        stall = Stall(port) if stalled else None
        try:
            editor.load()
            check(editor.screen().colour(320, 240) == 1, f"{what}: no origin mark")
            check(not stalled or stall.held, f"{what}: the page never asked the network")
        finally:
            if stall:
                stall.close()


if __name__ == "__main__":
    web.run([test_codings_and_conditional_requests, test_page_within_its_budget,
             test_first_visit_once_and_reloads_by_304,
             test_installed_page_opens_on_a_stalled_network])
