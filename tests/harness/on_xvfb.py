"""on_xvfb.py COMMAND [ARG...]: runs the command on a private Xvfb, and ends
with its status."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.servers import Xvfb  # noqa: E402


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    x = Xvfb()
    try:
        return subprocess.run(argv[1:], env=x.env()).returncode
    finally:
        x.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
