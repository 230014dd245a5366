"""How fast the mechanism turns, read off its picture: the blue drive crank
crosses the circle of half its length about the origin at the drive angle,
which grows by 0.0006 a step."""
import math
import time

from harness.pictures import BLUE, to_pixel

STEP = 0.0006
# Half the drive crank's length: nothing else blue crosses that circle.
RADIUS = 12


def drive_angle(image, dpi=96):
    """The drive angle the picture shows (radians, 0 to 2 pi), or None where no crank shows."""
    found = []
    for i in range(720):
        a = 2 * math.pi * i / 720
        if image.getpixel(to_pixel(RADIUS * math.cos(a), RADIUS * math.sin(a), dpi)) == BLUE:
            found.append(a)
    if not found:
        return None
    # The mean of the angles found, taken on the circle: the crank is a few samples wide.
    return math.atan2(sum(map(math.sin, found)), sum(map(math.cos, found))) % (2 * math.pi)


def steps_a_second(screenshot, seconds, interval=0.05, dpi=96):
    """The pace over about seconds, from the crank's angle in screenshots interval seconds apart
    (it turns less than half a revolution between two at the pace or slower)."""
    turned = 0.0
    first = last = None
    deadline = time.monotonic() + seconds
    while True:
        taken = time.monotonic()
        angle = drive_angle(screenshot(), dpi)
        if angle is not None:
            if last is not None:
                # Between -pi and pi: a picture shown again reads within a sample of itself.
                turned += (angle - last[1] + math.pi) % (2 * math.pi) - math.pi
            else:
                first = taken
            last = (taken, angle)
        if taken > deadline:
            break
        time.sleep(interval)
    if first is None or last[0] == first:
        return 0.0
    return turned / STEP / (last[0] - first)
