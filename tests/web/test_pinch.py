"""Two fingers on the page's screen zoom and pan the editor's own view, in
headless Chromium by real touch events (a tablet: one CSS pixel a screen
pixel): a pinch zooms by the wheel's steps about the fingers' middle and
the figure's point first under it stays under it, a two-finger drag pans as
the middle button does, the same as the mouse's wheel and middle drag; the
status line and a save follow the scale; afterwards a line drawn by finger
lands under the finger and a finger's reach is still 2.5 mm.

Arguments: SITE-FOLDER PATH-TO-FIGED PATH-TO-WM_CLOSE."""

import struct
import time

import browser as web
import e2e_support as e2e
from e2e_support import check
from test_page import FIGURES_X, save_as
from test_screens import RECORD, TouchEditor, touch_device
from test_storage import unsaved_mark

GREY, YELLOW = 7, 14
LINE, SAVE = 3, 7            # screen rows of INSERT > line and FIGURES > save
MOVE, PRESS, RELEASE, WHEEL = 0, 1, 2, 3
LEFT, RIGHT, MIDDLE = 1, 2, 4
STEP = 1.25                  # one wheel click's zoom
CROSS = (300, 240)           # the middle of the cross drawn first
ARM = 40                     # and the length of each of its arms
STATUS = (0, 29 * e2e.CELL_H, 639, 30 * e2e.CELL_H - 1)

# (what two fingers do, in screen pixels: where they land, then where they
# move in turn; the wheel clicks it comes to). Every gesture starts with the
# fingers' middle on the cross's middle.
PINCHES = [("spread to twice", [(250, 240), (350, 240)], [[(200, 240), (400, 240)]], 3),
           ("pinched in to a half", [(200, 240), (400, 240)], [[(250, 240), (350, 240)]], -3),
           ("spread by a step and a quarter", [(260, 240), (340, 240)],
            [[(255, 240), (345, 240)], [(250, 240), (350, 240)]], 1),
           ("spread, then both moved", [(250, 240), (350, 240)],
            [[(200, 240), (400, 240)], [(170, 210), (370, 210)]], 3),
           ("spread while moving", [(250, 240), (350, 240)], [[(180, 200), (380, 200)]], 3),
           ("a two-finger drag", [(260, 240), (340, 240)], [[(230, 200), (310, 200)]], 0)]

# The frame below the menu bar (whose entries light up under the pointer),
# hashed.
VIEW_HASH = """(() => { const d = new Uint32Array(Module.figedHost.image.data.buffer);
  let h = 2166136261; for (let i = %d * Module.figedHost.width; i < d.length; ++i)
    h = Math.imul(h ^ d[i], 16777619);
  return h >>> 0; })()""" % e2e.CELL_H

# The frame's rows and columns that show the most of a colour inside the
# figure window, with the extent of that colour along them.
LINES_OF = """((rgb) => {
  const h = Module.figedHost, d = h.image.data, w = h.width;
  const is = (x, y) => { const i = 4 * (y * w + x);
    return d[i] === rgb[0] && d[i + 1] === rgb[1] && d[i + 2] === rgb[2]; };
  const x0 = 8, x1 = w - 9, y0 = 24, y1 = 440;
  let row = -1, rowCount = 0, column = -1, columnCount = 0;
  for (let y = y0; y <= y1; ++y) { let n = 0; for (let x = x0; x <= x1; ++x) n += is(x, y);
    if (n > rowCount) { row = y; rowCount = n; } }
  for (let x = x0; x <= x1; ++x) { let n = 0; for (let y = y0; y <= y1; ++y) n += is(x, y);
    if (n > columnCount) { column = x; columnCount = n; } }
  return {row, rowCount, column, columnCount};
})(%s)"""


def fingers(editor, kind, places):
    editor.touch(kind, [editor.point(x, y, i) for i, (x, y) in enumerate(places)])
    time.sleep(0.03)  # the pace of real fingers: the page sees each event apart


def pinch(editor, start, moves):
    """Two fingers land, move through each place in steps, and lift."""
    fingers(editor, "touchStart", start[:1])
    fingers(editor, "touchStart", start)
    now = start
    for target in moves:
        for step in range(1, 5):
            fingers(editor, "touchMove", [(a[0] + (b[0] - a[0]) * step / 4,
                                           a[1] + (b[1] - a[1]) * step / 4)
                                          for a, b in zip(now, target)])
        now = target
    fingers(editor, "touchEnd", now[1:])
    fingers(editor, "touchEnd", [])
    editor.settle()
    return now


def middle(places):
    return ((places[0][0] + places[1][0]) / 2, (places[0][1] + places[1][1]) / 2)


def draw_line(editor, a, b):
    e2e.choose(editor, 30, LINE)
    editor.drag(a, b)
    e2e.click_in_place(editor, 500, 400)


def status_line(editor):
    screen = editor.screen()
    x1, y1, x2, y2 = STATUS
    return [screen.colour(x, y) for y in range(y1, y2 + 1) for x in range(x1, x2 + 1, 2)]


def cross_seen(browser):
    return browser.evaluate(LINES_OF % list(e2e.PALETTE[GREY]))


def plain_view(editor):
    """Key 1: the view at scale 1, as it started."""
    editor.browser.evaluate("Module.figedHost.focus()")
    editor.type("1")
    editor.settle()


def mouse(editor, kind, x, y, button="none", buttons=0, **more):
    cx, cy = editor.css(x, y)
    editor.browser.page("Input.dispatchMouseEvent", type=kind, x=cx, y=cy, button=button,
                        buttons=buttons, **more)
    editor.settle(0.05)


def by_mouse(editor, start, end, clicks):
    """What the mouse does for the same: a middle drag from start to end,
    then the wheel turned there."""
    mouse(editor, "mouseMoved", *start)
    mouse(editor, "mousePressed", *start, button="middle", buttons=4, clickCount=1)
    mouse(editor, "mouseMoved", *end, button="middle", buttons=4)
    mouse(editor, "mouseReleased", *end, button="middle", clickCount=1)
    # A click a turn, as a mouse's wheel gives them: 100 CSS pixels (the
    # protocol's deltas are in device pixels).
    for _ in range(abs(clicks)):
        mouse(editor, "mouseWheel", *end, deltaX=0,
              deltaY=-100 * editor.ratio * (1 if clicks > 0 else -1))
    editor.settle()


def test_a_pinch_zooms_and_pans_the_editors_view(browser, address, figed):
    """Each gesture of the table from the plain view: the cross's middle
    ends under the fingers' middle within a pixel, its arms grown by the
    wheel's steps, the status line's scale changed with them; the editor was
    given the middle button and the wheel, never a left or right press; no
    record changed, and the screen is the one the mouse's middle drag and
    wheel make."""
    touch_device(browser)
    editor = TouchEditor(browser, address)
    draw_line(editor, (CROSS[0] - ARM, CROSS[1]), (CROSS[0] + ARM, CROSS[1]))
    draw_line(editor, (CROSS[0], CROSS[1] - ARM), (CROSS[0], CROSS[1] + ARM))
    save_as(editor, "CROSS", "pinch")
    plain_view(editor)
    plain = browser.evaluate(VIEW_HASH)
    plain_status = status_line(editor)
    seen = cross_seen(browser)
    check((seen["column"], seen["row"]) == CROSS and seen["rowCount"] == 2 * ARM + 1,
          f"the cross is not drawn as asked: {seen}")
    box = browser.evaluate("JSON.stringify(Module.figedHost.canvas.getBoundingClientRect())")
    browser.evaluate(RECORD)
    for what, start, moves, clicks in PINCHES:
        plain_view(editor)
        check(browser.evaluate(VIEW_HASH) == plain, f"{what}: key 1 left another view")
        browser.evaluate("figedGiven.length = 0")
        end = pinch(editor, start, moves)
        seen = cross_seen(browser)
        expect = middle(end)
        gap = (abs(seen["column"] - expect[0]), abs(seen["row"] - expect[1]))
        check(max(gap) <= 1, f"{what}: the cross's middle is at ({seen['column']}, "
                             f"{seen['row']}), not under the fingers' middle {expect}")
        arms = 2 * ARM * STEP ** clicks
        check(abs(seen["rowCount"] - arms) <= 2 and abs(seen["columnCount"] - arms) <= 2,
              f"{what}: the cross's arms are {seen}, not {arms:.1f} long")
        given = browser.evaluate("figedGiven")
        kinds = [(g[0], g[3]) for g in given if g[0] != MOVE]
        turned = sum(g[3] for g in given if g[0] == WHEEL)
        check(kinds[0] == (PRESS, MIDDLE) and kinds[-1] == (RELEASE, MIDDLE) and
              all(k == WHEEL for k, _ in kinds[1:-1]) and turned == clicks,
              f"{what}: the editor was given {given}")
        check(browser.evaluate("Module.figedHost.canvas.style.transform") == "" and
              browser.evaluate("JSON.stringify(Module.figedHost.canvas"
                               ".getBoundingClientRect())") == box,
              f"{what}: the canvas itself was moved or scaled")
        check((status_line(editor) != plain_status) == (clicks != 0),
              f"{what}: the status line's scale {'did not change' if clicks else 'changed'}")

    # The last gesture again, and the mouse's middle drag and wheel instead.
    what, start, moves, clicks = PINCHES[3]
    plain_view(editor)
    pinch(editor, start, moves)
    pinched, pinched_status = browser.evaluate(VIEW_HASH), status_line(editor)
    plain_view(editor)
    by_mouse(editor, (round(middle(start)[0]), round(middle(start)[1])),
             (round(middle(moves[-1])[0]), round(middle(moves[-1])[1])), clicks)
    check(browser.evaluate(VIEW_HASH) == pinched and status_line(editor) == pinched_status,
          "the mouse's middle drag and wheel make another screen than the pinch")

    # A save stores the scale the pinch came to; the records are as drawn.
    plain_view(editor)
    pinch(editor, start, moves)
    e2e.choose(editor, FIGURES_X, SAVE)
    e2e.wait_for(lambda: not unsaved_mark(browser.evaluate("document.title")), "the save")
    names = editor.stored_files()
    check(len(names) == 1, f"stored {names}")
    header = bytes(browser.evaluate(f"Array.from(Module.figedHost.read({names[0]!r}))"))[:36]
    scale = struct.unpack_from("<f", header, 24)[0]
    check(abs(scale - STEP ** clicks) < 1e-5, f"the save stored scale {scale}")
    check(struct.unpack_from("<h", header, 4)[0] == 4, "the save stored other records")


def test_after_a_pinch_the_finger_draws_and_picks_under_itself(browser, address, figed):
    """After a zoom by pinch: a line drawn by finger lands under the finger,
    a tap is given at the screen pixel under it, and a finger picks that
    line from 2.5 mm (9 screen pixels here) and not from a little beyond."""
    touch_device(browser)
    editor = TouchEditor(browser, address)
    pinch(editor, [(250, 240), (350, 240)], [[(200, 240), (400, 240)]])
    draw_line(editor, (400, 300), (460, 300))
    screen = editor.screen()
    for x in (400, 430, 460):
        check(screen.colour(x, 300) == GREY, f"the line drawn after the pinch misses ({x}, 300)")
    check(screen.colour(430, 297) != GREY and screen.colour(470, 300) != GREY,
          "the line drawn after the pinch is larger than drawn")
    browser.evaluate(RECORD)
    editor.click(150, 100)
    given = [tuple(g) for g in browser.evaluate("figedGiven") if g[0] != MOVE]
    check(given == [(PRESS, 150, 100, LEFT), (RELEASE, 150, 100, LEFT)],
          f"a tap after the pinch was given {given}")
    for off, picked in [(9, True), (12, False)]:
        e2e.click_in_place(editor, 600, 420)  # nothing selected
        editor.click(430, 300 - off)
        screen = editor.screen()
        shown = sum(screen.colour(x, 300) == YELLOW for x in range(405, 456))
        check((shown > 40) == picked, f"a tap {off} px above the line: {shown} pixels of "
                                      f"it selected")


if __name__ == "__main__":
    web.run([test_a_pinch_zooms_and_pans_the_editors_view,
             test_after_a_pinch_the_finger_draws_and_picks_under_itself])
