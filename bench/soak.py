"""The real program under Xvfb for a long while (10 minutes unless told),
printing its resident memory and processor share once a minute. Half way it
is cleared with Enter a few times and suspended and resumed, as a user would.

usage: python3 bench/soak.py PROGRAM [MINUTES]
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from measure import cpu_seconds  # noqa: E402  (it puts the harness on the path)
from harness.programs import Program  # noqa: E402
from harness.readings import status_kb  # noqa: E402
from harness.servers import Xvfb  # noqa: E402


def main():
    program = sys.argv[1]
    minutes = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    x = Xvfb()
    p = Program(x, program)
    try:
        p.park_pointer()
        pid = p.proc.pid
        time.sleep(5)  # past the first revolutions
        first = status_kb(pid, "VmRSS")
        print(f"minute  resident kB  change kB  processor %   (start: {first} kB)", flush=True)
        t0, c0 = time.monotonic(), cpu_seconds(pid)
        for minute in range(1, minutes + 1):
            if minute == minutes // 2:
                for _ in range(5):
                    p.xdotool("key", "Return")
                p.xdotool("click", "1")
                time.sleep(2)
                p.xdotool("click", "1")
            time.sleep(max(0.0, t0 + 60 - time.monotonic()))
            if p.proc.poll() is not None:
                print(f"the program ended with status {p.proc.returncode}")
                return 1
            t1, c1 = time.monotonic(), cpu_seconds(pid)
            rss = status_kb(pid, "VmRSS")
            print(f"{minute:6d}  {rss:11d}  {rss - first:+9d}  {100 * (c1 - c0) / (t1 - t0):11.2f}",
                  flush=True)
            t0, c0 = t1, c1
        print(f"peak resident memory: {status_kb(pid, 'VmHWM')} kB")
        return 0
    finally:
        p.stop()
        x.stop()


if __name__ == "__main__":
    sys.exit(main())
