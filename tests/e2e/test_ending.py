"""The ways the real editor ends without EXIT: SIGINT and SIGTERM end it by
the signal, a window destroyed under it ends it quietly with status 1, and a
display that goes away ends it with status 1 and one line on standard
error; each keeps the unsaved work in the recovery file for the next start."""

import os
import signal

import e2e_support as e2e
from e2e_support import check
from test_recovery import wait_circle, wait_error_window

INSERT_X = 30
CIRCLE = 6  # screen row of the INSERT drop-down


def recovery_files(state):
    folder = os.path.join(state, "figed")
    if not os.path.isdir(folder):
        return []
    return sorted(name for name in os.listdir(folder) if name.endswith(".fig"))


def editor_with_unsaved_circle(server, figed):
    editor = e2e.Editor(server, figed, args=["plan"])
    e2e.choose(editor, INSERT_X, CIRCLE)
    editor.drag((280, 280), (300, 280))
    e2e.click_in_place(editor, 600, 420)
    e2e.wait_for(lambda: len(recovery_files(editor.state)) == 1, "the recovery file")
    return editor


def test_signals_end_by_the_signal(server, figed):
    for sig in (signal.SIGINT, signal.SIGTERM):
        editor = editor_with_unsaved_circle(server, figed)
        try:
            editor.proc.send_signal(sig)
            status, _, err = editor.wait()
            check(status == -sig, f"{sig.name} ended with status {status}: {err}")
            check(len(recovery_files(editor.state)) == 1,
                  f"{sig.name} left no recovery file")
        finally:
            editor.kill()


def test_window_destroyed_under_the_editor(server, figed):
    editor = editor_with_unsaved_circle(server, figed)
    try:
        server.xdotool("windowclose", editor.window)
        status, out, err = editor.wait()
        check(status == 1, f"a destroyed window ended with status {status}: {err}")
        check(err == "" and out == "", f"the end was not quiet: {out!r} {err!r}")
        check(len(recovery_files(editor.state)) == 1, "the recovery file is gone")
    finally:
        editor.kill()


DISPLAY_GONE = "figed: the display went away; unsaved work is kept for the next start\n"


def files_in(*folders):
    """Every file under the folders, by path, with its bytes."""
    found = {}
    for folder in folders:
        for root, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(root, name)
                with open(path, "rb") as f:
                    found[path] = f.read()
    return found


def test_display_gone_under_the_editor(server, figed):
    # A server that shuts down in order, and one that dies at once.
    for end_server in ("terminate", "kill"):
        own = e2e.XServer()
        editor = editor_with_unsaved_circle(own, figed)
        again = None
        after = None
        try:
            before = files_in(editor.cwd, editor.state)
            getattr(own.proc, end_server)()
            own.proc.wait()
            status, out, err = editor.wait(timeout=5)
            check(status == 1, f"{end_server}: the editor ended with status {status}: {err!r}")
            check(out == "" and err == DISPLAY_GONE, f"{end_server}: it said {out!r} {err!r}")
            check(files_in(editor.cwd, editor.state) == before,
                  f"{end_server}: files were written or removed on the way out")
            check(len(recovery_files(editor.state)) == 1, f"{end_server}: no recovery file")

            after = e2e.XServer()
            again = e2e.Editor(after, figed, cwd=editor.cwd, state=editor.state)
            wait_error_window(again, f"{end_server}: the message about the recovered figure")
            wait_circle(again, True, f"{end_server}: the unsaved circle back on a new display")
        finally:
            for started in (editor, again):
                if started:
                    started.kill()
            for started in (own, after):
                if started:
                    started.close()


if __name__ == "__main__":
    e2e.run([test_signals_end_by_the_signal, test_window_destroyed_under_the_editor,
             test_display_gone_under_the_editor])
