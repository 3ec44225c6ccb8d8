"""The PNG images of the fixture scripts (standard library only): 8-bit RGBA, no interlace,
every row with filter 0, so the same pixels always give the same bytes.

An image is a list of rows, top row first, each a list of RGBA tuples. A script beside this
folder imports it after putting the folder on its path:

    sys.path.insert(0, os.path.dirname(HERE))
    from png_writer import write_png
"""

import struct
import zlib


def png_bytes(rows, level=9):
    """The PNG file of the image, its pixels compressed at zlib `level`."""
    width, height = len(rows[0]), len(rows)
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, level))
            + chunk(b"IEND", b""))


def write_png(path, rows, level=9):
    with open(path, "wb") as out:
        out.write(png_bytes(rows, level))


def solid(width, height, colour):
    return [[colour] * width for _ in range(height)]


def rotate_clockwise(rows):
    """Turns an image 90 degrees clockwise: its left column, bottom up, becomes the top row."""
    height, width = len(rows), len(rows[0])
    return [[rows[height - 1 - c][r] for c in range(height)] for r in range(width)]
