"""The program attacked: displays that take the connection and never answer,
a connection cut while the window opens, signals while it starts, and
windows made larger than the canvas by another program. Run in the
sanitizer build too, where a read or write outside the canvas or the
window's image ends the program."""
import os
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

from PIL import Image
from Xlib import X

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.fixture import on_xvfb, shared  # noqa: E402
from harness.network import DisplayProxy  # noqa: E402
from harness.pictures import WHITE, curve_alone, curve_shown, shows_linkage  # noqa: E402
from harness.programs import Program, program_path  # noqa: E402
from harness.readings import proc_status, status_kb  # noqa: E402
from harness.servers import Weston, Xvfb  # noqa: E402
from harness.waits import held, wait_for_picture, wait_until  # noqa: E402

# The start's deadline is 5 s; a loaded machine may take a little longer to say so.
DEADLINE = 9


setUpModule, tearDownModule = on_xvfb()


def base_env(**env):
    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY")}
    return dict(base, **env)


def start(env):
    return subprocess.Popen(["env", "--default-signal=INT", program_path()], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def finish(proc, timeout):
    """The status and the lines of standard error; None for a program still running."""
    try:
        _, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        return None, []
    return proc.returncode, err.decode().splitlines()


def catches(pid, sig):
    """Whether the process has a handler of its own for the signal."""
    mask = int(proc_status(pid, "SigCgt") or "0", 16)
    return bool(mask & (1 << (sig - 1)))


class SilentDisplay:
    """A display number whose socket takes connections and never answers. With accept false
    they wait in the listening queue; with it, each is taken and then left unread."""

    def __init__(self, accept):
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        self.number = next(n for n in range(600, 700)
                           if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        self.path = f"/tmp/.X11-unix/X{self.number}"
        self.listener = socket.socket(socket.AF_UNIX)
        self.listener.bind(self.path)
        self.listener.listen(16)
        self.taken = []
        if accept:
            threading.Thread(target=self._take, daemon=True).start()

    def _take(self):
        try:
            while True:
                self.taken.append(self.listener.accept()[0])
        except OSError:
            pass

    @property
    def name(self):
        return f":{self.number}"

    def close(self):
        self.listener.close()
        for conn in self.taken:
            conn.close()
        os.unlink(self.path)


class HungStartTest(unittest.TestCase):
    """A display that takes the connection and never answers must not hold the start for ever,
    and Ctrl+C and SIGTERM must end it meanwhile."""

    def assert_does_not_answer(self, env, name):
        started = time.monotonic()
        status, lines = finish(start(env), DEADLINE)
        self.assertEqual(status, 1, f"still starting after {DEADLINE} s" if status is None
                         else lines)
        self.assertEqual(lines, [f'cvvd: cannot open its window: the display "{name}" does '
                                 'not answer'])
        print(f"{name}: the line after {time.monotonic() - started:.1f} s")

    def assert_signals_end_it(self, env):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name):
                proc = start(env)
                # Its own handling from its first act on: the signal comes once that is there.
                self.assertTrue(wait_until(lambda: catches(proc.pid, sig), 5, interval=0.001))
                time.sleep(0.5)  # well into the hung start
                proc.send_signal(sig)
                self.assertEqual(finish(proc, 3), (0, []))

    def test_a_socket_that_never_answers(self):
        for accept in (False, True):
            with self.subTest(accepted=accept):
                display = SilentDisplay(accept)
                try:
                    self.assert_does_not_answer(base_env(DISPLAY=display.name), display.name)
                    self.assert_signals_end_it(base_env(DISPLAY=display.name))
                finally:
                    display.close()

    def test_a_stopped_x_server(self):
        xvfb = Xvfb(1280, 1024)
        xvfb.proc.send_signal(signal.SIGSTOP)
        try:
            self.assert_does_not_answer(base_env(DISPLAY=xvfb.name), xvfb.name)
            self.assert_signals_end_it(base_env(DISPLAY=xvfb.name))
        finally:
            xvfb.proc.send_signal(signal.SIGCONT)
            xvfb.stop()

    def test_a_stopped_compositor(self):
        weston = Weston(shared.xvfb)
        weston.proc.send_signal(signal.SIGSTOP)
        try:
            self.assert_does_not_answer(weston.env(), weston.socket)
            self.assert_signals_end_it(weston.env())
        finally:
            weston.proc.send_signal(signal.SIGCONT)
            weston.stop()


class SlowDisplayTest(unittest.TestCase):
    def test_a_display_fifty_ms_away_starts_and_shows_its_picture(self):
        # Some 130 round trips to start, each 0.1 s: longer in all than the deadline, but
        # the display answers every one of them in time.
        proxy = DisplayProxy(shared.xvfb, delay=0.05)
        program = None
        try:
            started = time.monotonic()
            program = Program(shared.xvfb, program_path(), env={"DISPLAY": proxy.name})
            self.assertIsNotNone(program.wait_for(lambda im: curve_shown(im, curve=shared.curve),
                                                  timeout=30), "no picture")
            print(f"the picture after {time.monotonic() - started:.1f} s")
            program.proc.send_signal(signal.SIGTERM)
            status, _, err = program.wait_exit(timeout=10)
            self.assertEqual(status, 0, err)
        finally:
            if program:
                program.stop()
            proxy.close()


class EarlySignalTest(unittest.TestCase):
    def test_signals_as_it_starts_end_it_with_0(self):
        # From the moment its own handling is there (its first act), at
        # moments through the start: the display opened, the window coming,
        # the curve drawn.
        for sig in (signal.SIGTERM, signal.SIGINT):
            for delay in (0, 0.002, 0.005, 0.01, 0.02, 0.05, 0.2):
                with self.subTest(signal=sig.name, delay=delay):
                    proc = start(base_env(DISPLAY=shared.xvfb.name))
                    self.assertTrue(wait_until(lambda: catches(proc.pid, sig), 5,
                                               interval=0.0005))
                    time.sleep(delay)
                    proc.send_signal(sig)
                    self.assertEqual(finish(proc, 5), (0, []))


class CutConnectionTest(unittest.TestCase):
    def test_a_connection_cut_while_the_window_opens_is_reported(self):
        # Cut at several points of the start; whenever it comes, the user
        # hears of it in one line.
        cuts = [{"cut_after_bytes": n} for n in (10000, 15000, 20000)]
        cuts += [{"cut_after_seconds": s} for s in (0.003, 0.01, 0.03)]
        for cut in cuts:
            for attempt in range(3):
                with self.subTest(**cut, attempt=attempt):
                    proxy = DisplayProxy(shared.xvfb, **cut)
                    try:
                        status, lines = finish(start(base_env(DISPLAY=proxy.name)), DEADLINE)
                    finally:
                        proxy.close()
                    self.assertEqual(status, 1, lines)
                    self.assertEqual(len(lines), 1, lines)
                    self.assertRegex(lines[0], r"^cvvd: (cannot open|lost) its window: ")
                    self.assertIn(f'"{proxy.name}"', lines[0])


def visible_part(program):
    """The part of the program's client area on the screen, from the screen's own picture."""
    root = program.x.display.screen().root
    at = program.window.translate_coords(root, 0, 0)
    x0, y0 = -at.x, -at.y
    g = root.get_geometry()
    raw = root.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
    screen = Image.frombytes("RGB", (g.width, g.height), raw.data, "raw", "BGRX")
    width, height = program.size()
    return screen.crop((x0, y0, min(x0 + width, g.width), min(y0 + height, g.height)))


class LargeWindowTest(unittest.TestCase):
    """Another program makes the window larger than the canvas (1000 x 700): taller, wider,
    both, at sizes no multiple of any tile, and as large as X allows. The window shows the
    picture with white beyond it, and clicks, Enter and the steps between go on."""

    def test_any_size_shows_the_picture_on_white(self):
        program = Program(shared.xvfb, program_path())
        try:
            program.park_pointer()
            before = status_kb(program.proc.pid, "VmRSS")
            for size in ((1003, 1205), (1523, 707), (1777, 1189), (32767, 32767)):
                with self.subTest(size=size):
                    program.xdotool("windowsize", str(program.window.id), *map(str, size))
                    self.assertTrue(wait_until(lambda: program.size() == size, 5))
                    program.xdotool("click", "1")  # held
                    self.assertIsNotNone(held(lambda: visible_part(program)), "not held")
                    program.xdotool("key", "Return")
                    image = wait_for_picture(lambda: visible_part(program),
                                             lambda im: curve_alone(im, set(shared.curve)))
                    self.assertIsNotNone(image, "Enter did not leave the curve alone")
                    # Beyond the canvas, right and below, on the screen: white.
                    for point in ((1001, 10), (image.width - 1, 300), (300, image.height - 1)):
                        if point[0] < image.width and point[1] < image.height:
                            self.assertEqual(image.getpixel(point), WHITE, point)
                    program.xdotool("click", "1")  # and on again, for a few steps
                    self.assertIsNotNone(wait_for_picture(
                        lambda: visible_part(program),
                        lambda im: curve_shown(im) and shows_linkage(im)))
                    self.assertIsNone(program.proc.poll(), program.wait_exit()[2])
            # The picture never needs more than the canvas: not a surface of
            # the window's size (4 GB at 32767 x 32767).
            grown = status_kb(program.proc.pid, "VmRSS") - before
            print(f"resident memory {grown:+d} kB after the sizes")
            self.assertLess(grown, 64 * 1024)
            program.xdotool("key", "Escape")
            status, _, err = program.wait_exit(timeout=5)
            self.assertEqual(status, 0, err)
            self.assertEqual(err, b"")
        finally:
            program.stop()


if __name__ == "__main__":
    unittest.main()
