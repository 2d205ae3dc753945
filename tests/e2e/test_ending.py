"""The ways the real editor ends without EXIT: SIGINT and SIGTERM end it by
the signal, and a window destroyed under it ends it quietly with status 1;
each keeps the unsaved work in the recovery file for the next start."""

import os
import signal

import e2e_support as e2e
from e2e_support import check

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


if __name__ == "__main__":
    e2e.run([test_signals_end_by_the_signal, test_window_destroyed_under_the_editor])
