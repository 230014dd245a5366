"""What the program does across a network: its pace, the bytes a second each
way and how soon Esc ends it, through a TCP display that delays each
direction (tests/harness/network.py), with the X server's MIT-SHM and
without it.

usage: python3 bench/measure_network.py BUILD [--seconds=S] [--repeats=N]
                                        [--delays=MS,...] [--rate=BYTES]

BUILD is a bench build folder (cvvd, bench/cvvd_counting). Each repetition
measures every delay (0, 20, 50 and 100 ms each way unless told) with and
without MIT-SHM, in turn. The program starts with no delay (how long a
start takes is not measured here), then the delay is put on; after 2 s the
figures are taken over S seconds (10 unless told): the pace from the
counting build's own count, the bytes each way from the proxy's. --rate caps
each way at that many bytes a second.
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from harness.network import DisplayProxy  # noqa: E402
from harness.pictures import curve_shown  # noqa: E402
from harness.programs import Program  # noqa: E402
from harness.servers import Xvfb  # noqa: E402

sys.path.insert(0, HERE)
from measure import command_line  # noqa: E402

WARM_UP = 2


def pace(program, seconds):
    """Steps a second over about seconds, from the counting build's lines."""
    samples = []
    while len(samples) < seconds + 2:
        line = program.proc.stdout.readline().decode().split()
        if not line:
            raise RuntimeError("the counting build ended: " + program.proc.stderr.read().decode())
        samples.append((float(line[0]), int(line[1])))
    (t0, n0), (t1, n1) = samples[1], samples[-1]
    return (n1 - n0) / (t1 - t0)


def held_after_click(program, still=0.5):
    """Seconds from a click until the picture last changed, once it has stayed for still
    seconds: the press's way to the program, a frame, and the last picture's way back."""
    shown = program.screenshot().tobytes()
    started = changed = time.monotonic()
    program.xdotool("click", "1")
    while time.monotonic() - changed < still:
        now = program.screenshot().tobytes()
        if now != shown:
            shown, changed = now, time.monotonic()
        time.sleep(0.005)
    return changed - started


def row(build, delay_ms, shm, seconds, rate=None):
    """The figures of one delay, with or without MIT-SHM."""
    x = Xvfb(shm=shm)
    proxy = DisplayProxy(x, rate=rate)
    try:
        p = Program(x, os.path.join(build, "bench", "cvvd_counting"), env={"DISPLAY": proxy.name})
        try:
            if p.wait_for(curve_shown, timeout=20) is None:
                raise RuntimeError("the curve did not show")
            p.park_pointer()
            proxy.delay = delay_ms / 1000
            time.sleep(WARM_UP)
            proxy.take_counts()
            t0 = time.monotonic()
            steps = pace(p, seconds)
            sent = proxy.take_counts()
            span = time.monotonic() - t0
            figures = {"pace": steps, "bytes to server/s": sent[0] / span,
                       "bytes from server/s": sent[1] / span,
                       "click held after ms": 1000 * held_after_click(p)}
            p.xdotool("click", "1")  # and on again
            p.xdotool("windowfocus", str(p.window.id))
            started = time.monotonic()
            p.xdotool("key", "Escape")
            status, _, _ = p.wait_exit(timeout=30)
            if status is not None:
                figures["Esc ends it ms"] = 1000 * (time.monotonic() - started)
            return figures
        finally:
            p.stop()
    finally:
        proxy.close()
        x.stop()


def main():
    given = command_line(__doc__)
    if given is None:
        return 2
    build, opts, seconds, repeats = given
    delays = [int(d) for d in opts.get("delays", "0,20,50,100").split(",")]
    rate = int(opts["rate"]) if "rate" in opts else None
    print(f"machine: {os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}; {repeats} "
          f"repetitions of {seconds:g} s a figure" + (f"; {rate} bytes/s each way" if rate else ""),
          flush=True)
    results = {}
    for i in range(repeats):
        for delay in delays:
            for shm in (True, False):
                name = f"{delay} ms each way, " + ("MIT-SHM" if shm else "no MIT-SHM")
                results.setdefault(name, []).append(row(build, delay, shm, seconds, rate))
        print(f"repetition {i + 1} of {repeats} done", flush=True)
    for name, runs in results.items():
        print(f"\n{name}")
        for key in dict.fromkeys(k for f in runs for k in f):
            values = sorted(f[key] for f in runs if key in f)
            median = values[len(values) // 2] if len(values) % 2 else \
                (values[len(values) // 2 - 1] + values[len(values) // 2]) / 2
            print(f"  {key:<22} {values[0]:.0f} to {values[-1]:.0f} (median {median:.0f})"
                  + ("" if len(values) == len(runs) else f", {len(values)} of {len(runs)}"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
