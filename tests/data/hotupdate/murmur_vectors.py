#!/usr/bin/env python3
"""32-bit MurmurHash2 (seed 0, 4-byte blocks little-endian) of the test strings, printed as
the unsigned hash and as the signed decimal the user-default keys carry. Our own
implementation from the algorithm's description, to check the engine's against."""
import struct
import sys

M = 0x5BD1E995


def murmur2(data, seed=0):
    length = len(data)
    h = (seed ^ length) & 0xFFFFFFFF
    blocks = length // 4
    for i in range(blocks):
        (k,) = struct.unpack_from("<I", data, i * 4)
        k = (k * M) & 0xFFFFFFFF
        k ^= k >> 24
        k = (k * M) & 0xFFFFFFFF
        h = (h * M) & 0xFFFFFFFF
        h ^= k
    tail = data[blocks * 4:]
    if len(tail) >= 3:
        h ^= tail[2] << 16
    if len(tail) >= 2:
        h ^= tail[1] << 8
    if len(tail) >= 1:
        h ^= tail[0]
        h = (h * M) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * M) & 0xFFFFFFFF
    h ^= h >> 15
    return h


def signed(value):
    return value - (1 << 32) if value >= 1 << 31 else value


if __name__ == "__main__":
    for text in sys.argv[1:] or ["", "a", "ab", "abc", "abcd", "http://127.0.0.1/package.zip"]:
        h = murmur2(text.encode())
        print("%r 0x%08x %d" % (text, h, signed(h)))
