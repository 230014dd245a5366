"""What weston composites of the picture: the program, its floor and the least
drawing (bench/least_main.cpp) in turn on weston (pixman renderer, inside
Xvfb), each with weston's share of a core and what its pixman renderer was
handed in that time: composites, clip boxes and the pixels in them, a second.
weston runs with libcvvd_weston_boxes.so preloaded, which counts them.

usage: python3 bench/weston_boxes.py BUILD [--scale=N] [--seconds=S] [--repeats=R]

BUILD is a bench build folder (cvvd, bench/cvvd_floor, bench/cvvd_least,
bench/libcvvd_weston_boxes.so).
"""
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
sys.path.insert(0, HERE)
from measure import WARM_UP, shares  # noqa: E402
from harness.programs import WaylandProgram  # noqa: E402
from harness.servers import Weston, Xvfb  # noqa: E402

COUNTS = re.compile(r"weston_boxes: ([\d.]+) composites ([\d.]+) boxes (\d+) pixels")
BUILDS = [("program", "cvvd"), ("floor", "bench/cvvd_floor"), ("least", "bench/cvvd_least")]


def counts(log, start):
    """The per-second counts weston logged after byte offset start, averaged."""
    with open(log, errors="replace") as f:
        f.seek(start)
        found = [tuple(map(float, m.groups())) for m in COUNTS.finditer(f.read())]
    if not found:
        raise RuntimeError("weston logged no counts: was the library preloaded?")
    return [sum(c[i] for c in found) / len(found) for i in range(3)]


def main():
    opts = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--"))
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 1:
        sys.exit(__doc__)
    build = args[0]
    scale, seconds = int(opts.get("scale", 1)), float(opts.get("seconds", 8))
    preload = os.path.abspath(os.path.join(build, "bench", "libcvvd_weston_boxes.so"))
    x = Xvfb(3000, 2200)
    weston = Weston(x, scale=scale, environment={"LD_PRELOAD": preload})
    log = os.path.join(weston.runtime, "weston.log")
    print(f"weston at scale {scale}, {seconds:g} s a figure after {WARM_UP} s")
    print(f"{'':8} {'weston %':>9} {'composites/s':>13} {'boxes/s':>9} {'pixels/s':>11}")
    try:
        for _ in range(int(opts.get("repeats", 1))):
            for name, path in BUILDS:
                p = WaylandProgram(weston, os.path.join(build, path))
                try:
                    time.sleep(WARM_UP)
                    start = os.path.getsize(log)
                    _, share, _ = shares([p.proc.pid, weston.proc.pid], seconds)
                    composites, boxes, pixels = counts(log, start)
                finally:
                    p.stop()
                print(f"{name:8} {share:9.2f} {composites:13.1f} {boxes:9.1f} {pixels:11,.0f}",
                      flush=True)
    finally:
        weston.stop()
        x.stop()


if __name__ == "__main__":
    main()
