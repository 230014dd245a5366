"""The real program under test, in real window systems.

servers   the window systems it is shown on: Xvfb, weston
programs  the program started on them (natively, under wine, in weston), its
          windows found
pictures  what its picture must show, and where
waits     waiting for a condition or a picture
readings  what /proc says of the running program
fixture   the server and the expected picture a test module shares
motion    how fast the mechanism turns, read off its picture
containers  the program in an IPC namespace of its own, beside a segment
          of the server's

Runs under a python3 that has python-xlib and Pillow (CMake's CVVD_PYTHON).
"""
