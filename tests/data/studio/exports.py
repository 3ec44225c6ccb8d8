#!/usr/bin/python3
"""Writes the JSON node exports of exports/ (standard library only; the image through
png_writer.py). Run it from anywhere: python3 tests/data/studio/exports.py

File names inside the exports are relative to tests/data/ (the tests search it), except the
sprite's image and the sprite sheet, which the loader prefixes with the export's own folder.

Files written to exports/:
    dot.png, dots.plist, dots.png   a 4 x 4 image, and a sheet whose one frame is "dot_frame.png"
    anchors.json      widget children under a non-layout widget and under a layout (no engine version)
    anchors_3x.json   the same tree declaring "gxVersion" "3.x"
    nodes.json        the node loaders' cases, tagged (see nodes())
    outer.json        a sub-graph naming leaf.json, one naming a .csb file and one naming a missing file
    leaf.json         a plain node with a child
    self.json         a sub-graph naming its own file
    timeline.json     a tree with a timeline of duration 30 and speed 0.5
    corrupt/*.json    broken exports; each loads as nothing
and the fuzz seeds of node_json_export (copies of the files above, and embeds_itself.json over
the fuzz target's own files).
"""

import json
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from png_writer import write_png, solid  # noqa: E402

OUT = os.path.join(HERE, "exports")
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))


def node(classname, options=None, children=()):
    return {"classname": classname, "options": options or {}, "children": list(children)}


def visible(**options):
    return dict(options, visible=True)


def widget(classname, **options):
    return node(classname, dict(options, classname=classname, ignoreSize=False, visible=True))


def anchors(version=None):
    """Tag 1: an image view of 100 x 50 anchored at its centre, with a button at (10, 10)
    (tag 11) and a button placed by percent (0.1, 0.2) (tag 12); tag 2: a layout of the same
    size and anchor, with a button at (10, 10) (tag 21)."""
    parent = widget("ImageView", tag=1, width=100, height=50, anchorPointX=0.5, anchorPointY=0.5)
    parent["children"] = [widget("Button", tag=11, x=10, y=10),
                          widget("Button", tag=12, positionType=1, positionPercentX=0.1, positionPercentY=0.2)]
    layout = widget("Panel", tag=2, width=100, height=50, anchorPointX=0.5, anchorPointY=0.5)
    layout["children"] = [widget("Button", tag=21, x=10, y=10)]
    document = {"nodeTree": node("Node", visible(tag=100), [parent, layout])}
    if version is not None:
        document["gxVersion"] = version
    return document


def nodes():
    """Children of the root (tag 100), by tag."""
    audio_off = {"componentType": "ComAudio", "componentName": "quiet", "comAudioFilePath": "studio/nodes/silence.wav"}
    audio_on = {"componentType": "ComAudio", "componentName": "music", "componentEnabled": True,
                "comAudioFilePath": "studio/nodes/silence.wav", "comAudioloop": True}
    kids = [
        node("Node", {"tag": 1, "x": 5, "y": 6}),                      # no "visible": invisible
        node("Node", visible(tag=2, scaleX=2, rotation=30, anchorPointX=0, width=10, height=20, ZOrder=3,
                             opacity=300, colorR=10, actionTag=77)),
        node("Particle", visible(tag=3, plistFile="particles/fx/fire.plist")),
        node("Particle", visible(tag=4, plistFile="particles/fx/fire.plist", particleNum=50)),
        node("Particle", visible(tag=5, plistFile="particles/fx/fire.plist", particleNum=1e12)),
        node("Particle", visible(tag=6, plistFile="particles/fx/fire.plist", particleNum=-5)),
        node("Particle", visible(tag=7)),                               # no list: left out
        node("TMXTiledMap", visible(tag=8, tmxFile="studio/nodes/map_ok.tmx", x=50, y=60)),
        node("SubGraph", visible(tag=9, fileName="", x=7, y=8)),
        node("Sprite", visible(tag=10, fileName="dot.png", flipX=True)),
        node("Sprite", visible(tag=11, fileName="dot_frame.png")),
        node("Sprite", visible(tag=12, fileName="nowhere.png")),
        node("Node", visible(tag=13, components=[audio_off, audio_on, {"componentType": "Nope"}, {}])),
        node("Nope", visible(tag=14), [node("Node", visible(tag=140))]),  # dropped with its child
        node("PageView", dict(classname="PageView", tag=15, visible=True, width=50, height=50),
             [widget("Panel", tag=150), widget("Button", tag=151)]),
        node("ListView", dict(classname="ListView", tag=16, visible=True, width=50, height=50),
             [widget("Button", tag=160), node("Sprite", visible(tag=161))]),
        node("Button", visible(tag=17)),                                # no "classname" in its options
    ]
    return {"textures": ["dots.plist"], "texturesPng": ["dots.png"], "nodeTree": node("Node", visible(tag=100), kids)}


def outer():
    kids = [node("SubGraph", visible(tag=1, fileName="studio/exports/leaf.json", x=3, y=4)),
            node("SubGraph", visible(tag=2, fileName="studio/inner.csb")),
            node("SubGraph", visible(tag=3, fileName="studio/exports/none.json")),
            node("Node", visible(tag=4))]
    return {"nodeTree": node("Node", visible(tag=100), kids)}


def leaf():
    return {"gxVersion": "3.x", "nodeTree": node("Node", visible(tag=50), [node("Node", visible(tag=51))])}


def self_embedding():
    return {"nodeTree": node("Node", visible(tag=100), [node("SubGraph", visible(tag=1, fileName="studio/exports/self.json"))])}


def timeline():
    return {"nodeTree": node("Node", visible(tag=100)), "action": {"duration": 30, "speed": 0.5, "timelines": []}}


CORRUPT = {
    "not_json.json": "{\"nodeTree\": ",
    "array.json": "[1, 2, 3]",
    "no_tree.json": json.dumps({"textures": ["dots.plist"]}),
    "tree_not_object.json": json.dumps({"nodeTree": "Node"}),
    "classname_number.json": json.dumps({"nodeTree": {"classname": 5, "options": {}}}),
    "unknown_root.json": json.dumps({"nodeTree": node("Mystery")}),
    "deep.json": "{\"nodeTree\": " + "{\"classname\": \"Node\", \"children\": [" * 200 + "]}" * 200 + "}",
    "wrong_kinds.json": json.dumps({"textures": "dots.plist", "texturesPng": 5,
                                    "nodeTree": {"classname": "Button", "options": [], "children": {"a": 1}}}),
}


def write_json(name, document):
    with open(os.path.join(OUT, name), "w") as f:
        json.dump(document, f, indent=1)
        f.write("\n")


def main():
    os.makedirs(os.path.join(OUT, "corrupt"), exist_ok=True)
    write_png(os.path.join(OUT, "dot.png"), solid(4, 4, (0, 0, 255, 255)))
    write_png(os.path.join(OUT, "dots.png"), solid(4, 4, (255, 255, 0, 255)))
    with open(os.path.join(OUT, "dots.plist"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>\n<key>frames</key><dict>\n'
                '<key>dot_frame.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string>'
                '<key>offset</key><string>{0,0}</string><key>rotated</key><false/>'
                '<key>sourceColorRect</key><string>{{0,0},{4,4}}</string><key>sourceSize</key><string>{4,4}</string>'
                '</dict>\n</dict>\n<key>metadata</key><dict><key>format</key><integer>2</integer>'
                '<key>textureFileName</key><string>dots.png</string></dict>\n</dict></plist>\n')
    files = {"anchors.json": anchors(), "anchors_3x.json": anchors("3.x"), "nodes.json": nodes(),
             "outer.json": outer(), "leaf.json": leaf(), "self.json": self_embedding(), "timeline.json": timeline()}
    for name, document in files.items():
        write_json(name, document)
    for name, text in CORRUPT.items():
        with open(os.path.join(OUT, "corrupt", name), "w") as f:
            f.write(text)
    seeds = os.path.join(ROOT, "fuzz", "corpus", "node_json_export")
    os.makedirs(seeds, exist_ok=True)
    for name in files:
        shutil.copy(os.path.join(OUT, name), os.path.join(seeds, name))
    # The fuzz target's own files: the input is also "inner.json", next to "red.png" and the
    # sheet "cells.plist" with its frame "green_cell.png".
    fuzz_seed = {"textures": ["cells.plist"], "texturesPng": ["cells.png"],
                 "nodeTree": node("Node", visible(), [node("SubGraph", visible(fileName="inner.json")),
                                                      node("Sprite", visible(fileName="red.png")),
                                                      node("Sprite", visible(fileName="green_cell.png"))])}
    with open(os.path.join(seeds, "embeds_itself.json"), "w") as f:
        json.dump(fuzz_seed, f)


if __name__ == "__main__":
    main()
