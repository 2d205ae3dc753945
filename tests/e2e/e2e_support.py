"""Driving the real figed in a real window under Xvfb.

Starts a private X server, starts the editor in it, sends real pointer and
key events with xdotool and reads the screen back with xwd. Pixels are
addressed in the editor's device coordinates (640 x 480) and translated to
the window's place and scale on the X screen.
"""

import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

PALETTE = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]

DEVICE_WIDTH = 640
DEVICE_HEIGHT = 480
CELL_W = 8
CELL_H = 16
WM_CLOSE = "wm_close"


class E2EError(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise E2EError(message)


class XServer:
    """A private Xvfb on a display number the server chooses itself
    (-displayfd), so that servers started at the same time never clash. It
    does not reset when its last client goes (-noreset): a program that
    connected during the reset would find no display."""

    def __init__(self, width=1280, height=1024):
        read_end, write_end = os.pipe()
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
                 "-nolisten", "tcp", "-noreset"],
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
                pass_fds=(write_end,),
            )
        finally:
            os.close(write_end)
        # The server writes its display number and a newline once it is ready.
        number = b""
        deadline = time.time() + 15
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n"):
                check(time.time() < deadline, "Xvfb did not come up")
                ready, _, _ = select.select([pipe], [], [], 0.1)
                if not ready:
                    check(self.proc.poll() is None, "Xvfb did not start")
                    continue
                chunk = pipe.read(16)
                check(chunk, "Xvfb did not start")
                number += chunk
        self.display = f":{int(number)}"
        self.editors = []  # the editors started on this server, for a failure's report
        # The programs' caches (the editor's compose table) stay with the
        # server, out of the user's home.
        self.cache = tempfile.mkdtemp(prefix="figed-cache-")
        self.env = dict(os.environ, DISPLAY=self.display, XDG_CACHE_HOME=self.cache)
        self.env.pop("SDL_VIDEODRIVER", None)

    def close(self):
        shutil.rmtree(self.cache, ignore_errors=True)
        self.proc.terminate()
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()

    def xdotool(self, *args):
        return subprocess.run(
            ["xdotool", *[str(a) for a in args]],
            env=self.env, check=True, capture_output=True, text=True, timeout=30,
        ).stdout

    def screenshot(self):
        data = subprocess.run(
            ["xwd", "-root", "-silent", "-display", self.display],
            check=True, capture_output=True, timeout=30,
        ).stdout
        return Image.from_xwd(data)


class Image:
    def __init__(self, width, height, rows):
        self.width = width
        self.height = height
        self.rows = rows  # list of bytes objects, RGB

    @staticmethod
    def from_xwd(data):
        header = struct.unpack(">25I", data[:100])
        header_size = header[0]
        width, height = header[4], header[5]
        byte_order = header[7]
        bits_per_pixel = header[11]
        bytes_per_line = header[12]
        visual_class = header[13]
        ncolors = header[19]
        size = bits_per_pixel // 8
        check(bits_per_pixel in (24, 32), f"unexpected xwd pixel size {bits_per_pixel}")
        offset = header_size + ncolors * 12
        # A DirectColor visual (which SDL may set up for its gamma ramps)
        # looks every channel up in the colormap.
        tables = [bytes(range(256))] * 3
        if visual_class == 5 and ncolors >= 256:
            entries = [struct.unpack(">IHHHBB", data[header_size + 12 * i: header_size + 12 * i + 12])
                       for i in range(256)]
            tables = [bytes(e[channel] >> 8 for e in entries) for channel in (1, 2, 3)]
        rows = []
        for y in range(height):
            line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * size]
            rgb = bytearray(width * 3)
            if byte_order == 0:  # LSBFirst: B G R (x)
                rgb[0::3] = line[2::size].translate(tables[0])
                rgb[1::3] = line[1::size].translate(tables[1])
                rgb[2::3] = line[0::size].translate(tables[2])
            else:  # MSBFirst: (x) R G B
                first = size - 3
                rgb[0::3] = line[first::size].translate(tables[0])
                rgb[1::3] = line[first + 1::size].translate(tables[1])
                rgb[2::3] = line[first + 2::size].translate(tables[2])
            rows.append(bytes(rgb))
        return Image(width, height, rows)

    def rgb(self, x, y):
        row = self.rows[y]
        return tuple(row[3 * x: 3 * x + 3])

    def save_png(self, path):
        raw = b"".join(b"\x00" + row for row in self.rows)

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            out.write(chunk(b"IEND", b""))


class Editor:
    """The real program in a window of the private X server."""

    def __init__(self, server, figed, args=(), cwd=None, state=None):
        """state: the folder that holds the recovery files (XDG_STATE_HOME);
        by default one of this editor's own, so that no test sees the work
        another one left behind."""
        self.server = server
        self.cwd = cwd or tempfile.mkdtemp(prefix="figed-e2e-")
        self.state = state or tempfile.mkdtemp(prefix="figed-state-")
        env = dict(server.env, XDG_STATE_HOME=self.state)
        self.proc = subprocess.Popen(
            [figed, *args], cwd=self.cwd, env=env,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
        )
        server.editors.append(self)
        # The title names the figure and its file after "FIGURES EDITOR"; the
        # process tells this editor's window from another's.
        found = []

        def shown():
            if self.proc.poll() is not None:
                out, err = self.proc.communicate()
                raise E2EError(f"figed ended with status {self.proc.returncode} before its window"
                               f" showed:\n{out.decode(errors='replace')[-1000:]}"
                               f"\n{err.decode(errors='replace')[-3000:]}")
            found[:] = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--all", "--pid", str(self.proc.pid),
                 "--name", "^FIGURES EDITOR"],
                env=server.env, capture_output=True, text=True, timeout=30).stdout.split()
            return found

        wait_for(shown, "the editor's window", timeout=60)
        self.window = found[0]
        self.settle()
        self.read_geometry()

    def read_geometry(self):
        geometry = self.server.xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        self.left = int(values["X"])
        self.top = int(values["Y"])
        self.width = int(values["WIDTH"])
        self.height = int(values["HEIGHT"])
        self.scale = max(1, min(self.width // DEVICE_WIDTH, self.height // DEVICE_HEIGHT))
        # Borders when the window is larger than a whole multiple of the screen.
        self.pad_x = (self.width - DEVICE_WIDTH * self.scale) // 2
        self.pad_y = (self.height - DEVICE_HEIGHT * self.scale) // 2

    def place(self, x, y):
        """Moves the window to (x, y) of the X screen, out of another's way."""
        self.server.xdotool("windowmove", "--sync", self.window, x, y)
        self.settle()
        self.read_geometry()

    def settle(self, seconds=0.4):
        """Waits until the editor and the X server have had nothing to do
        for `seconds`: the events sent are taken in and what they change is
        drawn, however busy the machine."""
        wait_idle([self.proc.pid, self.server.proc.pid], seconds, "the editor to go idle")

    def to_screen(self, x, y):
        return (self.left + self.pad_x + x * self.scale + self.scale // 2,
                self.top + self.pad_y + y * self.scale + self.scale // 2)

    def move(self, x, y):
        sx, sy = self.to_screen(x, y)
        self.server.xdotool("mousemove", sx, sy)
        self.settle(0.15)

    def press(self, button=1):
        self.server.xdotool("mousedown", button)
        self.settle(0.2)

    def release(self, button=1):
        self.server.xdotool("mouseup", button)
        self.settle(0.3)

    def click(self, x, y):
        self.move(x, y)
        self.press()
        self.release()

    def drag(self, start, end, steps=4):
        self.move(*start)
        self.press()
        for i in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * i // steps,
                      start[1] + (end[1] - start[1]) * i // steps)
        self.release()

    def type(self, text):
        self.server.xdotool("type", "--delay", "60", text)
        self.settle(0.3)

    def key(self, name):
        self.server.xdotool("key", name)
        self.settle(0.3)

    def screen(self, timeout=5.0):
        """A screenshot taken once the picture has stopped changing, so a
        slow machine still shows the effect of the last event."""
        deadline = time.time() + timeout
        last = self.server.screenshot()
        while time.time() < deadline:
            time.sleep(0.1)
            now = self.server.screenshot()
            if now.rows == last.rows:
                break
            last = now
        return Screen(self, last)

    def close_window(self):
        """The window manager's close button: a WM_DELETE_WINDOW message."""
        subprocess.run([WM_CLOSE, self.window], env=self.server.env, check=True, timeout=30)

    def wait(self, timeout=15):
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise E2EError("figed did not end")
        return self.proc.returncode, out.decode(), err.decode()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def wait_for(condition, what, timeout=10.0, interval=0.1):
    """Waits until condition() holds; fails with `what` when it never does."""
    deadline = time.time() + timeout
    while not condition():
        check(time.time() < deadline, f"timed out waiting for {what}")
        time.sleep(interval)


def busy_time(pid):
    """The CPU time a process has had (ns, all its threads), and whether one
    of its threads is running or waiting for a processor; (0, False) once
    it has ended."""
    total, running = 0, False
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return 0, False
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{task}/stat") as f:
                running |= f.read().rsplit(")", 1)[1].split()[0] == "R"
        except OSError:  # a thread that has just ended
            continue
    return total, running


def wait_idle(pids, seconds, what, timeout=30.0):
    """Waits until each process has been asleep at both ends of a span of
    `seconds` and busy for less than a tenth of it (the editor wakes now
    and then to look for input)."""
    deadline = time.time() + timeout
    start, since = None, None
    while True:
        now = time.time()
        sample = [busy_time(pid) for pid in pids]
        if any(running for _, running in sample):
            start = None
        elif start is None:
            start, since = sample, now
        elif now - since >= seconds:
            spent = max(b[0] - a[0] for a, b in zip(start, sample))
            if spent < seconds * 1e8:
                return
            start, since = sample, now
        check(now < deadline, f"timed out waiting for {what}")
        time.sleep(min(0.02, seconds / 4))


def row_y(screen_row):
    """The middle pixel row of a text row (counted from 1)."""
    return (screen_row - 1) * CELL_H + CELL_H // 2


def choose(editor, menu_x, screen_row):
    """Press on a menu-bar item, drag down onto an entry, release."""
    editor.move(menu_x, row_y(1))
    editor.press()
    editor.move(menu_x, row_y(2))
    editor.move(menu_x, row_y(screen_row))
    editor.release()


def click_in_place(editor, x, y):
    """A press and release without moving: ends an insert command."""
    editor.move(x, y)
    editor.press()
    editor.release()


def answer(editor, text):
    """Types an entry at a prompt and ends it with Enter."""
    editor.type(text)
    editor.key("Return")
    editor.settle(0.4)


class Screen:
    """A screenshot read in the editor's device coordinates."""

    def __init__(self, editor, image):
        self.editor = editor
        self.image = image

    def colour(self, x, y):
        sx, sy = self.editor.to_screen(x, y)
        rgb = self.image.rgb(sx, sy)
        check(rgb in PALETTE, f"pixel ({x},{y}) has colour {rgb}, not a palette colour")
        return PALETTE.index(rgb)

    def count(self, x1, y1, x2, y2, colour):
        return sum(1 for y in range(y1, y2 + 1) for x in range(x1, x2 + 1)
                   if self.colour(x, y) == colour)

    def cell_has_ink(self, column, row, colours=(15, 12)):
        """Whether the text cell (columns and rows from 1) shows a glyph in
        one of the text colours (white text, or the light red highlight)."""
        x0 = (column - 1) * CELL_W
        y0 = (row - 1) * CELL_H
        return any(self.colour(x, y) in colours
                   for y in range(y0, y0 + CELL_H) for x in range(x0, x0 + CELL_W))

    def save(self, path):
        self.image.save_png(path)


def run(test_functions):
    """Runs each test with a fresh X server; exits non-zero on a failure."""
    global WM_CLOSE
    check(len(sys.argv) >= 3, "usage: test.py PATH-TO-FIGED PATH-TO-WM_CLOSE")
    figed = os.path.abspath(sys.argv[1])
    WM_CLOSE = os.path.abspath(sys.argv[2])
    failures = 0
    for test in test_functions:
        server = XServer()
        started = time.time()
        try:
            test(server, figed)
            print(f"PASS {test.__name__} ({time.time() - started:.1f} s)", flush=True)
        except Exception as error:  # report and go on with the next test
            failures += 1
            print(f"FAIL {test.__name__}: {error}")
            for editor in server.editors:
                report_crash(editor)
            try:
                path = os.path.join(tempfile.gettempdir(), f"figed-{test.__name__}.png")
                server.screenshot().save_png(path)
                print(f"     screenshot: {path}")
            except Exception:
                pass
        finally:
            server.close()
    sys.exit(1 if failures else 0)


# The status a sanitizer's report ends the program with (make test-sanitized).
SANITIZER_STATUS = 86


def report_crash(editor):
    """Prints what an editor that ended by a signal or a sanitizer's report
    wrote on its standard error."""
    status = editor.proc.poll()
    if status is None or 0 <= status < SANITIZER_STATUS:
        return
    try:
        _, err = editor.proc.communicate(timeout=5)
    except (ValueError, subprocess.TimeoutExpired):  # already read by the test
        err = b""
    print(f"     figed ended with status {status}:")
    for line in err.decode(errors="replace").splitlines()[-40:]:
        print(f"     {line}")


def which(program):
    return shutil.which(program) is not None
