"""The program's icon as C++: the PNGs the build renders, decoded into arrays of pixels, so that
the program sets its window's icon without reading a file.

usage: python3 cmake/icon_source.py OUTPUT.cpp PNG...   (square PNGs, smallest first)

Only the Python standard library is used. The PNGs are rsvg-convert's: 8 bits a channel, RGBA
or RGB, not interlaced. The output names no path and no time, so two builds give the same file.
"""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    """The PNG's chunks, as (type, contents)."""
    at = len(SIGNATURE)
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, channels):
    """The rows of pixel bytes, each row's filter undone."""
    stride = width * channels
    rows, previous, at = [], bytes(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, upper_left)) & 0xFF
            elif kind != 0:
                raise ValueError(f"unknown PNG filter {kind}")
        rows.append(bytes(line))
        previous = line
    return rows


def decode(path):
    """(size, [0xAARRGGBB, ...]) of a square PNG, row by row from the top."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        raise ValueError(f"{path}: not a PNG")
    header, compressed = None, b""
    for kind, contents in chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", contents)
        elif kind == b"IDAT":
            compressed += contents
    width, height, depth, colour, _, _, interlace = header
    if width != height or depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(f"{path}: {width}x{height}, depth {depth}, colour type {colour}, "
                         f"interlace {interlace}: not a square 8-bit RGB(A) PNG")
    channels = 4 if colour == 6 else 3
    pixels = []
    for row in unfilter(zlib.decompress(compressed), width, height, channels):
        for i in range(0, len(row), channels):
            r, g, b = row[i:i + 3]
            a = row[i + 3] if channels == 4 else 0xFF
            pixels.append(a << 24 | r << 16 | g << 8 | b)
    return width, pixels


def source(images):
    lines = ["// The program's icon at each size, decoded from the PNGs the build renders from",
             "// data/cvvd-small.svg and data/cvvd.svg (cmake/icon_source.py). Do not edit.",
             '#include "sdl/window_icon.h"', "", "namespace cvvd {", "", "namespace {", ""]
    for size, pixels in images:
        lines.append(f"constexpr std::uint32_t kIcon{size}[] = {{")
        for at in range(0, len(pixels), 8):
            lines.append("    " + " ".join(f"0x{p:08x}," for p in pixels[at:at + 8]))
        lines += ["};", ""]
    lines += ["}  // namespace", "", "std::span<const IconImage> IconImages() {",
              "  static constexpr IconImage kImages[] = {"]
    lines += [f"      {{{size}, kIcon{size}}}," for size, _ in images]
    lines += ["  };", "  return kImages;", "}", "", "}  // namespace cvvd", ""]
    return "\n".join(lines)


def main(argv):
    if len(argv) < 3:
        print("usage: python3 cmake/icon_source.py OUTPUT.cpp PNG...", file=sys.stderr)
        return 2
    images = [decode(path) for path in argv[2:]]
    sizes = [size for size, _ in images]
    if sizes != sorted(set(sizes)):
        print(f"icon_source.py: sizes {sizes}: give each once, smallest first", file=sys.stderr)
        return 2
    with open(argv[1], "w", encoding="ascii", newline="\n") as f:
        f.write(source(images))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
