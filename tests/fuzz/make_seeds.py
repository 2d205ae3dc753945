#!/usr/bin/env python3
"""Writes the seed figures files of the figures file fuzzer into seeds/."""
import pathlib
import struct

VERSION = 321091
EMPTY, MOVE, DRAW, CIRCLE = -1, 1, 2, 3


def header(name, count, deleted=0, version=VERSION, scale=0.1):
    field = name.encode()[:17].ljust(17, b"\0")
    return struct.pack("<ihB17sfff", version, count, deleted, field, scale, 0.0, 0.0)


def detail(kind, x=0.0, y=0.0):
    return struct.pack("<hff", kind, x, y)


def figure(name, kinds, deleted=0, count=None):
    slots = len(kinds) if count is None else count
    return header(name, slots, deleted) + b"".join(detail(k, 0.1 * i, -0.1 * i) for i, k in enumerate(kinds))


def elements(n):
    return [MOVE] + [DRAW] * (n - 1)


SEEDS = {
    "empty.fig": b"",
    "one.fig": figure("A", elements(10) + [EMPTY]),
    "two.fig": figure("A", elements(10) + [EMPTY]) + figure("B", elements(5)),
    "superseded.fig": figure("OLD", elements(11), deleted=1) + figure("PLAN", elements(5)),
    "bare_headers.fig": header("E1", 0) + header("E2", 0, deleted=1) + header("E3", 0),
    "lower_case.fig": figure("plan", [MOVE, CIRCLE]),
    "slots.fig": figure("S1", [MOVE, DRAW, EMPTY, EMPTY]) + figure("S2", [MOVE, EMPTY, DRAW]),
    "negative_count.fig": figure("A", elements(3)) + header("BAD", -1),
    "backward_count.fig": figure("A", elements(3)) + header("BAD", -32768),
    "count_101.fig": figure("BIG", elements(101)) + figure("A", elements(2)),
    "free_150.fig": figure("HUGE", elements(150), deleted=1),
    "torn_header.fig": figure("A", elements(3)) + header("TORN", 5)[:20],
    "torn_details.fig": figure("A", elements(3)) + header("TORN", 5) + detail(MOVE) + detail(DRAW),
    "version_start.fig": header("A", 0, version=1234),
    "version_middle.fig": figure("A", elements(3)) + header("X", 0, version=7),
    "no_nul_name.fig": struct.pack("<ihB17sfff", VERSION, 1, 0, b"Q" * 17, 0.1, 0.0, 0.0) + detail(MOVE),
    "not_figures.fig": b"This is a text file, not a figures file.\n",
    # More names than one page of the list holds.
    "many.fig": b"".join(header(f"F{i}", 0) for i in range(120)),
    # Drawn: a circle, an arc and an ellipse on the screen's scale.
    "shapes.fig": header("SHAPES", 9)
    + detail(MOVE, 0.1, 0.1) + detail(CIRCLE, 0.05) + detail(4, -0.2, 0.2) + detail(5, 0.0, 0.0)
    + detail(6, -0.1, 0.2) + detail(7, -0.2, 0.1) + detail(8, 0.1, -0.1) + detail(9, 0.2, -0.2)
    + detail(DRAW, 0.3, 0.3),
}


def main():
    folder = pathlib.Path(__file__).resolve().parent / "seeds"
    folder.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
