#!/usr/bin/python3
"""Writes the pose check's fixtures into pose/ (standard library only):
    arm.json           the armature "Arm": three bones in a chain (upper, fore under upper,
                       hand under fore), 40 points apart at rest, one solid-colour 16x16 skin
                       each, and a movement "reach" of 10 frames whose second key frame turns
                       every bone
    arm_sheet.png      the three skins side by side: red, green, blue
    arm_sheet.plist    the sheet's frames "arm_red.png", "arm_green.png", "arm_blue.png"
    arm_expected.txt   at frame 5 of "reach": per bone its skin's centre in armature space and
                       the bounding box of the three skins, computed here from the formulas of
                       the bone update (rest pose added to the key-frame pose from version 0.3,
                       the parent's matrix applied to the position, skews and scales composed)

Run from anywhere: python3 make_arm_pose.py (writes beside itself).
"""

import json
import math
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pose")
SKIN = 16
FRAME = 5       # the frame the check poses the arm at
DURATION = 10

# name, parent, rest x, colour, skew at the second key frame (a turn by t is kX = -t, kY = t)
BONES = [
    ("upper", "", 0.0, (255, 0, 0), 1.0),
    ("fore", "upper", 40.0, (0, 255, 0), 0.6),
    ("hand", "fore", 40.0, (0, 0, 255), -0.4),
]
COLOUR_NAMES = {(255, 0, 0): "red", (0, 255, 0): "green", (0, 0, 255): "blue"}


def skin_name(colour):
    return "arm_%s.png" % COLOUR_NAMES[colour]


def document():
    bones, tracks, textures = [], [], []
    for name, parent, rest_x, colour, turn in BONES:
        bones.append({"name": name, "parent": parent, "x": rest_x, "y": 0.0, "kX": 0.0, "kY": 0.0,
                      "cX": 1.0, "cY": 1.0, "z": 0,
                      "display_data": [{"name": skin_name(colour), "displayType": 0,
                                        "skin_data": [{"x": 0.0, "y": 0.0, "cX": 1.0, "cY": 1.0,
                                                       "kX": 0.0, "kY": 0.0}]}]})
        tracks.append({"name": name, "dl": 0.0, "frame_data": [
            {"x": 0.0, "y": 0.0, "kX": 0.0, "kY": 0.0, "cX": 1.0, "cY": 1.0, "dI": 0, "fi": 0},
            {"x": 0.0, "y": 0.0, "kX": -turn, "kY": turn, "cX": 1.0, "cY": 1.0, "dI": 0, "fi": DURATION}]})
        textures.append({"name": skin_name(colour)[:-4], "width": SKIN, "height": SKIN, "pX": 0.5, "pY": 0.5,
                         "contour_data": []})
    return {"content_scale": 1.0,
            "armature_data": [{"strVersion": "1.0", "version": 1.0, "name": "Arm", "bone_data": bones}],
            "animation_data": [{"name": "Arm", "mov_data": [
                {"name": "reach", "dr": DURATION, "to": 0, "drTW": DURATION, "lp": False, "twE": 0,
                 "mov_bone_data": tracks}]}],
            "texture_data": textures}


def world_poses():
    """Each bone's composed pose (x, y, skew x, skew y) at FRAME, as the bone update makes it."""
    # gotoAndPause(FRAME) puts the time at (DURATION - 1) * FRAME / (DURATION - 1) = FRAME
    # frames, halfway through the one segment: the eased progress is FRAME / DURATION.
    progress = FRAME / DURATION
    poses = {}
    for name, parent, rest_x, _, turn in BONES:
        x, y = rest_x, 0.0                   # key-frame position 0 plus the rest pose
        kx, ky = -turn * progress, turn * progress
        if parent:
            px, py, pkx, pky = poses[parent]
            # The parent's matrix (scales 1): a = cos(kY), b = sin(kY), c = -sin(kX)... applied
            # to the position, then the parent's translation added.
            m0, m1 = math.cos(pky), math.sin(pky)
            m4, m5 = math.sin(pkx), math.cos(pkx)
            x, y = m0 * x + m4 * y + px, m1 * x + m5 * y + py
            kx, ky = kx + pkx, ky + pky
        poses[name] = (x, y, kx, ky)
    return poses


def skin_box(pose):
    """The axis-aligned box of a skin centred on the bone, turned with it."""
    x, y, kx, ky = pose
    m0, m1, m4, m5 = math.cos(ky), math.sin(ky), math.sin(kx), math.cos(kx)
    corners = [(m0 * u + m4 * v + x, m1 * u + m5 * v + y)
               for u in (-SKIN / 2, SKIN / 2) for v in (-SKIN / 2, SKIN / 2)]
    xs, ys = [c[0] for c in corners], [c[1] for c in corners]
    return min(xs), min(ys), max(xs), max(ys)


def png(width, height, row):
    raw = b"".join(b"\0" + row for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def sheet_plist():
    frames = ""
    for index, (_, _, _, colour, _) in enumerate(BONES):
        frames += ("\t\t<key>%s</key>\n\t\t<dict>\n"
                   "\t\t\t<key>frame</key><string>{{%d,0},{%d,%d}}</string>\n"
                   "\t\t\t<key>offset</key><string>{0,0}</string>\n"
                   "\t\t\t<key>rotated</key><false/>\n"
                   "\t\t\t<key>sourceColorRect</key><string>{{0,0},{%d,%d}}</string>\n"
                   "\t\t\t<key>sourceSize</key><string>{%d,%d}</string>\n\t\t</dict>\n"
                   % (skin_name(colour), index * SKIN, SKIN, SKIN, SKIN, SKIN, SKIN, SKIN))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n<dict>\n\t<key>frames</key>\n\t<dict>\n' + frames +
            '\t</dict>\n\t<key>metadata</key>\n\t<dict>\n\t\t<key>format</key><integer>2</integer>\n'
            '\t\t<key>size</key><string>{%d,%d}</string>\n'
            '\t\t<key>textureFileName</key><string>arm_sheet.png</string>\n\t</dict>\n</dict>\n</plist>\n'
            % (SKIN * len(BONES), SKIN))


def main():
    os.makedirs(HERE, exist_ok=True)
    with open(os.path.join(HERE, "arm.json"), "w") as out:
        json.dump(document(), out, indent=1)
        out.write("\n")
    row = b"".join(bytes(colour + (255,)) * SKIN for _, _, _, colour, _ in BONES)
    with open(os.path.join(HERE, "arm_sheet.png"), "wb") as out:
        out.write(png(SKIN * len(BONES), SKIN, row))
    with open(os.path.join(HERE, "arm_sheet.plist"), "w") as out:
        out.write(sheet_plist())
    poses = world_poses()
    lines = ["# bone centre_x centre_y red green blue (armature space, frame %d)" % FRAME]
    boxes = []
    for name, _, _, colour, _ in BONES:
        lines.append("%s %.4f %.4f %d %d %d" % ((name,) + poses[name][:2] + colour))
        boxes.append(skin_box(poses[name]))
    lines.append("box %.4f %.4f %.4f %.4f" % (min(b[0] for b in boxes), min(b[1] for b in boxes),
                                              max(b[2] for b in boxes), max(b[3] for b in boxes)))
    with open(os.path.join(HERE, "arm_expected.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
