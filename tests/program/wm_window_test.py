"""The program under a real window manager (openbox) on Xvfb: its close
button's request and the click that focuses the window."""
import os
import subprocess
import sys
import time
import unittest

from Xlib import X, protocol

sys.path.insert(0, os.path.dirname(__file__))
from window_test import CAPTION  # noqa: E402
from xharness import (Program, Xvfb, curve_shown, expected_points, program_path,  # noqa: E402
                      wait_until)


def setUpModule():
    global XVFB, WM, CURVE
    CURVE, _ = expected_points()
    XVFB = Xvfb()
    WM = subprocess.Popen(["openbox", "--sm-disable"], env=XVFB.env(),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # openbox names itself early in its start, and a window mapped before it
    # goes on to manage windows can stay unmapped for good: a probe, mapped
    # again until openbox frames it, shows when the manager is there.
    d = XVFB.display
    root = d.screen().root
    probe = root.create_window(0, 0, 10, 10, 0, d.screen().root_depth)

    def framed():
        if WM.poll() is not None:
            raise RuntimeError("openbox ended")
        probe.map()
        d.sync()
        return (probe.query_tree().parent != root and
                probe.get_attributes().map_state == X.IsViewable)

    if not wait_until(framed, 20, interval=0.1):
        raise RuntimeError("openbox framed no window")
    probe.destroy()
    d.sync()


def tearDownModule():
    WM.terminate()
    WM.wait()
    XVFB.stop()


def shows_curve(image):
    return curve_shown(image, curve=CURVE)


def net_close(window):
    """What the close button does: ask the manager, which asks the program."""
    d = XVFB.display
    event = protocol.event.ClientMessage(
        window=window, client_type=d.intern_atom("_NET_CLOSE_WINDOW"),
        data=(32, [X.CurrentTime, 2, 0, 0, 0]))
    d.screen().root.send_event(event, event_mask=X.SubstructureRedirectMask |
                               X.SubstructureNotifyMask)
    d.flush()


class WindowManagerTest(unittest.TestCase):
    def setUp(self):
        self.program = Program(XVFB, program_path())

    def tearDown(self):
        self.program.stop()

    def test_framed_with_its_caption_and_picture(self):
        self.assertNotEqual(self.program.window.query_tree().parent, XVFB.display.screen().root,
                            "the manager did not frame the window")
        self.assertEqual(self.program.caption(), CAPTION)
        self.assertIsNotNone(self.program.wait_for(shows_curve), "the curve never showed")

    def test_the_close_button_ends_it(self):
        self.assertIsNotNone(self.program.wait_for(shows_curve))
        net_close(self.program.window)
        status, _, err = self.program.wait_exit(timeout=3)
        self.assertEqual(status, 0, err)
        self.assertEqual(err, b"")

    def test_the_click_that_focuses_the_window_counts(self):
        self.assertIsNotNone(self.program.wait_for(shows_curve))
        # Another window takes the focus, as a user's other program would.
        d = XVFB.display
        other = d.screen().root.create_window(1300, 100, 300, 200, 0, d.screen().root_depth,
                                              background_pixel=d.screen().white_pixel)
        other.map()
        d.sync()
        try:
            deadline = time.monotonic() + 5
            while other.get_attributes().map_state != X.IsViewable and time.monotonic() < deadline:
                time.sleep(0.05)
            while d.get_input_focus().focus == self.program.window and time.monotonic() < deadline:
                other.set_input_focus(X.RevertToParent, X.CurrentTime)
                d.sync()
                time.sleep(0.05)
            self.assertNotEqual(d.get_input_focus().focus, self.program.window)
            self.program.click(1, at=(850, 100))
            self.assertIsNotNone(self.program.held_picture(), "the focusing click was lost")
            self.program.click(1, at=(850, 100))
            self.program.xdotool("key", "Escape")
            status, _, err = self.program.wait_exit(timeout=3)
            self.assertEqual(status, 0, err)
        finally:
            other.destroy()
            d.sync()


if __name__ == "__main__":
    unittest.main()
