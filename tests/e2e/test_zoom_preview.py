"""A user of other drawing programs draws a line with the real mouse and sees
it follow the pointer before the release, zooms with the wheel about the
pointer, and draws again at the new scale: the line lands where it is drawn."""

import e2e_support as e2e
from e2e_support import check

LINE_COLOUR, PICK_COLOUR = 7, 14


def near(screen, x, y, colour, reach=1):
    return any(screen.colour(x + dx, y + dy) == colour
               for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1))


def test_preview_zoom_insert(server, figed):
    editor = e2e.Editor(server, figed)
    try:
        e2e.choose(editor, 30, 3)  # INSERT line
        editor.move(260, 200)
        editor.press()
        editor.move(300, 220)
        editor.move(330, 240)
        held = editor.screen()
        held.save("/tmp/figed-preview.png")
        check(near(held, 295, 220, PICK_COLOUR), "no preview of the segment while held")
        editor.release()
        drawn = editor.screen()
        check(near(drawn, 295, 220, LINE_COLOUR), "the segment was not drawn at the release")
        check(not near(drawn, 295, 220, PICK_COLOUR, 0), "the preview stayed on the screen")
        e2e.click_in_place(editor, 500, 400)

        # The wheel zooms in by 1.25 about the pointer, which stays on the line.
        editor.move(295, 220)
        server.xdotool("click", "4")
        editor.settle(0.5)
        zoomed = editor.screen()
        zoomed.save("/tmp/figed-zoomed.png")
        check(near(zoomed, 295, 220, LINE_COLOUR), "the point under the pointer moved")
        check(near(zoomed, 338, 245, LINE_COLOUR), "the line did not grow about the pointer")
        check(near(zoomed, 252, 195, LINE_COLOUR), "the line's start did not move out")

        e2e.choose(editor, 30, 3)  # INSERT line, at the new scale
        editor.drag((400, 300), (460, 300))
        e2e.click_in_place(editor, 500, 400)
        again = editor.screen()
        again.save("/tmp/figed-zoomed-insert.png")
        check(near(again, 430, 300, LINE_COLOUR), "the line drawn at scale 1.25 landed elsewhere")
    finally:
        editor.kill()


if __name__ == "__main__":
    e2e.run([test_preview_zoom_insert])
