"""cvvd.exe as a Windows user gets it: unzipped from the release zip into an
empty folder and run under wine on Xvfb. The caption, the picture, the
three commands and the close request.

usage: python3 tests/app/windows_window_test.py ZIP   (WINEPREFIX and the like set)
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

from Xlib import X

sys.path.insert(0, os.path.dirname(__file__))
from window_test import CAPTION  # noqa: E402
from xharness import (BLUE, RED, Program, Xvfb, count, curve_alone, curve_shown,  # noqa: E402
                      expected_points, shows_linkage)


def shows_curve(image):
    return curve_shown(image, curve=CURVE)


class WineProgram(Program):
    """The program under wine: its X window is found by its title."""

    def __init__(self, xvfb, exe):
        self.x = xvfb
        self.started = time.monotonic()
        self.proc = subprocess.Popen(["env", "--default-signal=INT", "wine", exe], env=dict(
            xvfb.env(), **{k: os.environ[k] for k in ("WINEPREFIX", "WINEDEBUG",
                                                        "WINEDLLOVERRIDES") if k in os.environ}),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=os.path.dirname(exe))
        self.window = self._find_by_title()

    def _find_by_title(self, timeout=60):
        d = self.x.display
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("wine exited: " + self.proc.stderr.read().decode())
            for child in d.screen().root.query_tree().children:
                try:
                    if (child.get_attributes().map_state == X.IsViewable and
                            child.get_wm_name() is not None):
                        self.window = child
                        if self.caption() == CAPTION:
                            return child
                except Exception:  # noqa: BLE001  windows come and go
                    continue
            time.sleep(0.1)
        raise RuntimeError("no window with the caption appeared")


class WindowsProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        with zipfile.ZipFile(ZIP) as z:
            z.extractall(cls.folder.name)
        cls.exe = os.path.join(cls.folder.name, "cvvd.exe")
        cls.xvfb = Xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.stop()
        cls.folder.cleanup()

    def setUp(self):
        self.program = WineProgram(self.xvfb, self.exe)
        self.program.park_pointer()

    def tearDown(self):
        self.program.stop()

    def test_the_zip_holds_the_program_its_library_and_licences(self):
        self.assertEqual(sorted(os.listdir(self.folder.name)),
                         ["LICENSE.txt", "SDL2-LICENSE.txt", "SDL2.dll", "cvvd.exe"])

    def test_picture_click_enter_and_esc(self):
        image = self.program.wait_for(lambda im: shows_curve(im) and shows_linkage(im), timeout=10)
        self.assertIsNotNone(image, "no curve and moving linkage")
        self.program.xdotool("click", "1")
        held = self.program.held_picture()
        self.assertIsNotNone(held, "a click did not hold the picture")
        self.program.xdotool("key", "Return")
        if CURVE:
            # The Linux program's curve, whole and alone.
            cleared = self.program.wait_for(lambda im: curve_alone(im, CURVE))
        else:
            cleared = self.program.wait_for(
                lambda im: shows_curve(im) and count(im, RED) + count(im, BLUE) == 0)
        self.assertIsNotNone(cleared, "Enter did not clear the traces and keep the curve")
        self.program.xdotool("click", "1")
        self.assertIsNotNone(self.program.wait_for(shows_linkage), "a click did not resume it")
        self.program.xdotool("key", "Escape")
        status, _, _ = self.program.wait_exit(timeout=10)
        self.assertEqual(status, 0)

    def test_the_close_request_ends_it(self):
        self.assertIsNotNone(self.program.wait_for(shows_curve, timeout=10))
        self.program.request_close()
        status, _, _ = self.program.wait_exit(timeout=10)
        self.assertEqual(status, 0)


if __name__ == "__main__":
    ZIP = sys.argv.pop(1)
    # With the Linux build's expected-points tool the curve is compared pixel for pixel.
    CURVE = set(expected_points()[0]) if os.environ.get("CVVD_POINTS") else None
    unittest.main()
