"""The program as a web page, as a student meets it through a link: the zip
unzipped into an empty folder, served on 127.0.0.1, opened in headless
Chromium (Debian's, driven by selenium). The canvas's own pixels are read
(toDataURL), compared with where the Linux program puts the curve and the
first revolution's trace.

usage: python3 tests/web/web_test.py ZIP [COUNTING_DIR]
  COUNTING_DIR: where cvvd_counting.js and .wasm are, for the pace
  CVVD_POINTS: the expected-points tool of the Linux build
"""
import base64
import functools
import http.server
import io
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest
import zipfile

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "app"))
from window_test import CAPTION  # noqa: E402
from xharness import (RED, WHITE, count, curve_alone, curve_shown, expected_points,  # noqa: E402
                      held, shows_linkage, wait_for_picture)


class Site:
    """A folder served on 127.0.0.1, on a free port, from a thread."""

    def __init__(self, folder):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        handler = functools.partial(Quiet, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def browser():
    options = Options()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for arg in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--window-size=1100,900",
                f"--user-data-dir={tempfile.mkdtemp(prefix='chromium-', dir=PROFILES)}"):
        options.add_argument(arg)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    return webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                            options=options)


def canvas_image(driver):
    url = driver.execute_script("return document.getElementById('canvas').toDataURL('image/png')")
    return Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))).convert("RGB")


def wait_for(driver, predicate, timeout=10):
    return wait_for_picture(lambda: canvas_image(driver), predicate, timeout, interval=0.05)


def setUpModule():
    global FOLDER, PROFILES, SITE, CURVE, TRACE
    FOLDER = tempfile.mkdtemp(prefix="cvvd-web-")
    PROFILES = tempfile.mkdtemp(prefix="cvvd-chromium-")  # each browser's profile, gone at the end
    with zipfile.ZipFile(ZIP) as z:
        z.extractall(FOLDER)
    SITE = Site(FOLDER)
    CURVE, TRACE = expected_points()


def tearDownModule():
    SITE.stop()
    shutil.rmtree(FOLDER, ignore_errors=True)
    shutil.rmtree(PROFILES, ignore_errors=True)


class PageTest(unittest.TestCase):
    def setUp(self):
        self.driver = browser()
        self.started = time.monotonic()
        self.driver.get(SITE.url)
        self.curve = set(CURVE)

    def tearDown(self):
        self.driver.quit()

    def held_picture(self, gap=1.0):
        return held(lambda: canvas_image(self.driver), gap, tries=1)

    def press_on_canvas(self):
        canvas = self.driver.find_element(By.ID, "canvas")
        ActionChains(self.driver).move_to_element_with_offset(canvas, 350, -230).click().perform()

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def test_the_zip_and_the_title(self):
        self.assertEqual(sorted(os.listdir(FOLDER)), ["cvvd.js", "cvvd.wasm", "index.html"])
        self.assertEqual(
            self.driver.execute_script("return document.querySelector('title').textContent"),
            CAPTION)
        self.assertEqual(self.driver.find_element(By.ID, "caption").get_attribute("textContent"),
                         CAPTION)

    def test_curve_linkage_and_the_first_revolutions_trace(self):
        image = wait_for(self.driver, lambda im: curve_shown(im, curve=CURVE) and shows_linkage(im))
        self.assertIsNotNone(image, "no curve and linkage on the canvas")
        print(f"first curve and linkage {1000 * (time.monotonic() - self.started):.0f} ms "
              "after the page was asked for")
        time.sleep(3)
        image = canvas_image(self.driver)
        on_trace = set(TRACE)
        red = sum(1 for p in on_trace if image.getpixel(p) == RED)
        self.assertGreater(red, 0.9 * len(on_trace), f"{red} of {len(on_trace)} trace pixels red")

    def test_press_suspends_and_resumes_enter_and_other_keys(self):
        self.assertIsNotNone(wait_for(self.driver, shows_linkage))
        self.press_on_canvas()
        held = self.held_picture()
        self.assertIsNotNone(held, "a press did not hold the picture")
        self.keys("a", Keys.SPACE, Keys.TAB, Keys.ARROW_LEFT, "7")
        self.assertIsNotNone(self.held_picture(0.5), "another key changed the picture")
        self.assertEqual(canvas_image(self.driver).tobytes(), held.tobytes())
        self.keys(Keys.ENTER)
        cleared = wait_for(self.driver,
                           lambda im: curve_alone(im, self.curve) and count(im, RED) == 0)
        self.assertIsNotNone(cleared, "Enter did not leave the curve alone")
        # Pixel for pixel the Linux program's picture after Enter: its curve, on white.
        self.assertEqual(count(cleared, WHITE), cleared.width * cleared.height - len(self.curve))
        self.press_on_canvas()
        self.assertIsNotNone(wait_for(self.driver, shows_linkage), "a press did not resume it")

    def test_esc_ends_it_for_good(self):
        self.assertIsNotNone(wait_for(self.driver, shows_linkage))
        self.keys(Keys.ESCAPE)  # no click first: the page has the focus
        white = wait_for(self.driver, lambda im: count(im, WHITE) == im.width * im.height)
        self.assertIsNotNone(white, "Esc did not leave a white canvas")
        time.sleep(1)
        self.assertEqual(count(canvas_image(self.driver), WHITE), white.width * white.height)
        notice = self.driver.find_element(By.ID, "notice")
        self.assertTrue(notice.is_displayed())
        self.assertIn("ended", notice.text)


@unittest.skipUnless(len(sys.argv) > 2 or os.environ.get("CVVD_WEB_COUNTING"),
                     "no counting build")
class PaceTest(unittest.TestCase):
    def test_pace_in_the_browser(self):
        folder = os.environ.get("CVVD_WEB_COUNTING")
        site = Site(folder)
        driver = browser()
        try:
            driver.get(site.url + "counting.html")
            deadline = time.monotonic() + 30
            lines = []
            while len(lines) < 8 and time.monotonic() < deadline:
                time.sleep(0.5)
                lines = driver.execute_script("return window.lines")
            self.assertGreaterEqual(len(lines), 8, lines)
            (t0, n0), (t1, n1) = [(float(a), int(b)) for a, b in
                                  (lines[1].split(), lines[-1].split())]
            pace = (n1 - n0) / (t1 - t0)
            print(f"pace in the browser: {pace:.1f} steps a second over {t1 - t0:.1f} s")
            self.assertLess(abs(pace - 10472) / 10472, 0.01)
        finally:
            driver.quit()
            site.stop()


if __name__ == "__main__":
    ZIP = sys.argv.pop(1)
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        os.environ["CVVD_WEB_COUNTING"] = sys.argv.pop(1)
    unittest.main()
