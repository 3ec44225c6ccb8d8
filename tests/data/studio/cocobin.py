#!/usr/bin/python3
"""A test-only encoder of the binary form of the editor's JSON documents, and the files of
this folder it makes (standard library only).

Layout (little-endian): an 88-byte header (two 32-byte texts, then data size, compressed size,
object count, attribute region, node region, string pool), then the data block, stored or
zlib-compressed. The block holds 12-byte object descriptions (attribute count, name, first
attribute), 8-byte attribute descriptions (type letter, name), 16-byte node records (object
index, attribute index, count or element type, value, children) and a pool of zero-terminated
strings. Members keep the order given, so positional readers can be fed.

The encoder is checked against binjson/hand.bin, assembled from hex below by hand.

Files written to binjson/:
    hand.bin        {"name": "x", "n": 1}, laid out by hand
    kinds.bin       every kind of member and array element (see KINDS)
    kinds_z.bin     the same, compressed
    high_ratio_z.bin    a compressed document of one long run, as dense as deflate gets
    deep_ok.bin     arrays nested 100 deep
    big.bin, big.json   a stored document of about 1 MB and its JSON text (the benchmark's)
    corrupt/*.bin   broken variants; none may bind
"""

import collections
import json
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "binjson")

TYPE_LETTER = {"null": "N", False: "O", True: "P", "object": "Q", "array": "R", "string": "S", "number": "T"}
TYPE_NUMBER = {"N": 0, "O": 1, "P": 2, "Q": 3, "R": 4, "S": 5, "T": 6}


def letter_of(value):
    if value is None:
        return "N"
    if value is True:
        return "P"
    if value is False:
        return "O"
    if isinstance(value, dict):
        return "Q"
    if isinstance(value, list):
        return "R"
    if isinstance(value, str):
        return "S"
    return "T"


def text_of(value):
    if value is None:
        return ""
    if value is True:
        return "1"
    if value is False:
        return "0"
    if isinstance(value, str):
        return value
    return json.dumps(value)


class Encoder:
    def __init__(self):
        self.shapes = []        # (name, [(key, letter)])
        self.shape_index = {}
        self.pool = bytearray()
        self.pool_index = {}

    def string(self, text):
        if text not in self.pool_index:
            self.pool_index[text] = len(self.pool)
            self.pool += text.encode("utf-8") + b"\0"
        return self.pool_index[text]

    def shape_of(self, obj, name):
        key = tuple((k, letter_of(v)) for k, v in obj.items())
        if key not in self.shape_index:
            self.shape_index[key] = len(self.shapes)
            self.shapes.append((name, list(key)))
        return self.shape_index[key]

    def collect_shapes(self, root):
        queue = collections.deque([(root, "Doc")])
        while queue:
            value, name = queue.popleft()
            if isinstance(value, dict):
                self.shape_of(value, name)
                queue += [(v, "Object") for v in value.values()]
            elif isinstance(value, list):
                queue += [(v, "Object") for v in value]

    def encode(self, root, compress=False):
        self.collect_shapes(root)
        self.string("")
        for name, _ in self.shapes:
            self.string(name)
        for _, keys in self.shapes:
            for k, _ in keys:
                self.string(k)
        # Node records, breadth first so that each container's children are consecutive.
        records = [None]
        queue = collections.deque([(root, "", 0)])  # value, key it stands under, record index
        while queue:
            value, key, index = queue.popleft()
            if isinstance(value, dict):
                shape = self.shape_index[tuple((k, letter_of(v)) for k, v in value.items())]
                first = len(records)
                records[index] = (shape, -1, len(value), self.string(key), first * 16)
                records += [None] * len(value)
                for i, (k, v) in enumerate(value.items()):
                    if isinstance(v, (dict, list)):
                        queue.append((v, k, first + i))
                    else:
                        records[first + i] = (shape, list(value).index(k), 0, self.string(text_of(v)), 0)
            elif isinstance(value, list):
                first = len(records)
                records[index] = (-1, -1, len(value), self.string(key), first * 16)
                records += [None] * len(value)
                for i, v in enumerate(value):
                    if isinstance(v, (dict, list)):
                        queue.append((v, "", first + i))
                    else:
                        records[first + i] = (-1, 0, TYPE_NUMBER[letter_of(v)], self.string(text_of(v)),
                                              self.string(""))
            else:
                raise ValueError("the root must be an object or an array")
        objects = bytearray()
        attributes = bytearray()
        for name, keys in self.shapes:
            objects += struct.pack("<B3xII", len(keys), self.string(name), len(attributes))
            for k, letter in keys:
                attributes += struct.pack("<b3xI", ord(letter), self.string(k))
        nodes = b"".join(struct.pack("<hhB3xII", *r) for r in records)
        attribute_region = len(objects)
        node_region = attribute_region + len(attributes)
        string_pool = node_region + len(nodes)
        block = bytes(objects + attributes + nodes + self.pool)
        body = zlib.compress(block) if compress else block
        header = b"cocobin test".ljust(32, b"\0") + bytes(32)
        header += struct.pack("<6I", len(block), len(body) if compress else 0, len(self.shapes), attribute_region,
                              node_region, string_pool)
        return header + body


def encode(doc, compress=False):
    return Encoder().encode(doc, compress)


HAND_HEX = """
636f636f62696e2074657374 0000000000000000000000000000000000000000
0000000000000000000000000000000000000000000000000000000000000000
5c000000 00000000 01000000 0c000000 1c000000 4c000000
02000000 01000000 00000000
53000000 05000000
54000000 0a000000
0000ffff 02000000 00000000 10000000
00000000 00000000 0c000000 00000000
00000100 00000000 0e000000 00000000
00446f6300 6e616d6500 6e00 7800 3100
"""

KINDS = {
    "name": "kinds",
    "count": 3,
    "ratio": 0.5,
    "on": True,
    "off": False,
    "nothing": None,
    "nullText": "null",
    "child": {"inner": "deep", "flag": True},
    "list": [1, "two", True, False, None, {"k": 7}, [8]],
    "empty": [],
    "unnamed": {},
}


def write(name, data):
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def big_document():
    """About 1 MB of widget-like records, in groups of 200 (a container holds at most 255)."""
    widgets = []
    for i in range(3000):
        widgets.append({"classname": "Button", "name": "button%d" % i, "x": i % 640, "y": i // 640,
                        "visible": i % 3 != 0, "opacity": 255, "colorR": 200, "colorG": 100, "colorB": 50,
                        "tag": i, "text": "label %d" % i, "scale": [1.0, 1.5],
                        "options": {"normal": "n%d.png" % i, "pressed": "p.png", "resourceType": 0}})
    groups = [{"name": "group%d" % g, "children": widgets[g * 200:(g + 1) * 200]} for g in range(len(widgets) // 200)]
    return {"version": "1.6.0.0", "designWidth": 960, "designHeight": 640, "widgetTree": groups}


def corrupt(good, compressed):
    header = good[:88]
    data_size, _, objects, attrs, nodes, pool = struct.unpack("<6I", header[64:88])
    block = bytearray(good[88:])
    variants = {}
    variants["short_header"] = good[:40]
    stream = zlib.compress(bytes(block))
    variants["inflates_short"] = header[:64] + struct.pack("<6I", data_size + 16, len(stream), objects, attrs, nodes,
                                                           pool) + stream
    variants["inflates_long"] = header[:64] + struct.pack("<6I", data_size - 16, len(stream), objects, attrs, nodes,
                                                          pool) + stream
    variants["stream_past_end"] = compressed[:88] + compressed[88:-10]
    variants["inflated_size_huge"] = header[:64] + struct.pack("<6I", 0xFFFFFFF0, len(stream), objects, attrs, nodes,
                                                               pool) + stream
    # Within the loader's block limit, but more than deflate can make of so short a stream.
    variants["inflated_size_beyond_deflate"] = header[:64] + struct.pack(
        "<6I", 48 << 20, len(stream), objects, attrs, nodes, pool) + stream
    bad = bytearray(block)
    struct.pack_into("<h", bad, nodes, 50)  # root object index past the object count
    variants["object_index_out_of_range"] = header + bytes(bad)
    bad = bytearray(block)
    struct.pack_into("<I", bad, nodes + 12, 0)  # the root's children are the root itself
    variants["children_loop_back"] = header + bytes(bad)
    bad = bytearray(block)
    struct.pack_into("<I", bad, nodes + 12, 0x7FFFFFF0)
    variants["children_outside"] = header + bytes(bad)
    # The pool's last string loses its terminator, and a value points at it.
    bad = bytearray(block)
    bad[-1] = ord("!")
    struct.pack_into("<I", bad, nodes + 8, len(block) - pool - 1)
    variants["string_unterminated"] = header + bytes(bad)
    bad = bytearray(block)
    struct.pack_into("<h", bad, nodes + 16 * 1 + 2, 40)  # a member's attribute index past its shape
    variants["attribute_index_out_of_range"] = header + bytes(bad)
    for name, data in variants.items():
        write(os.path.join("corrupt", name + ".bin"), data)


def main():
    hand = bytes.fromhex("".join(HAND_HEX.split()))
    assert encode({"name": "x", "n": 1}) == hand, "the encoder disagrees with the hand-assembled file"
    write("hand.bin", hand)
    kinds = encode(KINDS)
    kinds_z = encode(KINDS, compress=True)
    write("kinds.bin", kinds)
    write("kinds_z.bin", kinds_z)
    # A run of one letter: deflate's best case, near its limit of 1032 to 1.
    write("high_ratio_z.bin", encode({"run": "a" * (1 << 20)}, compress=True))
    doc = []
    for _ in range(99):
        doc = [doc]
    write("deep_ok.bin", encode({"deep": doc}))
    too_deep = []
    for _ in range(200):
        too_deep = [too_deep]
    write(os.path.join("corrupt", "nesting_past_cap.bin"), encode({"deep": too_deep}))
    big = big_document()
    write("big.bin", encode(big))
    with open(os.path.join(OUT, "big.json"), "w") as f:
        json.dump(big, f, separators=(",", ":"))
    corrupt(kinds, kinds_z)


if __name__ == "__main__":
    main()
