"""The installed program, as a user's desktop finds it: the files a desktop program needs, the
package's metadata naming only what the builder gave, the menu entry's Exec line run from the
installed tree under Xvfb, showing the curve and ending with Esc, and the program in weston,
finding its own library there and loading no OpenGL.

usage: python3 tests/program/installed_test.py ROOT   (ROOT: where the package was unpacked, with
       its control files in ROOT/DEBIAN)

What the builder gave, to compare with (empty or unset: nothing given): CVVD_EXPECT_HOMEPAGE,
CVVD_EXPECT_BUGS_URL, CVVD_EXPECT_SCREENSHOT_URL, and CVVD_EXPECT_MAINTAINER (empty where the
maintainer comes from the builder's environment).
"""
import configparser
import gzip
import os
import re
import shlex
import sys
import unittest
import xml.etree.ElementTree as ElementTree

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.pictures import curve_shown  # noqa: E402
from harness.programs import Program, WaylandProgram  # noqa: E402
from harness.readings import mapped_files, opengl_loaded  # noqa: E402
from harness.servers import Weston, Xvfb  # noqa: E402

APP_ID = "org.cvvd.Cvvd"
ICON_SIZES = (16, 24, 32, 48, 128, 256)
# The main categories of desktop menus: an entry in more than one is listed more than once.
MAIN_CATEGORIES = {"AudioVideo", "Audio", "Video", "Development", "Education", "Game", "Graphics",
                   "Network", "Office", "Science", "Settings", "System", "Utility"}
# A name, then in angle brackets an address whose domain has a dot, as dpkg and lintian want.
MAINTAINER = re.compile(r"^[^<>,\"]*[^<>,\" ] <[^<>@\s]+@[^<>@\s]+\.[^<>@\s.]+>$")
URL = re.compile(rb"(?:https?|ftp)://[^\s\"'<>()\\]+")
MAIL = re.compile(rb"[\w.+-]+@[\w-]+(?:\.[\w-]+)+")
# The placeholder domains (RFC 2606): nothing the package says may sit there.
PLACEHOLDER = re.compile(rb"example\.(?:org|com|net)|\.example\b", re.IGNORECASE)
# Addresses that name no one's site but a standard: the SVG's namespace, the copyright file's
# format, and the forms of the changelog and the version numbers.
STANDARD = {b"http://www.w3.org/2000/svg",
            b"https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
            b"https://keepachangelog.com/en/1.1.0/", b"https://semver.org/"}


def given(name):
    return os.environ.get(name, "")


def share(*path):
    return os.path.join(ROOT, "usr", "share", *path)


def control():
    """The package's control file, as {field: value}."""
    fields = {}
    with open(os.path.join(ROOT, "DEBIAN", "control"), encoding="utf-8") as f:
        for line in f:
            if line[:1] not in (" ", "\t") and ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
    return fields


def desktop_entry():
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(share("applications", f"{APP_ID}.desktop"))
    return entry["Desktop Entry"]


def contents(path):
    """A file's bytes, unpacked where it is gzip's."""
    with open(path, "rb") as f:
        data = f.read()
    return gzip.decompress(data) if data[:2] == b"\x1f\x8b" else data


class InstalledTest(unittest.TestCase):
    def test_the_files_of_a_desktop_program_are_there(self):
        for path in (f"applications/{APP_ID}.desktop", f"metainfo/{APP_ID}.metainfo.xml",
                     f"icons/hicolor/scalable/apps/{APP_ID}.svg", "man/man6/cvvd.6.gz",
                     "doc/cvvd/copyright", "doc/cvvd/changelog.gz",
                     "doc/cvvd/changelog.Debian.gz"):
            self.assertTrue(os.path.isfile(share(path)), path)

    def test_the_icon_at_every_size(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = share("icons", "hicolor", f"{size}x{size}", "apps", f"{APP_ID}.png")
                with Image.open(path) as image:
                    self.assertEqual((image.format, image.size, image.mode),
                                     ("PNG", (size, size), "RGBA"))
                    opaque = sum(1 for a in image.getchannel("A").getdata() if a == 255)
                    self.assertGreater(opaque, size * size // 2, "a card, not a faint drawing")

    def test_the_menu_entry_matches_the_window_and_is_listed_once(self):
        desktop = desktop_entry()
        self.assertEqual(desktop["Icon"], APP_ID)
        self.assertEqual(desktop["StartupWMClass"], APP_ID)
        categories = desktop["Categories"]
        self.assertEqual(categories, "Education;Engineering;")
        self.assertEqual(len(MAIN_CATEGORIES & set(categories.split(";"))), 1)

    def test_the_control_file_names_what_the_builder_gave(self):
        fields = control()
        self.assertIn("libdecor-0-plugin-1-cairo",
                      [r.strip() for r in fields.get("Recommends", "").split(",")])
        self.assertRegex(fields["Maintainer"], MAINTAINER)
        if given("CVVD_EXPECT_MAINTAINER"):
            self.assertEqual(fields["Maintainer"], given("CVVD_EXPECT_MAINTAINER"))
        self.assertEqual(fields.get("Homepage", ""), given("CVVD_EXPECT_HOMEPAGE"))

    def test_the_release_notes(self):
        fields = control()
        with gzip.open(share("doc", "cvvd", "changelog.Debian.gz"), "rt", encoding="utf-8") as f:
            changelog = f.read().splitlines()
        self.assertEqual(changelog[0], f"cvvd ({fields['Version']}) unstable; urgency=medium")
        trailer = next(line for line in changelog if line.startswith(" -- "))
        self.assertRegex(trailer, r"^ -- (.+)  \w{3}, \d{2} \w{3} \d{4} \d\d:\d\d:\d\d \+0000$")
        self.assertEqual(trailer[4:].split("  ")[0], fields["Maintainer"])
        self.assertTrue(any(line.startswith("    - ") for line in changelog))

        component = ElementTree.parse(share("metainfo", f"{APP_ID}.metainfo.xml")).getroot()
        release = component.find("releases/release")
        # The package's version is the program's with the packaging's revision.
        self.assertEqual(release.get("version") + "-1", fields["Version"])
        self.assertRegex(release.get("date"), r"^\d{4}-\d{2}-\d{2}$")
        self.assertTrue(release.findall("description/ul/li"), "the release has no notes")

    def test_the_metadata_links_only_what_the_builder_gave(self):
        component = ElementTree.parse(share("metainfo", f"{APP_ID}.metainfo.xml")).getroot()
        urls = {url.get("type"): url.text for url in component.findall("url")}
        expected = {kind: given(name) for kind, name in (("homepage", "CVVD_EXPECT_HOMEPAGE"),
                                                         ("bugtracker", "CVVD_EXPECT_BUGS_URL"))
                    if given(name)}
        self.assertEqual(urls, expected)
        images = [image.text for image in component.findall("screenshots/screenshot/image")]
        self.assertEqual(images, [given("CVVD_EXPECT_SCREENSHOT_URL")] if
                         given("CVVD_EXPECT_SCREENSHOT_URL") else [])
        page = contents(share("man", "man6", "cvvd.6.gz")).decode()
        for section in ("ENVIRONMENT", "EXIT STATUS", "BUGS", "AUTHORS", "SEE ALSO"):
            self.assertIn(f"\n.SH {section}\n", page)
        if given("CVVD_EXPECT_BUGS_URL"):
            self.assertIn(f"\n.UR {given('CVVD_EXPECT_BUGS_URL')}\n", page)
        else:
            self.assertNotIn("\n.UR ", page)

    def test_what_software_centres_show(self):
        component = ElementTree.parse(share("metainfo", f"{APP_ID}.metainfo.xml")).getroot()
        # Software centres cut a longer summary at about 35 characters.
        self.assertLessEqual(len(component.findtext("summary")), 35)
        colours = {c.get("scheme_preference"): c.text for c in component.findall("branding/color")}
        self.assertEqual(set(colours), {"light", "dark"})
        self.assertEqual({c.text for c in component.findall("supports/control")},
                         {"keyboard", "pointing", "touch"})

    def test_no_address_is_made_up(self):
        # Every address in the package is one the builder gave (or the maintainer's, which the
        # control test checks), a standard's, or none at all.
        maintainer = re.search(r"<(.+)>", control()["Maintainer"]).group(1).encode()
        allowed = STANDARD | {given(name).encode() for name in (
            "CVVD_EXPECT_HOMEPAGE", "CVVD_EXPECT_BUGS_URL", "CVVD_EXPECT_SCREENSHOT_URL") if
            given(name)}
        mails = {maintainer} | {u[len(b"mailto:"):] for u in allowed if u.startswith(b"mailto:")}
        files = [os.path.join(folder, name) for folder, _, names in os.walk(ROOT) for name in names]
        self.assertGreater(len(files), 10)
        for path in files:
            data = contents(path)
            with self.subTest(path=os.path.relpath(path, ROOT)):
                self.assertIsNone(PLACEHOLDER.search(data))
                if data[:4] == b"\x7fELF":
                    continue
                for url in URL.findall(data):
                    self.assertIn(url.rstrip(b".,;"), allowed)
                for mail in MAIL.findall(data):
                    self.assertIn(mail, mails)

    def test_menu_entry_starts_the_program_and_esc_ends_it(self):
        desktop = desktop_entry()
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

    def test_on_wayland_it_finds_its_stand_in_and_loads_no_opengl(self):
        binary = os.path.join(ROOT, "usr", "bin", "cvvd")
        x = Xvfb(1600, 1200)
        weston = Weston(x)
        program = None
        try:
            program = WaylandProgram(weston, binary)
            self.assertIsNotNone(program.wait_for(curve_shown), "the curve never showed")
            loaded = mapped_files(program.proc.pid)
            stand_ins = [p for p in loaded if p.endswith("/cvvd-vulkan-stand-in.so")]
            self.assertEqual(len(stand_ins), 1, loaded)
            self.assertTrue(os.path.realpath(stand_ins[0]).startswith(os.path.realpath(ROOT)))
            self.assertFalse(opengl_loaded(program.proc.pid))
        finally:
            if program:
                program.stop()
            weston.stop()
            x.stop()


if __name__ == "__main__":
    ROOT = sys.argv.pop(1)
    unittest.main()
