"""A Windows program's or library's version, as its version resource gives it, for the Windows
Installer package's File table: "VERSION LANGUAGE", as 1.2.0.0 1033.

usage: python3 cmake/pe_version.py FILE

The resource's fixed part (VS_FIXEDFILEINFO, found by its signature) holds the four numbers; its
VarFileInfo's Translation the language. Only the Python standard library is used.
"""
import struct
import sys

SIGNATURE = struct.pack("<I", 0xFEEF04BD)
TRANSLATION = "Translation".encode("utf-16-le") + b"\0\0"


def version(data):
    at = data.find(SIGNATURE)
    if at < 0:
        raise ValueError("no version resource")
    most, least = struct.unpack_from("<II", data, at + 8)
    numbers = (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF)
    language = 0
    at = data.find(TRANSLATION, at)
    if at >= 0:
        at += len(TRANSLATION)
        at += -at % 4  # the value is aligned on 32 bits
        language = struct.unpack_from("<H", data, at)[0]
    return ".".join(map(str, numbers)), language


def main(argv):
    if len(argv) != 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        numbers, language = version(f.read())
    print(numbers, language)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
