"""The program as its tests start and drive it: on an X server, under
wine, in weston; and how its windows are found."""
import os
import shlex
import subprocess
import time

from PIL import Image
from Xlib import X, Xatom, error, protocol

from harness.pictures import EMPTY, WHITE
from harness.waits import held, wait_for_picture, wait_until

# The caption as its parts are given: the blanks between them belong to it.
CAPTION = (" " * 6 + "Quorin" + " " * 2 + "Continuously Variable Valve Duration ( CVVD )" +
           " " * 6 + "Mouse click: Suspend" + " " * 2 + "Enter: Clear Screen" + " " * 3 +
           "ESC: Quit" + " " * 12)
# The desktop file's name: docks match the window to its menu entry by it.
APP_ID = "org.cvvd.Cvvd"


def program_path():
    return os.environ["CVVD_PROGRAM"]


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


class WaylandProgram(Program):
    """The program in weston, with no DISPLAY: only Wayland is there. Its
    screenshots are its client area, cut from weston's picture."""

    def __init__(self, weston, binary, debug_log=None, env=None):
        self.weston = weston
        self.started = time.monotonic()
        env = dict(weston.env(), **(env or {}))
        err = subprocess.PIPE
        if debug_log:
            env["WAYLAND_DEBUG"] = "client"  # every request, the title among them
            err = open(debug_log, "wb")
        self.proc = subprocess.Popen(launch(binary), env=env, stdout=subprocess.PIPE,
                                     stderr=err)
        if debug_log:
            err.close()
        self.origin = None
        deadline = time.monotonic() + 10
        while self.origin is None:
            if self.proc.poll() is not None:
                raise RuntimeError(f"program exited with {self.proc.returncode}")
            if time.monotonic() > deadline:
                raise RuntimeError("no window appeared")
            self.origin = self.client_origin(weston.screenshot())
            time.sleep(0.05)

    @staticmethod
    def client_origin(image):
        """Top-left of the client area: the first row with a long run of pure white."""
        data = image.load()
        for y in range(image.height):
            run = 0
            for x in range(image.width):
                run = run + 1 if data[x, y] == WHITE else 0
                if run == 600:
                    return x - run + 1, y
        return None

    def screenshot(self):
        x, y = self.origin
        scale = self.weston.scale
        return self.weston.screenshot().crop((x, y, x + 960 * scale, y + 660 * scale))

    def click(self, x=850, y=100):
        """A press at a point of the client area, away from the drawing."""
        ox, oy = self.origin
        self.weston.click(ox + x, oy + y)
        # Weston draws its pointer into the picture: park it on the desktop beside.
        self.weston.xdotool("mousemove", "--window", str(self.weston.window.id),
                            str(max(ox // 2, 1)), str(oy + 300))

    def key(self, name):
        self.weston.xdotool("key", name)
