#!/usr/bin/env python3
"""figtool export against Debian's fig2dev on the same figure.

The figure (20, 1,000 and 10,922 shapes: lines, circles, ellipses and arcs)
is written twice from the same records: as a figures file for figtool and as
an xfig file for fig2dev. fig2dev draws each format first; figtool is then
given the width of fig2dev's picture, so that both draw pictures of the same
size. The two programs run alternately, one of each in turn after a warm-up
pair, so that both see the same machine; the report gives the median times
and figtool's time as a multiple of fig2dev's (below 1: figtool is faster).
Then the bytes of figtool's PNG over those of fig2dev's anti-aliased one
(-S 4) of the same width, figtool's with no background and on white,
figtool's PDF time over its own SVG time, and the time of a small SVG
written into a folder of 10,000 files over that of one written into a
folder of a few (linear in the folder, 3.7 on 10,000, where each picture
listed it).

Usage: export_speed.py FIGED [WM_CLOSE]; figtool is the FIGED's neighbour.
"""
import math
import os
import random
import re
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUNS = 21  # pairs measured, after one pair of warm-up
SIZES = (20, 1000, 10922)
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


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def timed(command):
    start = time.perf_counter()
    run(command)
    return time.perf_counter() - start


def median_times(first, second):
    """The median times of two commands run alternately, after a warm-up."""
    run(first)
    run(second)
    a, b = [], []
    for _ in range(RUNS):
        a.append(timed(first))
        b.append(timed(second))
    return statistics.median(a), statistics.median(b)


def picture_width(path, fmt):
    """figtool's --width for a picture as wide as fig2dev's at path."""
    with open(path, "rb") as f:
        data = f.read()
    if fmt == "png":
        return f"{struct.unpack('>I', data[16:20])[0]}px"
    if fmt == "svg":
        match = re.search(rb'width="([0-9.]+)(pt|px)?"', data)
        return match.group(1).decode() + (match.group(2) or b"px").decode()
    if fmt == "eps":
        match = re.search(rb"%%BoundingBox: ([-0-9]+) [-0-9]+ ([-0-9]+)", data)
        return f"{int(match.group(2)) - int(match.group(1))}pt"
    match = re.search(rb"/MediaBox\s*\[\s*([-0-9.]+)\s+[-0-9.]+\s+([-0-9.]+)", data)
    return f"{round(float(match.group(2)) - float(match.group(1)))}pt"


def crowded_folder_ratio(figtool, folder):
    """A 20-shape SVG into a folder of 10,000 files over one into a folder
    of a few, alternately."""
    fig = os.path.join(folder, "small.fig")
    figures_file(fig, figure_shapes(20))
    crowded = os.path.join(folder, "crowded")
    os.mkdir(crowded)
    for i in range(10000):
        open(os.path.join(crowded, f"f{i}.svg"), "w").close()
    few = os.path.join(folder, "few")
    os.mkdir(few)
    in_crowded, in_few = median_times(
        [figtool, "export", fig, "BENCH", "-o", os.path.join(crowded, "x.svg")],
        [figtool, "export", fig, "BENCH", "-o", os.path.join(few, "x.svg")])
    print(f"{20:>7} {'svg':>6} {in_crowded * 1000:>11.1f} {in_few * 1000:>11.1f} "
          f"{in_crowded / in_few:>7.2f}  (into 10,000 files over into a few)")


def main():
    figtool = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "figtool")
    subprocess.run([os.path.join(ROOT, "scripts", "install-deps.sh"), "--bench"], check=True)
    print(f"{'shapes':>7} {'format':>6} {'figtool ms':>11} {'fig2dev ms':>11} {'ratio':>7}")
    sizes = []
    with tempfile.TemporaryDirectory() as folder:
        for count in SIZES:
            shapes = figure_shapes(count)
            fig = os.path.join(folder, "bench.fig")
            xfig = os.path.join(folder, "bench_xfig.fig")
            figures_file(fig, shapes)
            xfig_file(xfig, shapes)
            own = {}
            for fmt in FORMATS:
                peer_out = os.path.join(folder, "peer." + fmt)
                peer = ["fig2dev", "-L", fmt, xfig, peer_out]
                run(peer)
                ours = [figtool, "export", fig, "BENCH", "-o", os.path.join(folder, "ours." + fmt),
                        "--width", picture_width(peer_out, fmt)]
                ours_time, peer_time = median_times(ours, peer)
                own[fmt] = ours_time
                print(f"{count:>7} {fmt:>6} {ours_time * 1000:>11.1f} {peer_time * 1000:>11.1f} "
                      f"{ours_time / peer_time:>7.2f}")
            print(f"{count:>7} pdf/svg {own['pdf'] * 1000:>10.1f} {own['svg'] * 1000:>11.1f} "
                  f"{own['pdf'] / own['svg']:>7.2f}  (figtool's PDF over its SVG)")
            peer_png = os.path.join(folder, "peer4.png")
            run(["fig2dev", "-L", "png", "-S", "4", xfig, peer_png])
            width = picture_width(peer_png, "png")
            row = [count, os.path.getsize(peer_png)]
            for background in ("none", "white"):
                ours_png = os.path.join(folder, f"ours-{background}.png")
                run([figtool, "export", fig, "BENCH", "-o", ours_png, "--width", width,
                     "--background", background])
                row.append(os.path.getsize(ours_png))
            sizes.append(row)
        crowded_folder_ratio(figtool, folder)
    print()
    print(f"{'shapes':>7} {'fig2dev -S 4':>13} {'figtool clear':>14} {'ratio':>6} "
          f"{'on white':>9} {'ratio':>6}   (PNG bytes)")
    for count, peer, clear, white in sizes:
        print(f"{count:>7} {peer:>13} {clear:>14} {clear / peer:>6.2f} {white:>9} "
              f"{white / peer:>6.2f}")


if __name__ == "__main__":
    main()
