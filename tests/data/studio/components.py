#!/usr/bin/python3
"""The scene component records of the component tests, and the files they name. Run it to
rewrite components/; the files are small and kept in the tree.

    records.json    named component records, as a JSON scene holds them
    records.csb     the same records in binary form (through cocobin.py), members at the
                    positions the components read: 1 class name, 2 name, 3 the attribute's
                    fileData, 4 the render and audio fileData, 5 loop, 6 the movement name;
                    fileData's members 0 path, 1 sheet, 2 resource type; dummies elsewhere
    attributes.json the attribute file: hp 9, speed 2.5, gone null, title "hero"
    music.wav, effect.wav   0.1 s sines (16-bit mono, 22.05 kHz)
    image.pvr.ccz   ../../image/rgba-v3.pvr in a plain ".ccz" container
    layout.ExportJson   ../ui/tree.json under the extension the editor gives exports
    broken.ExportJson   an armature file that is not JSON
    nameless.csb    a binary armature file whose "armature_data" element has no "name"

Every record of records.json that a test reads in both forms has the same members in the
same order in records.csb; "json_only" and "binary_only" hold the records of one form.
"""

import json
import math
import os
import shutil
import struct
import sys
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cocobin  # noqa: E402

OUT = os.path.join(HERE, "components")


def file_data(path, plist="", resource_type=0):
    return {"path": path, "plistFile": plist, "resourceType": resource_type}


def attribute(classname, name, data):
    return {"__type": "ComAttribute", "classname": classname, "name": name, "fileData": data}


def audio(classname, name, data, loop):
    return {"__type": "ComAudio", "classname": classname, "name": name, "enabled": True, "fileData": data,
            "loop": loop}


def render(classname, name, data, action=""):
    return {"__type": "ComRender", "classname": classname, "name": name, "enabled": True, "fileData": data,
            "dummy": 0, "selectedactionname": action}


RECORDS = {
    "attribute": attribute("CCComAttribute", "stats", file_data("attributes.json")),
    "attribute_sheet": attribute("CCComAttribute", "stats", file_data("attributes.json", "", 1)),
    "attribute_missing": attribute("CCComAttribute", "stats", file_data("missing.json")),
    "music": audio("CCBackgroundAudio", "theme", file_data("music.wav"), 1),
    "effect": audio("CCComAudio", "hit", file_data("effect.wav"), 0),
    "audio_empty": audio("CCComAudio", "silent", file_data(""), 0),
    "audio_other_class": audio("CCSomethingElse", "odd", file_data("effect.wav"), 0),
    "sprite_png": render("CCSprite", "look", file_data("red.png")),
    "sprite_jpeg": render("CCSprite", "look", file_data("photo.jpg")),
    "sprite_pvr": render("CCSprite", "look", file_data("image.pvr.ccz")),
    "sprite_frame": render("CCSprite", "look", file_data("green_cell.png", "cells.plist", 1)),
    "sprite_type2": render("CCSprite", "look", file_data("red.png", "", 2)),
    "tilemap": render("CCTMXTiledMap", "map", file_data("ortho_zlib.tmx")),
    "particles": render("CCParticleSystemQuad", "fx", file_data("embedded_png.plist")),
    "armature_json": render("CCArmature", "hero", file_data("hero.json"), "attack"),
    "armature_csb": render("CCArmature", "hero", file_data("hero.csb"), "attack"),
    "armature_broken": render("CCArmature", "hero", file_data("broken.ExportJson")),
    "armature_nameless": render("CCArmature", "hero", file_data("nameless.csb")),
    "layout_json": render("GUIComponent", "ui", file_data("layout.ExportJson")),
    "layout_csb": render("GUIComponent", "ui", file_data("tree.csb")),
    "render_other": render("CCLabel", "x", file_data("red.png")),
}

JSON_ONLY = {
    # No "name": the component takes its class name.
    "attribute_nameless": {"classname": "CCComAttribute", "fileData": file_data("attributes.json")},
    "no_resource_type": attribute("CCComAttribute", "stats", {"path": "attributes.json"}),
    "classname_number": attribute(5, "stats", file_data("attributes.json")),
    "path_number": attribute("CCComAttribute", "stats", {"path": 7, "resourceType": 0}),
    "filedata_array": attribute("CCComAttribute", "stats", [file_data("attributes.json")]),
    "loop_text": audio("CCBackgroundAudio", "theme", file_data("music.wav"), "yes"),
    "action_number": render("CCArmature", "hero", file_data("hero.json"), 3),
    "not_object": [1, 2],
}

BINARY_ONLY = {
    # Too few members: the audio component reads fileData at 4.
    "short_audio": {"__type": "ComAudio", "classname": "CCComAudio", "name": "hit", "enabled": True},
    # fileData with two members: the resource type at 2 is missing.
    "short_file_data": audio("CCComAudio", "hit", {"path": "effect.wav", "plistFile": ""}, 0),
    # The class name is an object, fileData a number.
    "classname_object": attribute({"x": 1}, "stats", file_data("attributes.json")),
    "filedata_number": audio("CCComAudio", "hit", 4, 0),
    "path_array": audio("CCComAudio", "hit", {"path": ["effect.wav"], "plistFile": "", "resourceType": 0}, 0),
}


def write(name, data):
    path = os.path.join(OUT, name)
    with open(path, "wb") as f:
        f.write(data)


def write_sine(name, frequency):
    rate = 22050
    frames = [int(12000 * math.sin(2 * math.pi * frequency * i / rate)) for i in range(rate // 10)]
    with wave.open(os.path.join(OUT, name), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(struct.pack("<%dh" % len(frames), *frames))


def ccz(payload):
    return b"CCZ!" + struct.pack(">HHII", 0, 2, 0, len(payload)) + zlib.compress(payload)


def main():
    os.makedirs(OUT, exist_ok=True)
    both = dict(RECORDS)
    write("records.json", json.dumps(dict(both, json_only=JSON_ONLY), indent=1).encode())
    write("records.csb", cocobin.encode(dict(both, binary_only=BINARY_ONLY)))
    write("attributes.json", json.dumps({"hp": 9, "speed": 2.5, "gone": None, "title": "hero"}).encode())
    write_sine("music.wav", 440.0)
    write_sine("effect.wav", 880.0)
    with open(os.path.join(HERE, "..", "image", "rgba-v3.pvr"), "rb") as f:
        write("image.pvr.ccz", ccz(f.read()))
    shutil.copyfile(os.path.join(HERE, "ui", "tree.json"), os.path.join(OUT, "layout.ExportJson"))
    write("broken.ExportJson", b'{"armature_data": [')
    write("nameless.csb", cocobin.encode({"armature_data": [{"strings": "x"}]}))


if __name__ == "__main__":
    main()
