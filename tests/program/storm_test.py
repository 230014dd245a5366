"""An input storm: thousands of presses of mixed buttons and keys, as fast as
xdotool sends them, and a flood of clicks. The program must come out of it
unharmed."""
import os
import signal
import string
import sys
import time
import unittest

from Xlib import X

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.pictures import curve_alone, expected_points  # noqa: E402
from harness.programs import Program, program_path  # noqa: E402
from harness.readings import status_kb  # noqa: E402
from harness.servers import Xvfb  # noqa: E402

BUTTONS = ("1", "2", "3", "8", "9")  # left, middle, right and the two side buttons
KEYS = (list(string.ascii_lowercase) + list(string.digits) +
        ["space", "BackSpace", "Tab", "Left", "Right", "Up", "Down"] +
        [f"F{n}" for n in range(1, 13)] + ["Return"])


def storm(presses, keys):
    """xdotool's arguments for the presses and keys, interleaved, ending with Enter."""
    args = []
    for i in range(max(presses, keys)):
        if i < presses:
            args += ["click", "--delay", "0", BUTTONS[i % len(BUTTONS)]]
        if i < keys:
            key = "Return" if i == keys - 1 else KEYS[(i * 7) % len(KEYS)]
            args += ["key", "--delay", "0", key]
    return args


class StormTest(unittest.TestCase):
    def setUp(self):
        self.xvfb = Xvfb()
        self.curve = set(expected_points()[0])
        self.program = Program(self.xvfb, program_path())
        self.program.park_pointer()
        self.program.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.xvfb.display.sync()

    def tearDown(self):
        self.program.stop()
        self.xvfb.stop()

    def test_survives_two_thousand_presses_and_keys(self):
        program = self.program
        time.sleep(1.5)  # settled: the curve drawn, the first revolution done
        # A small storm first (an even number of presses: it goes on running),
        # so that what only the first Enter and the first burst of events
        # allocate is there before memory is measured: what the big storm
        # adds then is what a storm costs.
        program.xdotool(*storm(100, 100))
        time.sleep(0.5)
        before = status_kb(program.proc.pid, "VmRSS")

        # An odd number of presses first, the last key Enter: it ends suspended,
        # showing the curve alone, whole.
        started = time.monotonic()
        program.xdotool(*storm(1999, 2000))
        print(f"storm sent in {time.monotonic() - started:.2f} s")
        self.assertIsNone(program.proc.poll(), "the storm ended the program")

        held = program.held_picture()
        self.assertIsNotNone(held, "odd presses, but it is not suspended")
        self.assertTrue(curve_alone(held, self.curve),
                        "the curve is not whole after the last Enter")

        # The two-thousandth press sets it going again, at once.
        program.xdotool("click", "--delay", "0", "1")
        clicked = time.monotonic()
        moved = program.wait_for_change(held, interval=0.002)
        self.assertIsNotNone(moved, "a click after the storm did not resume it")
        print(f"resumed {1000 * (time.monotonic() - clicked):.0f} ms after the click")

        time.sleep(0.5)
        after = status_kb(program.proc.pid, "VmRSS")
        print(f"resident memory {before} kB before the storm, {after} kB after")
        # AddressSanitizer holds freed memory back on purpose, so there the
        # figure says nothing about the program. When the storm outruns the
        # program (a loaded machine), Xlib and SDL hold its 4000 events at
        # once, some hundreds of bytes each, and the allocator keeps that
        # memory: a few MB, once. A leak of even a kB an event would show.
        if not os.environ.get("CVVD_SANITIZED"):
            self.assertLessEqual(abs(after - before), 4096)

        program.xdotool("key", "Escape")
        status, _, err = program.wait_exit(timeout=3)
        self.assertEqual(status, 0, err)
        self.assertEqual(err, b"")

    def test_a_flood_of_clicks_loses_none_and_no_signal(self):
        # Each burst is five times the storm's, faster than the program reads
        # them: every press counts (an even number leaves it running, an odd
        # one held), what the flood cost is given back, and SIGTERM ends it.
        program = self.program
        time.sleep(1)
        before = status_kb(program.proc.pid, "VmRSS")
        for presses, running in ((25000, True), (25001, False)):
            program.xdotool("click", "--repeat", str(presses), "--delay", "0", "1")
            shown = program.held_picture(gap=0.5, tries=6)
            self.assertEqual(shown is None, running,
                             f"{presses} presses, but it is {'held' if shown else 'running'}")
        after = status_kb(program.proc.pid, "VmRSS")
        print(f"resident memory {before} kB before the flood, {after} kB after")
        if not os.environ.get("CVVD_SANITIZED"):
            self.assertLess(after - before, 8 * 1024)
        program.proc.send_signal(signal.SIGTERM)
        status, _, err = program.wait_exit(timeout=3)
        self.assertEqual(status, 0, err)
        self.assertEqual(err, b"")


if __name__ == "__main__":
    unittest.main()
