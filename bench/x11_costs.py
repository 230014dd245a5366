"""What showing a frame costs the X server, each way of showing it, and a
fit of what each part of a frame costs: bench/x11_costs.cpp under one Xvfb,
60 frames a second, every way in turn in each repetition.

usage: python3 bench/x11_costs.py BUILD [--seconds=S] [--repeats=N] [--dpi=D,...]

BUILD is a bench build folder (bench/cvvd_x11_costs). Prints, for each way,
the server's time a frame in microseconds (its processor time over S
seconds, 8 unless told, after 1 s, divided by the frames) as a range over N
repetitions (3 unless told) with the median; then the fixed sets' fit, in
each repetition: what a frame costs with one point, and what the wait for
the server, each point, each colour, each rectangle and each pixel of a
rectangle add.
"""
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
sys.path.insert(0, HERE)
from harness.servers import Xvfb  # noqa: E402
from measure import command_line, cpu_seconds  # noqa: E402

# The fixed sets: rectangles of 27,000 pixels in all in 1 to 60 rectangles,
# the same pixels in larger rectangles (each frame of them waits for the
# server), and points in one colour or eight (none waits).
FIXED = ["floor", "rects:1:16:16", "rects:15:40:45", "rects:60:20:22", "rects:15:80:90",
         "rects:15:120:120", "points:2000", "points:8000", "points:2000:8"]
TERMS = ("frame", "wait", "point", "colour", "rect", "pixel")


def server_us_a_frame(probe, mode, dpi, seconds, xvfb):
    p = subprocess.Popen([probe, mode, str(dpi), str(seconds + 2)], env=xvfb.env(),
                         stdout=subprocess.PIPE, text=True)
    try:
        time.sleep(1)
        t0, c0 = time.monotonic(), cpu_seconds(xvfb.proc.pid)
        time.sleep(seconds)
        t1, c1 = time.monotonic(), cpu_seconds(xvfb.proc.pid)
        shown = p.communicate(timeout=30)[0].split()
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
    figures = dict(zip(shown[::2], map(float, shown[1::2])))
    return 1e6 * (c1 - c0) / ((t1 - t0) * 60), figures


def fit(rows):
    """Least squares of the fixed sets' microseconds a frame on a frame, the wait for the
    server, points, their colours, rectangles and their pixels."""
    xs = [[1, 1 if f["rects"] else 0, f["points"], f["colours"], f["rects"], f["pixels"]]
          for f, _ in rows]
    ys = [us for _, us in rows]
    n = len(TERMS)
    # The normal equations, solved by Gaussian elimination.
    a = [[sum(x[i] * x[j] for x in xs) for j in range(n)] + [sum(x[i] * y for x, y in zip(xs, ys))]
         for i in range(n)]
    for i in range(n):
        pivot = max(range(i, n), key=lambda r: abs(a[r][i]))
        a[i], a[pivot] = a[pivot], a[i]
        for r in range(n):
            if r != i:
                k = a[r][i] / a[i][i]
                a[r] = [v - k * w for v, w in zip(a[r], a[i])]
    return {term: a[i][n] / a[i][i] for i, term in enumerate(TERMS)}


def main():
    given = command_line(__doc__, seconds=8)
    if given is None:
        return 2
    build, opts, seconds, repeats = given
    probe = os.path.join(build, "bench", "cvvd_x11_costs")
    dpis = [int(d) for d in opts.get("dpi", "96,192").split(",")]
    plan = [(mode, dpi) for dpi in dpis for mode in ("floor", "points", "points-sorted", "runs",
                                                       "shared-rects", "image-rects")]
    plan += [(mode, 96) for mode in FIXED if mode != "floor"]
    print(f"machine: {os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}; {repeats} "
          f"repetitions of {seconds:g} s a way", flush=True)
    results = {}
    xvfb = Xvfb(3840, 2400)
    try:
        for i in range(repeats):
            for mode, dpi in plan:
                results.setdefault((mode, dpi), []).append(
                    server_us_a_frame(probe, mode, dpi, seconds, xvfb))
            print(f"repetition {i + 1} of {repeats} done, load {os.getloadavg()[0]:.1f}",
                  flush=True)
    finally:
        xvfb.stop()
    print(f"\n{'way':<22} {'dpi':>4} {'server µs a frame':>24} {'median':>7}   shown a frame")
    for (mode, dpi), runs in results.items():
        us = sorted(u for u, _ in runs)
        f = runs[0][1]
        print(f"{mode:<22} {dpi:>4} {us[0]:>11.1f} to {us[-1]:>8.1f} {statistics.median(us):>7.1f}"
              f"   {f['points']:.0f} points in {f['colours']:.1f} colours, {f['rects']:.1f} "
              f"rectangles of {f['pixels']:.0f} pixels")
    for i in range(repeats):
        rows = [(results[(m, 96)][i][1], results[(m, 96)][i][0]) for m in FIXED]
        costs = fit(rows)
        print(f"fit, repetition {i + 1}: a frame {costs['frame']:.1f} µs, the wait "
              f"{costs['wait']:.1f} µs, a point {1000 * costs['point']:.1f} ns, a colour "
              f"{1000 * costs['colour']:.0f} ns, a rectangle {1000 * costs['rect']:.0f} ns, "
              f"a pixel of one {1000 * costs['pixel']:.2f} ns")
    return 0


if __name__ == "__main__":
    sys.exit(main())
