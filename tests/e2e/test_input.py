"""Quick and automated input in the real window: clicks with no delay
between press and release, a fast glide down a drop-down, and Escape at a
name prompt. Every click and glide must count."""

import os
import time

import e2e_support as e2e
from e2e_support import check
from test_menus import FIGURES_FRAME, labels_shown, same_region

INSERT_X, FIGURES_X = 30, 190
FIGURES_LABELS = ["list", "display", "new", "edit", "save", "save as", "*emove"]
SAVE_ROW = 7       # screen row of "save" in the FIGURES drop-down
RECTANGLE_ROW = 4  # screen row of "rectangle" in the INSERT drop-down
STATUS_ROW = 30
PROMPT_FRAME = (225, 415, 375, 455)  # around text window 9 of the figure name prompt


def region(screen, frame):
    x1, y1, x2, y2 = frame
    return [screen.colour(x, y) for y in range(y1, y2 + 1, 2) for x in range(x1, x2 + 1, 2)]


def status_line(screen):
    top = (STATUS_ROW - 1) * e2e.CELL_H
    return region(screen, (0, top, 639, top + e2e.CELL_H - 1))


def below_bar(screen):
    return region(screen, (0, e2e.CELL_H, 639, 479))


def quick_screen(editor):
    return e2e.Screen(editor, editor.server.screenshot())


def eventually(editor, condition, timeout=3.0):
    """Whether condition(screen) comes true within the timeout."""
    deadline = time.time() + timeout
    while True:
        if condition(quick_screen(editor)):
            return True
        if time.time() > deadline:
            return False
        time.sleep(0.05)


def test_clicks_without_delay_open_the_drop_down(server, figed):
    editor = e2e.Editor(server, figed)
    try:
        closed = editor.screen()
        opened = 0
        for _ in range(20):
            # One X request stream: move, press and release back to back.
            server.xdotool("mousemove", *editor.to_screen(FIGURES_X, e2e.row_y(1)), "click", "1")
            if eventually(editor, lambda s: labels_shown(s, 22, FIGURES_LABELS)):
                opened += 1
            # A click in the drawing area closes it again.
            server.xdotool("mousemove", *editor.to_screen(400, 300), "click", "1")
            check(eventually(editor, lambda s: same_region(closed, s, FIGURES_FRAME)),
                  "a click in the drawing area did not close the drop-down")
        print(f"clicks without delay on FIGURES: the drop-down opened {opened} of 20")
        check(opened == 20, f"the drop-down opened {opened} times of 20")
    finally:
        editor.kill()


def glide_to_rectangle(editor):
    """Press on INSERT, glide down onto "rectangle" in 6 steps of 5 ms and
    release, all in one xdotool run."""
    args = ["mousemove", *editor.to_screen(INSERT_X, e2e.row_y(1)), "mousedown", "1"]
    for i in range(1, 7):
        y = e2e.row_y(1) + (e2e.row_y(RECTANGLE_ROW) - e2e.row_y(1)) * i // 6
        args += ["sleep", "0.005", "mousemove", *editor.to_screen(INSERT_X, y)]
    args += ["mouseup", "1"]
    editor.server.xdotool(*args)


def release_right_after_moving_on(editor):
    """The INSERT drop-down open with the button held; then a move onto
    "rectangle" and the release 5 ms later."""
    editor.move(INSERT_X, e2e.row_y(1))
    editor.press()
    editor.server.xdotool("mousemove", *editor.to_screen(INSERT_X, e2e.row_y(RECTANGLE_ROW)),
                          "sleep", "0.005", "mouseup", "1")


def count_rectangle_starts(editor, gesture, times):
    """How many of `times` gestures start the rectangle command."""
    # The status line of the rectangle command, chosen at a careful pace,
    # and the one the editor shows again when the command has ended.
    e2e.choose(editor, INSERT_X, RECTANGLE_ROW)
    rectangle = status_line(editor.screen())
    e2e.click_in_place(editor, 500, 400)  # ends the command
    idle = status_line(editor.screen())
    check(rectangle != idle, "the rectangle command did not show its prompt")

    started = 0
    for _ in range(times):
        gesture(editor)
        if eventually(editor, lambda s: status_line(s) == rectangle):
            started += 1
            editor.server.xdotool("mousemove", *editor.to_screen(500, 400), "click", "1")
        else:
            # Whatever the gesture left open closes with a click outside.
            editor.server.xdotool("mousemove", *editor.to_screen(400, 300), "click", "1")
        check(eventually(editor, lambda s: status_line(s) == idle),
              "the editor did not come back to the menu bar")
    return started


def test_fast_glide_starts_the_rectangle_command(server, figed):
    editor = e2e.Editor(server, figed)
    try:
        started = count_rectangle_starts(editor, glide_to_rectangle, 10)
        print(f"glides from INSERT onto rectangle: the command started {started} of 10")
        check(started == 10, f"the rectangle command started {started} times of 10")
        started = count_rectangle_starts(editor, release_right_after_moving_on, 5)
        print(f"release 5 ms after moving onto rectangle: the command started {started} of 5")
        check(started == 5, f"the rectangle command started {started} times of 5")
    finally:
        editor.kill()


def test_escape_at_the_name_prompt_saves_nothing(server, figed):
    editor = e2e.Editor(server, figed)
    try:
        before = editor.screen()
        e2e.choose(editor, FIGURES_X, SAVE_ROW)  # no name yet: the name prompt
        check(eventually(editor, lambda s: region(s, PROMPT_FRAME) != region(before, PROMPT_FRAME)),
              "the figure name prompt did not open")
        editor.key("Escape")
        after = editor.screen()
        check(status_line(after) == status_line(before), "the status line changed")
        check(below_bar(after) == below_bar(before), "the screen was not put back")
        check(os.listdir(editor.cwd) == [], f"files were created: {os.listdir(editor.cwd)}")

        # Keys typed in the main loop stay out of the next prompt; the name
        # and file typed at the prompts are taken as typed.
        editor.type("q")
        editor.key("Escape")
        editor.key("F2")  # F1 shows the keys; F2 does nothing at the menu bar
        e2e.choose(editor, FIGURES_X, SAVE_ROW)
        editor.type("ab")
        editor.key("Tab")
        editor.key("Return")
        e2e.answer(editor, "f")
        path = os.path.join(editor.cwd, "F.fig")
        e2e.wait_for(lambda: os.path.exists(path) and os.path.getsize(path) >= 36,
                     f"the save into F.fig (folder holds {os.listdir(editor.cwd)})")
        with open(path, "rb") as stored:
            name = stored.read(36)[7:24].rstrip(b"\0")
        check(name == b"AB", f"the figure was stored as {name!r}")
        # The save's side file stays beside the file, marked as holding nothing.
        check(sorted(os.listdir(editor.cwd)) == ["F.fig", "F.fig-journal"],
              f"folder holds {os.listdir(editor.cwd)}")
    finally:
        editor.kill()


if __name__ == "__main__":
    e2e.run([test_clicks_without_delay_open_the_drop_down,
             test_fast_glide_starts_the_rectangle_command,
             test_escape_at_the_name_prompt_saves_nothing])
