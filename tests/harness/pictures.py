"""What the program's picture must show, and where: the window's coordinate
mapping, its colours, and where the program's own build puts the curve and
the first revolution's trace."""
import math
import os
import subprocess


def pixel_near(image, x, y, colour, slack=1):
    """True when colour is at (x, y) or within slack pixels of it."""
    for dy in range(-slack, slack + 1):
        for dx in range(-slack, slack + 1):
            px, py = x + dx, y + dy
            if 0 <= px < image.width and 0 <= py < image.height and image.getpixel((px, py)) == colour:
                return True
    return False


def to_pixel(x, y, dpi=96):
    """The window's coordinate mapping at dpi dots per inch: (-60, -30) at the top-left, a unit
    125 twips across and 100 down (25/3 and 20/3 pixels at 96 dpi)."""
    return (math.floor((x + 60) * (125 * dpi / 1440) + 0.5),
            math.floor((y + 30) * (100 * dpi / 1440) + 0.5))


def expected_points(dpi=96):
    """The pixels of the reference curve and of the first revolution's trace."""
    out = subprocess.run([os.environ["CVVD_POINTS"], str(dpi)], check=True, capture_output=True,
                         text=True)
    curve, trace = [], []
    for line in out.stdout.splitlines():
        kind, x, y = line.split()
        (curve if kind == "curve" else trace).append((int(x), int(y)))
    return curve, trace


# A point of the client area away from the drawing, for the pointer.
EMPTY = (850, 100)

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
RED = (255, 0, 0)
BLUE = (0, 0, 255)
GREEN = (0, 192, 0)

# In window units: the reference curve's peak, the right end of its baseline
# and a point on its right flank; and two points that nothing is ever drawn on.
CURVE_MARKS = ((-5 / 13, 32), (55, 68), (55 - 3000 / 65, 50))
NOTHING_DRAWN = ((-59.4, -29.25), (48, -24))
# The pixel column, at 96 dpi, right of which neither the first revolutions'
# traces nor the linkage reach: there the curve stays whole while it runs.
TRACES_REACH = 890


def count(image, colour):
    return sum(1 for p in image.getdata() if p == colour)


def curve_shown(image, dpi=96, curve=None):
    """True when the picture, drawn at dpi, shows the reference curve on white: the points where
    nothing is drawn white, the curve's marks black (within a pixel) and, given the curve's
    pixels (from expected_points), every one of them right of the traces' reach black."""
    scale = dpi / 96
    return (all(pixel_near(image, *to_pixel(x, y, dpi), WHITE, slack=0) for x, y in NOTHING_DRAWN)
            and all(pixel_near(image, *to_pixel(x, y, dpi), BLACK) for x, y in CURVE_MARKS)
            and all(pixel_near(image, px, py, BLACK, slack=0) for px, py in curve or ()
                    if px > TRACES_REACH * scale))


def curve_alone(image, curve):
    """True when the image shows the curve's pixels (a set) in black and no other black."""
    return all(image.getpixel(p) == BLACK for p in curve) and count(image, BLACK) == len(curve)


def shows_linkage(image):
    """True when the blue drive crank and the green links are in the picture."""
    return count(image, BLUE) > 50 and count(image, GREEN) > 50
