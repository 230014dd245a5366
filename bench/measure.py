"""Starts the real program under Xvfb and prints what it costs to watch.

usage: python3 bench/measure.py PROGRAM COUNTING_PROGRAM [SECONDS]
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "app"))
from xharness import BLACK, WHITE, Program, Xvfb, pixel_near, status_kb  # noqa: E402

HZ = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / HZ


def share(pid, seconds):
    t0, c0 = time.monotonic(), cpu_seconds(pid)
    time.sleep(seconds)
    t1, c1 = time.monotonic(), cpu_seconds(pid)
    return 100 * (c1 - c0) / (t1 - t0)


def curve_shown(image):
    return (image.getpixel((5, 5)) == WHITE and pixel_near(image, 497, 413, BLACK)
            and pixel_near(image, 958, 653, BLACK))


def main():
    program, counting = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10
    x = Xvfb()
    try:
        starts = []
        for _ in range(5):
            p = Program(x, program)
            p.wait_for(curve_shown, timeout=5, interval=0.002)
            starts.append(1000 * (time.monotonic() - p.started))
            p.stop()
        print(f"start until the curve shows: {statistics.median(starts):.0f} ms "
              f"(median of 5, {min(starts):.0f} to {max(starts):.0f})")

        p = Program(x, program)
        time.sleep(1)
        print(f"processor share while running: {share(p.proc.pid, seconds):.2f} % of one core")
        p.park_pointer()
        p.xdotool("click", "1")
        time.sleep(0.5)
        print(f"processor share while suspended: {share(p.proc.pid, seconds):.2f} % of one core")
        p.xdotool("click", "1")
        time.sleep(1)
        print(f"peak resident memory: {status_kb(p.proc.pid, 'VmHWM') / 1024:.1f} MB")
        p.stop()

        p = Program(x, counting)
        samples = []
        while len(samples) < seconds + 2:
            line = p.proc.stdout.readline().decode().split()
            if not line:
                break
            samples.append((float(line[0]), int(line[1])))
        p.stop()
        (t0, n0), (t1, n1) = samples[1], samples[-1]
        print(f"pace: {(n1 - n0) / (t1 - t0):.1f} steps per second over {t1 - t0:.1f} s "
              f"(target 10472)")
    finally:
        x.stop()


if __name__ == "__main__":
    main()
