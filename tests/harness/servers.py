"""The servers the program is shown on in the tests: a virtual X server
(Xvfb), a Wayland compositor (weston) inside one, and one of another family
(sway, headless)."""
import io
import os
import select
import shutil
import struct
import subprocess
import tempfile
import time

from PIL import Image
from Xlib import X, display, error
from Xlib.protocol import display as protocol_display, event

# python-xlib keeps the extensions' event numbers in one table for all its
# connections, and a server without MIT-SHM numbers them otherwise: each
# connection gets a table of its own.
_protocol_init = protocol_display.Display.__init__


def _own_event_table(self, *args, **kwargs):
    self.event_classes = event.event_class.copy()
    _protocol_init(self, *args, **kwargs)


protocol_display.Display.__init__ = _own_event_table


class Xvfb:
    """An Xvfb server on a free display number, with no window manager.

    With auth_file, the server admits only clients that show the cookie in it
    (write one with write_cookie_file); with shm False, it offers no MIT-SHM."""

    def __init__(self, width=1920, height=1200, auth_file=None, depth=24, shm=True):
        read_end, write_end = os.pipe()
        auth = ["-auth", auth_file] if auth_file else []
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x{depth}",
             "-nolisten", "tcp", "-noreset", *auth, *([] if shm else ["-extension", "MIT-SHM"])],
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


class Sway:
    """A Wayland compositor of another family: sway (wlroots) on its headless backend, with
    no display of its own. It will not run as root, so it runs as nobody, with a runtime
    folder of its own; the program, grim (its screenshots) and wtype (keys) reach it as root.
    One output of width x height; the program's window fills it with no border, its client
    area at the output's corner. The headless backend has no pointer to click with."""

    def __init__(self, width=1280, height=960):
        self.scale = 1
        self.size = (width, height)
        self.runtime = tempfile.mkdtemp(prefix="cvvd-sway-")
        os.chown(self.runtime, 65534, 65534)
        os.chmod(self.runtime, 0o700)
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution {width}x{height} position 0 0\n"
                    "default_border none\nfocus_follows_mouse no\nxwayland disable\n"
                    "seat * hide_cursor 1\n")
        self.log = open(os.path.join(self.runtime, "sway.log"), "wb")
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK")}
        env.update(XDG_RUNTIME_DIR=self.runtime, WLR_BACKENDS="headless",
                   WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman", HOME=self.runtime)
        self.ipc = None
        self.proc = subprocess.Popen(
            ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sway", "-c", config],
            env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.socket = None
        deadline = time.monotonic() + 20
        while self.socket is None:
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("sway did not start")
            names = [n for n in os.listdir(self.runtime) if n.startswith("wayland-")
                     and not n.endswith(".lock")]
            ipc = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
            if names and ipc:
                self.socket, self.ipc = names[0], os.path.join(self.runtime, ipc[0])
            time.sleep(0.05)

    def env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                            "SDL_VIDEODRIVER")}
        return dict(env, WAYLAND_DISPLAY=self.socket, XDG_RUNTIME_DIR=self.runtime,
                    SWAYSOCK=self.ipc)

    def screenshot(self):
        raw = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env(), check=True,
                             capture_output=True, timeout=60).stdout
        return Image.open(io.BytesIO(raw)).convert("RGB")

    def keys(self, *names, gap_ms=300):
        """Keys from one virtual keyboard (wtype makes a new one for each call), gap_ms
        apart, after a press and release of Shift: SDL 2 looks a virtual keyboard's key up
        in the layout it was last told, and one that comes before any is told crashes it
        with the libxkbcommon of Debian 12 (README, Desktops)."""
        args = ["-M", "shift", "-m", "shift"]
        for name in names:
            args += ["-k", name, "-s", str(gap_ms)]
        subprocess.run(["wtype", *args], env=self.env(), check=True, timeout=60)

    def stop(self):
        end(self.proc)
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


def write_cookie_file(path):
    """An Xauthority file with one random MIT-MAGIC-COOKIE-1 for any display."""
    def field(data):
        return struct.pack(">H", len(data)) + data
    with open(path, "wb") as f:
        f.write(struct.pack(">H", 0xFFFF) + field(b"") + field(b"") +
                field(b"MIT-MAGIC-COOKIE-1") + field(os.urandom(16)))
