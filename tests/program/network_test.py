"""The program on a display across a network, and in a container. Through a
TCP display that delays each way, and caps the rate if asked, it keeps its
pace, sends about what changes and answers a click within a round trip and
a frame, with the server's shared memory and without it; and shared memory
that is not the program's own never shows in its window, whether the
server is reached by its socket or over TCP."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.containers import (ContainedProgram, ForeignSegment, can_contain,  # noqa: E402
                                shared_memory_of)
from harness.motion import steps_a_second  # noqa: E402
from harness.network import DisplayProxy  # noqa: E402
from harness.pictures import count, curve_shown  # noqa: E402
from harness.programs import Program, program_path  # noqa: E402
from harness.servers import Xvfb  # noqa: E402

# A display across a network, each way.
FAR = 0.05
servers = {}


def setUpModule():
    servers[True] = Xvfb()
    servers[False] = Xvfb(shm=False)


def tearDownModule():
    for server in servers.values():
        server.stop()


def until_held(program, started, shown, timeout=10, still=0.5):
    """Seconds from started until the picture, shown then, last changed, once it has stayed for
    still seconds."""
    shown, changed = shown.tobytes(), started
    while time.monotonic() - changed < still:
        if time.monotonic() - started > timeout:
            return None
        time.sleep(0.01)
        now = program.screenshot().tobytes()
        if now != shown:
            shown, changed = now, time.monotonic()
    return changed - started


class FarDisplayTest(unittest.TestCase):
    def start(self, shm, rate=None):
        """The program through a proxy, started with no delay; the delay comes after."""
        xvfb = servers[shm]
        proxy = DisplayProxy(xvfb, rate=rate)
        self.addCleanup(proxy.close)
        program = Program(xvfb, program_path(), env={"DISPLAY": proxy.name})
        self.addCleanup(program.stop)
        self.assertIsNotNone(program.wait_for(curve_shown, timeout=10), "the curve did not show")
        program.park_pointer()
        return proxy, program

    def test_frames_do_not_wait_for_the_wire_and_send_about_what_changes(self):
        # A frame waited a round trip for the server with its shared memory
        # (a sixth of the pace at 50 ms), and without it sent the changed
        # tiles whole, 6.3 MB a second.
        for shm in (True, False):
            with self.subTest(shm=shm):
                proxy, program = self.start(shm)
                near = steps_a_second(program.screenshot, 3)
                proxy.delay = FAR
                time.sleep(1)
                proxy.take_counts()
                started = time.monotonic()
                far = steps_a_second(program.screenshot, 3)
                sent = proxy.take_counts()[0] / (time.monotonic() - started)
                print(f"shm {shm}: {near:.0f} steps a second near, {far:.0f} at "
                      f"{FAR * 1000:.0f} ms each way, {sent / 1000:.0f} kB a second sent")
                self.assertGreater(far, 0.8 * near)
                self.assertLess(sent, 1e6)

    def test_a_narrow_link_keeps_the_pace_and_answers_a_click(self):
        # The changed tiles whole filled a link of 1 MB a second: the
        # program waited on it, and what it sent queued before it.
        proxy, program = self.start(shm=False, rate=1e6)
        near = steps_a_second(program.screenshot, 2)
        proxy.delay = FAR
        time.sleep(1)
        far = steps_a_second(program.screenshot, 3)
        print(f"{near:.0f} steps a second near, {far:.0f} through 1 MB a second")
        self.assertGreater(far, 0.8 * near)
        shown = program.wait_for_change(program.screenshot())
        self.assertIsNotNone(shown, "it does not run")
        started = time.monotonic()
        program.xdotool("click", "1")
        held = until_held(program, started, shown)
        self.assertIsNotNone(held, "the picture did not hold")
        print(f"held {held * 1000:.0f} ms after the click, {FAR * 1000:.0f} ms each way")
        # The press reaches the program, the last frame the server: a round
        # trip, a frame, and the screenshots' own time, with room.
        self.assertLess(held, 2 * FAR + 0.5)
        program.xdotool("click", "1")
        program.xdotool("windowfocus", str(program.window.id))
        program.xdotool("key", "Escape")
        status, _, err = program.wait_exit(timeout=10)
        self.assertEqual(status, 0, err)
        self.assertLess(time.monotonic() - started, 10)


@unittest.skipUnless(can_contain(), "no IPC namespace of its own can be had here")
class ForeignSegmentTest(unittest.TestCase):
    """A container with the host's X socket: the program's first segment bears the number of
    a grey one of the server's."""

    GREY = (0x80, 0x80, 0x80)

    def setUp(self):
        self.foreign = ForeignSegment(16 << 20, 0x80)
        self.addCleanup(self.foreign.remove)

    def test_only_the_programs_own_memory_shows(self):
        xvfb = servers[True]
        proxy = DisplayProxy(xvfb)
        self.addCleanup(proxy.close)
        # By the socket, the memory goes to the server as a file; over TCP,
        # the segment is tried and found to be another's.
        for route, display, memory in (("socket", xvfb.name, {"file"}),
                                       ("tcp", proxy.name, set())):
            with self.subTest(route=route):
                program = ContainedProgram(xvfb, program_path(), self.foreign.id,
                                           env={"DISPLAY": display})
                try:
                    program.park_pointer()
                    picture = program.wait_for(curve_shown, timeout=10)
                    self.assertIsNotNone(picture, "the curve did not show")
                    self.assertEqual(count(picture, self.GREY), 0, "another's memory shows")
                    self.assertEqual(shared_memory_of(program.proc.pid), memory)
                finally:
                    program.stop()

    def test_its_own_segment_is_shared_over_tcp(self):
        # Beside the same server, the segment is the program's own: it is kept.
        proxy = DisplayProxy(servers[True])
        self.addCleanup(proxy.close)
        program = Program(servers[True], program_path(), env={"DISPLAY": proxy.name})
        self.addCleanup(program.stop)
        self.assertIsNotNone(program.wait_for(curve_shown, timeout=10))
        self.assertEqual(shared_memory_of(program.proc.pid), {"segment"})


if __name__ == "__main__":
    unittest.main()
