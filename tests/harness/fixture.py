"""What a test module shares: one Xvfb, started before its first test and
stopped after its last, and where the program's own build puts the curve
and the first revolution's trace. A module takes it with

    setUpModule, tearDownModule = on_xvfb()

and its tests read shared.xvfb, shared.curve and shared.trace.
"""
from harness.pictures import expected_points
from harness.servers import Xvfb


class Shared:
    xvfb = None
    curve = trace = None


shared = Shared()


def on_xvfb(width=1920, height=1200):
    """The module's setUpModule and tearDownModule, for an Xvfb of that size."""
    def set_up():
        shared.xvfb = Xvfb(width, height)
        shared.curve, shared.trace = expected_points()

    def tear_down():
        if shared.xvfb is not None:
            shared.xvfb.stop()
            shared.xvfb = None

    return set_up, tear_down
