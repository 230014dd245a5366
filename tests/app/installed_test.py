"""The installed program, as a user's desktop finds it: the menu entry's Exec
line run from the installed tree under Xvfb, showing the curve and ending with
Esc.

usage: python3 tests/app/installed_test.py ROOT   (ROOT: where the package was unpacked)
"""
import configparser
import os
import shlex
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xharness import Program, Xvfb, curve_shown  # noqa: E402

APP_ID = "org.cvvd.Cvvd"


class InstalledTest(unittest.TestCase):
    def test_the_files_of_a_desktop_program_are_there(self):
        share = os.path.join(ROOT, "usr", "share")
        for path in (f"applications/{APP_ID}.desktop", f"metainfo/{APP_ID}.metainfo.xml",
                     f"icons/hicolor/scalable/apps/{APP_ID}.svg",
                     f"icons/hicolor/48x48/apps/{APP_ID}.png",
                     f"icons/hicolor/128x128/apps/{APP_ID}.png",
                     f"icons/hicolor/256x256/apps/{APP_ID}.png", "man/man6/cvvd.6.gz",
                     "doc/cvvd/copyright"):
            self.assertTrue(os.path.isfile(os.path.join(share, path)), path)

    def test_menu_entry_starts_the_program_and_esc_ends_it(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.path.join(ROOT, "usr", "share", "applications", f"{APP_ID}.desktop"))
        desktop = entry["Desktop Entry"]
        self.assertEqual(desktop["Icon"], APP_ID)
        self.assertEqual(desktop["Terminal"], "false")
        command = shlex.split(desktop["Exec"])
        self.assertEqual(len(command), 1, "the entry passes the program nothing")
        # The entry names the program as PATH finds it; here PATH is the unpacked tree's.
        binary = os.path.join(ROOT, "usr", "bin", command[0])
        self.assertTrue(os.access(binary, os.X_OK), binary)

        x = Xvfb()
        program = Program(x, binary)
        try:
            self.assertIsNotNone(program.wait_for(curve_shown), "the curve never showed")
            program.park_pointer()
            program.xdotool("key", "Escape")
            status, _, err = program.wait_exit()
            self.assertEqual(status, 0)
            self.assertEqual(err, b"")
        finally:
            program.stop()
            x.stop()


if __name__ == "__main__":
    ROOT = sys.argv.pop(1)
    unittest.main()
