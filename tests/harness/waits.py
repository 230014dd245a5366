"""Waiting for something to hold: a condition, a picture, a picture that
stays."""
import time


def wait_until(condition, timeout, interval=0.02):
    """Asks condition() until it gives something true or timeout seconds have passed, asking once
    more at the end; returns what it gave last."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(interval)


def wait_for_picture(screenshot, predicate, timeout=5, interval=0.02):
    """Takes screenshot() until predicate(image) holds; returns the image or None."""
    taken = []

    def holds():
        taken[:] = [screenshot()]
        return predicate(taken[0])

    return taken[0] if wait_until(holds, timeout, interval) else None


def held(screenshot, gap=0.5, tries=3):
    """Waits until two screenshots gap seconds apart are the same, at most tries times; returns
    that picture or None."""
    for _ in range(tries):
        first = screenshot()
        time.sleep(gap)
        if screenshot().tobytes() == first.tobytes():
            return first
    return None
