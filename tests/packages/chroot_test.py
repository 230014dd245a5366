"""The package as a user of a Debian release takes it: installed with `apt install ./...` in a
clean chroot of that release, which brings what it depends on, the program started there on this
machine's Xvfb (its caption, the curve, Esc ending it with status 0), and `apt remove --purge`
leaving none of its files behind.

usage: python3 tests/packages/chroot_test.py CHROOT DEB   (CHROOT: a name scripts/chroot.sh made)
"""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from harness.pictures import curve_shown  # noqa: E402
from harness.programs import CAPTION, Program  # noqa: E402
from harness.servers import Xvfb  # noqa: E402

CHROOT_SH = os.path.join(HERE, "..", "..", "scripts", "chroot.sh")


class ChrootTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.changes = tempfile.TemporaryDirectory(prefix="cvvd-chroot-")

    @classmethod
    def tearDownClass(cls):
        cls.changes.cleanup()

    def inside(self, *command, display=False):
        """The command that runs command in the chroot, its changes kept for the next."""
        return ["bash", CHROOT_SH, "run", CHROOT, self.changes.name,
                *(["--display"] if display else []), "--bind", os.path.dirname(DEB), "--",
                "env", "-i", "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C.UTF-8",
                "DEBIAN_FRONTEND=noninteractive", *command]

    def run_inside(self, *command):
        done = subprocess.run(self.inside(*command), stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace")[-3000:])
        return done.stdout.decode()

    def test_installs_runs_and_goes_without_a_trace(self):
        self.run_inside("apt-get", "update", "-qq")
        self.run_inside("apt-get", "install", "-y", "-qq", "--no-install-recommends", DEB)
        files = [f for f in self.run_inside("dpkg", "-L", "cvvd").split("\n") if f.startswith("/")]
        self.assertIn("/usr/bin/cvvd", files)

        x = Xvfb()
        # The chroot's program on this machine's X server: chroot execs it, so the id the
        # harness finds its window by is the program's.
        os.environ["CVVD_EMULATOR"] = " ".join(self.inside(f"DISPLAY={x.name}", display=True))
        program = None
        try:
            program = Program(x, "/usr/bin/cvvd")
            self.assertEqual(program.caption(), CAPTION)
            self.assertIsNotNone(program.wait_for(curve_shown), "the curve never showed")
            program.park_pointer()
            program.xdotool("key", "Escape")
            status, _, err = program.wait_exit()
            self.assertEqual((status, err), (0, b""))
        finally:
            del os.environ["CVVD_EMULATOR"]
            if program:
                program.stop()
            x.stop()

        self.run_inside("apt-get", "remove", "--purge", "-y", "-qq", "cvvd")
        # Folders that other packages share stay.
        left = self.run_inside("sh", "-c", 'for f; do [ -d "$f" ] || [ ! -e "$f" ] || echo "$f"; done',
                               "-", *files)
        self.assertEqual(left, "", "left behind")


if __name__ == "__main__":
    CHROOT, DEB = sys.argv.pop(1), os.path.abspath(sys.argv.pop(1))
    unittest.main()
