"""The program under a real window manager (openbox) on Xvfb: its close
button's request and the click that focuses the window."""
import os
import subprocess
import sys
import time
import unittest

from Xlib import X, protocol

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import fixture  # noqa: E402
from harness.fixture import shared  # noqa: E402
from harness.pictures import curve_shown  # noqa: E402
from harness.programs import CAPTION, Program, program_path  # noqa: E402
from harness.waits import wait_until  # noqa: E402

start_xvfb, stop_xvfb = fixture.on_xvfb()


def setUpModule():
    global WM
    start_xvfb()
    WM = subprocess.Popen(["openbox", "--sm-disable"], env=shared.xvfb.env(),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # openbox names itself early in its start, and a window mapped before it
    # goes on to manage windows can stay unmapped for good: a probe, mapped
    # again until openbox frames it, shows when the manager is there.
    d = shared.xvfb.display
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
    stop_xvfb()


def shows_curve(image):
    return curve_shown(image, curve=shared.curve)


def net_close(window):
    """What the close button does: ask the manager, which asks the program."""
    d = shared.xvfb.display
    event = protocol.event.ClientMessage(
        window=window, client_type=d.intern_atom("_NET_CLOSE_WINDOW"),
        data=(32, [X.CurrentTime, 2, 0, 0, 0]))
    d.screen().root.send_event(event, event_mask=X.SubstructureRedirectMask |
                               X.SubstructureNotifyMask)
    d.flush()


class WindowManagerTest(unittest.TestCase):
    def setUp(self):
        self.program = Program(shared.xvfb, program_path())

    def tearDown(self):
        self.program.stop()

    def test_framed_with_its_caption_and_picture(self):
        self.assertNotEqual(self.program.window.query_tree().parent, shared.xvfb.display.screen().root,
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
        d = shared.xvfb.display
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
