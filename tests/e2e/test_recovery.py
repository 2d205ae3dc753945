"""The real editor forgives: Ctrl+Z and Ctrl+Y on the keyboard, the unsaved
mark in the window title, a close that warns first, and the work brought
back after the editor was killed; a damaged recovery file is put aside, and
two editors keep their work apart."""

import os
import signal
import tempfile

import e2e_support as e2e
from e2e_support import check

INSERT_X, FIGURES_X = 30, 190
CIRCLE, RECTANGLE = 6, 4       # screen rows of the INSERT drop-down
SAVE, REMOVE = 7, 9            # and of the FIGURES drop-down
LINE_COLOUR = 7
ERROR_FILL = 7                 # the error window: light grey, red border


def near(screen, x, y, colour=LINE_COLOUR, reach=1):
    return any(screen.colour(x + dx, y + dy) == colour
               for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1))


def wait_circle(editor, shown, what):
    """Waits until the circle through (300, 280) is shown (or gone): a key
    may take a moment to reach a loaded machine's editor."""
    e2e.wait_for(lambda: near(editor.screen(timeout=1.0), 300, 280) == shown, what)


def wait_error_window(editor, what):
    e2e.wait_for(lambda: error_window_shown(editor.screen(timeout=1.0)), what)


def title(editor):
    return editor.server.xdotool("getwindowname", editor.window).strip()


def wait_title(editor, text):
    e2e.wait_for(lambda: title(editor) == text, f"title {text!r} (is {title(editor)!r})")


def insert_circle(editor, centre, edge):
    e2e.choose(editor, INSERT_X, CIRCLE)
    editor.drag(centre, edge)
    e2e.click_in_place(editor, 600, 420)


def error_window_shown(screen):
    # The last row right of "Enter any key to continue": fill whatever the
    # message's words are and wherever its rows break.
    return screen.count(400, 470, 600, 472, ERROR_FILL) > 400


def recovery_folder(state):
    """Where the editor keeps its recovery files, state being XDG_STATE_HOME."""
    return os.path.join(state, "figed")


def recovery_files(state):
    folder = recovery_folder(state)
    if not os.path.isdir(folder):
        return []
    return sorted(name for name in os.listdir(folder) if name.endswith(".fig"))


def close_and_expect_end(editor, what):
    """The close button ends the editor with status 1."""
    editor.close_window()
    status, _, err = editor.wait()
    check(status == 1, f"{what} ended with status {status}: {err}")


def test_undo_keys_title_and_close(server, figed):
    editor = e2e.Editor(server, figed, args=["plan"])
    try:
        wait_title(editor, "FIGURES EDITOR - untitled (plan.fig)")
        insert_circle(editor, (280, 280), (300, 280))
        wait_title(editor, "FIGURES EDITOR - untitled* (plan.fig)")
        wait_circle(editor, True, "the circle drawn")

        editor.key("ctrl+z")
        wait_circle(editor, False, "Ctrl+Z taking the circle back")
        wait_title(editor, "FIGURES EDITOR - untitled (plan.fig)")
        editor.key("ctrl+shift+z")
        wait_circle(editor, True, "Ctrl+Shift+Z bringing the circle back")
        editor.key("ctrl+z")
        wait_circle(editor, False, "Ctrl+Z taking it back again")
        editor.key("ctrl+y")
        wait_circle(editor, True, "Ctrl+Y bringing the circle back")

        editor.close_window()
        editor.settle(1.0)
        check(editor.proc.poll() is None, "the first close ended the editor with unsaved work")
        wait_error_window(editor, "the warning of the first close")
        close_and_expect_end(editor, "the second close")
        check(recovery_files(editor.state) == [], "a discarded figure left a recovery file")
    finally:
        editor.kill()


def test_killed_editor_comes_back(server, figed):
    editor = e2e.Editor(server, figed, args=["plan"])
    try:
        insert_circle(editor, (280, 280), (300, 280))
        e2e.choose(editor, FIGURES_X, REMOVE)  # asks for a name only: the figure is named
        e2e.answer(editor, "house")
        wait_title(editor, "FIGURES EDITOR - HOUSE* (plan.fig)")
        e2e.wait_for(lambda: len(recovery_files(editor.state)) == 1, "the recovery file")
    finally:
        editor.proc.send_signal(signal.SIGKILL)
        editor.proc.wait()

    again = e2e.Editor(server, figed, cwd=editor.cwd, state=editor.state)
    try:
        wait_error_window(again, "the message about the recovered figure")
        wait_circle(again, True, "the recovered circle drawn")
        wait_title(again, "FIGURES EDITOR - HOUSE* (plan.fig)")
        again.key("Return")  # the message goes

        e2e.choose(again, FIGURES_X, SAVE)
        path = os.path.join(again.cwd, "plan.fig")
        e2e.wait_for(lambda: os.path.exists(path) and os.path.getsize(path) == 36 + 2 * 10,
                     "the recovered figure saved into plan.fig")
        with open(path, "rb") as saved:
            check(saved.read()[7:12] == b"HOUSE", "the saved figure is not HOUSE")
        wait_title(again, "FIGURES EDITOR - HOUSE (plan.fig)")
        e2e.wait_for(lambda: recovery_files(again.state) == [], "the recovery file removed")
        close_and_expect_end(again, "closing a saved figure")
    finally:
        again.kill()


def test_damaged_recovery_file(server, figed):
    state = tempfile.mkdtemp(prefix="figed-state-")
    os.makedirs(recovery_folder(state))
    damaged = os.path.join(recovery_folder(state), "recovery-4242.fig")
    with open(damaged, "wb") as out:
        out.write(b"not a figures file")
    editor = e2e.Editor(server, figed, state=state)
    try:
        wait_error_window(editor, "the report of the damaged file")
        check(os.path.exists(damaged + ".damaged") and not os.path.exists(damaged),
              f"the damaged file was not put aside: {os.listdir(recovery_folder(state))}")
        wait_title(editor, "FIGURES EDITOR")
        editor.key("Return")
        close_and_expect_end(editor, "closing")
    finally:
        editor.kill()


def test_two_editors(server, figed):
    state = tempfile.mkdtemp(prefix="figed-state-")
    first = e2e.Editor(server, figed, state=state)
    second = None
    third = None
    try:
        insert_circle(first, (280, 280), (300, 280))
        e2e.wait_for(lambda: len(recovery_files(state)) == 1, "the first editor's file")
        second = e2e.Editor(server, figed, state=state)
        second.place(640, 0)
        e2e.choose(second, INSERT_X, RECTANGLE)
        second.drag((200, 200), (240, 230))
        e2e.click_in_place(second, 600, 420)
        e2e.wait_for(lambda: len(recovery_files(state)) == 2, "a file for each editor")
        files = recovery_files(state)
        folder = recovery_folder(state)
        kept = {name: open(os.path.join(folder, name), "rb").read() for name in files}

        first.proc.send_signal(signal.SIGKILL)
        first.proc.wait()
        third = e2e.Editor(server, figed, state=state)
        third.place(0, 500)
        wait_circle(third, True, "the first editor's circle back")
        wait_title(third, "FIGURES EDITOR - untitled*")
        second_file = [name for name in files
                       if os.path.exists(os.path.join(folder, name))
                       and open(os.path.join(folder, name), "rb").read() == kept[name]
                       and len(kept[name]) == 36 + 5 * 10 + 36 + 10]
        check(len(second_file) == 1, "the running editor's file was touched")
    finally:
        for editor in (first, second, third):
            if editor:
                editor.kill()


if __name__ == "__main__":
    e2e.run([test_undo_keys_title_and_close, test_killed_editor_comes_back,
             test_damaged_recovery_file, test_two_editors])
