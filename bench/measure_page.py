"""What the web page costs to watch, in each browser engine, against its floors.

usage: python3 bench/measure_page.py FOLDER [SECONDS]

FOLDER holds the page's files (as the zip has them), the floor build's page (floor.html,
cvvd_floor.js and .wasm: the same presenting and waiting, no linkage drawn; floor.html?least runs
cvvd_least.js and .wasm, the least drawing of the linkage, on it) and raf_floor.html (a
requestAnimationFrame loop that puts one 4 x 4 ImageData a frame), as scripts/web.sh leaves them
in build/web/measure. It is served on 127.0.0.1 with the gzip copies, as a server that serves them
does. Prints a row for each engine (Chromium, Firefox, WebKit) and pixel ratio (1 and 2).

row(folder, seconds, engine, ratio) measures one: the shares are % of one core from
/proc/PID/stat (user and system time, to 1/100 s) over SECONDS after 2 s of warm-up:
  "running", "server running"    the program's page: the engine's page (renderer) processes, and
                                 what composites them ("server": Chromium's GPU process, Firefox's
                                 parent process where it has no GPU process, WebKit's MiniBrowser)
  "floor", "server floor"        the same for the floor build's page
  "least", "server least"        the same for the least drawing's page
  "raf floor", "server raf floor"  the same for the requestAnimationFrame page
  "suspended", "server suspended"  the program's page from 8 s after a press on its canvas
  "wake-ups suspended"           the page's main threads' wake-ups a second, held
  "idle page", "wake-ups idle page"  the same for a page with no script: the engine's own
  "bytes"                        bytes sent for the page, up to its first picture
  "bytes offline copy"           bytes sent once the service worker has kept its files
  "first picture ms"             from asking for the page to its first picture, on 127.0.0.1
  "first picture ms at 10 Mbit/s, 40 ms"  the same through a throttled network (Chromium alone)
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "web"))
from engines import ENGINES, open_engine  # noqa: E402
from site_server import Site  # noqa: E402
from harness.waits import wait_until  # noqa: E402

WARM_UP = 2


TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """Processor time of the process, user and system, its ended threads' included (an engine's
    page process starts and ends threads as it goes); None once the process has ended."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except FileNotFoundError:
        return None
    return (int(fields[11]) + int(fields[12])) / TICKS


def main_thread_switches(pid):
    """The context switches of the process's main thread (a process's own id is its main
    thread's): each time the page's thread was put on a processor again; None once it ended."""
    try:
        with open(f"/proc/{pid}/task/{pid}/status") as f:
            return sum(int(line.split()[1]) for line in f
                       if line.split(":")[0].endswith("ctxt_switches"))
    except FileNotFoundError:
        return None


def growth(pids, before, after):
    """How much a figure of the processes grew, over those that were there at both ends."""
    return sum(after[p] - before[p] for p in pids
               if before[p] is not None and after[p] is not None)


def shares(page, server, seconds):
    """Shares (% of one core) of the page's and the server's processes, and the page's main
    threads' wake-ups a second, over seconds."""
    def look():
        return ({p: cpu_seconds(p) for p in page + server},
                {p: main_thread_switches(p) for p in page})
    t0, (c0, w0) = time.monotonic(), look()
    time.sleep(seconds)
    t1, (c1, w1) = time.monotonic(), look()
    span = t1 - t0
    return (100 * growth(page, c0, c1) / span,
            100 * growth(server, c0, c1) / span,
            growth(page, w0, w1) / span)


def first_picture(browser, url, timeout=60):
    browser.get(url)
    shown = wait_until(lambda: browser.run(
        "return (window.Module && Module.firstPicture) || window.firstPicture"),
                       timeout, interval=0.02)
    if not shown:
        raise RuntimeError(f"no first picture from {url} in {browser.name}")
    return shown


def page_bytes(sent):
    """The bytes sent for the page itself: all before its worker (sw.js) was asked for, which
    comes once the picture shows and then keeps its own copy of the files."""
    names = [name for name, _ in sent]
    until = names.index("sw.js") if "sw.js" in names else len(sent)
    return sum(size for _, size in sent[:until])


# Seconds from the press that suspends the page until its share is read.
SETTLE = 8


def press_on_canvas(browser):
    x, y, w, h = browser.run("const r = document.getElementById('canvas').getBoundingClientRect();"
                             "return [r.left, r.top, r.width, r.height];")
    browser.press(x + 0.85 * w, y + 0.15 * h)


def row(folder, seconds, engine="chromium", ratio=1):
    figures = {}
    profiles = tempfile.mkdtemp(prefix="cvvd-measure-")
    site = Site(folder)
    try:
        browser = open_engine(engine, profiles, ratio=ratio)
        try:
            figures["first picture ms"] = first_picture(browser, site.url)
            figures["bytes"] = page_bytes(site.sent)
            time.sleep(WARM_UP)
            page, server = browser.processes()
            (figures["running"], figures["server running"],
             figures["wake-ups running"]) = shares(page, server, seconds)
            press_on_canvas(browser)
            # The press moves the pointer over the page, and where the page is
            # taller than its window WebKit shows its overlay scrollbars and
            # then fades them out, redrawing at every frame for some 5 s: that
            # is the engine's, and passes, so the held page is read after it.
            time.sleep(SETTLE)
            (figures["suspended"], figures["server suspended"],
             figures["wake-ups suspended"]) = shares(page, server, seconds)
            figures["bytes offline copy"] = sum(size for _, size in site.sent)
            # What the engine's page thread does on its own, with nothing to show.
            browser.get("data:text/html,<p>nothing")
            time.sleep(WARM_UP)
            page, server = browser.processes()
            figures["idle page"], _, figures["wake-ups idle page"] = shares(page, server, seconds)
            for name, key in (("floor.html", "floor"), ("floor.html?least", "least"),
                              ("raf_floor.html", "raf floor")):
                first_picture(browser, site.url + name)
                time.sleep(WARM_UP)
                page, server = browser.processes()
                figures[key], figures["server " + key], _ = shares(page, server, seconds)
        finally:
            browser.quit()
        if engine == "chromium":
            browser = open_engine(engine, profiles, ratio=ratio)
            try:
                browser.throttle(40, 10e6)
                figures["first picture ms at 10 Mbit/s, 40 ms"] = first_picture(
                    browser, site.url)
            finally:
                browser.quit()
    finally:
        site.stop()
        shutil.rmtree(profiles, ignore_errors=True)
    return figures


def main():
    if len(sys.argv) < 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    folder = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10
    print(f"machine: {os.cpu_count()} cores; {seconds:g} s for each share, after {WARM_UP} s",
          flush=True)
    for engine in ENGINES:
        for ratio in (1, 2):
            figures = row(folder, seconds, engine, ratio)
            ratio_to_floor = figures["running"] / max(figures["floor"], 1e-9)
            print(f"{engine} at {ratio}: " + ", ".join(
                f"{k} {v:.0f}" if "bytes" in k or " ms" in k else f"{k} {v:.2f}"
                for k, v in figures.items()) + f", running / floor {ratio_to_floor:.2f}",
                flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
