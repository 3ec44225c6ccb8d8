#!/usr/bin/env python3
"""Writes the hostile inputs that once broke a reader, each into the folder of the fuzz target
that replays it. Run from anywhere; the outputs are committed.

- plist_binary/nul-in-utf16-key.bplist: a dictionary key in UTF-16 holding U+0000;
- plist_xml/nested-200000.plist: arrays opened 200,000 levels deep and never closed;
- plist_binary/shared-2097151-nodes.bplist: 20 levels of arrays that each hold the next level
  twice, 2^21 - 1 nodes once every reference is copied out;
- image_tga/side-above-limit.tga: a run-length header of 20000 x 2 pixels of 32 bits, far
  under the byte limit;
- armature_binary/armatures-copied-by-many-bones.csb: compressed armature data of 2.5 KB, an
  armature of 120 bones that each show one armature of 120 bones: 14,400 nested bones once
  every display is built.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def out(target, name, data):
    os.makedirs(os.path.join(HERE, target), exist_ok=True)
    with open(os.path.join(HERE, target, name), "wb") as f:
        f.write(data)


def binary_list(objects, top=0):
    """A binary property list of the given encoded objects, references one byte wide."""
    body, offsets = b"bplist00", []
    for encoded in objects:
        offsets.append(len(body))
        body += encoded
    width = 1 if len(body) < 256 else 2
    table = len(body)
    body += b"".join(offset.to_bytes(width, "big") for offset in offsets)
    return body + bytes(6) + bytes([width, 1]) + struct.pack(">QQQ", len(objects), top, table)


def nul_key():
    dictionary = bytes([0xD1, 1, 2])                   # one entry: key object 1, value object 2
    key = bytes([0x62]) + "a\0".encode("utf-16-be")    # UTF-16 string of two units
    value = bytes([0x10, 7])                           # the integer 7
    return binary_list([dictionary, key, value])


def shared_arrays(levels):
    # Object k holds object k + 1 twice; the last is an empty array.
    objects = [bytes([0xA2, k + 1, k + 1]) for k in range(levels)] + [bytes([0xA0])]
    return binary_list(objects)


def nested_xml(depth):
    head = b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n'
    return head + b"<array>" * depth


def wide_tga(width, height):
    # Run-length type with no packets: the reader takes the missing pixels as zero.
    return bytes([0, 0, 10]) + bytes(9) + struct.pack("<HHBB", width, height, 32, 0)


def armature_copied_by_bones(bones):
    sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "data", "studio"))
    import cocobin

    def armature(name, shown):
        displays = [{"name": shown, "displayType": 1}] if shown else []
        bone_data = [{"name": "b%d" % i, "parent": "", "display_data": displays} for i in range(bones)]
        return {"strVersion": "1.1", "version": 1.1, "name": name, "bone_data": bone_data}

    doc = {"content_scale": 1, "armature_data": [armature("Crowd", "Big"), armature("Big", None)]}
    return cocobin.encode(doc, compress=True)


out("plist_binary", "nul-in-utf16-key.bplist", nul_key())
out("plist_binary", "shared-2097151-nodes.bplist", shared_arrays(20))
out("plist_xml", "nested-200000.plist", nested_xml(200000))
out("image_tga", "side-above-limit.tga", wide_tga(20000, 2))
out("armature_binary", "armatures-copied-by-many-bones.csb", armature_copied_by_bones(120))
