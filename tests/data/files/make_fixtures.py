#!/usr/bin/env python3
"""Makes the fixtures of the file, container and property-list tests.

Everything here is written independently of the engine: the ".ccz" masking below is a
separate implementation of the container format, so the engine's unmasking is checked
against it rather than against itself. Run from anywhere; writes beside this script.
"""
import datetime
import os
import plistlib
import struct
import sys
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
KEY_PARTS = (0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321)


def out(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def payload(size):
    """Deterministic bytes that compress badly, so the container spans many mask words."""
    state, data = 2463534242, bytearray()
    while len(data) < size:
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        data += struct.pack("<I", state)
    # A compressible tail, so inflating does real work.
    return bytes(data[:size]) + b"tail " * 200


def xxtea_encipher(block, key):
    n, delta, total = len(block), 0x9E3779B9, 0
    z = block[n - 1]
    for _ in range(6 + 52 // n):
        total = (total + delta) & 0xFFFFFFFF
        e = (total >> 2) & 3
        for p in range(n):
            y = block[(p + 1) % n]
            mx = (((z >> 5) ^ ((y << 2) & 0xFFFFFFFF)) + ((y >> 3) ^ ((z << 4) & 0xFFFFFFFF))) & 0xFFFFFFFF
            mx ^= ((total ^ y) + (key[(p & 3) ^ e] ^ z)) & 0xFFFFFFFF
            block[p] = (block[p] + mx) & 0xFFFFFFFF
            z = block[p]
    return block


def mask(container, stream):
    """XORs the words from offset 12 on: the first 512 in full, then every 64th."""
    data = bytearray(container)
    count = (len(data) - 12) // 4
    positions = list(range(min(count, 512))) + list(range(512, count, 64))
    for k, position in enumerate(positions):
        offset = 12 + 4 * position
        word = struct.unpack_from("<I", data, offset)[0] ^ stream[k % 1024]
        struct.pack_into("<I", data, offset, word)
    return bytes(data)


def ccz(signature, raw):
    return signature + struct.pack(">HHII", 0, 0, 0, len(raw)) + zlib.compress(raw, 9)


def make_containers():
    raw = payload(12000)
    stream = xxtea_encipher([0] * 1024, KEY_PARTS)
    out("payload.bin", raw)
    out("payload.plain.ccz", ccz(b"CCZ!", raw))
    out("payload.masked.ccz", mask(ccz(b"CCZp", raw), stream))
    out("keystream.bin", struct.pack("<1024I", *stream))


SHEET = {
    "frames": {
        "hero.png": {"frame": "{{2,2},{30,40}}", "offset": "{0,0}", "rotated": True,
                     "sourceSize": "{30,40}"},
        "coin.png": {"frame": "{{34,2},{16,16}}", "offset": "{1,-1}", "rotated": False,
                     "sourceSize": "{18,18}"},
    },
    "metadata": {"format": 2, "size": "{64,64}", "textureFileName": "sheet.png"},
    "scale": 1.5,
    "count": 7,
    "big": 2**33 + 5,
    "negative": -42,
    "when": datetime.datetime(2020, 1, 2, 3, 4, 5),
    "blob": b"\x00\x01\x02",
    "list": [1, "two", 3.25, False, [4], {"five": 5}],
    "unicode": "h\u00e9llo \u4e16\u754c",
}


def make_plists():
    out("sheet.plist", plistlib.dumps(SHEET, fmt=plistlib.FMT_XML))
    out("sheet.bplist", plistlib.dumps(SHEET, fmt=plistlib.FMT_BINARY))
    out("array_root.plist", plistlib.dumps(["a", 1], fmt=plistlib.FMT_XML))
    out("array_root.bplist", plistlib.dumps(["a", 1], fmt=plistlib.FMT_BINARY))
    # 40 levels of arrays that each hold the next level twice: 209 bytes that expand to
    # 2^40 nodes when every reference is copied out.
    shared = []
    for _ in range(40):
        shared = [shared, shared]
    out("expanding.bplist", plistlib.dumps({"x": shared}, fmt=plistlib.FMT_BINARY))
    sys.setrecursionlimit(10000)
    deep = "leaf"
    for _ in range(2000):
        deep = [deep]
    out("deep.bplist", plistlib.dumps({"deep": deep}, fmt=plistlib.FMT_BINARY))
    lookup = {"metadata": {"version": 1}, "filenames": {"alias.txt": "real.txt"}}
    out("lookup_v1.plist", plistlib.dumps(lookup, fmt=plistlib.FMT_XML))
    lookup["metadata"]["version"] = 2
    out("lookup_v2.plist", plistlib.dumps(lookup, fmt=plistlib.FMT_XML))


def patch_sizes(archive, member, uncompressed):
    """Rewrites a member's uncompressed size in its local header and the central directory."""
    data = bytearray(archive)
    name = member.encode()
    local = data.find(b"PK\x03\x04" + b"")
    while local >= 0:
        name_length = struct.unpack_from("<H", data, local + 26)[0]
        if data[local + 30:local + 30 + name_length] == name:
            struct.pack_into("<I", data, local + 22, uncompressed)
        local = data.find(b"PK\x03\x04", local + 4)
    central = data.find(b"PK\x01\x02")
    while central >= 0:
        name_length = struct.unpack_from("<H", data, central + 28)[0]
        if data[central + 46:central + 46 + name_length] == name:
            struct.pack_into("<I", data, central + 24, uncompressed)
        central = data.find(b"PK\x01\x02", central + 4)
    return bytes(data)


def make_archives():
    path = os.path.join(HERE, "archive.zip")
    text = b"hello from inside a zip\n" * 20
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr(zipfile.ZipInfo("docs/readme.txt"), text, compress_type=zipfile.ZIP_DEFLATED)
        archive.writestr(zipfile.ZipInfo("stored.bin"), bytes(range(256)), compress_type=zipfile.ZIP_STORED)
        archive.writestr(zipfile.ZipInfo("empty.txt"), b"", compress_type=zipfile.ZIP_STORED)
    good = open(path, "rb").read()
    # Declares more than the stream holds: the read comes back short.
    out("short_member.zip", patch_sizes(good, "docs/readme.txt", len(text) + 100))
    # Declares 1 GiB for a few hundred compressed bytes.
    out("huge_member.zip", patch_sizes(good, "docs/readme.txt", 1 << 30))
    # A stored member whose declared size is not its stored size.
    out("stored_lies.zip", patch_sizes(good, "stored.bin", 4096))
    # Flip a byte of the deflated data: the checksum no longer matches.
    corrupt = bytearray(good)
    start = corrupt.find(b"docs/readme.txt") + len("docs/readme.txt") + 5
    corrupt[start] ^= 0xFF
    out("corrupt_member.zip", bytes(corrupt))


if __name__ == "__main__":
    make_containers()
    make_plists()
    make_archives()
