#!/usr/bin/env python3
"""Writes the particle fixtures of this folder (standard library only; run it from anywhere).

Images
    fx/fire.png, img/fire.png, fire.png   4 x 4 opaque red, green and blue: which one a
                                          system loads shows how its texture name resolved.
Emitter descriptions (property lists)
    embedded_png.plist    XML; a named texture that does not exist and a gzip-compressed
                          4 x 4 opaque white PNG embedded; 8 particles, size 16, orange,
                          emitted at the node position (32, 32) and standing still.
    embedded_tiff.bplist  the same emitter in the binary form, without a texture name and
                          with a zlib-compressed 4 x 4 opaque magenta TIFF embedded; white
                          particles.
    fx/fire.plist         XML; radius mode with a configuration name, texture "img/fire.png".
    bomb.plist            an embedded stream that inflates to 4 MiB of zeros (a test lowers
                          the inflate limit below that).
    not_zlib.plist, not_image.plist, truncated_png.plist
                          embedded data that is not a compressed stream, a stream of something
                          that is not an image, and a PNG cut in half.
Every file is small and written the same way each time (gzip without a time stamp).
"""

import base64
import gzip
import os
import plistlib
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from png_writer import png_bytes, solid  # noqa: E402


def tiff_bytes(width, height, rgba):
    """A little-endian baseline TIFF: one uncompressed strip of 8-bit RGBA, straight alpha."""
    pixels = bytes(rgba) * (width * height)
    entries = [
        (256, 3, 1, width),  # ImageWidth
        (257, 3, 1, height),  # ImageLength
        (258, 3, 4, None),  # BitsPerSample -> 8, 8, 8, 8 (stored after the directory)
        (259, 3, 1, 1),  # Compression: none
        (262, 3, 1, 2),  # PhotometricInterpretation: RGB
        (273, 4, 1, None),  # StripOffsets
        (277, 3, 1, 4),  # SamplesPerPixel
        (278, 3, 1, height),  # RowsPerStrip
        (279, 4, 1, len(pixels)),  # StripByteCounts
        (284, 3, 1, 1),  # PlanarConfiguration: chunky
        (338, 3, 1, 2),  # ExtraSamples: unassociated alpha
    ]
    directory_offset = 8
    directory_size = 2 + 12 * len(entries) + 4
    bits_offset = directory_offset + directory_size
    pixels_offset = bits_offset + 8
    out = b"II" + struct.pack("<HI", 42, directory_offset) + struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 258:
            value = bits_offset
            out += struct.pack("<HHII", tag, kind, count, value)
        elif tag == 273:
            out += struct.pack("<HHII", tag, kind, count, pixels_offset)
        elif kind == 3:
            out += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, kind, count, value)
    out += struct.pack("<I", 0)
    out += struct.pack("<4H", 8, 8, 8, 8)
    return out + pixels


def gzip_bytes(data):
    return gzip.compress(data, compresslevel=9, mtime=0)


def emitter(**overrides):
    """A still emitter: 8 particles of size 16 living 100 s, emitted at the node position."""
    keys = {
        "maxParticles": 8,
        "angle": 0.0,
        "angleVariance": 0.0,
        "duration": -1.0,
        "blendFuncSource": 1,
        "blendFuncDestination": 771,
        "startColorRed": 1.0, "startColorGreen": 0.5, "startColorBlue": 0.25, "startColorAlpha": 1.0,
        "startColorVarianceRed": 0.0, "startColorVarianceGreen": 0.0,
        "startColorVarianceBlue": 0.0, "startColorVarianceAlpha": 0.0,
        "finishColorRed": 1.0, "finishColorGreen": 0.5, "finishColorBlue": 0.25, "finishColorAlpha": 1.0,
        "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0,
        "finishColorVarianceBlue": 0.0, "finishColorVarianceAlpha": 0.0,
        "startParticleSize": 16.0,
        "startParticleSizeVariance": 0.0,
        "finishParticleSize": -1.0,
        "finishParticleSizeVariance": 0.0,
        "sourcePositionx": 32.0,
        "sourcePositiony": 32.0,
        "sourcePositionVariancex": 0.0,
        "sourcePositionVariancey": 0.0,
        "rotationStart": 0.0, "rotationStartVariance": 0.0,
        "rotationEnd": 0.0, "rotationEndVariance": 0.0,
        "emitterType": 0,
        "gravityx": 0.0, "gravityy": 0.0,
        "speed": 0.0, "speedVariance": 0.0,
        "radialAcceleration": 0.0, "radialAccelVariance": 0.0,
        "tangentialAcceleration": 0.0, "tangentialAccelVariance": 0.0,
        "particleLifespan": 100.0,
        "particleLifespanVariance": 0.0,
    }
    keys.update(overrides)
    return keys


def embedded(data):
    return base64.b64encode(data).decode("ascii")


def write_plist(name, keys, binary=False):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        plistlib.dump(keys, out, fmt=plistlib.FMT_BINARY if binary else plistlib.FMT_XML, sort_keys=True)


def write_file(name, data):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main():
    write_file("fx/fire.png", png_bytes(solid(4, 4, (255, 0, 0, 255))))
    write_file("img/fire.png", png_bytes(solid(4, 4, (0, 255, 0, 255))))
    write_file("fire.png", png_bytes(solid(4, 4, (0, 0, 255, 255))))

    white_png = png_bytes(solid(4, 4, (255, 255, 255, 255)))
    write_plist("embedded_png.plist", emitter(
        textureFileName="missing.png", textureImageData=embedded(gzip_bytes(white_png))))
    magenta_tiff = tiff_bytes(4, 4, (255, 0, 255, 255))
    write_plist("embedded_tiff.bplist", emitter(
        startColorGreen=1.0, startColorBlue=1.0, finishColorGreen=1.0, finishColorBlue=1.0,
        textureImageData=embedded(zlib.compress(magenta_tiff, 9))), binary=True)

    write_plist("fx/fire.plist", emitter(
        configName="fire", emitterType=1, maxRadius="12.9", maxRadiusVariance=1.5, minRadius=3,
        minRadiusVariance=0.5, rotatePerSecond=90.7, rotatePerSecondVariance=2.0,
        blendFuncSource=1.0, textureFileName="img/fire.png"))

    write_plist("bomb.plist", emitter(
        textureImageData=embedded(zlib.compress(bytes(4 * 1024 * 1024), 9))))
    write_plist("not_zlib.plist", emitter(textureImageData=embedded(b"plain bytes, not a stream")))
    write_plist("not_image.plist", emitter(textureImageData=embedded(gzip_bytes(b"not an image at all"))))
    write_plist("truncated_png.plist", emitter(
        textureImageData=embedded(gzip_bytes(white_png[: len(white_png) // 2]))))


if __name__ == "__main__":
    main()
