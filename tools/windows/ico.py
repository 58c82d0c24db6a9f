"""Writes a Windows icon (.ico) holding PNG pictures as they are, which
Windows Vista and later read: the ship's menu icons, for the programs and the
installer.

    python3 tools/windows/ico.py OUT.ico PNG...
"""

import struct
import sys


def write_ico(pngs, out):
    entries = []
    for path in pngs:
        with open(path, "rb") as f:
            data = f.read()
        width, height = struct.unpack(">II", data[16:24])
        entries.append((width, height, data))
    entries.sort(key=lambda e: e[0])
    header = struct.pack("<HHH", 0, 1, len(entries))
    offset = len(header) + 16 * len(entries)
    directory = b""
    for width, height, data in entries:
        # 256 is written as 0, as the format wants.
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data),
                                 offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + directory + b"".join(d for _, _, d in entries))


if __name__ == "__main__":
    write_ico(sys.argv[2:], sys.argv[1])
