"""Sets, in place, what wixl leaves to chance in a Windows Installer package's summary: its
package code (wixl makes a random one, whatever Package/@Id says) and the times it was created
and last saved (wixl takes the clock's). With the code derived from the package's contents and
the times fixed, the same files make the same package, byte for byte.

usage: python3 cmake/msi_summary.py MSI PACKAGE_CODE EPOCH
"""
import struct
import sys

import olefile

STREAM = "\x05SummaryInformation"
VT_LPSTR, VT_FILETIME = 0x1E, 0x40
PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM = 9, 12, 13


def properties(data):
    """The summary's first section: {property id: (type, offset of its value in data)}."""
    section = struct.unpack_from("<I", data, 44)[0]
    count = struct.unpack_from("<I", data, section + 4)[0]
    found = {}
    for i in range(count):
        pid, offset = struct.unpack_from("<II", data, section + 8 + 8 * i)
        found[pid] = (struct.unpack_from("<I", data, section + offset)[0], section + offset + 4)
    return found


def settle(data, code, epoch):
    """data with the package code and both times set; the stream keeps its size."""
    data = bytearray(data)
    found = properties(data)
    kind, at = found[PID_REVNUMBER]
    length = struct.unpack_from("<I", data, at)[0]
    text = ("{%s}" % code.upper()).encode("ascii") + b"\0"
    if kind != VT_LPSTR or len(text) != length:
        raise ValueError(f"the package code is not a GUID of {length - 1} characters")
    data[at + 4:at + 4 + length] = text
    filetime = (epoch + 11644473600) * 10**7  # 100 ns since 1601
    for pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM):
        kind, at = found[pid]
        if kind != VT_FILETIME:
            raise ValueError(f"summary property {pid} is no time")
        struct.pack_into("<Q", data, at, filetime)
    return bytes(data)


def main(msi, code, epoch):
    with olefile.OleFileIO(msi, write_mode=True) as ole:
        ole.write_stream(STREAM, settle(ole.openstream(STREAM).read(), code, int(epoch)))


if __name__ == "__main__":
    main(*sys.argv[1:])
