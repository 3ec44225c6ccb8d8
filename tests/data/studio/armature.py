#!/usr/bin/python3
"""Writes the armature-data fixtures of armature/ (standard library only; the binary form
through cocobin.py beside this file).

One armature, "Hero", in the three forms, so that the decoded records are equal:
    hero.xml        y negated, degrees, durations; child frames in armature space
    hero.json       radians, start frames ("fi"), content scale 0.5 (positions stored doubled)
    hero.csb        the JSON document in the binary form (positional members in place)
Hero has three bones (root, body under root, arm under body) with sprite and armature
displays, two movements ("walk", "attack") with tracks, events, easing, blending and colour,
and a texture atlas with a contour. The JSON and binary files also hold "Effects", an armature
with a particle display, and name two sprite sheets in "config_file_path": hero_sheet.png (a
real sheet) and fx.plist (a particle system, which the JSON road skips).

Also written: bench/bench_60x20.json / .csb (60 bones, 20 movements, the benchmark's),
rules_v<version>.json / .csb (one track at versions 0.1, 0.3, 1.0, 1.1), slow.json (one
bone, one movement played at a time scale just under 1) and malformed/ files (non-numeric
attributes, huge durations, zero-sized textures, binary objects with too few members, wrong
kinds where objects are expected, colour channels beyond 0..255).
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
import cocobin  # noqa: E402
from png_writer import png_bytes, solid  # noqa: E402

OUT = os.path.join(HERE, "armature")
DEG = 0.017453292  # the XML reader's degrees-to-radians factor
SCALE = 0.5        # the JSON and binary content scale

# ---------------------------------------------------------------------------
# The armature, as the records should read (parent space, radians, points)
# ---------------------------------------------------------------------------

BONES = [("root", "", 0), ("body", "root", 1), ("arm", "body", 2)]
DISPLAYS = {
    "root": [("sprite", "hero/root.png")],
    "body": [("sprite", "hero/body.png"), ("armature", "Weapon")],
    "arm": [("sprite", "hero/arm.png")],
}


def frame(x, y, kx, ky, cx=1.0, cy=1.0, dr=1, **extra):
    pose = {"x": x, "y": y, "kX": kx, "kY": ky, "cX": cx, "cY": cy, "dr": dr}
    pose.update(extra)
    return pose


# Per movement: its fields and per bone a list of frames (parents' frames share the timing).
MOVEMENTS = [
    {"name": "walk", "dr": 9, "to": 4, "drTW": 9, "lp": True, "twE": 0, "tracks": {
        "root": [frame(10, 20, 0.0, 0.0, 1.0, 1.0, 2), frame(12, 24, 0.1, -0.1, 1.0, 1.0, 3, evt="step"),
                 frame(14, 26, 0.2, -0.2, 1.0, 1.0, 4)],
        "body": [frame(5, 6, -0.3, 0.3, 1.2, 0.8, 2, z=1), frame(6, 7, -0.4, 0.35, 1.0, 1.0, 3, dI=1),
                 frame(7, 8, -0.5, 0.5, 1.1, 1.1, 4)],
        "arm": [frame(3, -4, 0.25, -0.25, 1.0, 1.0, 2, bd=8), frame(2, -3, 0.3, -0.2, 0.9, 0.9, 3, twE=2),
                frame(1, -2, 0.0, 0.0, 1.0, 1.0, 4, tweenFrame=False)],
    }},
    {"name": "attack", "dr": 6, "to": 2, "drTW": 5, "lp": False, "twE": 2, "tracks": {
        "root": [frame(0, 0, 0.0, 0.0, 1.0, 1.0, 3), frame(30, 0, 0.0, 0.0, 1.0, 1.0, 3, evt="hit")],
        "body": [frame(1, 2, 0.6, -0.6, 1.0, 1.0, 3, color=(20, 0, 40, 10, 100, 0, 0, 0)),
                 frame(2, 3, 0.5, -0.5, 1.0, 1.0, 3)],
    }, "delays": {"root": 2.0, "body": 0.5}},
]

ATLAS = [
    {"name": "hero/body.png", "pX": 10, "pY": 30, "width": 40, "height": 40,
     "contours": [[(1, 1), (2, 2), (3, 3)]]},
    {"name": "hero/arm.png", "pX": 4, "pY": 4, "width": 8, "height": 16, "contours": []},
]


def colour_of(transform):
    """(aM, rM, gM, bM, a, r, g, b) of a colorTransform as the XML reader combines them."""
    a_m, r_m, g_m, b_m, a, r, g, b = transform
    return tuple(int(m * 2.55 + v) for m, v in ((a_m, a), (r_m, r), (g_m, g), (b_m, b)))


# ---------------------------------------------------------------------------
# Pose arithmetic as the engine does it (row vectors: (x, y) -> (a x + c y + tx, b x + d y + ty))
# ---------------------------------------------------------------------------

def matrix(pose):
    kx, ky, cx, cy = pose["kX"], pose["kY"], pose["cX"], pose["cY"]
    return (cx * math.cos(ky), cx * math.sin(ky), cy * math.sin(kx), cy * math.cos(kx), pose["x"], pose["y"])


def times(m, p):
    """m followed by p."""
    return (m[0] * p[0] + m[1] * p[2], m[0] * p[1] + m[1] * p[3], m[2] * p[0] + m[3] * p[2],
            m[2] * p[1] + m[3] * p[3], m[4] * p[0] + m[5] * p[2] + p[4], m[4] * p[1] + m[5] * p[3] + p[5])


def pose_of(m):
    a, b, c, d, tx, ty = m
    return {"kX": -(math.atan2(d, c) - math.pi / 2), "kY": math.atan2(b, a), "cX": math.hypot(a, b),
            "cY": math.hypot(c, d), "x": tx, "y": ty}


def armature_space(local, parent_xml):
    """The armature-space pose whose conversion against the parent's XML pose (scale not
    read) gives `local` back."""
    parent = dict(parent_xml, cX=1.0, cY=1.0)
    return pose_of(times(matrix(local), matrix(parent)))


# ---------------------------------------------------------------------------
# XML
# ---------------------------------------------------------------------------

def fmt(value):
    return repr(float(value)) if isinstance(value, float) else str(value)


def xml_frame(xml_pose, source, version=1.0):
    xk, yk = ("gx_x", "gx_y") if version >= 2.0 else ("x", "y")
    attrs = {xk: xml_pose["x"], yk: -xml_pose["y"], "kX": xml_pose["kX"] / DEG, "kY": -xml_pose["kY"] / DEG,
             "cX": xml_pose["cX"], "cY": xml_pose["cY"], "dr": source["dr"]}
    for key in ("z", "dI", "bd", "evt", "twE"):
        if key in source:
            attrs[key] = source[key]
    if "tweenFrame" in source:
        attrs["tweenFrame"] = "true" if source["tweenFrame"] else "false"
    text = " ".join('%s="%s"' % (k, fmt(v)) for k, v in attrs.items())
    if "color" in source:
        a_m, r_m, g_m, b_m, a, r, g, b = source["color"]
        return ('<f %s><colorTransform aM="%d" rM="%d" gM="%d" bM="%d" a="%d" r="%d" g="%d" b="%d"/></f>'
                % (text, a_m, r_m, g_m, b_m, a, r, g, b))
    return "<f %s/>" % text


def hero_xml():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<skeleton name="Hero" version="1.5">', "<armatures>",
             '<armature name="Hero">']
    for name, parent, z in BONES:
        parent_attr = ' parent="%s"' % parent if parent else ""
        lines.append('<b name="%s"%s z="%d">' % (name, parent_attr, z))
        for kind, display in DISPLAYS[name]:
            lines.append('<d name="%s" isArmature="%d"/>' % (display, 1 if kind == "armature" else 0))
        lines.append("</b>")
    lines += ["</armature>", "</armatures>", "<animations>", '<animation name="Hero">']
    for movement in MOVEMENTS:
        lines.append('<mov name="%s" dr="%d" to="%d" drTW="%d" lp="%d" twE="%d">'
                     % (movement["name"], movement["dr"], movement["to"], movement["drTW"],
                        1 if movement["lp"] else 0, movement["twE"] if movement["twE"] != 3 else 2))
        xml_poses = {}
        for name, parent, _ in BONES:
            if name not in movement["tracks"]:
                continue
            frames = movement["tracks"][name]
            poses = []
            for i, source in enumerate(frames):
                local = {k: source[k] for k in ("x", "y", "kX", "kY", "cX", "cY")}
                poses.append(armature_space(local, xml_poses[parent][i]) if parent else local)
            xml_poses[name] = poses
            delay = movement.get("delays", {}).get(name)
            delay_attr = ' dl="%s"' % fmt(delay + 1 if delay and delay > 0 else delay) if delay is not None else ""
            lines.append('<b name="%s"%s>' % (name, delay_attr))
            lines += [xml_frame(p, s) for p, s in zip(poses, frames)]
            lines.append("</b>")
        lines.append("</mov>")
    lines += ["</animation>", "</animations>", "<TextureAtlas>"]
    for texture in ATLAS:
        lines.append('<SubTexture name="%s" pX="%s" pY="%s" width="%s" height="%s">'
                     % (texture["name"], texture["pX"], texture["pY"], texture["width"], texture["height"]))
        for contour in texture["contours"]:
            lines.append("<con>" + "".join('<con_vt x="%s" y="%s"/>' % (x, -y) for x, y in contour) + "</con>")
        lines.append("</SubTexture>")
    lines += ["</TextureAtlas>", "</skeleton>"]
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------
# JSON (members ordered for the binary form's positional reads)
# ---------------------------------------------------------------------------

def scaled(value):
    return value / SCALE


def json_node(source, colour=None):
    node = {"name": None}
    node.update({"x": scaled(source["x"]), "y": scaled(source["y"]), "kX": source["kX"], "kY": source["kY"],
                 "cX": source["cX"], "cY": source["cY"]})
    if colour is not None:
        a, r, g, b = colour
        node["color"] = {"a": a, "r": r, "g": g, "b": b}
    return node


def json_frame(source, index):
    node = json_node(source, colour_of(source["color"]) if "color" in source else None)
    del node["name"]
    node["z"] = source.get("z", 0)
    node["dI"] = source.get("dI", 0)
    node["fi"] = index
    twe = source.get("twE", 0)
    node["twE"] = 3 if twe == 2 else twe
    if source.get("bd") == 8:
        node["bd_src"], node["bd_dst"] = 770, 1
    if "tweenFrame" in source:
        node["tweenFrame"] = source["tweenFrame"]
    if "evt" in source:
        node["evt"] = source["evt"]
    return node


def hero_document():
    bones = []
    for name, parent, z in BONES:
        bone = {"name": name, "parent": parent, "z": z, "display_data": []}
        for kind, display in DISPLAYS[name]:
            if kind == "sprite":
                bone["display_data"].append({"name": display, "displayType": 0,
                                             "skin_data": [{"x": 0.0, "y": 0.0, "cX": 1.0, "cY": 1.0,
                                                            "kX": 0.0, "kY": 0.0}]})
            else:
                bone["display_data"].append({"name": display, "displayType": 1})
        bones.append(bone)
    effects_bone = {"name": "spark", "parent": "", "z": 0, "display_data": [
        {"name": "", "displayType": 2, "plist": "fx.plist"},
        {"name": "seven", "displayType": 7},
        {"name": "skinned", "displayType": 0,
         "skin_data": [{"x": 8.0, "y": -4.0, "cX": 2.0, "cY": 3.0, "kX": 0.5, "kY": -0.5}]}]}
    movements = []
    for movement in MOVEMENTS:
        tracks = []
        for name, _, _ in BONES:
            if name not in movement["tracks"]:
                continue
            frames, start = [], 0
            for source in movement["tracks"][name]:
                frames.append(json_frame(source, start))
                start += source["dr"]
            tracks.append({"name": name, "dl": movement.get("delays", {}).get(name, 0.0), "frame_data": frames})
        movements.append({"name": movement["name"], "dr": movement["dr"], "to": movement["to"],
                          "drTW": movement["drTW"], "lp": movement["lp"], "twE": 3 if movement["twE"] == 2 else 0,
                          "mov_bone_data": tracks})
    textures = []
    for texture in ATLAS:
        textures.append({"name": texture["name"], "width": texture["width"], "height": texture["height"],
                         "pX": texture["pX"] / texture["width"],
                         "pY": (texture["height"] - texture["pY"]) / texture["height"],
                         "contour_data": [{"vertex": [{"x": x, "y": y} for x, y in reversed(contour)]}
                                          for contour in texture["contours"]]})
    return {
        "content_scale": SCALE,
        "armature_data": [
            {"strVersion": "1.1", "version": 1.1, "name": "Hero", "bone_data": bones},
            {"strVersion": "1.1", "version": 1.1, "name": "Effects", "bone_data": [effects_bone]},
        ],
        "animation_data": [{"name": "Hero", "mov_data": movements}],
        "texture_data": textures,
        "config_file_path": ["hero_sheet.png", "fx.plist"],
    }


def strip_names(value):
    """JSON nodes carry a placeholder "name" member only to keep positions; drop Nones."""
    if isinstance(value, dict):
        return {k: strip_names(v) for k, v in value.items() if v is not None}
    if isinstance(value, list):
        return [strip_names(v) for v in value]
    return value


# ---------------------------------------------------------------------------
# Version rules: one track, the same content at every version
# ---------------------------------------------------------------------------

def rules_document(version):
    frames = [
        # The colour as the node's first element (old files) and as "color" (1.1 on).
        {"color": {"a": 9, "r": 8, "g": 7, "b": 6}, "x": 1.0, "kX": 3.0, "dr": 2, "fi": 12},
        {"x": 2.0, "kX": -3.0, "dr": 3, "fi": 14, "twEP": [0.1, 0.2]},
    ]
    return {"armature_data": [{"strVersion": str(version), "version": version, "name": "Rules", "bone_data": [
        {"name": "only", "parent": "", "display_data": []}]}],
        "animation_data": [{"name": "Rules", "mov_data": [
            {"name": "still", "sc": 2.0, "mov_bone_data": [{"name": "only", "frame_data": frames}]},
            {"name": "scaled", "dr": 4, "sc": 2.0, "lp": False, "mov_bone_data": []}]}]}


def slow_document():
    """The armature "Slow": one bone and one movement, "run", played once at a time scale just
    under 1, so that the speed a player hands an armature shown in one of its bones differs from
    its own at every step down."""
    frames = [{"x": 0.0, "fi": 0}, {"x": 4.0, "fi": 3}]
    return {"armature_data": [{"strVersion": "1.1", "version": 1.1, "name": "Slow", "bone_data": [
        {"name": "only", "parent": "", "display_data": []}]}],
        "animation_data": [{"name": "Slow", "mov_data": [
            {"name": "run", "dr": 4, "to": 0, "drTW": 4, "sc": 0.9999999, "lp": False,
             "mov_bone_data": [{"name": "only", "frame_data": frames}]}]}]}


# ---------------------------------------------------------------------------
# Sprite sheets
# ---------------------------------------------------------------------------

SHEET = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
\t<key>frames</key>
\t<dict>
%s\t</dict>
\t<key>metadata</key>
\t<dict>
\t\t<key>format</key><integer>2</integer>
\t\t<key>size</key><string>{24,8}</string>
\t\t<key>textureFileName</key><string>hero_sheet.png</string>
\t</dict>
</dict>
</plist>
"""

SHEET_FRAME = """\t\t<key>%s</key>
\t\t<dict>
\t\t\t<key>frame</key><string>{{%d,0},{8,8}}</string>
\t\t\t<key>offset</key><string>{0,0}</string>
\t\t\t<key>rotated</key><false/>
\t\t\t<key>sourceColorRect</key><string>{{0,0},{8,8}}</string>
\t\t\t<key>sourceSize</key><string>{8,8}</string>
\t\t</dict>
"""

PARTICLE = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
\t<key>particleLifespan</key><real>1</real>
\t<key>maxParticles</key><real>10</real>
</dict>
</plist>
"""


# ---------------------------------------------------------------------------
# Malformed files
# ---------------------------------------------------------------------------

MALFORMED_XML = {
    # Attributes that do not parse leave their fields alone; a huge duration saturates.
    "non_numeric.xml": '<s version="abc"><armatures><armature name="Bad"><b name="b" z="zz"><d isArmature="x"/></b>'
                       '</armature></armatures><animations><animation name="Bad"><mov name="m" dr="q" lp="?" twE="w">'
                       '<b name="b" dl="nope" sc="s"><f x="a" y="b" kX="c" kY="d" dr="e" bd="f" twE="x">'
                       '<colorTransform a="z" aM="2147483647" rM="-2147483648"/></f></b></mov></animation>'
                       '</animations><TextureAtlas><SubTexture name="t" width="w" height="h"/></TextureAtlas></s>',
    "huge_durations.xml": '<s version="1.0"><animations><animation name="Huge"><mov name="m"><b name="b">'
                          '<f dr="2147483647"/><f dr="2147483647"/><f dr="2147483647"/></b></mov></animation>'
                          '</animations></s>',
    "zero_textures.xml": '<s version="1.0"><TextureAtlas><SubTexture name="zero" pX="3" pY="4" width="0" height="0"/>'
                         '</TextureAtlas></s>',
    "truncated.xml": '<s version="1.0"><armatures><armature name="Cut"><b name="b"',
    # Colour channels beyond 0..255, played by an armature with a sprite display.
    "colour_beyond.xml": '<s version="1.0"><armatures><armature name="Colour"><b name="b"><d name="hero/root.png"/></b>'
                         '</armature></armatures><animations><animation name="Colour"><mov name="m" dr="2">'
                         '<b name="b"><f dr="1"><colorTransform a="300" r="-5" gM="2147483647" bM="-2147483648"/>'
                         '</f><f dr="1"><colorTransform a="100" r="100" g="100" b="100"/></f></b></mov></animation>'
                         '</animations></s>',
}


def colour_beyond_document():
    # The channels of key frames beyond 0..255 both ways, and far beyond int.
    frames = [{"color": {"a": 300, "r": -5, "g": 2147483647, "b": -2147483648}, "fi": 0},
              {"color": {"a": 1e12, "r": 255, "g": 255, "b": 255}, "fi": 1}]
    return {"armature_data": [{"strVersion": "1.1", "version": 1.1, "name": "Colour", "bone_data": [
        {"name": "b", "parent": "", "display_data": [{"name": "hero/root.png", "displayType": 0}]}]}],
        "animation_data": [{"name": "Colour", "mov_data": [
            {"name": "m", "dr": 2, "mov_bone_data": [{"name": "b", "frame_data": frames}]}]}]}

MALFORMED_JSON = {
    "wrong_kinds.json": {"content_scale": "big", "armature_data": [7, "x", None, {"name": 5, "version": "1",
                         "bone_data": {"not": "an array"}}], "animation_data": {"name": "object, not array"},
                         "texture_data": [{"name": "t", "contour_data": [3, {"vertex": [1, None, {"x": "a"}]}]}],
                         "config_file_path": [7]},
    "huge_durations.json": {"armature_data": [{"name": "Huge", "version": 0.1, "bone_data": []}],
                            "animation_data": [{"name": "Huge", "mov_data": [{"name": "m", "mov_bone_data": [
                                {"name": "b", "frame_data": [{"dr": 2147483647}, {"dr": 2147483647},
                                                             {"dr": 1e300}]}]}]}]},
}


def malformed_binary():
    files = {}
    # An armature object with three members is skipped; the one after it is read.
    files["few_members.csb"] = cocobin.encode({"armature_data": [
        {"a": 1, "version": 1.1, "name": "Short"},
        {"strVersion": "1.1", "version": 1.1, "name": "Whole", "bone_data": [
            {"name": "b", "display_data": [{"name": "no type"}, {"name": "x", "kind": 0},
                                           {"name": "s", "displayType": 0, "skin_data": 5}]}]}],
        "texture_data": [{"name": "t", "contour_data": [{"vertex": [{"x": 1}, {}]}]}]})
    # Scalars where objects and arrays are expected.
    files["wrong_kinds.csb"] = cocobin.encode({"armature_data": 5, "animation_data": [3, [], {"mov_data": 7}],
                                               "texture_data": ["x"], "config_file_path": [{}]})
    files["root_array.csb"] = cocobin.encode([{"armature_data": []}])
    files["huge_durations.csb"] = cocobin.encode({"armature_data": [
        {"s": "0.1", "version": 0.1, "name": "Huge", "bone_data": []}], "animation_data": [
        {"name": "Huge", "mov_data": [{"name": "m", "mov_bone_data": [{"name": "b", "frame_data": [
            {"dr": 2147483647}, {"dr": 2147483647}, {"dr": "9" * 40}]}]}]}]})
    good = cocobin.encode(strip_names(hero_document()))
    files["truncated.csb"] = good[:len(good) // 2]
    return files


def bench_document(bones=60, movements=20, frames=2):
    """The benchmark's armature: `bones` bones in a chain of fives, `movements` movements with
    one track of `frames` key frames per bone."""
    bone_data = [{"name": "b%d" % i, "parent": "b%d" % (i - 1) if i % 5 else "", "x": float(i), "y": 2.0 * i,
                  "kX": 0.01 * i, "kY": -0.01 * i, "cX": 1.0, "cY": 1.0, "z": i,
                  "display_data": [{"name": "part%d.png" % i, "displayType": 0,
                                    "skin_data": [{"x": 1.0, "y": 1.0, "cX": 1.0, "cY": 1.0, "kX": 0.0, "kY": 0.0}]}]}
                 for i in range(bones)]
    mov_data = []
    for m in range(movements):
        tracks = [{"name": "b%d" % i, "dl": 0.0, "frame_data": [
            {"x": float(f + i), "y": float(m), "kX": 0.1 * f, "kY": -0.1 * f, "cX": 1.0, "cY": 1.0, "z": 0, "dI": 0,
             "fi": 5 * f, "twE": 0, "tweenFrame": True, "color": {"a": 255, "r": 255, "g": 200, "b": 100}}
            for f in range(frames)]} for i in range(bones)]
        mov_data.append({"name": "move%d" % m, "dr": 5 * frames, "to": 2, "drTW": 5 * frames, "lp": True,
                         "twE": 0, "mov_bone_data": tracks})
    return {"content_scale": 1.0,
            "armature_data": [{"strVersion": "1.1", "version": 1.1, "name": "Bench", "bone_data": bone_data}],
            "animation_data": [{"name": "Bench", "mov_data": mov_data}]}


def write(name, data):
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data.encode("utf-8") if isinstance(data, str) else data)


def main():
    import json
    write("hero.xml", hero_xml())
    document = strip_names(hero_document())
    text = json.dumps(document, indent=1)
    write("hero.json", text)
    write("hero_bom.json", "\ufeff" + text)
    write("hero.csb", cocobin.encode(document))
    write("hero_z.csb", cocobin.encode(document, compress=True))
    # The same document with its animations before its armatures (binary order decides).
    reordered = {"animation_data": document["animation_data"], "armature_data": document["armature_data"]}
    write("animations_first.csb", cocobin.encode(reordered))
    for version in (0.1, 0.3, 1.0, 1.1):
        rules = rules_document(version)
        write("rules_v%s.json" % version, json.dumps(rules))
        write("rules_v%s.csb" % version, cocobin.encode(rules))
    write("slow.json", json.dumps(slow_document()))
    frames = "".join(SHEET_FRAME % (name, 8 * i) for i, name in
                     enumerate(["hero/root.png", "hero/body.png", "hero/arm.png"]))
    write("hero_sheet.plist", SHEET % frames)
    write("hero_sheet.png", png_bytes(solid(24, 8, (255, 0, 0, 255)), level=-1))
    write("fx.plist", PARTICLE)
    bench = bench_document()
    write(os.path.join("bench", "bench_60x20.json"), json.dumps(bench, separators=(",", ":")))
    write(os.path.join("bench", "bench_60x20.csb"), cocobin.encode(bench))
    for name, text in MALFORMED_XML.items():
        write(os.path.join("malformed", name), text)
    for name, doc in MALFORMED_JSON.items():
        write(os.path.join("malformed", name), json.dumps(doc))
    write(os.path.join("malformed", "colour_beyond.json"), json.dumps(colour_beyond_document()))
    write(os.path.join("malformed", "colour_beyond.csb"), cocobin.encode(colour_beyond_document()))
    for name, data in malformed_binary().items():
        write(os.path.join("malformed", name), data)


if __name__ == "__main__":
    main()
