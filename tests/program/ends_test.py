"""Every way the program ends: the clean ones with status 0 and nothing on
standard error, and the ones it must report."""
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.fixture import on_xvfb, shared  # noqa: E402
from harness.pictures import BLUE, count, shows_linkage  # noqa: E402
from harness.programs import Program, program_path, shows_window  # noqa: E402
from harness.readings import proc_status  # noqa: E402
from harness.servers import Xvfb, write_cookie_file  # noqa: E402
from harness.waits import wait_until  # noqa: E402


setUpModule, tearDownModule = on_xvfb()


def start(xvfb, suspended):
    program = Program(xvfb, program_path())
    program.park_pointer()
    if suspended:
        program.xdotool("click", "1")
        if program.held_picture(gap=0.3) is None:
            program.stop()
            raise AssertionError("a click did not suspend it")
    elif program.wait_for(shows_linkage) is None:
        program.stop()
        raise AssertionError("the linkage never showed")
    return program


def ignores_sigpipe(pid):
    return bool(int(proc_status(pid, "SigIgn"), 16) & (1 << (signal.SIGPIPE - 1)))


class CleanEndsTest(unittest.TestCase):
    def end_cleanly(self, how, suspended):
        program = start(shared.xvfb, suspended)
        try:
            how(program)
            status, _, err = program.wait_exit(timeout=3)
            self.assertEqual(status, 0, err)
            self.assertEqual(err, b"")
        finally:
            program.stop()

    def test_each_way_running_and_suspended(self):
        ways = {
            "Esc": lambda p: p.xdotool("key", "Escape"),
            "close request": lambda p: p.request_close(),
            "SIGTERM": lambda p: p.proc.send_signal(signal.SIGTERM),
            "SIGINT": lambda p: p.proc.send_signal(signal.SIGINT),
        }
        for name, how in ways.items():
            for suspended in (False, True):
                with self.subTest(way=name, suspended=suspended):
                    self.end_cleanly(how, suspended)

    def test_close_request_in_a_burst_of_enter_presses(self):
        def close_mid_burst(program, suspended):
            burst = subprocess.Popen(
                ["xdotool", "key", "--window", str(program.window.id), "--delay", "1",
                 "--repeat", "3000", "Return"],
                env=shared.xvfb.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                time.sleep(0.3)
                if suspended:
                    # Enter clears the held picture: the presses are arriving.
                    self.assertIsNotNone(program.wait_for(lambda im: count(im, BLUE) == 0,
                                                          timeout=1), "no Enter arrived")
                self.assertIsNone(burst.poll(), "the burst was over too soon")
                program.request_close()
                status, _, err = program.wait_exit(timeout=3)
                self.assertEqual(status, 0, err)
                self.assertEqual(err, b"")
            finally:
                burst.kill()
                burst.wait()

        for suspended in (False, True):
            with self.subTest(suspended=suspended):
                program = start(shared.xvfb, suspended)
                try:
                    close_mid_burst(program, suspended)
                finally:
                    program.stop()


class LateErrorTest(unittest.TestCase):
    @unittest.skipUnless(os.environ.get("CVVD_X11_PROBE"), "built without X")
    def test_an_error_for_a_window_already_gone_is_let_pass(self):
        # SDL wakes its own event wait by sending its window an event over a
        # second connection; at the end the window can be gone by the time
        # the server sees it, and the error comes back as SDL closes.
        done = subprocess.run([os.environ["CVVD_X11_PROBE"]], env=shared.xvfb.env(),
                              capture_output=True, timeout=20)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"survived\n", b""))


class LostDisplayTest(unittest.TestCase):
    """The X server goes away under the running program."""

    def test_server_killed_or_stopped(self):
        for sig in (signal.SIGKILL, signal.SIGTERM):
            for suspended in (False, True):
                with self.subTest(signal=sig.name, suspended=suspended):
                    xvfb = Xvfb(width=1280, height=1024)
                    program = start(xvfb, suspended)
                    try:
                        # A write to the dead connection must not end it silently.
                        self.assertTrue(ignores_sigpipe(program.proc.pid))
                        xvfb.kill(sig)
                        status, _, err = program.wait_exit(timeout=1.0)
                        self.assertIsNotNone(status, "still running a second after the server died")
                        # A negative status is a signal: a crash, perhaps a core dump.
                        self.assertGreater(status, 0)
                        lines = err.decode().strip().splitlines()
                        self.assertEqual(len(lines), 1, lines)
                        self.assertIn("cvvd: lost its window", lines[0])
                        self.assertIn(xvfb.name, lines[0])
                    finally:
                        program.stop()
                        xvfb.stop()


    def test_server_killed_as_the_window_opens(self):
        # Before the program connects, as it connects, as SDL's video starts, as the window
        # opens: one line that says what happened, never that the display was silent.
        for ms in (0, 3, 6, 10, 15, 20, 30):
            with self.subTest(ms=ms):
                xvfb = Xvfb(width=1280, height=1024)
                proc = subprocess.Popen(["env", "--default-signal=INT", program_path()],
                                        env=xvfb.env(), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
                try:
                    time.sleep(ms / 1000)
                    xvfb.kill(signal.SIGKILL)
                    _, err = proc.communicate(timeout=5)
                    lines = err.decode().splitlines()
                    self.assertEqual(proc.returncode, 1, lines)
                    self.assertEqual(len(lines), 1, lines)
                    self.assertRegex(lines[0], r"^cvvd: (cannot open|lost) its window: "
                                     r"(no X server listens on|the connection to) the display "
                                     f'"{xvfb.name}"')
                finally:
                    if proc.poll() is None:
                        proc.kill()
                    proc.communicate()
                    xvfb.stop()

    def test_window_destroyed_by_another_program(self):
        # As xdotool windowclose does: XDestroyWindow from another client.
        for suspended in (False, True):
            with self.subTest(suspended=suspended):
                program = start(shared.xvfb, suspended)
                try:
                    program.xdotool("windowclose", str(program.window.id))
                    status, _, err = program.wait_exit(timeout=1.0)
                    self.assertEqual(status, 1, err)
                    self.assertEqual(err.decode().splitlines(), [
                        f'cvvd: lost its window: another program destroyed it on the display '
                        f'"{shared.xvfb.name}"'])
                finally:
                    program.stop()


class NoDisplayTest(unittest.TestCase):
    def run_with(self, files=None, **env):
        """Its status and lines, with env, and at most files open at once if given."""
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY",
                             "XDG_RUNTIME_DIR")}

        def limit():
            resource.setrlimit(resource.RLIMIT_NOFILE, (files, files))

        done = subprocess.run([program_path()], env=dict(base, **env), capture_output=True,
                              timeout=20, preexec_fn=limit if files else None)
        return done.returncode, done.stderr.decode().strip().splitlines()

    def assert_one_line(self, status, lines, *parts):
        self.assertEqual(status, 1, lines)
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("cvvd: cannot open its window: "), lines[0])
        for part in parts:
            self.assertIn(part, lines[0])

    def test_no_display_set(self):
        self.assert_one_line(*self.run_with(), "DISPLAY is not set")

    def test_displays_that_cannot_be_reached(self):
        # No server on that number; nothing listening on that TCP port; a
        # host that does not exist; a name that is not a display at all.
        cases = {
            ":987": 'no X server listens on the display ":987"',
            "localhost:87": 'no X server listens on the display "localhost:87"',
            "no-such-host.invalid:0":
                'the host "no-such-host.invalid" of the display "no-such-host.invalid:0" is '
                'not known',
            "garbage": '"garbage" is not the name of an X display',
        }
        for name, line in cases.items():
            with self.subTest(display=name):
                self.assert_one_line(*self.run_with(DISPLAY=name), line)

    def test_display_with_too_few_colours(self):
        xvfb = Xvfb(width=1280, height=1024, depth=8)
        try:
            self.assert_one_line(*self.run_with(DISPLAY=xvfb.name),
                                 f'"{xvfb.name}" shows too few colours')
        finally:
            xvfb.stop()

    def test_environments_that_keep_it_from_a_window_are_named(self):
        xvfb = Xvfb(width=1280, height=1024)
        deep = Xvfb(width=1280, height=1024, depth=30)
        try:
            cases = [
                ({"DISPLAY": xvfb.name, "SDL_VIDEODRIVER": "nonsense"},
                 'SDL_VIDEODRIVER names "nonsense", which is not a video driver'),
                ({"DISPLAY": xvfb.name, "SDL_VIDEODRIVER": "dummy"},
                 'SDL_VIDEODRIVER names "dummy", a video driver that shows no window'),
                ({"DISPLAY": xvfb.name, "SDL_VIDEODRIVER": "offscreen"},
                 'SDL_VIDEODRIVER names "offscreen", a video driver that shows no window'),
                ({"DISPLAY": xvfb.name, "SDL_VIDEODRIVER": "wayland"},
                 'XDG_RUNTIME_DIR is not set, so the Wayland display "wayland-0" cannot be found'),
                ({"WAYLAND_DISPLAY": "wayland-9"},
                 'XDG_RUNTIME_DIR is not set, so the Wayland display "wayland-9" cannot be found'),
                ({"DISPLAY": xvfb.name + ".5"},
                 f'the display "{xvfb.name}" has no screen 5 (it has 1)'),
                ({"DISPLAY": deep.name},
                 f'the display "{deep.name}" shows 30-bit colour, which the program cannot '
                 'draw in'),
            ]
            for env, line in cases:
                with self.subTest(**env):
                    self.assert_one_line(*self.run_with(**env), line)
        finally:
            deep.stop()
            xvfb.stop()

    def test_too_few_files_to_open_is_named(self):
        # With four, the sanitizers' own checks fail for want of a file.
        for files in (5, 6) if os.environ.get("CVVD_SANITIZED") else (4, 5, 6):
            with self.subTest(files=files):
                self.assert_one_line(*self.run_with(files=files, DISPLAY=shared.xvfb.name),
                                     f"it may open no more files (its limit is {files}")

    def test_display_that_refuses_the_connection(self):
        with tempfile.TemporaryDirectory() as folder:
            cookie = os.path.join(folder, "cookie")
            write_cookie_file(cookie)
            xvfb = Xvfb(width=1280, height=1024, auth_file=cookie)
            try:
                for shown in (None, os.path.join(folder, "none")):
                    with self.subTest(xauthority=shown):
                        env = {"DISPLAY": xvfb.name}
                        if shown:
                            env["XAUTHORITY"] = shown
                        self.assert_one_line(*self.run_with(**env),
                                             f'"{xvfb.name}" refused the connection (',
                                             "uthoriz")
                # With the cookie it is let in, so the refusal above was the server's.
                env = dict(os.environ, DISPLAY=xvfb.name, XAUTHORITY=cookie)
                program = subprocess.Popen([program_path()], env=env, stderr=subprocess.PIPE)
                try:
                    self.assertTrue(wait_until(lambda: shows_window(program, env), 20, 0.05),
                                    program.stderr.read() if program.poll() else "no window")
                finally:
                    program.kill()
                    program.wait()
                    program.stderr.close()
            finally:
                xvfb.stop()


if __name__ == "__main__":
    unittest.main()
