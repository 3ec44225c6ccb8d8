#!/usr/bin/python3
"""Writes the skeleton fixtures of this folder (needs PIL: Debian's python3-pil).

parts.png / parts.atlas
    One 128 x 32 page of solid squares, each 16 x 16 and one colour: red, green, blue,
    white, grey (the additive glow) and yellow; "blue" is stored turned a quarter ("rotate:
    true"). Regions name their colour.
hero.json
    Four bones (root, upper, lower and the IK target) with a two-bone IK over upper and lower;
    region, mesh, skinned-mesh and bounding-box attachments; the skins "default" and "alt";
    one additive slot; events with and without values; the animation "walk" (2 s) keys every
    timeline kind with linear, stepped and Bezier segments, a draw-order frame and the events.
plain.json
    Three region slots (red, green, blue) on three bones, no IK, one page, nothing additive;
    the animation "move" (1 s) slides the root 40 units right; "spin" loops in 1 s; "ping"
    (1 s) keys the event "beat" with a name only, at 0.5 s.
crowd.json
    30 bones in a chain and 30 region slots on the one page, animation "wave" (1 s, looping):
    the benchmark's skeleton.
malformed/*.json, malformed/*.atlas
    Documents the readers must refuse without harm; each name says what is wrong.

Run it from anywhere; it rewrites every file it makes.
"""

import json
import os

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))

PAGE_W, PAGE_H = 128, 32
SQUARES = [  # name, x, colour; every square is 16 x 16 at y 0
    ("red", 0, (255, 0, 0)),
    ("green", 16, (0, 255, 0)),
    ("blue", 32, (0, 0, 255)),
    ("white", 48, (255, 255, 255)),
    ("glow", 64, (128, 128, 128)),
    ("yellow", 80, (255, 255, 0)),
]


def write(name, text):
    with open(os.path.join(HERE, name), "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def write_json(name, document):
    write(name, json.dumps(document, indent=1) + "\n")


def page_image():
    image = Image.new("RGBA", (PAGE_W, PAGE_H), (0, 0, 0, 0))
    for _, x, colour in SQUARES:
        for px in range(x, x + 16):
            for py in range(16):
                image.putpixel((px, py), colour + (255,))
    image.save(os.path.join(HERE, "parts.png"))


def atlas_text():
    lines = ["", "parts.png", "size: %d,%d" % (PAGE_W, PAGE_H), "format: RGBA8888",
             "filter: Linear,Linear", "repeat: none"]
    for name, x, _ in SQUARES:
        lines += [name, "  rotate: %s" % ("true" if name == "blue" else "false"),
                  "  xy: %d, 0" % x, "  size: 16, 16", "  orig: 16, 16", "  offset: 0, 0", "  index: -1"]
    return "\n".join(lines) + "\n"


def hero():
    bones = [
        {"name": "root"},
        {"name": "upper", "parent": "root", "length": 30, "x": 10, "rotation": 90},
        {"name": "lower", "parent": "upper", "length": 20, "x": 30},
        {"name": "target", "parent": "root", "x": 30, "y": 30},
    ]
    slots = [
        {"name": "body", "bone": "root", "attachment": "red"},
        {"name": "arm", "bone": "upper", "attachment": "green", "color": "ff00ff80"},
        {"name": "hand", "bone": "lower", "attachment": "blue"},
        {"name": "glow", "bone": "root", "attachment": "glow", "additive": True},
        {"name": "mesh", "bone": "root", "attachment": "sheet"},
        {"name": "skinned", "bone": "root", "attachment": "flesh"},
        {"name": "hitbox", "bone": "root", "attachment": "box"},
    ]
    default = {
        "body": {"red": {"width": 16, "height": 16}},
        "arm": {"green": {"x": 15, "width": 16, "height": 16}},
        "hand": {"blue": {"x": 10, "width": 16, "height": 16}},
        "glow": {"glow": {"width": 16, "height": 16}},
        "mesh": {"sheet": {"type": "mesh", "path": "white", "vertices": [0, 0, 16, 0, 16, 16, 0, 16],
                           "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "triangles": [0, 1, 2, 2, 3, 0], "hull": 4,
                           "edges": [0, 2, 2, 4, 4, 6, 6, 0], "width": 16, "height": 16}},
        "skinned": {"flesh": {"type": "skinnedmesh", "path": "yellow",
                              "uvs": [0, 1, 1, 1, 1, 0],
                              "vertices": [1, 0, 0, 0, 1,
                                           2, 0, 8, 0, 0.5, 1, 8, 0, 0.5,
                                           1, 2, 0, 8, 1],
                              "triangles": [0, 1, 2], "hull": 3}},
        "hitbox": {"box": {"type": "boundingbox", "vertices": [-5, -5, 5, -5, 5, 5, -5, 5]}},
    }
    alt = {"arm": {"green": {"name": "green-alt", "path": "yellow", "width": 16, "height": 16}}}
    events = {"step": {}, "hit": {"int": 7, "float": 0.5, "string": "ouch"}, "a": {}, "b": {"int": 2}}
    walk = {
        "bones": {
            "root": {"rotate": [{"time": 0, "angle": 350}, {"time": 1, "angle": 10}]},
            "upper": {"translate": [{"time": 0, "x": 0, "y": 0, "curve": [0.25, 0.25, 0.75, 0.75]},
                                    {"time": 1, "x": 10, "y": 20}]},
            "lower": {"scale": [{"time": 0, "x": 1, "y": 1, "curve": "stepped"}, {"time": 1, "x": 2, "y": 3}]},
        },
        "slots": {
            "body": {"color": [{"time": 0, "color": "ffffffff"}, {"time": 2, "color": "ff000080"}]},
            "hand": {"attachment": [{"time": 0, "name": "blue"}, {"time": 1.5, "name": None}]},
        },
        "ik": {"reach": [{"time": 0}, {"time": 1, "mix": 1, "bendPositive": False}]},
        "ffd": {"default": {"mesh": {"sheet": [{"time": 0}, {"time": 1, "offset": 2, "vertices": [4, 4]}]}}},
        "drawOrder": [{"time": 0.5, "offsets": [{"slot": "arm", "offset": 2}]}, {"time": 1.5}],
        "events": [{"time": 0, "name": "step"}, {"time": 1, "name": "hit"},
                   {"time": 1.95, "name": "a"}, {"time": 1.95, "name": "b", "string": "second"},
                   {"time": 2, "name": "step", "int": 3}],
    }
    return {
        "skeleton": {"hash": "fixture", "skel": "2.1", "width": 64, "height": 64},
        "bones": bones,
        "ik": [{"name": "reach", "bones": ["upper", "lower"], "target": "target"}],
        "slots": slots,
        "skins": {"default": default, "alt": alt},
        "events": events,
        "animations": {"walk": walk},
    }


def plain():
    slots = [{"name": n, "bone": b, "attachment": n} for n, b in (("red", "root"), ("green", "a"), ("blue", "b"))]
    region = {"width": 16, "height": 16}
    return {
        "bones": [{"name": "root"}, {"name": "a", "parent": "root", "x": 20},
                  {"name": "b", "parent": "root", "y": 20}],
        "slots": slots,
        "skins": {"default": {n: {n: dict(region)} for n in ("red", "green", "blue")}},
        "events": {"beat": {"int": 4, "float": 1.5}},
        "animations": {
            "move": {"bones": {"root": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 40, "y": 0}]}}},
            "spin": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}}},
            "ping": {"events": [{"time": 0.5, "name": "beat"}],
                     "bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}}},
        },
    }


def crowd():
    count = 30
    bones = [{"name": "b0"}] + [{"name": "b%d" % i, "parent": "b%d" % (i - 1), "x": 4, "rotation": 3}
                                for i in range(1, count)]
    names = [name for name, _, _ in SQUARES]
    slots = [{"name": "s%d" % i, "bone": "b%d" % i, "attachment": names[i % len(names)]} for i in range(count)]
    skin = {"s%d" % i: {names[i % len(names)]: {"width": 8, "height": 8}} for i in range(count)}
    wave = {"b%d" % i: {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 10}, {"time": 1, "angle": 0}]}
            for i in range(count)}
    return {"bones": bones, "slots": slots, "skins": {"default": skin},
            "animations": {"wave": {"bones": wave}}}


def malformed():
    base = plain()

    def variant(name, change):
        document = json.loads(json.dumps(base))
        change(document)
        write_json("malformed/%s.json" % name, document)

    variant("parent_after_child", lambda d: d["bones"].reverse())
    variant("unknown_attachment_type", lambda d: d["skins"]["default"]["red"]["red"].update(type="sprite"))
    variant("bone_without_name", lambda d: d["bones"][1].pop("name"))
    variant("no_bones", lambda d: d.pop("bones"))
    variant("mesh_without_uvs", lambda d: d["skins"]["default"]["red"].update(
        red={"type": "mesh", "vertices": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2]}))
    variant("draworder_out_of_range", lambda d: d["animations"]["move"].update(
        drawOrder=[{"time": 0, "offsets": [{"slot": "blue", "offset": 5}]}]))
    variant("draworder_repeated", lambda d: d["animations"]["move"].update(
        drawOrder=[{"time": 0, "offsets": [{"slot": "green", "offset": 1}, {"slot": "green", "offset": -1}]}]))
    variant("draworder_same_place", lambda d: d["animations"]["move"].update(
        drawOrder=[{"time": 0, "offsets": [{"slot": "red", "offset": 2}, {"slot": "blue", "offset": 0}]}]))
    mesh = {"type": "mesh", "vertices": [0, 0, 8, 0, 8, 8], "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2]}
    variant("ffd_past_vertices", lambda d: (d["skins"]["default"]["red"].update(red=dict(mesh)), d["animations"]["move"].update(
        ffd={"default": {"red": {"red": [{"time": 0, "offset": 4, "vertices": [1, 2, 3]}]}}})))
    variant("skinned_bone_past_bones", lambda d: d["skins"]["default"]["red"].update(
        red={"type": "skinnedmesh", "uvs": [0, 0], "vertices": [1, 9, 0, 0, 1], "triangles": []}))
    variant("triangle_past_vertices", lambda d: d["skins"]["default"]["red"].update(
        red=dict(mesh, triangles=[0, 1, 3])))
    write("malformed/deep_nesting.json", "[" * 5000 + "]" * 5000 + "\n")
    write("malformed/bad_escapes.json", '{"bones": [{"name": "\\ud83d\\u00"}, {"name": "\\udc00x\\u'
          + '"}], "skins": {"\\ud800\\ud800": {}}}\n')
    atlas = atlas_text()
    write("malformed/no_filter_line.atlas", atlas.replace("filter: Linear,Linear\n", ""))
    write("malformed/page_of_size_zero.atlas", atlas.replace("parts.png", "missing.png").replace("size: 128,32\n", ""))


def main():
    os.makedirs(os.path.join(HERE, "malformed"), exist_ok=True)
    page_image()
    write("parts.atlas", atlas_text())
    write_json("hero.json", hero())
    write_json("plain.json", plain())
    write_json("crowd.json", crowd())
    malformed()


if __name__ == "__main__":
    main()
