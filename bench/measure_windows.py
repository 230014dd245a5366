"""What watching the Windows build costs under wine, beside its floor.

usage: python3 bench/measure_windows.py FOLDER [SECONDS]

FOLDER is the Windows build (build/windows): cvvd.exe, cvvd_floor.exe (the floor build) and
cvvd_least.exe (the least drawing of the linkage, measured when it is there; both from
cmake --build --preset windows --target cvvd_floor cvvd_least), with SDL2.dll beside them. Each runs
under wine (WINEPREFIX, else the build's own build/windows-deps/wine) on a private Xvfb with the
pointer over its window, as bench/measure.py runs the Linux program. After 2 s of warm-up each
figure is taken over SECONDS (10 unless told): processor shares in % of one core from
/proc/PID/task/*/schedstat, of the program and of the wine server (wineserver, which every wine
process asks for its messages, timers and waits); wake-ups are the program's context switches a
second. row() gives them as a dict; run alone, the script prints it.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
from harness.programs import CAPTION, WineProgram  # noqa: E402
from harness.servers import Xvfb  # noqa: E402

from measure import MEASURING, shares  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
WARM_UP = 2


def prefix():
    return os.environ.get("WINEPREFIX") or os.path.join(ROOT, "build", "windows-deps", "wine")


def wine_server(wine_prefix):
    """The pid of the wine server that serves the prefix."""
    wanted = ("WINEPREFIX=" + os.path.realpath(wine_prefix)).encode()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if not f.read().startswith("wineserver"):
                    continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = f.read().split(b"\0")
        except OSError:  # gone, or not ours to read
            continue
        if any(e.startswith(b"WINEPREFIX=") and
               os.path.realpath(e[11:].decode()).encode() == wanted[11:] for e in env):
            return int(pid)
    raise RuntimeError("no wineserver for " + wine_prefix)


def row(folder, seconds):
    """The Windows row: running, suspended and floor shares, the server's, and wake-ups."""
    wine_prefix = prefix()
    figures = {}
    x = Xvfb()
    try:
        p = WineProgram(x, os.path.join(os.path.abspath(folder), "cvvd.exe"), CAPTION, wine_prefix)
        try:
            server = wine_server(wine_prefix)
            p.park_pointer()
            time.sleep(WARM_UP)
            share, server_share, wake = shares([p.proc.pid, server], seconds)
            figures.update({"running": share, "server running": server_share,
                            "wake-ups running": wake})
            p.xdotool("click", "1")
            time.sleep(WARM_UP)
            share, _, wake = shares([p.proc.pid, server], seconds)
            figures.update({"suspended": share, "wake-ups suspended": wake})
        finally:
            p.stop()
        for name, key in MEASURING:
            path = os.path.join(os.path.abspath(folder), name + ".exe")
            if key == "least" and not os.path.exists(path):
                continue
            p = WineProgram(x, path, CAPTION, wine_prefix)
            try:
                p.park_pointer()
                time.sleep(WARM_UP)
                share, server_share, _ = shares([p.proc.pid, wine_server(wine_prefix)], seconds)
                figures.update({key: share, f"server {key}": server_share})
            finally:
                p.stop()
    finally:
        x.stop()
    return figures


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.split("\n\n")[1])
    print(row(sys.argv[1], float(sys.argv[2]) if len(sys.argv) > 2 else 10))
