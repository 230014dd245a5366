"""On a denser screen (the desktop's Xft.dpi at 144 and 192) the window and
its picture keep their size in inches: more pixels, each line still one
pixel wide."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.pictures import BLACK, WHITE, curve_shown, expected_points  # noqa: E402
from harness.programs import Program, program_path  # noqa: E402
from harness.servers import Xvfb  # noqa: E402


def set_dpi(xvfb, dpi):
    subprocess.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi:\t{dpi}\n", text=True,
                   env=xvfb.env(), check=True)


class DensityTest(unittest.TestCase):
    def check_density(self, dpi):
        x = Xvfb(3840, 2400)
        program = None
        try:
            set_dpi(x, dpi)
            program = Program(x, program_path())
            scale = dpi / 96
            self.assertEqual(program.size(), (round(960 * scale), round(660 * scale)))
            curve, _ = expected_points(dpi)
            # Right of where the traces reach, the curve is black pixel for
            # pixel, on its baseline and on the slope of its right flank.
            right = [p for p in curve if p[0] > 930 * scale and p[0] < program.size()[0]]
            self.assertGreater(len(right), 30)
            image = program.wait_for(lambda im: curve_shown(im, dpi, curve))
            self.assertIsNotNone(image, f"the curve is not where {dpi} dpi puts it")
            # One pixel wide: above and below the baseline it is white.
            baseline = max(y for _, y in right)
            for px, py in right:
                if py == baseline:
                    self.assertEqual(image.getpixel((px, py - 1)), WHITE, (px, py))
                    self.assertEqual(image.getpixel((px, py + 1)), WHITE, (px, py))
            # The drawing's blacks are exactly the curve's pixels there.
            shown = {(px, py) for px in range(int(930 * scale) + 1, image.width)
                     for py in range(image.height) if image.getpixel((px, py)) == BLACK}
            self.assertEqual(shown, set(right))
        finally:
            if program:
                program.stop()
            x.stop()

    def test_144_dpi(self):
        self.check_density(144)

    def test_192_dpi(self):
        self.check_density(192)


if __name__ == "__main__":
    unittest.main()
