"""Browsing the menus of the real editor with real X pointer events."""

import e2e_support as e2e
from e2e_support import check

HIGHLIGHT = 12  # light red: window 8 has text colour 15 on fill 9
INSERT_LABELS = ["line", "rectangle", "arc", "circle", "ellipse", "*fill", "*fixed text",
                 "*idden text"]
INSERT_FRAME = (0, 27, 111, 164)     # drop-down of INSERT: columns 2-13, rows 3-10
FIGURES_FRAME = (160, 27, 231, 148)  # drop-down of FIGURES: columns 22-28, rows 3-9


def same_region(a, b, frame):
    x1, y1, x2, y2 = frame
    return all(a.colour(x, y) == b.colour(x, y)
               for y in range(y1, y2 + 1) for x in range(x1, x2 + 1))


def labels_shown(screen, column, labels, first_row=3):
    for i, label in enumerate(labels):
        for j, letter in enumerate(label):
            if letter != " " and not screen.cell_has_ink(column + j, first_row + i):
                return False
    return True


def highlighted_rows(screen, x1, x2, rows):
    return [r for r in rows
            if screen.count(x1, (r - 1) * 16, x2, (r - 1) * 16 + 15, HIGHLIGHT) > 0]


def test_insert_drop_down(server, figed):
    editor = e2e.Editor(server, figed)
    try:
        before = editor.screen()

        editor.move(30, e2e.row_y(1))
        editor.press()
        opened = editor.screen()
        check(labels_shown(opened, 2, INSERT_LABELS), "INSERT drop-down labels missing")
        check(highlighted_rows(opened, 8, 60, [1]) == [1], "INSERT is not highlighted")

        editor.move(30, e2e.row_y(4))
        editor.move(30, e2e.row_y(5))  # onto "arc", button held
        dragged = editor.screen()
        check(highlighted_rows(dragged, 8, 100, range(3, 11)) == [5],
              "dragging onto arc does not highlight it alone")

        editor.move(30, e2e.row_y(8))  # "*fill" changes nothing
        editor.release()
        released = editor.screen()
        check(same_region(before, released, INSERT_FRAME),
              "the screen under the INSERT drop-down did not come back")
    finally:
        editor.kill()


def test_drag_across_menu_bar(server, figed):
    editor = e2e.Editor(server, figed)
    try:
        before = editor.screen()
        editor.move(190, e2e.row_y(1))
        editor.press()
        figures_open = editor.screen()
        check(labels_shown(figures_open, 22, ["list", "display", "new", "edit", "save",
                                              "save as", "*emove"]),
              "FIGURES drop-down labels missing")

        for x in (150, 100, 60, 30):
            editor.move(x, e2e.row_y(1))
        switched = editor.screen()
        check(same_region(before, switched, FIGURES_FRAME),
              "the FIGURES drop-down did not close")
        check(labels_shown(switched, 2, INSERT_LABELS), "the INSERT drop-down did not open")

        editor.move(300, 250)
        editor.move(400, 300)
        editor.release()
        editor.move(410, 310)
        closed = editor.screen()
        check(same_region(before, closed, INSERT_FRAME),
              "a release in the drawing area left the drop-down open")
    finally:
        editor.kill()


if __name__ == "__main__":
    e2e.run([test_insert_drop_down, test_drag_across_menu_bar])
