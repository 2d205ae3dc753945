"""A new user draws one element of each kind with the real mouse, changes
the scale and the origin, and sees each element where it was drawn."""

import e2e_support as e2e
from e2e_support import check

LINE_COLOUR, MARK_COLOUR, BLACK = 7, 1, 0


def near(screen, x, y, colour, reach=1):
    return any(screen.colour(x + dx, y + dy) == colour
               for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1))


def expect_points(screen, points, colour, what):
    for x, y in points:
        check(near(screen, x, y, colour), f"{what}: no colour {colour} near ({x},{y})")


def draw_one_of_each(editor):
    e2e.choose(editor, 30, 3)  # INSERT line
    editor.drag((260, 200), (300, 220))
    e2e.click_in_place(editor, 500, 400)

    e2e.choose(editor, 30, 4)  # INSERT rectangle
    editor.drag((340, 190), (380, 220))
    e2e.click_in_place(editor, 500, 400)

    e2e.choose(editor, 30, 6)  # INSERT circle: centre, then a point on it
    editor.drag((280, 280), (300, 280))
    e2e.click_in_place(editor, 500, 400)

    e2e.choose(editor, 30, 5)  # INSERT arc: centre and radius, start, stop
    editor.drag((360, 280), (380, 280))
    editor.click(380, 280)  # start angle: east
    editor.click(360, 260)  # stop angle: north
    e2e.click_in_place(editor, 500, 400)

    e2e.choose(editor, 30, 7)  # INSERT ellipse
    editor.drag((250, 150), (290, 175))
    e2e.click_in_place(editor, 500, 400)


def test_draw_scale_origin(server, figed):
    editor = e2e.Editor(server, figed)
    try:
        draw_one_of_each(editor)
        screen = editor.screen()
        screen.save("/tmp/figed-drawn.png")
        expect_points(screen, [(260, 200), (280, 210), (300, 220)], LINE_COLOUR, "line")
        expect_points(screen, [(340, 190), (380, 190), (380, 220), (340, 220), (360, 190)],
                      LINE_COLOUR, "rectangle")
        expect_points(screen, [(300, 280), (260, 280), (280, 260), (280, 300)], LINE_COLOUR,
                      "circle")
        expect_points(screen, [(374, 266), (380, 280), (360, 260)], LINE_COLOUR, "arc")
        check(not near(screen, 346, 294, LINE_COLOUR), "arc: the guide circle was not erased")
        expect_points(screen, [(250, 162), (290, 162), (270, 150), (270, 175)], LINE_COLOUR,
                      "ellipse")
        # 2 + 5 + 2 + 5 + 2 records: the status line shows 16 at column 20.
        check(screen.cell_has_ink(21, 30) and screen.cell_has_ink(22, 30),
              "status line does not show the element count")

        e2e.choose(editor, 110, 6)  # CHANGE scale
        editor.type("2")
        editor.key("Return")
        editor.settle(0.5)
        scaled = editor.screen()
        scaled.save("/tmp/figed-scaled.png")
        # Twice as large about the origin at the centre (320, 240).
        expect_points(scaled, [(200, 160), (240, 180), (280, 200)], LINE_COLOUR, "scaled line")
        expect_points(scaled, [(360, 140), (440, 140), (440, 200), (360, 200)], LINE_COLOUR,
                      "scaled rectangle")
        expect_points(scaled, [(280, 320), (200, 320), (240, 280), (240, 360)], LINE_COLOUR,
                      "scaled circle")
        expect_points(scaled, [(428, 292)], LINE_COLOUR, "scaled arc")
        check(not near(scaled, 372, 348, LINE_COLOUR), "scaled arc drawn on the wrong side")
        expect_points(scaled, [(180, 85), (260, 85), (220, 60), (220, 110)], LINE_COLOUR,
                      "scaled ellipse")
        check(not near(scaled, 260, 200, LINE_COLOUR, 0), "the unscaled line is still there")

        e2e.choose(editor, 110, 5)  # CHANGE origin
        editor.click(480, 400)
        moved = editor.screen()
        expect_points(moved, [(480, 400), (470, 400), (490, 400), (480, 390), (480, 410)],
                      MARK_COLOUR, "new origin mark")
        check(moved.colour(310, 240) == BLACK and moved.colour(320, 232) == BLACK,
              "the old origin mark was not erased")
    finally:
        editor.kill()


if __name__ == "__main__":
    e2e.run([test_draw_scale_origin])
