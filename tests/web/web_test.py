"""The program as a web page, as a student meets it through a link: the zip unzipped into an empty
folder, served on 127.0.0.1 (the gzip copies served where the browser takes them), opened in one
of three engines (engines.py) at a pixel ratio of 1 and of 2. The canvas's pixels are read the
same way in all of them (drawImage onto a 2D canvas, getImageData), compared with where the Linux
program puts the curve and the first revolution's trace at the page's density, and with the
program's own canvas in its memory, pixel for pixel.

usage: python3 tests/web/web_test.py [--engine=chromium|firefox|webkit] ZIP [COUNTING_DIR] [-v]
  COUNTING_DIR: where cvvd_counting.js and .wasm are, for the pace (Chromium)
  CVVD_POINTS: the expected-points tool of the Linux build
  CVVD_NODE_MODULES: where npm put puppeteer-core and axe-core
"""
import base64
import functools
import io
import math
import os
import shutil
import sys
import tempfile
import time
import unittest
import zipfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.dirname(__file__))
from engines import ENGINES, node_modules, open_engine  # noqa: E402
from site_server import Site  # noqa: E402
from harness.pictures import (RED, WHITE, count, curve_alone, curve_shown,  # noqa: E402
                              expected_points, shows_linkage)
from harness.programs import CAPTION  # noqa: E402
from harness.waits import wait_for_picture, wait_until  # noqa: E402
from harness.waits import held as pictures_held  # noqa: E402

ENGINE = "chromium"
ZIP_FILES = ["cvvd.js", "cvvd.js.gz", "cvvd.wasm", "cvvd.wasm.gz", "icon-192.png", "icon-512.png",
             "icon.svg", "index.html", "manifest.webmanifest", "page.css", "page.js", "sw.js"]


# The canvas's pixels, as every engine gives them: drawn onto a 2D canvas and read back.
READ_PICTURE = """
const canvas = document.getElementById("canvas");
if (!canvas.width || !canvas.height) return null;
const copy = document.createElement("canvas");
copy.width = canvas.width;
copy.height = canvas.height;
copy.getContext("2d").drawImage(canvas, 0, 0);
return copy.toDataURL("image/png");
"""
# How many pixels of the page's picture differ from the program's canvas, and the first.
AGAINST_CANVAS = """
const canvas = document.getElementById("canvas");
const copy = document.createElement("canvas");
copy.width = canvas.width;
copy.height = canvas.height;
const g = copy.getContext("2d");
g.drawImage(canvas, 0, 0);
const shown = g.getImageData(0, 0, copy.width, copy.height).data;
const drawn = Module.canvasPixels();
let differ = 0, first = -1;
for (let i = 0; i < shown.length; i += 4) {
  if (shown[i] !== drawn[i] || shown[i + 1] !== drawn[i + 1] || shown[i + 2] !== drawn[i + 2]) {
    if (first < 0) first = i / 4;
    differ += 1;
  }
}
return [differ, first % copy.width, Math.floor(first / copy.width)];
"""
# The timers, frames and intervals the page asks for over a second.
TIMERS_OVER_A_SECOND = """
const asked = [];
const names = ["setTimeout", "setInterval", "requestAnimationFrame"];
const saved = names.map(name => window[name]);
names.forEach((name, i) => {
  window[name] = function () { asked.push(name); return saved[i].apply(window, arguments); };
});
await new Promise(done => saved[0].call(window, done, 1000));
names.forEach((name, i) => { window[name] = saved[i]; });
return asked;
"""
CANVAS_SIZE = "const c = document.getElementById('canvas'); return [c.width, c.height]"
AXE = """
const script = document.createElement("script");
script.textContent = %s;
document.head.appendChild(script);
const result = await axe.run(document, {resultTypes: ["violations"]});
return result.violations.filter(v => v.impact === "serious" || v.impact === "critical")
  .map(v => v.id + ": " + v.help + " " + v.nodes.map(n => n.target.join(" ")).join(", "));
"""


def rect_of(page, selector):
    return page.run(f"const r = document.querySelector({selector!r}).getBoundingClientRect();"
                    "return [r.left, r.top, r.width, r.height];")


def centre(rect):
    return rect[0] + rect[2] / 2, rect[1] + rect[3] / 2


def picture(page):
    url = page.run(READ_PICTURE)
    if url is None:
        return None
    return Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))).convert("RGB")


def wait_for(page, predicate, timeout=15):
    return wait_for_picture(lambda: picture(page), lambda im: im is not None and predicate(im),
                            timeout)


def text_of(page, element_id):
    return page.run(f"return document.getElementById({element_id!r}).textContent")


def held(page, gap):
    return pictures_held(lambda: picture(page), gap, tries=1)


def all_white(image):
    return count(image, WHITE) == image.width * image.height


def setUpModule():
    global FOLDER, PROFILES, SITE
    FOLDER = tempfile.mkdtemp(prefix="cvvd-web-")
    PROFILES = tempfile.mkdtemp(prefix="cvvd-browsers-")  # the browsers' profiles, gone at the end
    with zipfile.ZipFile(ZIP) as z:
        z.extractall(FOLDER)
    SITE = Site(FOLDER)


def tearDownModule():
    SITE.stop()
    shutil.rmtree(FOLDER, ignore_errors=True)
    shutil.rmtree(PROFILES, ignore_errors=True)


@functools.lru_cache(maxsize=None)
def points(dpi):
    return expected_points(dpi)


class PageFixture:
    """One browser for the class at its pixel ratio and viewport, the page loaded anew for each
    test, and what the cases check the page with."""
    RATIO = 1
    VIEWPORT = (1100, 900)
    TOUCH = False

    @classmethod
    def setUpClass(cls):
        cls.page = open_engine(ENGINE, PROFILES, ratio=cls.RATIO, viewport=cls.VIEWPORT,
                               touch=cls.TOUCH)

    @classmethod
    def tearDownClass(cls):
        cls.page.quit()

    def setUp(self):
        self.started = time.monotonic()
        self.page.get(SITE.url)
        self.assertTrue(wait_until(lambda: self.page.run("return !!window.Module.picture"), 20),
                        "the program did not open its picture")
        self.dpi = self.page.run("return Module.dpi")
        self.curve, self.trace = points(self.dpi)

    def expected_dpi(self):
        return 96 * self.RATIO

    def press_on_canvas(self):
        x, y, w, h = rect_of(self.page, "#canvas")
        (self.page.tap if self.TOUCH else self.page.press)(x + 0.85 * w, y + 0.15 * h)

    def use_button(self, button_id):
        (self.page.tap if self.TOUCH else self.page.press)(*centre(rect_of(self.page,
                                                                           "#" + button_id)))

    def wait_for_linkage(self):
        self.assertIsNotNone(wait_for(self.page, lambda im: curve_shown(im, self.dpi) and
                                      shows_linkage(im)), "no curve and linkage on the canvas")

    def assert_canvas_shown(self):
        differ, x, y = self.page.run(AGAINST_CANVAS)
        self.assertEqual(differ, 0, f"{differ} pixels differ from the canvas, the first {x}, {y}")

    def assert_curve_alone(self):
        cleared = wait_for(self.page, lambda im: curve_alone(im, set(self.curve)) and
                           count(im, RED) == 0)
        self.assertIsNotNone(cleared, "the curve is not alone on the canvas")
        # Pixel for pixel the Linux program's picture at this density: its curve, on white.
        self.assertEqual(count(cleared, WHITE),
                         cleared.width * cleared.height - len(set(self.curve)))

    def assert_ended(self):
        white = wait_for(self.page, all_white)
        self.assertIsNotNone(white, "the program's end did not leave a white canvas")
        self.assertEqual(self.page.run(CANVAS_SIZE),
                         list(white.size))
        self.assertGreater(white.width, 0)
        self.assertTrue(wait_until(lambda: "ended" in text_of(self.page, "notice"), 5))
        self.assertFalse(self.page.run("return document.getElementById('notice').hidden"))
        self.assertEqual(text_of(self.page, "state"), "Status: ended")
        time.sleep(0.5)
        self.assertTrue(all_white(picture(self.page)))


class ButtonCases:
    """The page's buttons, by press or by tap."""

    def test_the_buttons_do_what_the_keys_do(self):
        self.wait_for_linkage()
        self.press_on_canvas()
        self.assertIsNotNone(held(self.page, 0.5))
        self.use_button("clear")
        self.assert_curve_alone()
        self.use_button("quit")
        self.assert_ended()
        self.assertTrue(self.page.run("return document.getElementById('quit').disabled"))


class PageCases(ButtonCases, PageFixture):
    """What every engine must show at its pixel ratio."""

    def test_title_caption_density_and_the_first_revolution(self):
        self.assertEqual(self.page.run("return document.querySelector('title').textContent"),
                         CAPTION)
        self.assertEqual(text_of(self.page, "caption"), CAPTION)
        self.assertEqual(self.dpi, self.expected_dpi())
        self.wait_for_linkage()
        print(f"{ENGINE} at {self.RATIO}: first curve and linkage "
              f"{1000 * (time.monotonic() - self.started):.0f} ms after the page was asked for")
        width = round(960 * self.dpi / 96)
        self.assertEqual(self.page.run(CANVAS_SIZE),
                         [width, round(660 * self.dpi / 96)])
        # One canvas pixel to a device pixel.
        css = rect_of(self.page, "#canvas")[2]
        self.assertAlmostEqual(css * self.page.run("return devicePixelRatio"), width, delta=0.5)
        self.assertTrue(self.page.run("return document.getElementById('loading').hidden"))
        self.assertEqual(text_of(self.page, "state"), "Status: running")
        time.sleep(3)
        image = picture(self.page)
        red = sum(1 for p in set(self.trace) if image.getpixel(p) == RED)
        self.assertGreater(red, 0.9 * len(set(self.trace)), f"{red} trace pixels red")

    def test_press_suspends_and_resumes_enter_and_other_keys(self):
        self.wait_for_linkage()
        self.press_on_canvas()
        self.assertTrue(wait_until(lambda: text_of(self.page, "state") == "Status: suspended", 5))
        still = held(self.page, 1.0)
        self.assertIsNotNone(still, "a press did not hold the picture")
        self.assert_canvas_shown()
        # Held, the program asks for no timer at all: it wakes only for input.
        self.assertEqual(self.page.run(TIMERS_OVER_A_SECOND), [])
        for key in ("a", "Space", "ArrowLeft", "7"):
            self.page.key(key)
        time.sleep(0.5)
        self.assertEqual(picture(self.page).tobytes(), still.tobytes(), "another key changed it")
        self.page.key("Enter")
        self.assert_curve_alone()
        self.assert_canvas_shown()
        self.press_on_canvas()
        self.wait_for_linkage()
        self.assertTrue(wait_until(lambda: text_of(self.page, "state") == "Status: running", 5))

    def test_a_resized_browser_window_leaves_the_picture(self):
        # Held, so that nothing is drawn again: a canvas sized anew would be blank.
        self.wait_for_linkage()
        self.press_on_canvas()
        self.assertTrue(wait_until(lambda: text_of(self.page, "state") == "Status: suspended", 5))
        size = self.page.run(CANVAS_SIZE)
        self.page.run("window.dispatchEvent(new Event('resize'))")
        time.sleep(0.5)
        self.assertEqual(self.page.run(CANVAS_SIZE), size)
        self.assert_canvas_shown()

    def test_esc_ends_it_for_good(self):
        self.wait_for_linkage()
        self.page.key("Escape")  # no click first: the page has the focus
        self.assert_ended()

    def test_accessibility(self):
        if self.RATIO != 1:
            self.skipTest("checked once an engine")
        role, label = self.page.run("const c = document.getElementById('canvas');"
                                    "return [c.getAttribute('role'), c.getAttribute('aria-label')]")
        self.assertEqual(role, "img")
        self.assertIn("valve-lift curve", label)
        live = self.page.run("const l = document.getElementById('live');"
                             "return [l.getAttribute('role'), l.getAttribute('aria-live'),"
                             "l.contains(document.getElementById('notice')),"
                             "l.contains(document.getElementById('state'))]")
        self.assertEqual(live, ["status", "polite", True, True])
        self.wait_for_linkage()
        modules = os.environ.get("CVVD_NODE_MODULES") or node_modules()
        with open(os.path.join(modules, "axe-core", "axe.min.js")) as f:
            import json
            found = self.page.run(AXE % json.dumps(f.read()))
        self.assertEqual(found, [], "serious or critical accessibility findings")


class AtRatio1(PageCases, unittest.TestCase):
    RATIO = 1


class AtRatio2(PageCases, unittest.TestCase):
    RATIO = 2


class Keyboard(PageFixture, unittest.TestCase):
    """Tab reaches the buttons, with the focus shown, and Enter on one is that button's."""

    def test_tab_to_the_buttons_and_enter_on_quit(self):
        self.wait_for_linkage()
        self.page.key("Tab")
        self.assertEqual(self.page.run("return document.activeElement.id"), "clear")
        ring = self.page.run("const s = getComputedStyle(document.activeElement);"
                             "return [s.outlineStyle, parseFloat(s.outlineWidth)]")
        self.assertNotEqual(ring[0], "none")
        self.assertGreaterEqual(ring[1], 2)
        self.page.key("Tab")
        self.assertEqual(self.page.run("return document.activeElement.id"), "quit")
        self.page.key("Enter")
        self.assert_ended()


class Phone(ButtonCases, PageFixture, unittest.TestCase):
    """A phone 390 x 844 CSS pixels at a pixel ratio of 3, with touch: the picture takes the
    width there is, drawn at the device's real density, and every command works by tap (the
    common case of the buttons, by tap, shows the whole curve one device pixel wide)."""
    RATIO = 3
    VIEWPORT = (390, 844)
    TOUCH = True

    @classmethod
    def setUpClass(cls):
        if ENGINE != "chromium":
            raise unittest.SkipTest("a phone's screen is emulated in Chromium")
        super().setUpClass()

    def expected_dpi(self):
        room = self.page.run("return document.getElementById('picture').clientWidth")
        return math.floor(96 * self.RATIO * min(room, 960) / 960)

    def test_fits_the_screen(self):
        self.assertLess(self.dpi, 96 * self.RATIO)
        self.assertEqual(self.dpi, self.expected_dpi())
        self.assertLessEqual(self.page.run("return document.documentElement.scrollWidth"), 390)
        x, y, w, h = rect_of(self.page, "#caption")
        self.assertLessEqual(x + w, 390)
        self.assertGreaterEqual(self.page.run(
            "return parseFloat(getComputedStyle(document.getElementById('caption')).fontSize)"),
            12)
        self.assertEqual(text_of(self.page, "caption"), CAPTION)
        for button in ("clear", "quit"):
            bx, by, bw, bh = rect_of(self.page, "#" + button)
            self.assertLessEqual(bx + bw, 390)
            self.assertGreaterEqual(bh, 44)
        width = self.page.run(CANVAS_SIZE)[0]
        self.assertEqual(width, round(960 * self.dpi / 96))
        self.assertAlmostEqual(rect_of(self.page, "#canvas")[2] * self.RATIO, width, delta=0.5)

    def test_tap_suspends_and_resumes(self):
        self.wait_for_linkage()
        self.press_on_canvas()
        self.assertIsNotNone(held(self.page, 1.0), "a tap did not hold the picture")
        self.assert_canvas_shown()
        self.press_on_canvas()
        self.wait_for_linkage()


class OtherRatios(unittest.TestCase):
    """Esc leaves a white canvas and the notice whatever the pixel ratio."""

    def test_esc_at_every_ratio(self):
        if ENGINE != "chromium":
            self.skipTest("Chromium sets any ratio; the others are tested at 1 and 2")
        for ratio in (1.25, 3):
            with self.subTest(ratio=ratio):
                case = type("At", (PageCases, unittest.TestCase), {"RATIO": ratio})(
                    "test_esc_ends_it_for_good")
                case.setUpClass()
                try:
                    case.setUp()
                    self.assertEqual(case.dpi, math.floor(96 * ratio))
                    case.test_esc_ends_it_for_good()
                finally:
                    case.tearDownClass()


class Offline(unittest.TestCase):
    """Once opened, the page opens again with no network; it shows that it loads meanwhile; it
    asks for no file it does not have."""

    def test_loading_then_offline(self):
        site = Site(FOLDER, delays={"cvvd.wasm": 1.5})
        page = open_engine(ENGINE, PROFILES)
        try:
            page.get(site.url)
            self.assertFalse(page.run("return document.getElementById('loading').hidden"))
            self.assertEqual(text_of(page, "state"), "Status: loading")
            self.assertIsNotNone(wait_for(page, lambda im: curve_shown(im)), "no first picture")
            self.assertTrue(page.run("return document.getElementById('loading').hidden"))
            self.assertIn("cvvd.wasm", site.gzipped)
            self.assertTrue(wait_until(lambda: page.run(
                "const names = await caches.keys();"
                "if (names.length !== 1) return false;"
                "const kept = await (await caches.open(names[0])).keys();"
                "return kept.length >= 10 && !!navigator.serviceWorker.controller;"), 20),
                "the page's files were not kept")
            self.assertEqual(site.missing, [])
            site.stop()
            page.get(site.url)
            self.assertIsNotNone(wait_for(page, lambda im: curve_shown(im) and shows_linkage(im)),
                                 "the page did not open again with no network")
        finally:
            page.quit()
            site.stop()


class PaceTest(unittest.TestCase):
    def test_pace_in_the_browser(self):
        if not os.environ.get("CVVD_WEB_COUNTING"):
            self.skipTest("no counting build")
        if ENGINE != "chromium":
            self.skipTest("the pace is read in one engine")
        site = Site(os.environ["CVVD_WEB_COUNTING"])
        page = open_engine(ENGINE, PROFILES)
        try:
            page.get(site.url + "counting.html")
            lines = wait_until(lambda: page.run(
                "return (window.lines || []).length >= 8 && window.lines"), 30, interval=0.5)
            self.assertTrue(lines, "the counting build printed too little")
            (t0, n0), (t1, n1) = [(float(a), int(b)) for a, b in
                                  (lines[1].split(), lines[-1].split())]
            pace = (n1 - n0) / (t1 - t0)
            print(f"pace in the browser: {pace:.1f} steps a second over {t1 - t0:.1f} s")
            self.assertLess(abs(pace - 10472) / 10472, 0.01)
        finally:
            page.quit()
            site.stop()


class TheZip(unittest.TestCase):
    def test_files(self):
        self.assertEqual(sorted(os.listdir(FOLDER)), ZIP_FILES)


if __name__ == "__main__":
    for arg in list(sys.argv[1:]):
        if arg.startswith("--engine="):
            ENGINE = arg.split("=", 1)[1]
            sys.argv.remove(arg)
    if ENGINE not in ENGINES:
        sys.exit(f"web_test.py: no engine {ENGINE}; one of {', '.join(ENGINES)}")
    ZIP = sys.argv.pop(1)
    if len(sys.argv) > 1 and os.path.isdir(sys.argv[1]):
        os.environ["CVVD_WEB_COUNTING"] = sys.argv.pop(1)
    unittest.main()
