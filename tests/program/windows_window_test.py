"""cvvd.exe as a Windows user gets it, under wine on Xvfb: a windowed program with its icon,
version and manifest (read back with objdump and icoutils' wrestool); the release zip, unzipped
into an empty folder and run from there; its one-line messages on the console it was started
from, and in a message box when there is none; and the Windows Installer package, installed,
run from Program Files and removed again, in a wine prefix of its own.

usage: python3 tests/program/windows_window_test.py ZIP MSI VERSION UPGRADE [--installer|--others]
  (WINEPREFIX and the like set; UPGRADE: the same files as a package of a newer version; the
  installer's tests alone, or all the others)
"""
import fcntl
import io
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest
import zipfile
import xml.etree.ElementTree as ElementTree

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.pictures import (BLUE, RED, count, curve_alone, curve_shown,  # noqa: E402
                              expected_points, shows_linkage)
from harness.programs import (CAPTION, WineProgram, titled_windows, window_titled,  # noqa: E402
                              wine_env)
from harness.servers import Xvfb  # noqa: E402
from harness.waits import wait_until  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
FILES = ["cvvd.exe", "SDL2.dll", "README.txt", "LICENSE.txt", "SDL2-LICENSE.txt"]
ICON_SIZES = {16, 24, 32, 48, 256}
# What it says when SDL_VIDEODRIVER names a driver that shows nothing: a message it gives
# before it reaches for any display, so any console or desktop can be shown it.
NO_WINDOW_ENV = {"SDL_VIDEODRIVER": "dummy"}
NO_WINDOW_LINE = ('cvvd: cannot open its window: SDL_VIDEODRIVER names "dummy", a video driver '
                  'that shows no window')


def shows_curve(image):
    return curve_shown(image, curve=CURVE)


def resource(exe, kind, raw=True):
    """The first resource of that type (wrestool's number) in exe, as bytes; not raw, an icon
    group comes as a whole .ico file."""
    return subprocess.run(["wrestool", "-x", f"--type={kind}", *(["--raw"] if raw else []), exe],
                          check=True, capture_output=True).stdout


def ico_sizes(data):
    """The sizes of the pictures in an .ico file (a width of 0 is 256)."""
    reserved, kind, number = struct.unpack_from("<HHH", data, 0)
    assert (reserved, kind) == (0, 1), "not an icon file"
    return [data[6 + 16 * i] or 256 for i in range(number)]


def version_info(data):
    """VS_VERSIONINFO: the fixed file and product versions, and the strings."""
    strings, fixed = {}, None

    def node(at):
        nonlocal fixed
        length, value_length, kind = struct.unpack_from("<HHH", data, at)
        end = at + 6
        while data[end:end + 2] != b"\0\0":
            end += 2
        key = data[at + 6:end].decode("utf-16-le")
        value = (end + 2 + 3) & ~3
        if key == "VS_VERSION_INFO":
            signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from(
                "<6I", data, value)
            assert signature == 0xFEEF04BD
            fixed = [(ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
                     for ms, ls in ((file_ms, file_ls), (product_ms, product_ls))]
        if kind == 1 and value_length:
            strings[key] = data[value:at + length].decode("utf-16-le").split("\0")[0]
            return length
        child = (value + (value_length if kind == 0 else 2 * value_length) + 3) & ~3
        while child < at + length:
            child = (child + node(child) + 3) & ~3
        return length

    node(0)
    return fixed, strings


def symbols(binary):
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "--syms", binary], check=True,
                         capture_output=True, text=True).stdout
    return "no symbols" not in out


def rendered(size):
    """The icon as the build renders it: from the drawing for small sizes below 48 pixels."""
    drawing = "cvvd-small.svg" if size < 48 else "cvvd.svg"
    png = subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size),
                          os.path.join(ROOT, "data", drawing)], check=True,
                         capture_output=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGBA")


def ico_depths(data):
    """{size: bits per pixel} of the pictures in an .ico file."""
    number = struct.unpack_from("<H", data, 4)[0]
    return {data[6 + 16 * i] or 256: struct.unpack_from("<H", data, 6 + 16 * i + 6)[0]
            for i in range(number)}


def windows_version(version):
    return ".".join(map(str, windows_numbers(version)))


def windows_numbers(version):
    """The four numbers Windows keeps for a version: X.Y.Z.0 for a release, X.Y.Z.N for a
    snapshot N commits after it (X.Y.Z+gitN.HASH)."""
    release, _, snapshot = version.partition("+git")
    return tuple(int(n) for n in release.split(".")) + (int(snapshot.split(".")[0] or 0),)


class Unzipped(unittest.TestCase):
    """Tests of the zip's program, unzipped into an empty folder of the class's own."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        with zipfile.ZipFile(ZIP) as z:
            cls.names = z.namelist()
            z.extractall(cls.folder.name)
        cls.exe = os.path.join(cls.folder.name, f"cvvd-{VERSION}", "cvvd.exe")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()


class ZipContentsTest(Unzipped):
    """What the zip holds, and the exe in it (the package holds the same)."""

    def test_one_folder_with_the_program_its_library_and_texts(self):
        self.assertEqual(self.names, [f"cvvd-{VERSION}/"] + [f"cvvd-{VERSION}/{f}" for f in FILES])
        for text in ("README.txt", "LICENSE.txt", "SDL2-LICENSE.txt"):
            with open(os.path.join(self.folder.name, f"cvvd-{VERSION}", text), "rb") as f:
                lines = f.read().split(b"\n")
            self.assertTrue(all(line.endswith(b"\r") for line in lines[:-1]), text)

    def test_a_windowed_program_stripped_of_symbols(self):
        headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", self.exe], check=True,
                                 capture_output=True, text=True).stdout
        self.assertRegex(headers, r"Subsystem\s+00000002\s+\(Windows GUI\)")
        for binary in ("cvvd.exe", "SDL2.dll"):
            self.assertFalse(symbols(os.path.join(os.path.dirname(self.exe), binary)), binary)

    def test_the_icon_has_every_size_drawn_from_the_project_drawing(self):
        listing = subprocess.run(["wrestool", "-l", self.exe], check=True, capture_output=True,
                                 text=True).stdout
        self.assertIn("type=group_icon", listing)
        icon = resource(self.exe, 14, raw=False)
        self.assertEqual(sorted(ico_sizes(icon)), sorted(ICON_SIZES))
        pictures = Image.open(io.BytesIO(icon)).ico
        for size in ICON_SIZES:
            picture = pictures.getimage((size, size)).convert("RGBA")
            self.assertEqual(picture.size, (size, size))
            opaque = sum(1 for p in picture.getdata() if p[3] == 255)
            self.assertGreater(opaque, size * size // 2, f"{size}: a card, not a faint drawing")
        # Every one in full colour with its alpha, so that its edges are smooth on any
        # taskbar, and each the drawing for its size, pixel for pixel.
        self.assertEqual(set(ico_depths(icon).values()), {32})
        for size in ICON_SIZES:
            self.assertEqual(pictures.getimage((size, size)).convert("RGBA").tobytes(),
                             rendered(size).tobytes(), size)

    def test_the_version_is_the_project_version(self):
        fixed, strings = version_info(resource(self.exe, 16))
        numbers = windows_numbers(VERSION)
        self.assertEqual(fixed, [numbers, numbers])
        self.assertEqual(strings["ProductVersion"], VERSION)
        self.assertEqual(strings["FileVersion"], VERSION)
        self.assertEqual(strings["ProductName"], "CVVD Mechanism")
        self.assertEqual(strings["CompanyName"], "The cvvd developers")
        self.assertEqual(strings["OriginalFilename"], "cvvd.exe")
        self.assertTrue(strings["FileDescription"])
        self.assertRegex(strings["LegalCopyright"], r"^Copyright .*The cvvd developers.*MIT")

    def test_the_manifest(self):
        manifest = ElementTree.fromstring(resource(self.exe, 24))

        def texts(tag):
            return [e.text for e in manifest.iter() if e.tag.endswith("}" + tag)]

        def attributes(tag, name):
            return [e.get(name) for e in manifest.iter() if e.tag.endswith("}" + tag)]

        self.assertEqual(texts("dpiAwareness"), ["PerMonitorV2, PerMonitor"])
        self.assertEqual(texts("activeCodePage"), ["UTF-8"])
        self.assertIn("Microsoft.Windows.Common-Controls", attributes("assemblyIdentity", "name"))
        self.assertIn("6.0.0.0", attributes("assemblyIdentity", "version"))
        self.assertIn(windows_version(VERSION), attributes("assemblyIdentity", "version"))
        # Windows 10 and 11, and 7.
        self.assertIn("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", attributes("supportedOS", "Id"))
        self.assertIn("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", attributes("supportedOS", "Id"))
        self.assertEqual(attributes("requestedExecutionLevel", "level"), ["asInvoker"])


class ZipTest(Unzipped):
    """The zip, unzipped into an empty folder, and the program run from there."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.xvfb = Xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.stop()
        super().tearDownClass()

    def setUp(self):
        self.program = WineProgram(self.xvfb, self.exe, CAPTION)
        self.program.park_pointer()

    def tearDown(self):
        self.program.stop()

    def test_picture_click_enter_and_esc(self):
        image = self.program.wait_for(lambda im: shows_curve(im) and shows_linkage(im), timeout=10)
        self.assertIsNotNone(image, "no curve and moving linkage")
        self.program.xdotool("click", "1")
        held = self.program.held_picture()
        self.assertIsNotNone(held, "a click did not hold the picture")
        self.program.xdotool("key", "Return")
        if CURVE:
            # The Linux program's curve, whole and alone.
            cleared = self.program.wait_for(lambda im: curve_alone(im, CURVE))
        else:
            cleared = self.program.wait_for(
                lambda im: shows_curve(im) and count(im, RED) + count(im, BLUE) == 0)
        self.assertIsNotNone(cleared, "Enter did not clear the traces and keep the curve")
        self.program.xdotool("click", "1")
        self.assertIsNotNone(self.program.wait_for(shows_linkage), "a click did not resume it")
        self.program.xdotool("key", "Escape")
        status, _, _ = self.program.wait_exit(timeout=10)
        self.assertEqual(status, 0)

    def test_the_close_request_ends_it(self):
        self.assertIsNotNone(self.program.wait_for(shows_curve, timeout=10))
        self.program.request_close()
        status, _, _ = self.program.wait_exit(timeout=10)
        self.assertEqual(status, 0)


def on_console(args, env, cwd, timeout=60):
    """Runs wine ARGS with a terminal, wide enough for a line not to wrap, as its console: wine
    gives the console program a console of its own there. Returns the status and what the
    console showed, less its control sequences."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 400, 0, 0))
    proc = subprocess.Popen(["wine", *args], stdin=slave, stdout=slave, stderr=slave, env=env,
                            cwd=cwd, start_new_session=True)
    os.close(slave)
    shown = b""
    deadline = time.monotonic() + timeout
    try:
        while select.select([master], [], [], max(0, deadline - time.monotonic()))[0]:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal's last user is gone
                break
            if not chunk:
                break
            shown += chunk
        status = proc.wait(max(1, deadline - time.monotonic()))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.close(master)
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07", "", shown.decode(errors="replace"))
    return status, [line.strip() for line in text.replace("\r", "\n").split("\n") if line.strip()]


class StartTest(Unzipped):
    """A windowed program: started as Explorer starts it, its window alone opens, with no console
    of its own; its lines still reach whoever started it."""

    def test_started_as_explorer_starts_it_only_its_window_opens_and_takes_keys(self):
        # Through the shell, with no console and no standard streams.
        xvfb = Xvfb()
        try:
            program = WineProgram(xvfb, ["start", "/wait", "/unix", self.exe], CAPTION)
            try:
                program.park_pointer()
                self.assertIsNotNone(program.wait_for(shows_curve, timeout=10))
                self.assertEqual([name for window, name in titled_windows(xvfb.display)
                                  if window.id != program.window.id], [])
                # No click first: it has the keyboard already.
                program.xdotool("key", "Escape")
                self.assertEqual(program.wait_exit(timeout=10)[0], 0)
            finally:
                program.stop()
        finally:
            xvfb.stop()

    def test_started_from_a_console_its_line_reaches_the_console(self):
        env = wine_env(dict(os.environ, **NO_WINDOW_ENV))
        env.pop("DISPLAY", None)
        status, shown = on_console(["cmd", "/c", "cvvd.exe"], env, os.path.dirname(self.exe))
        self.assertEqual(status, 1, shown)
        self.assertIn(NO_WINDOW_LINE, shown)

    def test_started_with_no_console_its_line_shows_in_a_message_box(self):
        # As Explorer starts it.
        xvfb = Xvfb()
        try:
            env = wine_env(dict(xvfb.env(), **NO_WINDOW_ENV))
            proc = subprocess.Popen(["wine", "start", "/wait", "/unix", self.exe], env=env,
                                    cwd=os.path.dirname(self.exe), stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                box = wait_until(lambda: window_titled(xvfb.display, "cvvd")
                                 if proc.poll() is None else "ended", 60, 0.1)
                self.assertNotIn(box, (None, "ended"), f"no message box (status {proc.poll()})")
                subprocess.run(["xdotool", "windowfocus", "--sync", str(box.id), "key", "Return"],
                               env=xvfb.env(), check=True, timeout=60)
                self.assertEqual(proc.wait(30), 1)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
        finally:
            xvfb.stop()


def packed(guid):
    """A GUID as Windows Installer writes it into the registry."""
    hex_digits = guid.strip("{}").replace("-", "").upper()
    parts = [hex_digits[0:8], hex_digits[8:12], hex_digits[12:16]]
    pairs = [hex_digits[i:i + 2] for i in range(16, 32, 2)]
    return "".join(p[::-1] for p in parts) + "".join(p[::-1] for p in pairs)


def shortcut(path):
    """A Shell Link (.lnk): the local path it points at and its strings (icon, working dir)."""
    with open(path, "rb") as f:
        data = f.read()
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = struct.unpack_from("<I", data, 0)[0]
    if flags & 0x01:  # the target as an item list
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if flags & 0x02:  # where the target is
        size, _, info_flags, _, base = struct.unpack_from("<5I", data, at)
        if info_flags & 0x01:
            target = data[at + base:data.index(b"\0", at + base)].decode("latin-1")
        at += size
    strings = {}
    wide = flags & 0x80
    for bit, name in ((0x04, "name"), (0x08, "relative path"), (0x10, "working folder"),
                      (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            length = struct.unpack_from("<H", data, at)[0] * (2 if wide else 1)
            text = data[at + 2:at + 2 + length].decode("utf-16-le" if wide else "latin-1")
            strings[name] = text.rstrip("\0")
            at += 2 + length
    return target, strings


def registry(env, key):
    """wine reg query KEY /s: {key: {value name: value}}."""
    out = subprocess.run(["wine", "reg", "query", key, "/s"], env=env, capture_output=True,
                         text=True, errors="replace", timeout=120).stdout
    keys, current = {}, None
    for line in out.splitlines():
        if line.startswith("HKEY_"):
            current = keys.setdefault(line.strip(), {})
        elif current is not None and line.startswith("    "):
            fields = re.split(" {4}", line.strip(), maxsplit=2)
            current[fields[0]] = fields[2] if len(fields) == 3 else ""
    return keys


def files(folder):
    found = set()
    for top, dirs, names in os.walk(folder):
        for name in dirs + names:
            found.add(os.path.relpath(os.path.join(top, name), folder))
    return found


UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
START_MENUS = ["ProgramData/Microsoft/Windows/Start Menu/Programs",
               # Where wine's installer puts an install for all users' shortcuts, for now.
               "users/{user}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"]
UPGRADE_CODE = "{55A45778-A34A-4796-ACC3-4C67940F77E3}"


def msi_table(msi, table):
    """A table of the package, as msiinfo exports it: a list of {column: value}."""
    lines = subprocess.run(["msiinfo", "export", msi, table], check=True, capture_output=True,
                           text=True).stdout.splitlines()
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:]]


class PackageTablesTest(unittest.TestCase):
    def test_the_binaries_carry_their_versions(self):
        # Windows Installer replaces a file with a versioned one only when it is newer.
        files = {row["File"]: row for row in msi_table(MSI, "File")}
        self.assertEqual((files["cvvd.exe"]["Version"], files["cvvd.exe"]["Language"]),
                         (windows_version(VERSION), "1033"))
        with tempfile.TemporaryDirectory() as folder, zipfile.ZipFile(ZIP) as z:
            fixed, _ = version_info(resource(z.extract(f"cvvd-{VERSION}/SDL2.dll", folder), 16))
        self.assertEqual(files["SDL2.dll"]["Version"], ".".join(map(str, fixed[0])))
        self.assertEqual(files["README.txt"]["Version"], "")

    def test_a_snapshot_replaces_another_of_its_release(self):
        # Windows Installer compares three numbers of four: the major upgrade takes in the
        # release's own version (msidbUpgradeAttributesVersionMaxInclusive).
        upgrade = [row for row in msi_table(MSI, "Upgrade")
                   if row["ActionProperty"] == "WIX_UPGRADE_DETECTED"]
        self.assertEqual([(row["VersionMax"], int(row["Attributes"]) & 0x200) for row in upgrade],
                         [(windows_version(VERSION), 0x200)])


class InstallerTest(unittest.TestCase):
    """msiexec /i and /x, silent, in a copy of the wine prefix that never had the program. Each
    test leaves it as it found it; they run in the order of their names, and the last ends the
    prefix's server to read the registry it leaves, after both."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="cvvd-msi-")
        cls.prefix = os.path.join(cls.scratch, "wine")
        subprocess.run(["cp", "-a", "--reflink=auto", os.environ["WINEPREFIX"], cls.prefix],
                       check=True)
        cls.xvfb = Xvfb()
        cls.env = wine_env(cls.xvfb.env(), cls.prefix)
        # One server, and the prefix's services started once, for the whole test: Debian's
        # server ends with its last program, and each command would start them again, for
        # seconds. They keep what their first program was given as its standard streams.
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-p"], env=cls.env, check=True, **quiet)
        subprocess.run(["wine", "wineboot"], env=cls.env, check=True, timeout=120, **quiet)
        cls.drive = os.path.join(cls.prefix, "drive_c")
        cls.user = next(u for u in os.listdir(os.path.join(cls.drive, "users"))
                        if u not in ("Public", "public"))

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.env, check=False)
        cls.xvfb.stop()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def msiexec(self, action, package=None):
        return subprocess.run(["wine", "msiexec", action, package or MSI, "/qn"], env=self.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=300).returncode

    def shortcuts(self):
        places = [os.path.join(self.drive, m.format(user=self.user), "CVVD Mechanism.lnk")
                  for m in START_MENUS]
        return [p for p in places if os.path.exists(p)]

    def entries(self):
        return {k: v for k, v in registry(self.env, UNINSTALL).items()
                if v.get("DisplayName") == "CVVD Mechanism"}

    def unix_path(self, windows_path):
        self.assertRegex(windows_path, r"^[Cc]:\\")
        return os.path.join(self.drive, *windows_path[3:].split("\\"))

    def test_installs_runs_and_uninstalls_cleanly(self):
        before = files(self.drive)
        self.assertEqual(self.msiexec("/i"), 0, "msiexec /i failed")

        # Program Files\cvvd holds the very files of the zip.
        installed = os.path.join(self.drive, "Program Files", "cvvd")
        self.assertEqual(sorted(os.listdir(installed)), sorted(FILES))
        with zipfile.ZipFile(ZIP) as z:
            for name in FILES:
                with open(os.path.join(installed, name), "rb") as f:
                    self.assertEqual(f.read(), z.read(f"cvvd-{VERSION}/{name}"), name)

        # The Start menu's shortcut, to the program, with its icon.
        links = self.shortcuts()
        self.assertEqual(len(links), 1, "one shortcut \"CVVD Mechanism\" in a Start menu")
        target, strings = shortcut(links[0])
        self.assertEqual(target.lower(), r"c:\program files\cvvd\cvvd.exe")
        self.assertEqual(strings["working folder"].rstrip("\\").lower(), r"c:\program files\cvvd")
        with open(self.unix_path(strings["icon"]), "rb") as f:
            self.assertEqual(sorted(ico_sizes(f.read())), sorted(ICON_SIZES))

        # Apps & features: one entry, with the version, the publisher, its icon and its removal.
        entries = self.entries()
        self.assertEqual(len(entries), 1, entries)
        key, entry = next(iter(entries.items()))
        code = key.rsplit("\\", 1)[1]
        self.assertEqual(entry["DisplayVersion"], windows_version(VERSION))
        self.assertEqual(entry["Publisher"], "The cvvd developers")
        self.assertEqual(entry["UninstallString"].lower(), f"msiexec.exe /x{code}".lower())
        product = registry(self.env, "HKLM\\Software\\Classes\\Installer\\Products\\" +
                           packed(code))
        icon = next(v["ProductIcon"] for v in product.values() if "ProductIcon" in v)
        with open(self.unix_path(icon), "rb") as f:
            self.assertEqual(sorted(ico_sizes(f.read())), sorted(ICON_SIZES))

        # From Program Files: the caption and the picture, and Esc ends it with 0.
        program = WineProgram(self.xvfb, r"C:\Program Files\cvvd\cvvd.exe", CAPTION, self.prefix)
        try:
            program.park_pointer()
            self.assertIsNotNone(program.wait_for(
                lambda im: shows_curve(im) and shows_linkage(im), timeout=10))
            program.xdotool("key", "Escape")
            self.assertEqual(program.wait_exit(timeout=10)[0], 0)
        finally:
            program.stop()

        self.assertEqual(self.msiexec("/x"), 0, "msiexec /x failed")
        self.assertEqual(self.entries(), {})
        self.assertEqual(self.shortcuts(), [])
        # Every file it put there gone; the installer's own folder stays, empty, as on Windows.
        self.assertEqual(files(self.drive) - before - {os.path.join("windows", "Installer")},
                         set())
        self.assertEqual(os.listdir(os.path.join(self.drive, "windows", "Installer")), [])
        # And nothing in the registry names it: the server writes it out as it ends.
        subprocess.run(["wineserver", "-k"], env=self.env, check=True, timeout=120)
        for hive in ("system.reg", "user.reg"):
            with open(os.path.join(self.prefix, hive), encoding="utf-8", errors="replace") as f:
                text = f.read().upper()
            for left in (code.upper(), packed(code), packed(UPGRADE_CODE), "CVVD"):
                self.assertNotIn(left, text, hive)

    def test_a_newer_package_replaces_an_older_one(self):
        self.assertEqual(self.msiexec("/i"), 0, "msiexec /i failed")
        self.assertEqual([e["DisplayVersion"] for e in self.entries().values()],
                         [windows_version(VERSION)])
        self.assertEqual(self.msiexec("/i", UPGRADE), 0, "msiexec /i of the newer one failed")
        newer = re.fullmatch(r"cvvd-(.*)-x64\.msi", os.path.basename(UPGRADE)).group(1)
        self.assertEqual([e["DisplayVersion"] for e in self.entries().values()],
                         [windows_version(newer)])
        self.assertEqual(len(self.shortcuts()), 1)
        self.assertEqual(self.msiexec("/x", UPGRADE), 0, "msiexec /x of the newer one failed")
        self.assertEqual(self.entries(), {})
        self.assertFalse(os.path.exists(os.path.join(self.drive, "Program Files", "cvvd")))


def part(which):
    """The test classes of one part: the installer's, which has a wine prefix of its own and can
    run beside the others, or the others."""
    cases = [name for name, value in globals().items()
             if isinstance(value, type) and issubclass(value, unittest.TestCase)]
    return [name for name in cases if (name == "InstallerTest") == (which == "--installer")]


if __name__ == "__main__":
    ZIP, MSI, VERSION, UPGRADE = sys.argv[1:5]
    del sys.argv[1:5]
    ZIP, MSI, UPGRADE = map(os.path.abspath, (ZIP, MSI, UPGRADE))
    which = sys.argv.pop(1) if sys.argv[1:2] in (["--installer"], ["--others"]) else None
    # With the Linux build's expected-points tool the curve is compared pixel for pixel.
    CURVE = set(expected_points()[0]) if os.environ.get("CVVD_POINTS") else None
    unittest.main(defaultTest=part(which) if which else None)
