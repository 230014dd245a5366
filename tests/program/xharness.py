"""A virtual X server, the real program in it, and ways to look at and poke it.

Runs under a python3 that has python-xlib and Pillow (CMake's CVVD_PYTHON).
Also a command: xharness.py -- COMMAND [ARG...] runs COMMAND on a private Xvfb.
"""
import math
import os
import select
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image
from Xlib import X, Xatom, display, error, protocol


class Xvfb:
    """An Xvfb server on a free display number, with no window manager.

    With auth_file, the server admits only clients that show the cookie in it
    (write one with write_cookie_file)."""

    def __init__(self, width=1920, height=1200, auth_file=None, depth=24):
        read_end, write_end = os.pipe()
        auth = ["-auth", auth_file] if auth_file else []
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x{depth}",
             "-nolisten", "tcp", "-noreset", *auth],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                self.stop()
                raise RuntimeError("Xvfb did not start")
            chunk = os.read(read_end, 64)
            if not chunk:
                self.stop()
                raise RuntimeError("Xvfb exited at start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        # A server with a cookie is only there to turn clients away.
        self.display = None if auth_file else display.Display(self.name)

    def env(self):
        env = dict(os.environ, DISPLAY=self.name)
        for key in ("WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "SDL_VIDEODRIVER"):
            env.pop(key, None)
        return env

    def kill(self, sig):
        self.proc.send_signal(sig)
        self.proc.wait(5)

    def stop(self):
        # Its own connection first (a server killed has closed it already).
        if getattr(self, "display", None) is not None:
            try:
                self.display.close()
            except (error.ConnectionClosedError, OSError):
                pass
            self.display = None
        end(self.proc)


def end(proc):
    """Asks a server to stop, and makes it if it will not."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def launch(binary):
    """The command that starts the program: with SIGINT as a terminal gives it, and a program
    built for another processor under the emulator CVVD_EMULATOR names ("qemu-aarch64-static
    -L /"), in the same process, so that its pid is the program's."""
    return ["env", "--default-signal=INT", *shlex.split(os.environ.get("CVVD_EMULATOR", "")),
            binary]


class Program:
    """The program running on an Xvfb server."""

    def __init__(self, xvfb, binary, env=None):
        self.x = xvfb
        self.started = time.monotonic()
        self.proc = subprocess.Popen(
            launch(binary),
            env=dict(xvfb.env(), **(env or {})),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.window = self._find_window()

    def _find_window(self, timeout=20):
        def found():
            if self.proc.poll() is not None:
                raise RuntimeError("program exited: " + self.proc.stderr.read().decode())
            return window_of(self.x.display, self.proc.pid)

        window = wait_until(found, timeout, interval=0.01)
        if window is None:
            self.proc.kill()
            self.proc.wait()
            raise RuntimeError("no window appeared")
        return window

    def caption(self):
        return title_of(self.x.display, self.window)

    def size(self):
        g = self.window.get_geometry()
        return g.width, g.height

    def screenshot(self):
        w, h = self.size()
        raw = self.window.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF)
        return Image.frombytes("RGB", (w, h), raw.data, "raw", "BGRX")

    def wait_for(self, predicate, timeout=5, interval=0.02):
        """Takes screenshots until predicate(image) holds; returns the image or None."""
        return wait_for_picture(self.screenshot, predicate, timeout, interval)

    def wait_for_change(self, picture, timeout=2, interval=0.02):
        """Takes screenshots until one differs from picture; returns it or None."""
        shown = picture.tobytes()
        return self.wait_for(lambda im: im.tobytes() != shown, timeout, interval)

    def park_pointer(self):
        """Puts the pointer over the client area, away from the drawing."""
        self.xdotool("mousemove", "--window", str(self.window.id), *map(str, EMPTY))

    def held_picture(self, gap=0.5, tries=3):
        """Waits until two screenshots gap seconds apart are the same; returns it."""
        return held(self.screenshot, gap, tries)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.x.env(), check=True,
                       stdout=subprocess.DEVNULL, timeout=60)

    def click(self, button=1, at=(300, 300)):
        self.xdotool("mousemove", "--window", str(self.window.id), str(at[0]), str(at[1]),
                     "click", str(button))

    def key(self, *names):
        self.xdotool("key", "--window", str(self.window.id), *names)

    def request_close(self):
        """What a close control does: WM_DELETE_WINDOW through WM_PROTOCOLS."""
        d = self.x.display
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(
            window=self.window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self.window.send_event(event, event_mask=X.NoEventMask)
        d.flush()

    def wait_exit(self, timeout=5):
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None, b"", b""
        return self.proc.returncode, out, err

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for stream in (self.proc.stdout, self.proc.stderr):
            if stream:
                stream.close()


def wine_env(env, prefix=None):
    """env for wine: the prefix given (else the environment's WINEPREFIX), wine's own messages
    off and its menu builder kept out."""
    env = dict(env, WINEDEBUG=env.get("WINEDEBUG", "-all"),
               WINEDLLOVERRIDES=env.get("WINEDLLOVERRIDES", "winemenubuilder.exe=d"))
    if prefix:
        env["WINEPREFIX"] = prefix
    return env


class WineProgram(Program):
    """A Windows program under wine on an Xvfb server: wine EXE, started in the exe's folder, or
    wine with the arguments given. Its X window is found by its title."""

    def __init__(self, xvfb, exe, caption, prefix=None, timeout=60):
        self.x = xvfb
        self.started = time.monotonic()
        args = [exe] if isinstance(exe, str) else list(exe)
        folder = os.path.dirname(args[0]) if os.path.isabs(args[0]) else None
        env = wine_env(xvfb.env(), prefix)
        for attempt in range(2):
            self.proc = subprocess.Popen(["env", "--default-signal=INT", "wine", *args], env=env,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, cwd=folder)
            try:
                self.window = self._find_by_title(caption, timeout)
                return
            except WineServerGone:
                if attempt:
                    raise

    def _find_by_title(self, caption, timeout):
        def found():
            if self.proc.poll() is not None:
                said = self.proc.stderr.read().decode()
                # Started as the prefix's server was ending: wine's own race, not the program's.
                raise (WineServerGone if "wine client error" in said else RuntimeError)(
                    "wine exited: " + said)
            return window_titled(self.x.display, caption)

        window = wait_until(found, timeout, interval=0.1)
        if window is None:
            self.stop()
            raise RuntimeError("no window with the caption appeared")
        return window


class WineServerGone(RuntimeError):
    pass


def title_of(d, window):
    """A window's title: its _NET_WM_NAME in UTF-8, else its WM_NAME (None if neither)."""
    prop = window.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
    name = prop.value if prop is not None else window.get_wm_name()
    return name.decode("utf-8") if isinstance(name, bytes) else name


def titled_windows(d):
    """The viewable top-level windows of the display d that have a title, with it."""
    found = []
    for child in d.screen().root.query_tree().children:
        try:
            if child.get_attributes().map_state != X.IsViewable:
                continue
            name = title_of(d, child)
            if name:
                found.append((child, name))
        except (error.BadWindow, error.BadDrawable):  # windows come and go
            continue
    return found


def window_titled(d, title):
    """A viewable top-level window of the display d with that title, or None."""
    return next((window for window, name in titled_windows(d) if name == title), None)


class Weston:
    """A Wayland compositor, weston, shown as a window of an Xvfb server. The
    program runs in it as a native Wayland client (no DISPLAY), and xdotool
    input into weston's X window reaches the program."""

    def __init__(self, xvfb, width=1280, height=960, scale=1, xwayland=False, environment=None):
        # The X server must be larger: the pointer leaves weston's window to re-enter it.
        # environment: more of weston's own environment (a library to preload, say).
        self.x = xvfb
        self.scale = scale
        self.runtime = tempfile.mkdtemp(prefix="cvvd-wayland-")
        os.chmod(self.runtime, 0o700)
        self.socket = f"cvvd-{os.getpid()}-{len(os.listdir(self.runtime))}"
        self.log = open(os.path.join(self.runtime, "weston.log"), "wb")
        self.proc = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", f"--socket={self.socket}",
             f"--width={width}", f"--height={height}", f"--scale={scale}", "--idle-time=0",
             *(["--xwayland"] if xwayland else [])],
            env=dict(xvfb.env(), XDG_RUNTIME_DIR=self.runtime, **(environment or {})),
            stdout=self.log, stderr=subprocess.STDOUT)
        self.size = (width * scale, height * scale)  # its X window, in pixels
        self.window = None
        deadline = time.monotonic() + 20
        while self.window is None or not self._desktop_drawn():
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("weston did not start")
            if self.window is None and os.path.exists(os.path.join(self.runtime, self.socket)):
                self.window = self._find_window()
            time.sleep(0.05)

    def _find_window(self):
        for child in self.x.display.screen().root.query_tree().children:
            g = child.get_geometry()
            if (g.width, g.height) == self.size and child.get_attributes().map_state == X.IsViewable:
                return child
        return None

    def _desktop_drawn(self):
        # The shell's panel along the top, and its background below.
        image = self.screenshot()
        return image.getpixel((self.size[0] // 2, 10)) != (0, 0, 0) and len(
            set(image.crop((0, 100, 200, 200)).getdata())) > 1

    def env(self):
        env = dict(self.x.env(), WAYLAND_DISPLAY=self.socket, XDG_RUNTIME_DIR=self.runtime)
        del env["DISPLAY"]
        return env

    def xwayland_display(self, timeout=10):
        """The X display weston's XWayland serves (with xwayland=True)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with open(os.path.join(self.runtime, "weston.log"), errors="replace") as f:
                for line in f:
                    if "xserver listening on display" in line:
                        return line.split()[-1]
            time.sleep(0.05)
        raise RuntimeError("weston started no XWayland")

    def screenshot(self):
        raw = self.window.get_image(0, 0, *self.size, X.ZPixmap, 0xFFFFFFFF)
        return Image.frombytes("RGB", self.size, raw.data, "raw", "BGRX")

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.x.env(), check=True,
                       stdout=subprocess.DEVNULL, timeout=60)

    def click(self, x, y, button=1):
        """A press at a point of weston's output. Weston takes the pointer's
        place from the X pointer entering its window, so it leaves first."""
        self.xdotool("mousemove", str(self.size[0] + 50), str(self.size[1] + 50))
        self.xdotool("mousemove", "--window", str(self.window.id), str(x), str(y))
        self.xdotool("click", str(button))

    def stop(self):
        end(self.proc)
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


def wait_until(condition, timeout, interval=0.02):
    """Asks condition() until it gives something true or timeout seconds have passed, asking once
    more at the end; returns what it gave last."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(interval)


def wait_for_picture(screenshot, predicate, timeout=5, interval=0.02):
    """Takes screenshot() until predicate(image) holds; returns the image or None."""
    taken = []

    def holds():
        taken[:] = [screenshot()]
        return predicate(taken[0])

    return taken[0] if wait_until(holds, timeout, interval) else None


def held(screenshot, gap=0.5, tries=3):
    """Waits until two screenshots gap seconds apart are the same, at most tries times; returns
    that picture or None."""
    for _ in range(tries):
        first = screenshot()
        time.sleep(gap)
        if screenshot().tobytes() == first.tobytes():
            return first
    return None


def window_of(d, pid):
    """The viewable window of the process pid (by _NET_WM_PID) on the display d, or None."""
    pid_atom = d.intern_atom("_NET_WM_PID")

    def search(window, depth):
        # Under a window manager the program's window is inside its frame;
        # other windows may come and go while we look.
        try:
            prop = window.get_full_property(pid_atom, Xatom.CARDINAL)
            if (prop is not None and prop.value[0] == pid and
                    window.get_attributes().map_state == X.IsViewable):
                return window
            if depth > 0:
                for child in window.query_tree().children:
                    found = search(child, depth - 1)
                    if found is not None:
                        return found
        except (error.BadWindow, error.BadDrawable):
            pass
        return None

    return search(d.screen().root, 3)


def shows_window(proc, env):
    """True while proc runs with a viewable window on env's DISPLAY. xdotool looks: it reaches
    the displays python-xlib cannot read (a wildcard cookie, XWayland's extension events)."""
    return proc.poll() is None and subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)], env=env,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60).returncode == 0


def proc_status(pid, field):
    """A field of /proc/PID/status, as its text, or None."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return line.split()[1]
    return None


def status_kb(pid, field):
    """A memory figure of /proc/PID/status (VmRSS, VmHWM), in kB."""
    return int(proc_status(pid, field) or 0)


def wakeups(pid):
    """The context switches, voluntary and involuntary, of all the process's threads so far: each
    time one of them was put on a processor again."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as f:
            for line in f:
                if line.split(":")[0].endswith("ctxt_switches"):
                    total += int(line.split()[1])
    return total


def write_cookie_file(path):
    """An Xauthority file with one random MIT-MAGIC-COOKIE-1 for any display."""
    def field(data):
        return struct.pack(">H", len(data)) + data
    with open(path, "wb") as f:
        f.write(struct.pack(">H", 0xFFFF) + field(b"") + field(b"") +
                field(b"MIT-MAGIC-COOKIE-1") + field(os.urandom(16)))


def pixel_near(image, x, y, colour, slack=1):
    """True when colour is at (x, y) or within slack pixels of it."""
    for dy in range(-slack, slack + 1):
        for dx in range(-slack, slack + 1):
            px, py = x + dx, y + dy
            if 0 <= px < image.width and 0 <= py < image.height and image.getpixel((px, py)) == colour:
                return True
    return False


def to_pixel(x, y, dpi=96):
    """The window's coordinate mapping at dpi dots per inch: (-60, -30) at the top-left, a unit
    125 twips across and 100 down (25/3 and 20/3 pixels at 96 dpi)."""
    return (math.floor((x + 60) * (125 * dpi / 1440) + 0.5),
            math.floor((y + 30) * (100 * dpi / 1440) + 0.5))


def program_path():
    return os.environ["CVVD_PROGRAM"]


def expected_points(dpi=96):
    """The pixels of the reference curve and of the first revolution's trace."""
    out = subprocess.run([os.environ["CVVD_POINTS"], str(dpi)], check=True, capture_output=True,
                         text=True)
    curve, trace = [], []
    for line in out.stdout.splitlines():
        kind, x, y = line.split()
        (curve if kind == "curve" else trace).append((int(x), int(y)))
    return curve, trace


# A point of the client area away from the drawing, for the pointer.
EMPTY = (850, 100)

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
RED = (255, 0, 0)
BLUE = (0, 0, 255)
GREEN = (0, 192, 0)

# In window units: the reference curve's peak, the right end of its baseline
# and a point on its right flank; and two points that nothing is ever drawn on.
CURVE_MARKS = ((-5 / 13, 32), (55, 68), (55 - 3000 / 65, 50))
NOTHING_DRAWN = ((-59.4, -29.25), (48, -24))
# The pixel column, at 96 dpi, right of which neither the first revolutions'
# traces nor the linkage reach: there the curve stays whole while it runs.
TRACES_REACH = 890


def count(image, colour):
    return sum(1 for p in image.getdata() if p == colour)


def curve_shown(image, dpi=96, curve=None):
    """True when the picture, drawn at dpi, shows the reference curve on white: the points where
    nothing is drawn white, the curve's marks black (within a pixel) and, given the curve's
    pixels (from expected_points), every one of them right of the traces' reach black."""
    scale = dpi / 96
    return (all(pixel_near(image, *to_pixel(x, y, dpi), WHITE, slack=0) for x, y in NOTHING_DRAWN)
            and all(pixel_near(image, *to_pixel(x, y, dpi), BLACK) for x, y in CURVE_MARKS)
            and all(pixel_near(image, px, py, BLACK, slack=0) for px, py in curve or ()
                    if px > TRACES_REACH * scale))


def curve_alone(image, curve):
    """True when the image shows the curve's pixels (a set) in black and no other black."""
    return all(image.getpixel(p) == BLACK for p in curve) and count(image, BLACK) == len(curve)


def shows_linkage(image):
    """True when the blue drive crank and the green links are in the picture."""
    return count(image, BLUE) > 50 and count(image, GREEN) > 50


def main(argv):
    """xharness.py -- COMMAND [ARG...]: runs the command on a private Xvfb, with its status."""
    if len(argv) < 3 or argv[1] != "--":
        print("usage: xharness.py -- COMMAND [ARG...]", file=sys.stderr)
        return 2
    x = Xvfb()
    try:
        return subprocess.run(argv[2:], env=x.env()).returncode
    finally:
        x.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
