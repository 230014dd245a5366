"""The window as a user meets it: caption, picture and repainting."""
import os
import sys
import time
import unittest

from PIL import Image
from Xlib import Xatom

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.fixture import on_xvfb, shared  # noqa: E402
from harness.pictures import BLACK, WHITE, curve_shown, pixel_near  # noqa: E402
from harness.programs import APP_ID, CAPTION, Program, program_path  # noqa: E402

# The icon's sizes compiled into the program, as the build renders them.
WINDOW_ICON_SIZES = [16, 24, 32, 48, 128]

setUpModule, tearDownModule = on_xvfb()


def shows_curve(image):
    return curve_shown(image, curve=shared.curve)


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.program = Program(shared.xvfb, program_path())

    def tearDown(self):
        self.program.stop()

    def test_caption_size_and_curve(self):
        # The title as the X server holds it, blanks and all.
        caption = self.program.caption()
        self.assertEqual(caption, CAPTION)
        self.assertEqual(len(caption), 130)
        width, height = self.program.size()
        self.assertGreaterEqual(width, 959)
        self.assertGreaterEqual(height, 654)
        image = self.program.wait_for(shows_curve)
        self.assertIsNotNone(image, "the curve never showed")
        print(f"curve on screen {1000 * (time.monotonic() - self.program.started):.0f} ms after start")
        # Baseline y = 68 is pixel row 653; the peak (-0.3846, 32) is at (497, 413).
        for x in (917, 940, 958):
            self.assertTrue(pixel_near(image, x, 653, BLACK, slack=0), x)
        self.assertTrue(pixel_near(image, 497, 413, BLACK))
        # White background away from the drawing.
        for point in ((5, 5), (900, 40), (700, 500), (50, 600)):
            self.assertEqual(image.getpixel(point), WHITE, point)
        # Right of the traces' reach the curve is black, pixel for pixel.
        right = [p for p in shared.curve if p[0] > 890]
        self.assertGreater(len(right), 50)
        for p in right:
            self.assertEqual(image.getpixel(p), BLACK, p)

    def test_picture_survives_covering_and_resizing(self):
        self.assertIsNotNone(self.program.wait_for(shows_curve))
        d = shared.xvfb.display
        root = d.screen().root
        cover = root.create_window(0, 0, 1100, 800, 0, d.screen().root_depth,
                                   background_pixel=d.screen().black_pixel, override_redirect=True)
        cover.map()
        d.sync()
        self.assertIsNotNone(self.program.wait_for(lambda im: not shows_curve(im), timeout=2),
                             "the cover did not hide the picture")
        cover.destroy()
        d.sync()
        image = self.program.wait_for(shows_curve, timeout=2)
        self.assertIsNotNone(image, "the picture did not come back after being covered")

        self.program.window.configure(width=1200, height=800)
        d.sync()
        beyond = ((1100, 100), (1199, 799), (1050, 653), (600, 790))
        grown = self.program.wait_for(lambda im: im.size == (1200, 800) and shows_curve(im) and
                                      all(im.getpixel(p) == WHITE for p in beyond))
        self.assertIsNotNone(grown, "the grown window did not show the curve on white")


def window_icons(program):
    """_NET_WM_ICON of the program's window as {size: [0xAARRGGBB, ...]}, in its order."""
    d = program.x.display
    prop = program.window.get_full_property(d.intern_atom("_NET_WM_ICON"), Xatom.CARDINAL)
    values, icons = (list(prop.value) if prop else []), {}
    while len(values) >= 2:
        width, height = values[:2]
        icons[(width, height)] = values[2:2 + width * height]
        del values[:2 + width * height]
    return icons


def rendered_icon(size):
    """The PNG the build rendered at size, as 0xAARRGGBB values."""
    path = os.path.join(os.environ["CVVD_ICONS"], str(size), f"{APP_ID}.png")
    with Image.open(path) as image:
        return [a << 24 | r << 16 | g << 8 | b for r, g, b, a in image.convert("RGBA").getdata()]


class IdentityTest(unittest.TestCase):
    """What a desktop knows the window by: its class, which names its menu entry, and its icon."""

    def test_class_and_every_size_of_the_icon(self):
        self.assertIn("CVVD_ICONS", os.environ, "built without its icon (no rsvg-convert)")
        program = Program(shared.xvfb, program_path())
        try:
            self.assertEqual(program.window.get_wm_class(), (APP_ID, APP_ID))
            # Set before the window is shown: there as soon as it is.
            icons = window_icons(program)
            self.assertEqual(list(icons), [(n, n) for n in WINDOW_ICON_SIZES])
            for size in WINDOW_ICON_SIZES:
                with self.subTest(size=size):
                    shown = icons[(size, size)]
                    # Byte order and alpha as drawn: the PNG's pixels, every one.
                    self.assertEqual(shown, rendered_icon(size))
                    self.assertGreater(sum(1 for p in shown if p >> 24 == 0xFF), size * size // 2)
        finally:
            program.stop()

    def test_a_class_the_user_gives_stands(self):
        cases = (({"SDL_VIDEO_X11_WMCLASS": "mine"}, "mine"),
                 ({"SDL_VIDEO_X11_WMCLASS": ""}, APP_ID),
                 ({"SDL_VIDEO_WAYLAND_WMCLASS": "wayland's"}, APP_ID))
        for env, wm_class in cases:
            with self.subTest(**env):
                program = Program(shared.xvfb, program_path(), env=env)
                try:
                    self.assertEqual(program.window.get_wm_class(), (wm_class, wm_class))
                finally:
                    program.stop()


if __name__ == "__main__":
    unittest.main()
