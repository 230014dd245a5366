"""The program as a native Wayland client of a real compositor: weston, on
its X11 backend inside Xvfb, with the title bar and close button drawn by
libdecor. The picture is read from weston's X window; input goes into it
with xdotool."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.fixture import on_xvfb, shared  # noqa: E402
from harness.pictures import (WHITE, curve_alone, curve_shown, expected_points,  # noqa: E402
                              shows_linkage)
from harness.programs import (APP_ID, CAPTION, WaylandProgram, program_path,  # noqa: E402
                              shows_window)
from harness.readings import mapped_files, opengl_loaded  # noqa: E402
from harness.servers import Weston, Xvfb  # noqa: E402
from harness.waits import wait_until  # noqa: E402


setUpModule, tearDownModule = on_xvfb(1600, 1200)


def shows_curve(image):
    return curve_shown(image, curve=shared.curve)


class WaylandTest(unittest.TestCase):
    def setUp(self):
        self.weston = Weston(shared.xvfb)
        self.program = None

    def tearDown(self):
        if self.program:
            self.program.stop()
        self.weston.stop()

    def start(self, **kwargs):
        self.program = WaylandProgram(self.weston, program_path(), **kwargs)
        return self.program

    def test_the_title_is_the_caption_and_the_app_id_its_menu_entry(self):
        # The app_id names the desktop file, which the compositor takes the
        # icon from; a class the user gives for X11 alone is SDL's for Wayland too.
        cases = (({}, APP_ID), ({"SDL_VIDEO_X11_WMCLASS": "mine"}, "mine"))
        for n, (env, app_id) in enumerate(cases):
            with self.subTest(**env):
                if self.program:
                    self.program.stop()
                log = os.path.join(self.weston.runtime, f"client-{n}.log")
                self.start(debug_log=log, env=env)

                def requests():
                    with open(log, encoding="utf-8", errors="replace") as f:
                        found = {"set_title": [], "set_app_id": []}
                        for line in f:
                            for name, values in found.items():
                                if "xdg_toplevel@" in line and f".{name}(" in line:
                                    values.append(line.split(f'{name}("', 1)[1].rsplit('")', 1)[0])
                        return found if all(found.values()) else None

                self.assertEqual(wait_until(requests, 5, interval=0.05),
                                 {"set_title": [CAPTION], "set_app_id": [app_id]})

    def test_picture_click_enter_and_esc(self):
        program = self.start()
        image = program.wait_for(lambda im: shows_curve(im) and shows_linkage(im))
        self.assertIsNotNone(image, "no curve and linkage in the window")
        program.click()
        held = program.held_picture()
        self.assertIsNotNone(held, "a click did not hold the picture")
        program.key("Return")
        curve = set(shared.curve)
        cleared = program.wait_for(lambda im: curve_alone(im, curve))
        self.assertIsNotNone(cleared, "Enter did not leave the curve alone")
        program.click()
        self.assertIsNotNone(program.wait_for(shows_linkage), "a click did not resume it")
        program.key("Escape")
        status, _, err = program.wait_exit(timeout=2)
        self.assertEqual(status, 0, err)
        self.assertEqual(err, b"")

    def test_opengl_is_loaded_only_where_the_stand_in_is_missing(self):
        # SDL 2.26 loads OpenGL for every Wayland window unless told it is for
        # Vulkan, which the stand-in beside the program lets it be; copied
        # alone, the program still shows its picture, with OpenGL. An SDL of
        # 2.30.0 or later loads none for such a window, and the stand-in is
        # left alone: SDL said to be one, the stand-in is not loaded (and this
        # SDL, being 2.26, loads OpenGL).
        alone = tempfile.mkdtemp(prefix="cvvd-alone-")
        self.addCleanup(shutil.rmtree, alone)
        shutil.copy(program_path(), alone)
        said_2_30 = {"LD_PRELOAD": os.environ["CVVD_SDL_2_30"],
                     "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") +
                     ":verify_asan_link_order=0"}
        cases = ((program_path(), None, False, True),
                 (os.path.join(alone, "cvvd"), None, True, False),
                 (program_path(), said_2_30, True, False))
        for binary, env, opengl, stand_in in cases:
            with self.subTest(opengl=opengl, stand_in=stand_in, sdl_2_30=env is not None):
                if self.program:  # a new compositor, which shows no window but this one
                    self.program.stop()
                    self.weston.stop()
                    self.weston = Weston(shared.xvfb)
                self.program = WaylandProgram(self.weston, binary, env=env)
                self.assertIsNotNone(self.program.wait_for(
                    lambda im: shows_curve(im) and shows_linkage(im)))
                self.assertEqual(opengl_loaded(self.program.proc.pid), opengl)
                self.assertEqual(any("cvvd-vulkan-stand-in" in path
                                     for path in mapped_files(self.program.proc.pid)), stand_in)

    def test_the_close_button_ends_it(self):
        program = self.start()
        self.assertIsNotNone(program.wait_for(shows_curve))
        # libdecor's close button: the right end of the title bar above the client area.
        ox, oy = program.origin
        self.weston.click(ox + 960 - 16, oy - 12)
        status, _, err = program.wait_exit(timeout=3)
        self.assertEqual(status, 0, err)
        self.assertEqual(err, b"")

    def test_the_compositor_quitting_is_reported(self):
        for suspended in (False, True):
            with self.subTest(suspended=suspended):
                if suspended:
                    self.weston = Weston(shared.xvfb)
                program = self.start()
                self.assertIsNotNone(program.wait_for(shows_curve))
                if suspended:
                    program.click()
                    self.assertIsNotNone(program.held_picture(gap=0.3))
                self.weston.stop()
                status, _, err = program.wait_exit(timeout=1.0)
                self.assertEqual(status, 1, err)
                self.assertEqual(err.decode().splitlines(), [
                    f'cvvd: lost its window: the Wayland compositor of "{self.weston.socket}" '
                    'went away'])
                program.stop()


    def test_the_compositor_killed_as_the_window_opens_is_answered(self):
        # At any moment of the start: before the program connects, as SDL's video starts
        # (where SDL tears it down itself), as the window waits for its first configure.
        for ms in (0, 3, 5, 8, 10, 12, 20, 40):
            with self.subTest(ms=ms):
                if self.program:
                    self.program.stop()
                self.weston.stop()
                self.weston = Weston(shared.xvfb)
                proc = subprocess.Popen(["env", "--default-signal=INT", program_path()],
                                        env=self.weston.env(), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
                time.sleep(ms / 1000)
                self.weston.proc.kill()
                try:
                    _, err = proc.communicate(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.communicate()
                    self.fail("still running 5 s after its compositor was killed")
                lines = err.decode().splitlines()
                self.assertEqual(proc.returncode, 1, lines)
                self.assertEqual(len(lines), 1, lines)
                self.assertRegex(lines[0], r"^cvvd: (cannot open|lost) its window: .*"
                                 f'"{self.weston.socket}"')

    def test_signals_end_it_running_and_suspended(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            for suspended in (False, True):
                with self.subTest(signal=sig.name, suspended=suspended):
                    if self.program:
                        self.program.stop()
                        self.weston.stop()
                        self.weston = Weston(shared.xvfb)
                    program = self.start()
                    self.assertIsNotNone(program.wait_for(shows_curve))
                    if suspended:
                        program.click()
                        self.assertIsNotNone(program.held_picture(gap=0.3), "not held")
                    program.proc.send_signal(sig)
                    status, _, err = program.wait_exit(timeout=3)
                    self.assertEqual(status, 0, err)
                    self.assertEqual(err, b"")


class XWaylandTest(unittest.TestCase):
    """The program as an X client of XWayland, whose compositor quits."""

    @unittest.skipUnless(shutil.which("Xwayland"), "XWayland is not installed")
    def test_the_compositor_quitting_is_reported(self):
        weston = Weston(shared.xvfb, xwayland=True)
        env = dict(weston.env(), DISPLAY=weston.xwayland_display())
        del env["WAYLAND_DISPLAY"]
        program = subprocess.Popen([program_path()], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        try:
            # XWayland starts on the first connection; the window shows once it has.
            self.assertTrue(wait_until(lambda: shows_window(program, env), 20, 0.05),
                            f"no window on XWayland (the program's status: {program.poll()})")
            weston.stop()
            _, err = program.communicate(timeout=1.0)
            self.assertEqual(program.returncode, 1, err)
            lines = err.decode().splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertTrue(lines[0].startswith("cvvd: lost its window: "), lines[0])
            # XWayland may take the window away before it goes, or just go.
            self.assertTrue("XWayland" in lines[0] or "connection to the display" in lines[0],
                            lines[0])
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
            program.stderr.close()
            weston.stop()


class ScaledOutputTest(unittest.TestCase):
    """An output at scale 2, as a 4K screen's desktop at 200 %: the window
    keeps its size in the desktop's units, and the picture is drawn at twice
    the pixels, sharp, not stretched by the compositor."""

    def test_drawn_at_the_outputs_density(self):
        xvfb = Xvfb(3000, 2200)
        weston = Weston(xvfb, scale=2)
        program = None
        try:
            program = WaylandProgram(weston, program_path())
            curve, _ = expected_points(192)
            right = [p for p in curve if 1860 < p[0] < 1920]
            self.assertGreater(len(right), 30)
            # The first picture, of four times the pixels, from weston's scaled
            # output: under the sanitizers on two busy cores it once took over
            # the usual 5 s. How soon the program starts is measured elsewhere.
            image = program.wait_for(lambda im: curve_shown(im, dpi=192, curve=curve), timeout=15)
            self.assertIsNotNone(image, "the curve is not where 192 dpi puts it")
            baseline = max(y for _, y in right)
            for px, py in right:
                if py == baseline:  # one pixel wide
                    self.assertEqual(image.getpixel((px, py - 1)), WHITE, (px, py))
                    self.assertEqual(image.getpixel((px, py + 1)), WHITE, (px, py))
            # Held, Enter leaves the curve alone: the Linux program's, pixel
            # for pixel at 192 dpi, on white. Then a signal ends it.
            program.click()
            self.assertIsNotNone(program.held_picture(gap=0.3), "a click did not hold it")
            program.key("Return")
            self.assertIsNotNone(program.wait_for(lambda im: curve_alone(im, set(curve)),
                                                  timeout=10), "Enter did not leave the curve")
            program.proc.send_signal(signal.SIGTERM)
            status, _, err = program.wait_exit(timeout=3)
            self.assertEqual(status, 0, err)
        finally:
            if program:
                program.stop()
            weston.stop()
            xvfb.stop()


if __name__ == "__main__":
    unittest.main()
