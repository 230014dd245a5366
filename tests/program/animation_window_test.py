"""The running mechanism in a real window, driven with xdotool as a user would."""
import os
import sys
import time
import unittest

from Xlib import X
from Xlib.ext import xtest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.fixture import on_xvfb, shared  # noqa: E402
from harness.pictures import RED, WHITE, count, curve_alone, shows_linkage  # noqa: E402
from harness.programs import Program, program_path  # noqa: E402
from harness.readings import wakeups  # noqa: E402


setUpModule, tearDownModule = on_xvfb()


class AnimationWindowTest(unittest.TestCase):
    def setUp(self):
        self.program = Program(shared.xvfb, program_path())
        self.program.park_pointer()

    def tearDown(self):
        self.program.stop()

    def click(self, button=1):
        self.program.xdotool("click", str(button))

    def test_click_holds_and_resumes(self):
        first = self.program.screenshot()
        self.assertIsNotNone(self.program.wait_for_change(first),
                             "the picture does not change while running")

        self.click()
        held = self.program.held_picture()
        self.assertIsNotNone(held, "a click did not hold the picture")
        self.assertTrue(shows_linkage(held))

        self.click(3)  # any button resumes
        self.assertIsNotNone(self.program.wait_for_change(held),
                             "a second click did not set it going again")

        self.click(2)
        self.assertIsNotNone(self.program.held_picture(), "the middle button did not hold it")

    def test_suspended_it_sleeps_until_input_and_wakes_at_once(self):
        self.click()
        held = self.program.held_picture()
        self.assertIsNotNone(held, "a click did not hold the picture")
        before = wakeups(self.program.proc.pid)
        time.sleep(3)
        woken = wakeups(self.program.proc.pid) - before
        # Running, it wakes about 120 times a second; held, not at all.
        self.assertLessEqual(woken, 5, f"{woken} wake-ups in 3 s while suspended")
        started = time.monotonic()
        self.click()
        self.assertIsNotNone(self.program.wait_for_change(held, interval=0.005),
                             "a click did not set it going again")
        self.assertLess(time.monotonic() - started, 0.5)

    def test_the_click_that_gives_the_window_focus_counts(self):
        # With click-to-focus the window gains focus and sees the press at
        # once; both reach the program in the same frame.
        d = shared.xvfb.display
        d.set_input_focus(d.screen().root, X.RevertToParent, X.CurrentTime)
        d.sync()
        time.sleep(0.2)
        self.program.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        xtest.fake_input(d, X.ButtonPress, 1)
        xtest.fake_input(d, X.ButtonRelease, 1)
        d.sync()
        self.assertIsNotNone(self.program.held_picture(), "the focusing click was lost")

    def test_traces_pile_up_and_enter_clears_them(self):
        time.sleep(3)
        image = self.program.screenshot()
        on_trace = [p for p in set(shared.trace) if 0 <= p[0] < image.width]
        red = sum(1 for p in on_trace if image.getpixel(p) == RED)
        # A few may be wiped where the linkage crossed them.
        self.assertGreater(red, 0.9 * len(on_trace), f"{red} of {len(on_trace)} trace pixels red")

        self.click()
        self.assertIsNotNone(self.program.held_picture())
        self.program.xdotool("key", "Return")
        curve = set(shared.curve)
        cleared = self.program.wait_for(lambda im: curve_alone(im, curve), timeout=2)
        self.assertIsNotNone(cleared, "Enter did not leave the curve alone on white")
        self.assertEqual(count(cleared, WHITE), cleared.width * cleared.height - len(curve))

        self.click()
        self.assertIsNotNone(self.program.wait_for(shows_linkage, timeout=2),
                             "the linkage did not come back after resuming")

    def test_other_keys_do_nothing_and_esc_ends(self):
        for key in ("a", "space", "BackSpace", "Tab", "Left", "F5", "shift"):
            self.program.xdotool("key", key)
        self.click()
        held = self.program.held_picture()
        self.assertIsNotNone(held)
        self.assertTrue(shows_linkage(held), "another key cleared the picture")
        self.click()
        self.assertIsNotNone(self.program.wait_for_change(held),
                             "a click did not set it going again")
        started = time.monotonic()
        self.program.xdotool("key", "Escape")
        status, _, err = self.program.wait_exit(timeout=1.5)
        self.assertEqual(status, 0, err)
        self.assertLess(time.monotonic() - started, 1.0)
        self.assertEqual(err, b"")


if __name__ == "__main__":
    unittest.main()
