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
  CVVD_SINGLE_PAGE: the single-file page, cvvd-VERSION.html
  CVVD_VERSION: the version the build carries
(ctest --preset web runs it for each engine.)
"""
import base64
import functools
import gzip
import hashlib
import html.parser
import io
import json
import math
import os
import re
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

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

ENGINE = "chromium"
ZIP_FILES = ["cvvd.js", "cvvd.js.gz", "cvvd.wasm", "cvvd.wasm.gz", "icon-192.png", "icon-512.png",
             "icon-maskable-512.png", "icon.svg", "index.html", "manifest.webmanifest", "page.css",
             "page.js", "sw.js"]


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


COURSE_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>A course</title></head>
<body><h1>Week 3: valve timing</h1>
%s
</body></html>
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
    STILL = False  # the system asks for reduced motion

    @classmethod
    def setUpClass(cls):
        cls.page = open_engine(ENGINE, PROFILES, ratio=cls.RATIO, viewport=cls.VIEWPORT,
                               touch=cls.TOUCH, still=cls.STILL)

    @classmethod
    def tearDownClass(cls):
        cls.page.quit()

    def url(self):
        return SITE.url

    def setUp(self):
        self.started = time.monotonic()
        self.page.get(self.url())
        self.assertTrue(wait_until(lambda: self.page.run("return !!window.Module.picture"), 20),
                        "the program did not open its picture")
        self.dpi = self.page.run("return Module.dpi")
        self.curve, self.trace = points(self.dpi)

    def expected_dpi(self):
        return 96 * self.RATIO

    def room_dpi(self):
        """The density for the room the picture's box gives, at most the desktop's size."""
        room = self.page.run("const b = document.getElementById('picture');"
                             "return Math.min(b.clientWidth, b.clientHeight * 960 / 660)")
        return math.floor(96 * self.RATIO * min(room, 960) / 960)

    def wait_for_state(self, state):
        self.assertTrue(wait_until(lambda: text_of(self.page, "state") == "Status: " + state, 5),
                        f"the status line is {text_of(self.page, 'state')!r}, not {state!r}")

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

    def test_the_buttons_do_what_the_mouse_and_the_keys_do(self):
        self.wait_for_linkage()
        self.assertEqual(text_of(self.page, "suspend"), "Suspend")
        self.use_button("suspend")
        self.wait_for_state("suspended")
        self.assertEqual(text_of(self.page, "suspend"), "Resume")
        self.assertIsNotNone(held(self.page, 0.5))
        self.use_button("suspend")
        self.wait_for_state("running")
        self.assertEqual(text_of(self.page, "suspend"), "Suspend")
        self.press_on_canvas()
        self.wait_for_state("suspended")
        self.assertIsNotNone(held(self.page, 0.5))
        self.use_button("clear")
        self.assert_curve_alone()
        self.use_button("quit")
        self.assert_ended()
        for button in ("suspend", "clear", "quit"):
            self.assertTrue(self.page.run(f"return document.getElementById({button!r}).disabled"))
        # Started again by a button, the page is loaded anew and runs.
        self.assertEqual(self.page.run("return document.activeElement.id"), "again")
        self.use_button("again")
        time.sleep(0.5)
        self.assertTrue(wait_until(lambda: self.page.run(
            "return !!(window.Module && Module.firstPicture)"), 20), "it did not start again")
        self.wait_for_linkage()
        self.wait_for_state("running")


# The layout shifts Chromium saw on the page so far, each with the ids of what moved.
LAYOUT_SHIFTS = """
const seen = [];
new PerformanceObserver(l => seen.push(...l.getEntries()))
  .observe({type: "layout-shift", buffered: true});
await new Promise(r => setTimeout(r, 100));
return seen.map(e => [e.value, e.sources.map(s => s.node && s.node.id).join(" ")]);
"""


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

    def test_the_program_is_fetched_from_the_page_head_once(self):
        self.wait_for_linkage()
        fetched = self.page.run(
            "return performance.getEntriesByType('resource').map(e => ["
            "e.name.split('/').pop().split('?')[0], e.initiatorType])"
            ".filter(e => e[0].startsWith('cvvd.'))")
        # cvvd.js by its preload, cvvd.wasm by the page's head, each once.
        self.assertEqual(sorted(fetched), [["cvvd.js", "link"], ["cvvd.wasm", "fetch"]])
        self.assertEqual(self.page.run("return typeof window.cvvdWasm"), "object")
        if ENGINE == "chromium":
            # The caption and the picture's box are laid out as the HTML gives them: nothing
            # moves as the page's script and the program arrive.
            self.assertEqual(self.page.run(LAYOUT_SHIFTS), [], "the page's layout shifted")

    def test_the_browsers_text_size_counts(self):
        if self.RATIO != 1:
            self.skipTest("checked once an engine")
        sizes = ("return ['caption', 'suspend', 'state'].map(id =>"
                 " parseFloat(getComputedStyle(document.getElementById(id)).fontSize))")
        before = self.page.run(sizes)
        self.page.run("document.documentElement.style.fontSize = '200%'")
        self.assertEqual(self.page.run(sizes), [2 * size for size in before])

    def test_keys_reach_the_page_in_a_frame_after_a_press(self):
        # The README's line for a course page, on a page of another origin.
        if self.RATIO != 1:
            self.skipTest("checked once an engine")
        with open(os.path.join(ROOT, "README.md")) as f:
            line = re.search(r'<iframe src="[^"]*"[^>]*></iframe>', f.read()).group(0)
        folder = tempfile.mkdtemp(prefix="cvvd-course-")
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write(COURSE_PAGE % re.sub(r'src="[^"]*"', f'src="{SITE.url}"', line))
        course = Site(folder, host="127.0.0.2")
        page = self.page
        try:
            page.get(course.url)
            self.assertTrue(wait_until(lambda: page.run_in_frame(
                "return !!(window.Module && Module.firstPicture)"), 20), "no picture in the frame")
            fx, fy, _, _ = rect_of(page, "iframe")
            x, y, w, h = page.run_in_frame("const r = document.getElementById('canvas')"
                                           ".getBoundingClientRect();"
                                           "return [r.left, r.top, r.width, r.height]")
            page.press(fx + x + 0.85 * w, fy + y + 0.15 * h)
            self.assertTrue(wait_until(lambda: page.run_in_frame(
                "return document.getElementById('state').textContent") == "Status: suspended",
                5))
            page.key("Escape")
            self.assertTrue(wait_until(lambda: page.run_in_frame(
                "return document.getElementById('state').textContent") == "Status: ended", 5),
                "Esc did not reach the page in its frame")
        finally:
            course.stop()
            shutil.rmtree(folder, ignore_errors=True)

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
    """Tab reaches the buttons, with the focus shown, and Enter or Space on one is that button's:
    Suspend and Resume with no pointer at all."""

    def test_tab_to_the_buttons_suspend_resume_and_quit(self):
        self.wait_for_linkage()
        self.page.key("Tab")
        self.assertEqual(self.page.run("return document.activeElement.id"), "suspend")
        ring = self.page.run("const s = getComputedStyle(document.activeElement);"
                             "return [s.outlineStyle, parseFloat(s.outlineWidth)]")
        self.assertNotEqual(ring[0], "none")
        self.assertGreaterEqual(ring[1], 2)
        self.page.key("Enter")
        self.wait_for_state("suspended")
        self.assertIsNotNone(held(self.page, 0.5), "Enter on Suspend did not hold the picture")
        self.page.key("Space")
        self.wait_for_state("running")
        self.wait_for_linkage()
        for button in ("clear", "quit"):
            self.page.key("Tab")
            self.assertEqual(self.page.run("return document.activeElement.id"), button)
        self.page.key("Enter")
        self.assert_ended()


class ReducedMotion(PageFixture, unittest.TestCase):
    """Where the system asks for reduced motion the page starts suspended and says so from its
    first paint (nothing moves when it holds); Resume starts it."""
    STILL = True

    def test_starts_suspended(self):
        self.wait_for_state("suspended")
        self.assertTrue(curve_shown(picture(self.page), self.dpi))
        self.assertIn("less motion", self.page.run(
            "return document.getElementById('live').innerText"))
        self.assertEqual(text_of(self.page, "suspend"), "Resume")
        if ENGINE == "chromium":
            self.assertEqual(self.page.run(LAYOUT_SHIFTS), [], "the page's layout shifted")
        self.assertIsNotNone(held(self.page, 1.0), "the picture moved")
        self.use_button("suspend")
        self.wait_for_state("running")
        self.assertIsNone(held(self.page, 0.3), "Resume did not start it")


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
        return self.room_dpi()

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
        self.wait_for_state("running")

    def test_a_swipe_on_the_picture_scrolls_the_page(self):
        self.wait_for_linkage()
        x, y, w, h = rect_of(self.page, "#canvas")
        self.page.swipe(x + w / 2, y + 0.8 * h, 0.6 * h)
        self.assertTrue(wait_until(lambda: self.page.run("return scrollY") > 0, 2),
                        "the page did not scroll")
        time.sleep(0.5)
        self.assertEqual(text_of(self.page, "state"), "Status: running", "a swipe suspended it")


class Screens(unittest.TestCase):
    """On a laptop, a landscape phone, at 200 % zoom and on a wide screen the caption, the
    picture and the buttons are on the screen at once, the picture as large as the room left
    allows (at most its desktop size, the frame centred), drawn at the density that room gives."""
    SCREENS = [  # CSS pixels, pixel ratio, touch
        ("a laptop", (1366, 657), 1, False),
        ("a landscape phone", (844, 390), 3, True),
        ("a laptop at 200 %", (683, 328), 2, False),
        ("a wide screen", (2560, 1440), 1, False),
    ]

    def test_caption_picture_and_buttons_on_screen(self):
        if ENGINE != "chromium":
            self.skipTest("screens are emulated in Chromium")
        for name, viewport, ratio, touch in self.SCREENS:
            with self.subTest(name):
                case = type("On", (PageFixture, unittest.TestCase), {
                    "RATIO": ratio, "VIEWPORT": viewport, "TOUCH": touch})("run")
                case.setUpClass()
                try:
                    case.setUp()
                    case.wait_for_linkage()
                    page = case.page
                    width, height = viewport
                    for selector in ("#caption", "#canvas", "#suspend", "#clear", "#quit"):
                        x, y, w, h = rect_of(page, selector)
                        self.assertGreaterEqual(min(x, y), 0, selector)
                        self.assertLessEqual(x + w, width + 0.5, selector)
                        self.assertLessEqual(y + h, height + 0.5, selector)
                    self.assertLessEqual(page.run("return document.documentElement.scrollWidth"),
                                         width)
                    self.assertEqual(case.dpi, case.room_dpi())
                    x, y, w, h = rect_of(page, "#canvas")
                    box = rect_of(page, "#picture")
                    # The picture fills its box in width or in height.
                    self.assertLess(min(box[2] - w, box[3] - h), 1 + 10 / ratio)
                    if width > 1000:  # beside the scroll bar, if any
                        inside = page.run("return document.documentElement.clientWidth")
                        frame = rect_of(page, "#frame")
                        self.assertAlmostEqual(frame[0], inside - frame[0] - frame[2], delta=1)
                finally:
                    case.tearDownClass()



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


def build_b(folder, into, sw_digests=None):
    """Another build of the page in `into`: folder's files with a mark in the page and in the
    program's js (which sets window.programBuild), the program asked for by its new name as a
    build names it, and a worker that names a new build and the new files' digests (or, given
    sw_digests, those instead: a worker that does not match the files served)."""
    shutil.copytree(folder, into)
    with open(os.path.join(into, "index.html")) as f:
        named = re.search(r"cvvd\.js\?([0-9a-f]{16})", f.read())
    program = named.group(1) if named else "cvvd.js"
    marks = {"index.html": lambda text: text.replace(
                 "<head>", '<head>\n<meta name="cvvd-build" content="B">', 1),
             "cvvd.js": lambda text: text + ';window.programBuild = "B";\n'}
    digests = {}
    for name in ("index.html", "page.js", "cvvd.js"):
        path = os.path.join(into, name)
        with open(path) as f:
            old = f.read()
        new = marks.get(name, lambda text: text)(old)
        if named:
            new = new.replace(program, program[::-1])
        with open(path, "w") as f:
            f.write(new)
        if os.path.exists(path + ".gz"):
            with open(path + ".gz", "wb") as f:
                f.write(gzip.compress(new.encode(), mtime=0))
        digests[hashlib.sha256(old.encode()).hexdigest()] = hashlib.sha256(new.encode()).hexdigest()
    with open(os.path.join(into, "sw.js")) as f:
        worker = f.read()
    digests.update(sw_digests or {})
    for was, now in digests.items():
        worker = worker.replace(was, now)
    build = re.search(r'"(?:cvvd-)?([0-9a-f]{16})"', worker).group(1)
    with open(os.path.join(into, "sw.js"), "w") as f:
        f.write(worker.replace(build, "b" * 16))


def page_build(page):
    """Which build the page is, and which its program's js is."""
    return page.run("const m = document.querySelector('meta[name=cvvd-build]');"
                    "return [m ? m.content : 'A', window.programBuild || 'A']")


def kept_builds(page):
    return page.run("return (await caches.keys()).filter(n => n.startsWith('cvvd-')).sort()")


class Updates(unittest.TestCase):
    """A returning visitor gets a new build, and one build's files, from a server that sends only
    Last-Modified, whose files the browser's cache holds as fresh."""

    def setUp(self):
        self.folders = tempfile.mkdtemp(prefix="cvvd-builds-")
        self.a = os.path.join(self.folders, "a")
        shutil.copytree(FOLDER, self.a)
        month_ago = time.time() - 30 * 86400
        for name in os.listdir(self.a):
            os.utime(os.path.join(self.a, name), (month_ago, month_ago))
        self.site = Site(self.a)
        self.page = open_engine(ENGINE, PROFILES)
        self.page.get(self.site.url)
        self.assertTrue(wait_until(lambda: self.page.run(
            "return !!navigator.serviceWorker.controller") and len(kept_builds(self.page)) == 1,
            20), "build A was not kept")
        self.first = kept_builds(self.page)

    def tearDown(self):
        self.page.quit()
        self.site.stop()
        shutil.rmtree(self.folders, ignore_errors=True)

    def load(self):
        self.page.get(self.site.url)
        self.assertTrue(wait_until(lambda: self.page.run("return !!window.Module.picture"), 20))

    def test_a_new_build_is_shown_by_the_second_load(self):
        build_b(self.a, os.path.join(self.folders, "b"))
        self.site.folder = os.path.join(self.folders, "b")
        self.load()
        self.assertEqual(page_build(self.page), ["A", "A"], "the kept page is shown first")
        self.assertTrue(wait_until(lambda: self.page.run(
            "return !document.getElementById('update').hidden"), 20),
            "the page did not say that a new version is ready")
        self.assertIn("new version", text_of(self.page, "update"))
        self.load()
        self.assertEqual(page_build(self.page), ["B", "B"], "the new build was not shown whole")
        kept = kept_builds(self.page)
        self.assertEqual(len(kept), 1)
        self.assertNotEqual(kept, self.first)

    def test_a_half_updated_server_leaves_the_old_build(self):
        # The new worker names a program the server does not have yet.
        with open(os.path.join(self.a, "cvvd.wasm"), "rb") as f:
            wasm = hashlib.sha256(f.read()).hexdigest()
        build_b(self.a, os.path.join(self.folders, "b"), {wasm: "0" * 64})
        self.site.folder = os.path.join(self.folders, "b")
        self.load()
        # The new worker is fetched and tried; its install fails, and nothing changes.
        self.page.run("const r = await navigator.serviceWorker.getRegistration();"
                      "await r.update().catch(() => null);")
        self.assertTrue(wait_until(lambda: self.page.run(
            "const r = await navigator.serviceWorker.getRegistration();"
            "return !r.installing && !r.waiting"), 20), "the new worker's install did not end")
        self.load()
        self.assertEqual(page_build(self.page), ["A", "A"])
        self.assertEqual(kept_builds(self.page), self.first)
        self.assertTrue(self.page.run("return document.getElementById('update').hidden"))


class FromDisk(PageFixture, unittest.TestCase):
    """The single file, opened from disk as a downloaded attachment is; and the zip's page,
    which cannot run from disk in every engine, saying so."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="cvvd-download-")
        shutil.copy(os.environ["CVVD_SINGLE_PAGE"], cls.folder)
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def url(self):
        return "file://" + os.path.join(self.folder, os.path.basename(
            os.environ["CVVD_SINGLE_PAGE"]))

    def test_the_single_file_runs_and_ends(self):
        self.wait_for_linkage()
        self.assertEqual(text_of(self.page, "caption"), CAPTION)
        self.use_button("suspend")
        self.wait_for_state("suspended")
        self.page.key("Escape")
        self.assert_ended()

    def test_the_zips_page_says_how_to_open_it(self):
        self.page.get("file://" + os.path.join(FOLDER, "index.html"))
        line = wait_until(lambda: text_of(self.page, "loading"), 5)
        self.assertIn("web server", line)
        self.assertIn(os.path.basename(os.environ["CVVD_SINGLE_PAGE"]), line)


class PageText(html.parser.HTMLParser):
    """The text of each element of the page, by id, and the paragraphs and list items of the
    explanation; the links and scripts of its head."""

    def __init__(self, text):
        super().__init__()
        self.by_id, self.blocks, self.links, self.scripts = {}, [], [], []
        self.open, self.about, self.block = [], False, None
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "link":
            self.links.append(attrs)
        elif tag == "script":
            self.scripts.append(attrs)
        if tag in ("meta", "link", "br", "input"):
            return
        self.open.append([attrs.get("id"), ""])
        if attrs.get("id") == "about":
            self.about = True
        if self.about and tag in ("p", "li"):
            self.block = ""

    def handle_endtag(self, tag):
        if tag in ("meta", "link", "br", "input"):
            return
        element, text = self.open.pop()
        if element:
            self.by_id[element] = text
        if self.open:
            self.open[-1][1] += text
        if self.block is not None and tag in ("p", "li"):
            self.blocks.append(" ".join(self.block.split()))
            self.block = None
        if element == "about":
            self.about = False

    def handle_data(self, data):
        if self.open:
            self.open[-1][1] += data
        if self.block is not None:
            self.block += data


def words(text):
    return " ".join(text.split())


class Files(unittest.TestCase):
    """What the zip and the single file hold, read as files: no browser needed."""

    def read(self, name):
        with open(os.path.join(FOLDER, name)) as f:
            return f.read()

    def test_the_zip_holds_the_page_files(self):
        self.assertEqual(sorted(os.listdir(FOLDER)), ZIP_FILES)

    def test_the_caption_and_the_program_are_in_the_page_head(self):
        page = PageText(self.read("index.html"))
        self.assertEqual(page.by_id["caption"], CAPTION)  # painted with no script
        self.assertIn("<title>" + CAPTION + "</title>", self.read("index.html"))
        # The program by addresses that name its build: a new program, a new address.
        with open(os.path.join(FOLDER, "cvvd.js"), "rb") as js, \
                open(os.path.join(FOLDER, "cvvd.wasm"), "rb") as wasm:
            program = hashlib.sha256(js.read() + wasm.read()).hexdigest()[:16]
        preloads = {link["href"]: link for link in page.links if link.get("rel") == "preload"}
        self.assertEqual(preloads["cvvd.js?" + program].get("as"), "script")
        self.assertIn(f'script.src = "cvvd.js?{program}"', self.read("page.js"))
        # The head's own script fetches the wasm; page.js waits for the parse.
        self.assertEqual(page.scripts, [{}, {"src": "page.js", "defer": None}])
        self.assertIn(f'window.cvvdWasm = fetch("cvvd.wasm?{program}"', self.read("index.html"))

    def test_the_page_names_its_build(self):
        version = os.environ["CVVD_VERSION"]
        self.assertEqual(PageText(self.read("index.html")).by_id["version"], "cvvd " + version)
        self.assertEqual(os.path.basename(os.environ["CVVD_SINGLE_PAGE"]), f"cvvd-{version}.html")

    def test_the_manifest(self):
        manifest = json.loads(self.read("manifest.webmanifest"))
        self.assertEqual(manifest["id"], "./")
        for key in ("background_color", "theme_color"):
            self.assertRegex(manifest[key], r"^#[0-9a-f]{6}$")
        maskable = [icon for icon in manifest["icons"] if icon.get("purpose") == "maskable"]
        self.assertEqual(len(maskable), 1)
        icon = Image.open(os.path.join(FOLDER, maskable[0]["src"]))
        self.assertEqual(f"{icon.width}x{icon.height}", maskable[0]["sizes"])
        # Its corners are the background, edge to edge; the drawing inside the safe zone.
        rgb = icon.convert("RGB")
        self.assertEqual({rgb.getpixel((x, y)) for x in (0, icon.width - 1)
                          for y in (0, icon.height - 1)}, {WHITE})

    def test_the_single_file(self):
        with open(os.environ["CVVD_SINGLE_PAGE"], "rb") as f:
            data = f.read()
        packed = len(gzip.compress(data, 9))
        print(f"single file: {len(data)} bytes, {packed} gzipped")
        self.assertLessEqual(packed, 150_000)
        page = PageText(data.decode())
        self.assertEqual(page.by_id["caption"], CAPTION)
        # Nothing to fetch: every address in it is the page's own.
        addresses = re.findall(rb'(?:src|href)="([^"#][^"]*)"', data)
        self.assertEqual([a for a in addresses if not a.startswith(b"data:")], [])

    def test_the_explanation_is_the_same_in_the_readme_and_the_metainfo(self):
        blocks = PageText(self.read("index.html")).blocks
        self.assertGreaterEqual(len(blocks), 4)
        for colour in ("Blue", "Red", "Green", "Black"):
            self.assertTrue(any(b.startswith(colour) for b in blocks), colour)
        with open(os.path.join(ROOT, "README.md")) as f:
            readme = words(f.read().split("\n## ", 1)[0].replace("\n- ", "\n"))
        with open(os.path.join(ROOT, "data", "org.cvvd.Cvvd.metainfo.xml.in")) as f:
            description = f.read().split("<description>", 1)[1].split("</description>")[0]
        description = words(html.unescape(re.sub(r"<[^>]+>", " ", description)))
        for block in blocks:
            self.assertIn(html.unescape(block), readme)
            self.assertIn(html.unescape(block), description)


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
