#!/usr/bin/env python3
"""figtool export against Debian's fig2dev on the same figure.

The figure (1,000 and 10,922 shapes: lines, circles, ellipses and arcs) is
written twice from the same records: as a figures file for figtool and as an
xfig file for fig2dev, at the same size (8 inches, 640 pixels at fig2dev's 80
pixels per inch). Each program draws each format several times; the report
gives the median times and figtool's time as a multiple of fig2dev's (below 1:
figtool is faster).

Usage: export_speed.py FIGED [WM_CLOSE]; figtool is the FIGED's neighbour.
"""
import math
import os
import random
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUNS = 5
SIZES = (1000, 10922)
FORMATS = ("svg", "eps", "pdf", "png")
XFIG_PER_WORLD = 9600  # 1200 per inch, 8 inches per world unit


def figure_shapes(count):
    """(kind, values) of each shape, in world units, in a unit square."""
    rng = random.Random(1)
    shapes = []
    for i in range(count):
        kind = ("line", "circle", "ellipse", "arc")[i % 4]
        x, y = rng.uniform(-0.4, 0.4), rng.uniform(-0.4, 0.4)
        if kind == "line":
            shapes.append((kind, (x, y, x + rng.uniform(-0.1, 0.1), y + rng.uniform(-0.1, 0.1))))
        elif kind == "circle":
            shapes.append((kind, (x, y, rng.uniform(0.005, 0.1))))
        elif kind == "ellipse":
            shapes.append((kind, (x, y, rng.uniform(0.005, 0.1), rng.uniform(0.005, 0.1))))
        else:
            a0 = rng.uniform(0, 2 * math.pi)
            shapes.append((kind, (x, y, rng.uniform(0.01, 0.1), a0, a0 + rng.uniform(0.3, 5.5))))
    return shapes


def figures_file(path, shapes):
    records = []
    for kind, v in shapes:
        if kind == "line":
            records += [(1, v[0], v[1]), (2, v[2], v[3])]
        elif kind == "circle":
            records += [(1, v[0], v[1]), (3, v[2], 0.0)]
        elif kind == "ellipse":
            records += [(8, v[0] - v[2], v[1] - v[3]), (9, v[0] + v[2], v[1] + v[3])]
        else:
            x, y, r, a0, a1 = v
            records += [(1, x, y), (4, x - r, y + r), (5, x + r, y - r),
                        (6, x + math.cos(a0), y + math.sin(a0)),
                        (7, x + math.cos(a1), y + math.sin(a1))]
    assert len(records) < 32768
    name = b"BENCH".ljust(17, b"\0")
    data = struct.pack("<ihB17sfff", 321091, len(records), 0, name, 1.0, 0.0, 0.0)
    data += b"".join(struct.pack("<hff", t, x, y) for t, x, y in records)
    with open(path, "wb") as out:
        out.write(data)


def xfig_file(path, shapes):
    def p(x, y):
        return round(x * XFIG_PER_WORLD) + 4800, round(-y * XFIG_PER_WORLD) + 4800

    lines = ["#FIG 3.2", "Landscape", "Center", "Inches", "Letter", "100.00", "Single", "-2",
             "1200 2"]
    for kind, v in shapes:
        if kind == "line":
            (x1, y1), (x2, y2) = p(v[0], v[1]), p(v[2], v[3])
            lines += ["2 1 0 1 0 7 50 -1 -1 0.000 1 1 -1 0 0 2", f"\t{x1} {y1} {x2} {y2}"]
        elif kind in ("circle", "ellipse"):
            cx, cy = p(v[0], v[1])
            rx = round(v[2] * XFIG_PER_WORLD)
            ry = round((v[2] if kind == "circle" else v[3]) * XFIG_PER_WORLD)
            sub = 3 if kind == "circle" else 1
            lines.append(f"1 {sub} 0 1 0 7 50 -1 -1 0.000 1 0.0000 {cx} {cy} {rx} {ry} "
                         f"{cx} {cy} {cx + rx} {cy}")
        else:
            x, y, r, a0, a1 = v
            pts = [p(x + r * math.cos(a), y + r * math.sin(a)) for a in (a0, (a0 + a1) / 2, a1)]
            cx, cy = x * XFIG_PER_WORLD + 4800, -y * XFIG_PER_WORLD + 4800
            coords = " ".join(f"{px} {py}" for px, py in pts)
            lines.append(f"5 1 0 1 0 7 50 -1 -1 0.000 1 1 0 0 {cx:.3f} {cy:.3f} {coords}")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def median_time(command):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    figtool = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "figtool")
    subprocess.run([os.path.join(ROOT, "scripts", "install-deps.sh"), "--bench"], check=True)
    print(f"{'shapes':>7} {'format':>6} {'figtool ms':>11} {'fig2dev ms':>11} {'ratio':>7}")
    with tempfile.TemporaryDirectory() as folder:
        for count in SIZES:
            shapes = figure_shapes(count)
            fig = os.path.join(folder, "bench.fig")
            xfig = os.path.join(folder, "bench_xfig.fig")
            figures_file(fig, shapes)
            xfig_file(xfig, shapes)
            for fmt in FORMATS:
                ours = median_time([figtool, "export", fig, "BENCH", "-o",
                                    os.path.join(folder, "ours." + fmt)])
                peer = median_time(["fig2dev", "-L", fmt, xfig,
                                    os.path.join(folder, "peer." + fmt)])
                print(f"{count:>7} {fmt:>6} {ours * 1000:>11.1f} {peer * 1000:>11.1f} "
                      f"{ours / peer:>7.2f}")


if __name__ == "__main__":
    main()
