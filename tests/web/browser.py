"""Driving the web build in a real browser: headless Chromium through the
DevTools protocol (a small client over python3-websocket).

WebEditor offers what e2e_support.Editor offers (move, press, release,
drag, type, key, settle, screen), so the same picks run in the page and in
the desktop window. Pixels are read from screenshots in the editor's device
coordinates."""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import websocket

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "web"))
import e2e_support as e2e  # noqa: E402
import page_icons  # noqa: E402
import serve_web  # noqa: E402
from e2e_support import check  # noqa: E402

WINDOW_WIDTH, WINDOW_HEIGHT = 1600, 1100


def find_chromium():
    chosen = os.environ.get("FIGED_CHROMIUM")
    for name in ([chosen] if chosen else []) + ["chromium", "chromium-browser", "google-chrome"]:
        path = shutil.which(name)
        if path:
            return path
    raise e2e.E2EError("no chromium on PATH (or set FIGED_CHROMIUM)")


class PageCalls:
    """What tests do with a page: evaluate, wait, take screenshots. The
    class gives page(method, **params)."""

    def evaluate(self, expression, await_promise=False):
        result = self.page("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=await_promise)
        check("exceptionDetails" not in result, f"{expression}: {result.get('exceptionDetails')}")
        return result["result"].get("value")

    def wait_until(self, expression, what, timeout=30.0):
        """Waits until the page's expression is true: the one way the tests
        wait for the page, whatever the machine's load."""
        e2e.wait_for(lambda: self.evaluate(expression), what, timeout, interval=0.05)

    def forget_events(self, method):
        """Drops the events of this kind kept so far (of this page, or of the
        browser when the kind is the browser's)."""
        self.events[:] = [e for e in self.events if e.get("method") != method]

    def wait_event(self, method, timeout=30.0, session=True):
        """The parameters of the next event of this kind for this page (with
        session=False: for the browser itself, as downloads are)."""
        wanted = self.session if session else None
        deadline = time.time() + timeout
        while True:
            for event in self.events:
                if event.get("method") == method and event.get("sessionId") == wanted:
                    self.events.remove(event)
                    return event.get("params", {})
            check(time.time() < deadline, f"timed out waiting for {method}")
            self.ws.settimeout(max(0.05, deadline - time.time()))
            try:
                self._note(json.loads(self.ws.recv()))
            except websocket.WebSocketTimeoutException:
                pass
            finally:
                self.ws.settimeout(60)

    def navigate(self, url=None):
        """Opens url in the page (none: reloads it, past the caches) and waits
        for the new document's load event: until then a query may reach the
        document being left, and fail when it goes."""
        self.forget_events("Page.loadEventFired")
        if url is None:
            self.page("Page.reload", ignoreCache=True)
        else:
            self.page("Page.navigate", url=url)
        self.wait_event("Page.loadEventFired", timeout=60)

    def download(self, name, timeout=30.0):
        """The bytes of the page's download link of file name, once the
        browser has finished the download."""
        path = os.path.join(self.downloads, name)
        if os.path.exists(path):
            os.remove(path)
        self.forget_events("Browser.downloadProgress")
        self.evaluate(f"document.querySelector('[data-file=\"{name}\"]').click()")
        while True:
            state = self.wait_event("Browser.downloadProgress", timeout, session=False)["state"]
            check(state != "canceled", f"the download of {name} was cancelled")
            if state == "completed":
                break
        check(os.path.exists(path), f"the download of {name} is not in {self.downloads}")
        return open(path, "rb").read()

    def screenshot(self):
        data = self.page("Page.captureScreenshot", format="png")["data"]
        return decode_png(base64.b64decode(data))




class Browser(PageCalls):
    """One headless Chromium with a fresh profile, one page, one session."""

    def __init__(self, downloads=None):
        self.profile = tempfile.mkdtemp(prefix="figed-chromium-")
        self.downloads = downloads
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--remote-debugging-port=0",
                 f"--user-data-dir={self.profile}",
                 f"--window-size={WINDOW_WIDTH},{WINDOW_HEIGHT}"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
        self.proc = subprocess.Popen([find_chromium(), *flags, "about:blank"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.ws = websocket.create_connection(self._browser_address(), suppress_origin=True,
                                              timeout=60)
        self.next_id = 0
        self.events = []
        self.dialogs = []
        self.target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=self.target,
                                 flatten=True)["sessionId"]
        for domain in ("Page", "Runtime", "Performance"):
            self.page(f"{domain}.enable")
        if downloads:
            self.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads,
                      eventsEnabled=True)

    def _browser_address(self):
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not os.path.exists(port_file) or len(open(port_file).read().split()) < 2:
            check(self.proc.poll() is None, "chromium did not start")
            check(time.time() < deadline, "chromium did not open its DevTools port")
            time.sleep(0.05)
        port, path = open(port_file).read().split()[:2]
        return f"ws://127.0.0.1:{port}{path}"

    def close(self):
        try:
            self.ws.close()
        finally:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
            shutil.rmtree(self.profile, ignore_errors=True)

    def _send(self, method, params, session):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        while True:
            reply = json.loads(self.ws.recv())
            if reply.get("id") == self.next_id:
                check("error" not in reply, f"{method}: {reply.get('error')}")
                return reply.get("result", {})
            self._note(reply)

    def _note(self, event):
        """Keeps an event; a dialog (the page asking before it is left) is
        recorded in self.dialogs and answered with its default, leave."""
        if event.get("method") == "Page.javascriptDialogOpening":
            self.dialogs.append(event["params"])
            # An id of its own: the reply is not waited for.
            self.ws.send(json.dumps({"id": -len(self.dialogs),
                                     "method": "Page.handleJavaScriptDialog",
                                     "params": {"accept": True},
                                     "sessionId": event.get("sessionId")}))
            return
        if "method" in event:
            self.events.append(event)

    def call(self, method, **params):
        """A call to the browser itself."""
        return self._send(method, params, None)

    def page(self, method, **params):
        """A call to the page's session."""
        return self._send(method, params, self.session)

    def new_tab(self):
        """A second page of the same browser (same profile and storage)."""
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        tab = Tab(self, target, session)
        for domain in ("Page", "Runtime"):
            tab.page(f"{domain}.enable")
        return tab


class Tab(PageCalls):
    """Another page of a Browser, with its own session; its dialogs and
    downloads are the browser's."""

    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session
        self.downloads = browser.downloads

    def page(self, method, **params):
        return self.browser._send(method, params, self.session)

    # Events arrive on the browser's one connection.
    events = property(lambda self: self.browser.events)
    ws = property(lambda self: self.browser.ws)
    dialogs = property(lambda self: self.browser.dialogs)

    def _note(self, event):
        self.browser._note(event)

    def close(self):
        self.browser.call("Target.closeTarget", targetId=self.target)


class RgbaImage:
    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def rgba(self, x, y):
        return tuple(self.rows[y][4 * x:4 * x + 4])


def decode_png(data, keep_alpha=False):
    """A PNG (8 bits or fewer a sample, any colour type, as the page's icon
    maker reads it) as an e2e_support.Image (RGB rows), or with keep_alpha
    an RgbaImage of one that carries alpha."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG")
    width, height, rows, alpha = page_icons.decode_png(data)
    if keep_alpha:
        check(alpha, "the PNG has no alpha channel")
        return RgbaImage(width, height, rows)
    rgb_rows = []
    for line in rows:
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[0::4], line[1::4], line[2::4]
        rgb_rows.append(bytes(rgb))
    return e2e.Image(width, height, rgb_rows)


# The editor has shown its first frame in the page now loaded (not in one
# left behind, which the tests mark with window.figedLeft).
READY = ("!window.figedLeft && window.Module && Module.figedHost &&"
         " Module.figedHost.frames > 0 && document.getElementById('loading').hidden")

# The frames shown so far, and whether the editor is waiting for input with
# none queued (or has ended).
QUIET = ("[Module.figedHost.frames, Module.figedHost.wake !== null ||"
         " !document.getElementById('ending').hidden]")


def wait_ready(browser, what):
    browser.wait_until(READY, what, timeout=60)


def settle(browser, seconds=0.25, timeout=30.0):
    """Waits until the editor has been waiting for input, and shown no new
    frame, for `seconds`: every event given is taken in and drawn."""
    deadline = time.time() + timeout
    last, since = None, time.time()
    while True:
        frames, waiting = browser.evaluate(QUIET)
        now = time.time()
        if not waiting or frames != last:
            last, since = frames, now
        elif now - since >= seconds:
            return
        check(now < deadline, "timed out waiting for the editor to go idle")
        time.sleep(min(0.02, seconds / 4))


# Special keys by their xdotool names, as e2e_support's Editor.key takes them.
KEYS = {"Return": ("Enter", 13), "BackSpace": ("Backspace", 8), "Escape": ("Escape", 27),
        "Tab": ("Tab", 9)}

ALT, CTRL, SHIFT = 1, 2, 8  # DevTools key modifiers

# Named keys by the browser's names: (code, virtual key code).
NAMED_KEYS = {"F1": ("F1", 112), "F10": ("F10", 121), "Escape": ("Escape", 27),
              "Enter": ("Enter", 13), "Backspace": ("Backspace", 8), "Delete": ("Delete", 46),
              "ArrowDown": ("ArrowDown", 40), "ArrowUp": ("ArrowUp", 38),
              "ArrowLeft": ("ArrowLeft", 37), "ArrowRight": ("ArrowRight", 39)}


def press_key(editor, name, modifiers=0, settle=0.1):
    """A key as the browser gives it: a named key, an Alt or Ctrl+letter,
    or a character that types text."""
    if name in NAMED_KEYS:
        code, vk = NAMED_KEYS[name]
        down = {"type": "rawKeyDown", "key": name, "code": code, "windowsVirtualKeyCode": vk}
    elif modifiers & (ALT | CTRL):
        down = {"type": "rawKeyDown", "key": name, "code": "Key" + name.upper(),
                "windowsVirtualKeyCode": ord(name.upper())}
    else:
        down = {"type": "keyDown", "key": name, "text": name}
    editor.browser.page("Input.dispatchKeyEvent", modifiers=modifiers, **down)
    editor.browser.page("Input.dispatchKeyEvent", type="keyUp", key=name, modifiers=modifiers)
    editor.settle(settle)


class WebEditor(e2e.Editor):
    """The editor's page in the browser, addressed in device pixels. Its
    clicks and drags are the desktop Editor's, made of move, press and
    release."""

    def __init__(self, browser, address):  # the desktop Editor's starts a program

        self.browser = browser
        self.address = address
        self.buttons = 0
        self.load()

    def load(self, reload=False):
        # The page left behind is marked, so that only the new one counts.
        self.browser.evaluate("window.figedLeft = true")
        self.browser.navigate(None if reload else self.address)
        self.wait_first_frame()

    def wait_first_frame(self):
        wait_ready(self.browser, "the editor's first frames")
        self.settle()
        box = self.browser.evaluate(
            "(() => { const r = document.getElementById('figed-screen')"
            ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height,"
            " devicePixelRatio]; })()")
        self.left, self.top, self.ratio = box[0], box[1], box[4]
        # Device pixels per screen pixel (screenshots are in device pixels).
        self.scale = box[2] * self.ratio / e2e.DEVICE_WIDTH
        check(abs(self.scale - round(self.scale)) * e2e.DEVICE_WIDTH < 0.05 and
              abs(box[3] * self.ratio - e2e.DEVICE_HEIGHT * round(self.scale)) < 0.05,
              f"the canvas is not at a whole scale: {box}")
        self.scale = round(self.scale)

    def frames(self):
        return self.browser.evaluate("Module.figedHost.frames")

    def settle(self, seconds=0.25):
        settle(self.browser, seconds)

    def css(self, x, y):
        """The middle of a screen pixel in CSS pixels of the page."""
        return (self.left + (x + 0.5) * self.scale / self.ratio,
                self.top + (y + 0.5) * self.scale / self.ratio)

    def to_screen(self, x, y):
        """The middle of a screen pixel in device pixels of a screenshot."""
        return (round(self.left * self.ratio) + x * self.scale + self.scale // 2,
                round(self.top * self.ratio) + y * self.scale + self.scale // 2)

    def _mouse(self, kind, x, y, button="none"):
        cx, cy = self.css(x, y)
        self.browser.page("Input.dispatchMouseEvent", type=kind, x=cx, y=cy, button=button,
                          buttons=self.buttons, clickCount=1 if button != "none" else 0)

    def move(self, x, y):
        self.x, self.y = x, y
        self._mouse("mouseMoved", x, y, "left" if self.buttons else "none")
        self.settle(0.05)

    def press(self, button=1):
        self.buttons = 1
        self._mouse("mousePressed", self.x, self.y, "left")
        self.settle(0.08)

    def release(self, button=1):
        self.buttons = 0
        self._mouse("mouseReleased", self.x, self.y, "left")
        self.settle(0.1)

    def type(self, text):
        for c in text:
            self.browser.page("Input.dispatchKeyEvent", type="keyDown", key=c, text=c)
            self.browser.page("Input.dispatchKeyEvent", type="keyUp", key=c)
        self.settle(0.1)

    def key(self, name):
        key, code = KEYS[name]
        self.browser.page("Input.dispatchKeyEvent", type="rawKeyDown", key=key, code=key,
                          windowsVirtualKeyCode=code)
        self.browser.page("Input.dispatchKeyEvent", type="keyUp", key=key, code=key,
                          windowsVirtualKeyCode=code)
        self.settle(0.1)

    def screen(self):
        self.settle()
        return e2e.Screen(self, self.browser.screenshot())

    def page_text(self, element_id):
        return self.browser.evaluate(f"document.getElementById('{element_id}').textContent")

    def stored_files(self):
        return self.browser.evaluate("Module.figedHost.list()")


SKIPPED = 77  # the exit status ctest reads as a skipped test


def run(test_functions):
    """Runs each test with a fresh browser on the served site folder; exits
    non-zero on a failure. Arguments: SITE-FOLDER FIGED WM_CLOSE (the
    desktop build, for tests that compare with it)."""
    check(len(sys.argv) >= 4, "usage: test.py SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE")
    site = os.path.abspath(sys.argv[1])
    if not os.path.exists(os.path.join(site, "index.html")):
        print(f"SKIP: no web build in {site} (make web)")
        sys.exit(SKIPPED)
    figed = os.path.abspath(sys.argv[2])
    e2e.WM_CLOSE = os.path.abspath(sys.argv[3])
    server, address = serve_web.start(site)
    failures = 0
    try:
        for test in test_functions:
            browser = None
            started = time.time()
            try:
                browser = Browser(downloads=tempfile.mkdtemp(prefix="figed-downloads-"))
                test(browser, address, figed)
                print(f"PASS {test.__name__} ({time.time() - started:.1f} s)", flush=True)
            except Exception as error:  # report and go on with the next test
                failures += 1
                print(f"FAIL {test.__name__}: {error!r}", flush=True)
                if browser:
                    try:
                        path = os.path.join(tempfile.gettempdir(), f"figed-web-{test.__name__}.png")
                        browser.screenshot().save_png(path)
                        print(f"     screenshot: {path}")
                    except Exception:
                        pass
            finally:
                if browser:
                    browser.close()
    finally:
        server.shutdown()
    sys.exit(1 if failures else 0)
