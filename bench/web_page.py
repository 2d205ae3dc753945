"""The editor in a web page, in headless Chromium on this machine: the page's
weight as served (compressed) and raw, the time from the start of the
page's load to the first frame, and input to painted frame (median) while
the menu bar is browsed with the mouse and while a finger drags a line,
beside the desktop host's figure (bench_latency) measured in the same run;
and on phones the screen's share of the width (of the height in landscape)
and a menu row's height, beside what whole device pixels would give in the
same room.

Arguments: PATH-TO-FIGED (of the benchmark build; bench_latency lies beside
it) and the web build's site folder in build-web/site of the repository."""

import os
import re
import statistics
import subprocess
import sys
import urllib.request

try:
    import websocket  # noqa: F401  (python3-websocket, Debian's interpreter has it)
except ImportError:
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])
    raise

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import browser as web  # noqa: E402
import e2e_support as e2e  # noqa: E402
from test_screens import TouchEditor, touch_device  # noqa: E402
from test_phones import PHONES, phone  # noqa: E402

SITE = os.path.join(ROOT, "build-web", "site")
LOADS = 10
BROWSES = 5

# Pointer events as the page receives them (registered before the page's
# own scripts, so ahead of the host's callbacks): when the browser made the
# event, and when it reached the page.
LISTEN = """
window.figedInput = null;
window.figedForgetInput = () => { window.figedInput = null; };
for (const kind of ['mousedown', 'mousemove', 'mouseup'])
  window.addEventListener(kind, (event) => {
    window.figedInput = {made: event.timeStamp, reached: performance.now()};
  }, true);
for (const kind of ['pointerdown', 'pointermove', 'pointerup'])
  window.addEventListener(kind, (event) => {
    if (event.pointerType !== 'mouse')
      window.figedInput = {made: event.timeStamp, reached: performance.now()};
  }, true);
"""

# From those to the frame the input caused being shown (putImageData) and
# painted (the next animation frame).
INSTRUMENT = """(() => {
  const host = Module.figedHost, show = host.show.bind(host);
  window.figedSamples = {shown: [], painted: [], made: []};
  host.show = (...args) => {
    show(...args);
    const input = window.figedInput;
    if (input === null) return;
    window.figedInput = null;
    figedSamples.shown.push(performance.now() - input.reached);
    requestAnimationFrame(() => {
      figedSamples.painted.push(performance.now() - input.reached);
      figedSamples.made.push(performance.now() - input.made);
    });
  };
  return 0;
})()"""


def served_sizes(address):
    """Each file as `make web-run` sends it to a browser that takes gzip."""
    print("page weight, as served compressed (raw):")
    total = total_sent = 0
    for name in sorted(os.listdir(SITE)):
        if name.endswith(".gz"):
            continue
        raw = os.path.getsize(os.path.join(SITE, name))
        request = urllib.request.Request(address + name, headers={"Accept-Encoding": "gzip"})
        with urllib.request.urlopen(request) as reply:
            sent = len(reply.read())
        total, total_sent = total + raw, total_sent + sent
        print(f"  {name:22} {sent:8d} bytes ({raw})")
    print(f"  {'total':22} {total_sent:8d} bytes ({total}); compressed over raw "
          f"{total_sent / total:.2f}")


def load_to_first_frame(browser, address):
    times = []
    for _ in range(LOADS):
        browser.page("Page.navigate", url=address)
        browser.wait_until("window.Module && Module.figedHost && Module.figedHost.frames > 0",
                           "the first frame")
        times.append(browser.evaluate("Module.figedHost.firstFrameAt"))
    print(f"page load to first frame over {LOADS} loads: median {statistics.median(times):.1f} ms,"
          f" fastest {min(times):.1f} ms")


def step(editor, action, *args):
    """One input and the frame it causes."""
    before = editor.frames()
    action(*args)
    e2e.wait_for(lambda: editor.frames() > before, "a frame after the input", timeout=5)


def browse(editor):
    """As bench_latency: press on INSERT, down its entries, across the bar to
    FIGURES, down its entries, out into the drawing area and release."""
    editor.move(30, 8)
    step(editor, editor.press)
    for row in range(3, 11):
        step(editor, editor.move, 30, (row - 1) * 16 + 8)
    for x in range(30, 191, 40):  # across the bar: a frame where the menu changes
        editor.move(x, 8)
        editor.settle()
        editor.browser.evaluate("figedForgetInput()")
    for row in range(3, 10):
        step(editor, editor.move, 190, (row - 1) * 16 + 8)
    editor.move(400, 300)
    step(editor, editor.release)
    editor.browser.evaluate("figedForgetInput()")


def finger_drag(editor):
    """INSERT > circle by a finger, then a finger that touches the centre and
    drags out the radius: two frames, the cross-hair when the finger's move
    makes the press, the circle when it lifts. A tap ends the command."""
    e2e.choose(editor, 30, 6)
    editor.move(280, 280)
    editor.press()
    editor.browser.evaluate("figedForgetInput()")
    step(editor, editor.move, 290, 280)
    for x in range(295, 321, 5):
        editor.move(x, 280)
    editor.browser.evaluate("figedForgetInput()")
    step(editor, editor.release)
    editor.browser.evaluate("figedForgetInput()")
    e2e.click_in_place(editor, 500, 400)
    editor.settle()
    editor.browser.evaluate("figedForgetInput()")


def drag_latency(browser, address):
    touch_device(browser)
    browser.page("Page.addScriptToEvaluateOnNewDocument", source=LISTEN)
    editor = TouchEditor(browser, address)
    browser.evaluate(INSTRUMENT)
    for _ in range(BROWSES):
        finger_drag(editor)
        editor.settle()
    samples = browser.evaluate("figedSamples")
    median = {kind: statistics.median(values) for kind, values in samples.items()}
    print(f"finger drag, over {len(samples['shown'])} frames, median: input reaching the page "
          f"to frame shown {median['shown']:.2f} ms, to frame painted {median['painted']:.2f} ms")
    return median["painted"]


def page_latency(browser, address):
    browser.page("Page.addScriptToEvaluateOnNewDocument", source=LISTEN)
    editor = web.WebEditor(browser, address)
    browser.evaluate(INSTRUMENT)
    for _ in range(BROWSES):
        browse(editor)
        editor.settle()
    samples = browser.evaluate("figedSamples")
    median = {kind: statistics.median(values) for kind, values in samples.items()}
    print(f"page, over {len(samples['shown'])} frames, median: input reaching the page to frame"
          f" shown {median['shown']:.2f} ms, to frame painted {median['painted']:.2f} ms;"
          f" input made by the browser to frame painted {median['made']:.2f} ms")
    return median["painted"]


# The screen and its room in CSS pixels.
SCREEN_ROOM = """(() => { const s = document.getElementById('figed-screen').getBoundingClientRect();
  const p = document.getElementById('screen-place').getBoundingClientRect();
  return [s.width, s.height, p.width, p.height]; })()"""


def phone_shares(browser, address):
    print("phones: the screen's share of the width (height in landscape), a menu row's "
          "height; beside them whole device pixels in the same room:")
    for width, height, ratio, side in PHONES:
        phone(browser, width, height, ratio)
        browser.evaluate("window.figedLeft = true")
        browser.page("Page.navigate", url=address)
        browser.wait_until("!window.figedLeft && window.Module && Module.figedHost &&"
                           f" Module.figedHost.frames > 0 && Module.figedHost.fittedRatio == {ratio}",
                           "the first frame")
        screen_w, screen_h, room_w, room_h = browser.evaluate(SCREEN_ROOM)
        whole = max(1, int(min(room_w * ratio // 640, room_h * ratio // 480)))
        whole_w, whole_h = 640 * whole / ratio, 480 * whole / ratio
        share = screen_w / width if side == "width" else screen_h / height
        whole_share = whole_w / width if side == "width" else whole_h / height
        print(f"  {width} x {height} at {ratio}: {share:.0%} of the {side}, a row "
              f"{screen_h / 30:.1f} px; whole device pixels {whole_share:.0%}, a row "
              f"{whole_h / 30:.1f} px; ratio {share / whole_share:.2f}")


def desktop_latency(figed):
    exe = os.path.join(os.path.dirname(figed), "bench", "bench_latency")
    out = subprocess.run([exe], capture_output=True, text=True, timeout=300).stdout
    found = re.search(r"median ([0-9.]+) us", out)
    print("desktop: " + " ".join(out.split("\n")).strip())
    return float(found.group(1)) / 1000 if found else None


def main():
    figed = os.path.abspath(sys.argv[1])
    server, address = web.serve_web.start(SITE)
    try:
        served_sizes(address)
        browser = web.Browser()
        try:
            load_to_first_frame(browser, address)
            page = page_latency(browser, address)
        finally:
            browser.close()
        browser = web.Browser()
        try:
            drag = drag_latency(browser, address)
        finally:
            browser.close()
        browser = web.Browser()
        try:
            phone_shares(browser, address)
        finally:
            browser.close()
    finally:
        server.shutdown()
    desktop = desktop_latency(figed)
    if desktop:
        print(f"input to frame over the desktop host's (presented): mouse in the page (painted) "
              f"{page / desktop:.1f}, finger drag in the page (painted) {drag / desktop:.1f}")


if __name__ == "__main__":
    main()
