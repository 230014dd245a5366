"""What it costs a user to watch the program, on each platform, against that
platform's floor: the same presenting, the same frames, with no linkage drawn;
and what the least drawing of the linkage costs against the same floor: the
floor plus only the pixels the linkage changes, each written once, and their
tiles shown (bench/least_main.cpp), meant as the least any design of the
program's drawing spends.

usage: python3 bench/measure.py BUILD [--seconds=S] [--repeats=N] [--rows=ROW,...]
                                [--windows=FOLDER] [--web=FOLDER]

BUILD is a bench build folder (cvvd, bench/cvvd_counting, bench/cvvd_floor,
bench/cvvd_least).
Rows (all that can be measured, unless told):
  x11        the program on Xvfb at 96 dpi; the server is Xvfb
  x11-192    the same at 192 dpi (Xft.dpi)
  wayland    natively on weston (pixman renderer, inside Xvfb), scale 1; the
             server is weston
  wayland-2  the same at scale 2
  windows    cvvd.exe and cvvd_floor.exe under wine (FOLDER: where they are);
             the server is wineserver
  page       the page in each browser engine at ratio 1 and 2 (FOLDER: the web
             build's zip folder and floor page); the server is the browser's
             GPU process
Each repetition measures every row in turn, the program and its floor one
after the other, over S seconds (10 unless told) after 2 s of warm-up;
N repetitions (3 unless told) give each figure as a range with its median,
and the ratios are taken within each repetition.
"""
import importlib
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from harness.pictures import curve_shown  # noqa: E402
from harness.programs import Program, WaylandProgram  # noqa: E402
from harness.readings import status_kb, wakeups  # noqa: E402
from harness.servers import Weston, Xvfb  # noqa: E402

WARM_UP = 2
# The measuring builds each row runs after the program, by their figures' names.
MEASURING = (("cvvd_floor", "floor"), ("cvvd_least", "least"))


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


def watch(program, server, seconds, suspend):
    """Running (and, with suspend(), suspended) shares of a started program and its server."""
    figures = {}
    time.sleep(WARM_UP)
    share, server_share, woken = shares([program.proc.pid, server], seconds)
    figures.update({"running": share, "server running": server_share,
                    "wake-ups running": woken})
    if suspend:
        suspend()
        time.sleep(0.5)
        share, _, woken = shares([program.proc.pid, server], seconds)
        figures.update({"suspended": share, "wake-ups suspended": woken})
        suspend()  # and on again
    figures["peak resident MB"] = status_kb(program.proc.pid, "VmHWM") / 1024
    figures["threads"] = len(os.listdir(f"/proc/{program.proc.pid}/task"))
    return figures


def floor_of(start, server, seconds, name="floor"):
    """The shares of a measuring build (the floor, or the least drawing) and its server."""
    p = start()
    try:
        time.sleep(WARM_UP)
        share, server_share, _ = shares([p.proc.pid, server], seconds)
    finally:
        p.stop()
    return {name: share, f"server {name}": server_share}


def x11_row(build, seconds, dpi):
    x = Xvfb(3840, 2400) if dpi != 96 else Xvfb()
    try:
        if dpi != 96:
            subprocess.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi:\t{dpi}\n", text=True,
                           env=x.env(), check=True)
        starts = []
        for _ in range(5):
            p = Program(x, os.path.join(build, "cvvd"))
            if p.wait_for(lambda im: curve_shown(im, dpi), timeout=5, interval=0.002) is None:
                raise RuntimeError(f"the curve did not show at {dpi} dpi")
            starts.append(1000 * (time.monotonic() - p.started))
            p.stop()
        p = Program(x, os.path.join(build, "cvvd"))
        p.park_pointer()
        try:
            figures = watch(p, x.proc.pid, seconds, lambda: p.xdotool("click", "1"))
        finally:
            p.stop()
        figures["start ms"] = statistics.median(starts)

        def measuring(name):
            f = Program(x, os.path.join(build, "bench", name))
            f.park_pointer()
            return f

        for name, key in MEASURING:
            figures.update(floor_of(lambda name=name: measuring(name), x.proc.pid, seconds, key))
        counting = Program(x, os.path.join(build, "bench", "cvvd_counting"))
        samples = []
        while len(samples) < seconds + 2:
            line = counting.proc.stdout.readline().decode().split()
            if not line:
                break
            samples.append((float(line[0]), int(line[1])))
        counting.stop()
        (t0, n0), (t1, n1) = samples[1], samples[-1]
        figures["pace"] = (n1 - n0) / (t1 - t0)
        return figures
    finally:
        x.stop()


def wayland_row(build, seconds, scale):
    x = Xvfb(3000, 2200)
    weston = Weston(x, scale=scale)
    try:
        p = WaylandProgram(weston, os.path.join(build, "cvvd"))
        try:
            figures = watch(p, weston.proc.pid, seconds, p.click)
        finally:
            p.stop()
        for name, key in MEASURING:
            figures.update(floor_of(
                lambda name=name: WaylandProgram(weston, os.path.join(build, "bench", name)),
                weston.proc.pid, seconds, key))
        return figures
    finally:
        weston.stop()
        x.stop()


def module_rows(name, folder, seconds):
    """The rows a platform's own measuring module gives: {row name: figures}."""
    module = importlib.import_module(name)
    if name == "measure_page":
        rows = {}
        for engine in getattr(module, "ENGINES", ("chromium",)):
            for ratio in (1, 2):
                rows[f"page {engine} {ratio}x"] = module.row(folder, seconds, engine=engine,
                                                             ratio=ratio)
        return rows
    return {"windows": module.row(folder, seconds)}


ORDER = ("running", "server running", "floor", "server floor", "ratio", "server ratio",
         "least", "server least", "least ratio", "server least ratio",
         "suspended", "wake-ups running", "wake-ups suspended", "peak resident MB", "threads",
         "start ms", "pace", "bytes", "first picture ms")


def show(results):
    """results: {row: [figures of each repetition]}; prints each row's ranges."""
    for row, runs in results.items():
        for figures in runs:
            if figures.get("floor"):
                figures["ratio"] = figures["running"] / figures["floor"]
            if figures.get("server floor"):
                figures["server ratio"] = figures["server running"] / figures["server floor"]
            if figures.get("floor") and "least" in figures:
                figures["least ratio"] = figures["least"] / figures["floor"]
            if figures.get("server floor") and "server least" in figures:
                figures["server least ratio"] = figures["server least"] / figures["server floor"]
        print(f"\n{row}")
        # The figures in their usual order, then any others a platform's row gives.
        extra = [k for f in runs for k in f if k not in ORDER]
        for key in dict.fromkeys([*ORDER, *extra]):
            values = [f[key] for f in runs if key in f]
            if not values:
                continue
            digits = 0 if key == "threads" or " ms" in key or key.startswith("bytes") else \
                1 if key in ("pace",) or key.startswith("wake") else 2
            print(f"  {key:<20} {min(values):.{digits}f} to {max(values):.{digits}f}"
                  f" (median {statistics.median(values):.{digits}f})")


def load():
    """The machine's load averages over 1, 5 and 15 minutes."""
    return " ".join(f"{x:.1f}" for x in os.getloadavg())


def command_line(usage, seconds=10):
    """A measuring script's command line: its build folder, its --NAME=VALUE options, and the
    seconds a figure and the repetitions they give (seconds and 3 unless told); or None, with
    the usage printed, where it names no one folder."""
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    opts = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--") and "=" in a)
    if len(args) != 1:
        print(usage, file=sys.stderr)
        return None
    return args[0], opts, float(opts.get("seconds", seconds)), int(opts.get("repeats", 3))


def main():
    given = command_line(__doc__)
    if given is None:
        return 2
    build, opts, seconds, repeats = given
    rows = opts.get("rows", "x11,x11-192,wayland,wayland-2,windows,page").split(",")
    sys.path.insert(0, HERE)
    plan = []
    local = {"x11": (x11_row, 96), "x11-192": (x11_row, 192), "wayland": (wayland_row, 1),
             "wayland-2": (wayland_row, 2)}
    # A row from a platform's own measuring module, and the option naming its folder.
    modules = {"windows": ("measure_windows", "windows"), "page": ("measure_page", "web")}
    for row in rows:
        if row in local:
            measure, setting = local[row]
            plan.append((row, lambda row=row, measure=measure, setting=setting:
                         {row: measure(build, seconds, setting)}))
        elif row in modules:
            module, option = modules[row]
            if opts.get(option):
                plan.append((row, lambda module=module, folder=opts[option]:
                             module_rows(module, folder, seconds)))
            elif "rows" in opts:
                print(f"the row {row} needs --{option}=FOLDER", file=sys.stderr)
                return 2
        else:
            print(f"no such row: {row}", file=sys.stderr)
            return 2
    print(f"machine: {os.cpu_count()} cores, load {load()}; {repeats} repetitions of {seconds:g} s a figure; "
          f"rows: {', '.join(name for name, _ in plan)}", flush=True)
    results = {}
    for i in range(repeats):
        for name, measure in plan:
            for row, figures in measure().items():
                results.setdefault(row, []).append(figures)
        print(f"repetition {i + 1} of {repeats} done; load {load()}", flush=True)
    show(results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
