"""Starts the real program under Xvfb and prints what it costs a user to watch.

usage: python3 bench/measure.py [--dpi=N] PROGRAM COUNTING_PROGRAM FLOOR_PROGRAM [SECONDS] [REPEATS]

With --dpi the virtual desktop asks for N dots per inch (Xft.dpi), as a
scaled desktop on a dense screen does.

From each of REPEATS runs (3 unless told), every figure is measured over
SECONDS (10 unless told) and given as the range over the runs:
  - start until the curve shows (median of 5 starts);
  - pace, from the counting build;
  - the program's and the X server's processor shares, running and suspended,
    and the program's wake-ups a second in each state;
  - the floor: the same frames presented with no linkage drawn (the floor
    build), with the program's and the X server's shares, and the ratio of
    the running figures to it;
  - peak resident memory.
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "app"))
from xharness import Program, Xvfb, curve_shown, status_kb, wakeups  # noqa: E402


def cpu_seconds(pid):
    """Processor time of all the process's threads, to the nanosecond (schedstat)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:  # a thread that just ended
            pass
    return total / 1e9


def shares(pids, seconds):
    """Processor shares (% of one core) of each pid, and wake-ups a second of the first."""
    t0, c0, w0 = time.monotonic(), [cpu_seconds(p) for p in pids], wakeups(pids[0])
    time.sleep(seconds)
    t1, c1, w1 = time.monotonic(), [cpu_seconds(p) for p in pids], wakeups(pids[0])
    span = t1 - t0
    return [100 * (b - a) / span for a, b in zip(c0, c1)] + [(w1 - w0) / span]


def one_run(x, program, counting, floor, seconds, dpi):
    figures = {}
    starts = []
    for _ in range(5):
        p = Program(x, program)
        if p.wait_for(lambda im: curve_shown(im, dpi), timeout=5, interval=0.002) is None:
            raise RuntimeError(f"the curve did not show at {dpi} dpi")
        starts.append(1000 * (time.monotonic() - p.started))
        p.stop()
    figures["start until the curve shows, ms"] = statistics.median(starts)

    server = x.proc.pid
    p = Program(x, program)
    p.park_pointer()
    time.sleep(1)
    for state in ("running", "suspended"):
        if state == "suspended":
            p.xdotool("click", "1")
            time.sleep(0.5)
        share, xshare, wake = shares([p.proc.pid, server], seconds)
        figures[f"{state}: program, % of a core"] = share
        figures[f"{state}: X server, % of a core"] = xshare
        figures[f"{state}: wake-ups a second"] = wake
    p.xdotool("click", "1")
    time.sleep(1)
    figures["peak resident memory, MB"] = status_kb(p.proc.pid, "VmHWM") / 1024
    p.stop()

    p = Program(x, floor)
    p.park_pointer()
    time.sleep(1)
    share, xshare, _ = shares([p.proc.pid, server], seconds)
    p.stop()
    figures["floor: program, % of a core"] = share
    figures["floor: X server, % of a core"] = xshare
    figures["ratio to the floor: program"] = figures["running: program, % of a core"] / share
    figures["ratio to the floor: X server"] = (figures["running: X server, % of a core"] /
                                               max(xshare, 1e-9))

    p = Program(x, counting)
    samples = []
    while len(samples) < seconds + 2:
        line = p.proc.stdout.readline().decode().split()
        if not line:
            break
        samples.append((float(line[0]), int(line[1])))
    p.stop()
    (t0, n0), (t1, n1) = samples[1], samples[-1]
    figures["pace, steps a second (10472 asked)"] = (n1 - n0) / (t1 - t0)
    return figures


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--dpi=")]
    dpi = next((int(a[6:]) for a in sys.argv[1:] if a.startswith("--dpi=")), 96)
    program, counting, floor = args[0:3]
    seconds = float(args[3]) if len(args) > 3 else 10
    repeats = int(args[4]) if len(args) > 4 else 3
    print(f"machine: {os.cpu_count()} cores; {repeats} runs of {seconds:g} s for each figure; "
          f"{dpi} dpi", flush=True)
    x = Xvfb(3840, 2400) if dpi != 96 else Xvfb()
    if dpi != 96:
        subprocess.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi:\t{dpi}\n", text=True,
                       env=x.env(), check=True)
    runs = []
    try:
        for i in range(repeats):
            runs.append(one_run(x, program, counting, floor, seconds, dpi))
            print(f"run {i + 1} of {repeats} done", flush=True)
    finally:
        x.stop()
    width = max(len(k) for k in runs[0])
    for key in runs[0]:
        values = [r[key] for r in runs]
        digits = 0 if "ms" in key else 1 if "pace" in key or "wake" in key else 2
        print(f"{key:<{width}}  {min(values):.{digits}f} to {max(values):.{digits}f}")


if __name__ == "__main__":
    main()
