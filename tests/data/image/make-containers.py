#!/usr/bin/env python3
"""Writes the GPU-container fixtures (PVR versions 2 and 3, KTX) and the TGA variants that
no tool writes, byte by byte, plus a ".ccz" wrapper. Pixel payloads are either formulas
(whose pixels the tests know) or seeded random blocks (which the tests decode directly and
compare with what the container reader gives). Run by make-fixtures.sh."""
import random
import struct
import zlib


def pattern(width, height, level=0):
    """RGBA bytes of a level: red follows x, green follows y, blue the level."""
    out = bytearray()
    for y in range(height):
        for x in range(width):
            out += bytes(((x * 29 + level * 7) % 256, (y * 31) % 256, 60 + level * 40, 255 - x))
    return bytes(out)


def chain(width, height):
    levels = []
    level = 0
    while True:
        levels.append(pattern(width, height, level))
        if width == 1 and height == 1:
            return levels
        width, height, level = max(width // 2, 1), max(height // 2, 1), level + 1


def pvr2(width, height, code, payload, bpp=32):
    header = struct.pack('<13I', 52, height, width, 0, code, len(payload), bpp, 0, 0, 0, 0, 0x21525650, 1)
    return header + payload


def pvr3(width, height, pixel_format, payload, levels=1, flags=0, metadata=b''):
    header = struct.pack('<IIQIIIIIIIII', 0x03525650, flags, pixel_format, 0, 0, height, width, 1, 1, 1, levels,
                         len(metadata))
    return header + metadata + payload


def rgb565(level):
    out = bytearray()
    for i in range(0, len(level), 4):
        r, g, b = level[i], level[i + 1], level[i + 2]
        out += struct.pack('<H', ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
    return bytes(out)


def write(name, data):
    with open(name, 'wb') as f:
        f.write(data)


rng = random.Random(20240607)
RGBA8888_V3 = (0x08080808 << 32) | 0x61626772

# PVR version 2: RGBA8888 with a full chain, RGB565, PVRTC 4 bpp, the unsupported RGB555.
levels = chain(8, 8)
write('rgba-chain.pvr', pvr2(8, 8, 0x12, b''.join(levels)))
write('rgba-chain.pvr.rgba', levels[0])
write('rgb565.pvr', pvr2(8, 8, 0x13, rgb565(pattern(8, 8)), 16))
write('pvrtc4.pvr', pvr2(16, 16, 0x19, bytes(rng.getrandbits(8) for _ in range(16 * 16 // 2)), 4))
write('rgb555.pvr', pvr2(8, 8, 0x14, bytes(128)))

# PVR version 3: RGBA8888 with two levels and metadata, premultiplied flag, ETC1 (the
# blocks of gradient.pkm), and DXT5, which has no texture format.
write('rgba-v3.pvr', pvr3(8, 8, RGBA8888_V3, levels[0] + levels[1], levels=2, metadata=b'META' * 5))
write('rgba-v3-premultiplied.pvr', pvr3(8, 8, RGBA8888_V3, levels[0], flags=2))
with open('gradient.pkm', 'rb') as f:
    pkm = f.read()
write('etc1-v3.pvr', pvr3(32, 24, 6, pkm[16:]))
write('dxt5-v3.pvr', pvr3(8, 8, 11, bytes(64)))

# KTX with ATC explicit alpha: 8 x 8 and 4 x 4 levels of random 16-byte blocks, each level
# behind its 4-byte size, after 8 bytes of key/value data.
ktx_levels = [bytes(rng.getrandbits(8) for _ in range(4 * 16)), bytes(rng.getrandbits(8) for _ in range(16))]
ktx = b'\xabKTX 11\xbb\r\n\x1a\n' + struct.pack('<13I', 0x04030201, 0, 1, 0, 0x8C93, 0x1908, 8, 8, 0, 0, 1, 2, 8)
ktx += b'keyvalue'
for level in ktx_levels:
    ktx += struct.pack('<I', len(level)) + level
write('atc-explicit.ktx', ktx)

# TGA variants: an image-ID field and a top-left origin (24-bit); 16-bit A1R5G5B5; indexed.
def tga(image_type, width, height, depth, descriptor, pixels, image_id=b'', colour_map=b'', map_length=0,
        map_bits=0):
    header = struct.pack('<BBBHHBHHHHBB', len(image_id), 1 if colour_map else 0, image_type, 0, map_length,
                         map_bits, 0, 0, width, height, depth, descriptor)
    return header + image_id + colour_map + pixels


top_first = pattern(5, 3)
bgr = bytearray()
for i in range(0, len(top_first), 4):
    bgr += bytes((top_first[i + 2], top_first[i + 1], top_first[i]))
write('id-topleft.tga', tga(2, 5, 3, 24, 0x20, bytes(bgr), image_id=b'hello'))
write('id-topleft.tga.rgba', top_first)
words = [0x8000 | (31 << 10), 0x8000 | (31 << 5), 0x0000 | 31, 0x8000 | 0x7FFF]  # red, green, clear blue, white
write('argb1555.tga', tga(2, 2, 2, 16, 0x01, b''.join(struct.pack('<H', w) for w in words)))
write('indexed.tga', tga(1, 2, 2, 8, 0, bytes(4), colour_map=bytes(6), map_length=2, map_bits=24))

# A palette PNG whose transparency chunk makes the first entry clear: 9 x 5, the top-left
# 3 x 3 pixels transparent.
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


rows = b''.join(b'\x00' + bytes(0 if (x < 3 and y < 3) else 1 for x in range(9)) for y in range(5))
write('palette-trns.png', b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 9, 5, 8, 3, 0, 0, 0)) +
      chunk(b'PLTE', bytes((0, 0, 0, 40, 80, 160))) + chunk(b'tRNS', bytes((0,))) +
      chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))

# A plain ".ccz" container around rgba.png.
with open('rgba.png', 'rb') as f:
    png = f.read()
write('rgba.png.ccz', b'CCZ!' + struct.pack('>HHII', 0, 2, 0, len(png)) + zlib.compress(png, 9))
