"""The keyboard in the real window: real X key events through the desktop
host's own translation. A table of keys and what each must show; then the
shortcuts that save, write a picture and end."""

import os

import e2e_support as e2e
from e2e_support import check
from test_menus import INSERT_LABELS, labels_shown, highlighted_rows

CHANGE_LABELS = ["*delete", "redraw", "origin", "scale", "*def color", "*re-color"]
FIGURES_LABELS = ["list", "display", "new", "edit", "save", "save as", "*emove"]
FILES_LABELS = ["open", "save???"]


def below_bar_same(a, b):
    """The screen between the menu bar and the pointer's corner (the X
    server draws the pointer into its screenshots)."""
    return all(a.colour(x, y) == b.colour(x, y)
               for y in range(16, 440, 3) for x in range(0, 640, 3))


def drop_down(column, labels, button_x, row):
    """The drop-down of the button at button_x open, with its entry in the
    given screen row highlighted and the button too."""
    def shown(screen):
        entry_x = (column - 1) * e2e.CELL_W
        return (labels_shown(screen, column, labels)
                and highlighted_rows(screen, button_x - 20, button_x + 20, [1]) == [1]
                and highlighted_rows(screen, entry_x, entry_x + 60, range(3, 3 + len(labels)))
                == [row])
    return shown


def help_shown(screen):
    return all(screen.cell_has_ink(c, r) for c, r in ((3, 9), (4, 9), (5, 9)))


# Keys (xdotool names), then what the screen must show; each is closed with
# Escape (or a key, for the help window), which must give the start back.
KEY_TABLE = [
    (["F10"], drop_down(2, INSERT_LABELS, 30, 3)),
    (["F10", "Down", "Down"], drop_down(2, INSERT_LABELS, 30, 5)),
    (["F10", "Right", "Down"], drop_down(12, CHANGE_LABELS, 110, 4)),
    (["alt+l", "Left"], drop_down(22, FIGURES_LABELS, 190, 3)),
    (["alt+f"], drop_down(22, FIGURES_LABELS, 190, 3)),
    (["alt+l", "Up"], drop_down(50, FILES_LABELS, 420, 4)),
    (["alt+c", "alt+i"], drop_down(2, INSERT_LABELS, 30, 3)),
    (["F1"], help_shown),
    (["question"], help_shown),
]


def test_key_table(server, figed):
    editor = e2e.Editor(server, figed)
    try:
        editor.move(630, 470)  # out of the way, in the screen's corner
        start = editor.screen()
        for keys, shown in KEY_TABLE:
            for name in keys:
                editor.key(name)
            check(shown(editor.screen()), f"{' '.join(keys)}: not shown")
            editor.key("Escape")
            closed = editor.screen()
            check(below_bar_same(start, closed), f"{' '.join(keys)}: Escape left it open")
            check(highlighted_rows(closed, 0, 639, [1]) == [],
                  f"{' '.join(keys)}: a button stays highlighted")
        # Alt with a letter is no typed letter: Alt+G (no button's) does not
        # show the grid that G shows.
        editor.key("alt+g")
        check(below_bar_same(start, editor.screen()), "Alt+G typed a G")
        editor.key("g")
        check(not below_bar_same(start, editor.screen()), "G shows no grid")
        editor.key("g")
        start = editor.screen()  # the grid off again, drawn anew
        # A drop-down the mouse opened closes with Escape too.
        editor.click(190, e2e.row_y(1))
        check(labels_shown(editor.screen(), 22, FIGURES_LABELS), "FIGURES did not open")
        editor.key("Escape")
        check(below_bar_same(start, editor.screen()), "Escape left the mouse's drop-down open")
        # Enter chooses: INSERT > line, then Escape ends the command.
        for name in ("F10", "Return"):
            editor.key(name)
        editor.drag((260, 200), (300, 220))
        editor.key("Escape")
        editor.drag((320, 300), (360, 330))  # no longer a line: a band at the bar
        drawn = editor.screen()
        check(drawn.colour(280, 210) == 7, "the line was not drawn")
        check(drawn.colour(340, 315) != 7, "Escape did not end INSERT")
    finally:
        editor.kill()


def test_shortcuts_save_picture_and_end(server, figed):
    editor = e2e.Editor(server, figed)
    try:
        for name in ("F10", "Return"):  # INSERT > line
            editor.key(name)
        editor.drag((260, 200), (300, 220))
        editor.click(600, 440)  # the right button would end it too
        editor.key("ctrl+shift+s")
        e2e.answer(editor, "house")
        e2e.answer(editor, "plan")
        path = os.path.join(editor.cwd, "PLAN.fig")
        e2e.wait_for(lambda: os.path.exists(path) and b"HOUSE" in open(path, "rb").read(),
                     "Ctrl+Shift+S saving HOUSE into PLAN.fig")
        editor.key("ctrl+e")
        e2e.answer(editor, "house.svg")
        picture = os.path.join(editor.cwd, "house.svg")
        e2e.wait_for(lambda: os.path.exists(picture) and b"</svg>" in open(picture, "rb").read(),
                     "Ctrl+E writing house.svg")
        # A PNG: the editor loads libpng for its first one.
        editor.key("ctrl+e")
        e2e.answer(editor, "house.png")
        picture = os.path.join(editor.cwd, "house.png")
        e2e.wait_for(lambda: os.path.exists(picture) and
                     open(picture, "rb").read().startswith(b"\x89PNG\r\n\x1a\n"),
                     "Ctrl+E writing house.png")
        editor.key("ctrl+q")
        status, out, err = editor.wait()
        check(status == 1, f"Ctrl+Q ended with {status}: {err}")
    finally:
        editor.kill()


def test_ctrl_q_warns_about_unsaved_work(server, figed):
    editor = e2e.Editor(server, figed)
    try:
        for name in ("F10", "Return"):
            editor.key(name)
        editor.drag((260, 200), (300, 220))
        editor.press(3)  # the right button ends INSERT
        editor.release(3)
        editor.key("ctrl+q")
        editor.settle(0.5)
        check(editor.proc.poll() is None, "Ctrl+Q ended with unsaved work unwarned")
        editor.key("Return")  # the warning goes
        editor.key("ctrl+q")
        status, out, err = editor.wait()
        check(status == 1, f"the second Ctrl+Q ended with {status}: {err}")
    finally:
        editor.kill()


if __name__ == "__main__":
    e2e.run([test_key_table, test_shortcuts_save_picture_and_end,
             test_ctrl_q_warns_about_unsaved_work])
