"""The program as a native Wayland client of a compositor of another family:
sway (wlroots), headless. Its window fills the output with no border; the
picture is read with grim, and keys come from wtype's virtual keyboard. The
headless backend has no pointer, so clicks are weston's suite's."""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.pictures import curve_shown, expected_points, shows_linkage  # noqa: E402
from harness.programs import WaylandProgram, launch, program_path  # noqa: E402
from harness.servers import Sway  # noqa: E402


def setUpModule():
    global CURVE
    CURVE = expected_points()[0]


class SwayProgram(WaylandProgram):
    """The program in sway: its client area at the output's corner."""

    def __init__(self, sway, binary):
        self.weston = sway
        self.started = time.monotonic()
        self.origin = (0, 0)
        self.proc = subprocess.Popen(launch(binary), env=sway.env(), stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)


class SwayTest(unittest.TestCase):
    def setUp(self):
        self.sway = Sway()
        self.program = SwayProgram(self.sway, program_path())

    def tearDown(self):
        self.program.stop()
        self.sway.stop()

    def test_picture_keys_enter_and_esc(self):
        program = self.program
        shown = program.wait_for(lambda im: curve_shown(im, curve=CURVE) and shows_linkage(im),
                                 timeout=10)
        self.assertIsNotNone(shown, "no curve and linkage in the window")
        self.sway.keys("a", "Return", "space", "Return", "Escape")
        status, _, err = program.wait_exit(timeout=5)
        self.assertEqual(status, 0, err)
        self.assertEqual(err, b"")

    def test_the_compositor_quitting_is_reported(self):
        program = self.program
        self.assertIsNotNone(program.wait_for(lambda im: curve_shown(im, curve=CURVE),
                                              timeout=10))
        self.sway.stop()
        status, _, err = program.wait_exit(timeout=2)
        self.assertEqual(status, 1, err)
        self.assertEqual(err.decode().splitlines(), [
            f'cvvd: lost its window: the Wayland compositor of "{self.sway.socket}" went away'])


if __name__ == "__main__":
    unittest.main()
