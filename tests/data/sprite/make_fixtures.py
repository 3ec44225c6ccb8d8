#!/usr/bin/env python3
"""Writes the sprite fixtures of this folder (standard library only; run it from anywhere).

sheet.png / sheet.plist
    A format-3 sprite sheet of eight 20 x 16 images named hero_0.png .. hero_7.png. Most are
    trimmed (transparent margins cut away, differently on every side) and every odd one is
    stored turned 90 degrees clockwise. Unused sheet texels are opaque magenta, so a texture
    coordinate that strays outside its frame shows up in a render test. hero_0.png carries
    the alias hero_idle.
sources.png
    The same eight images untrimmed and unrotated, side by side (160 x 16): the reference a
    render test compares against, made without any of the packing above.
anim_v1.plist / anim_v2.plist
    Animation lists in the two property-list versions over the sheet's frame names.

Every image pixel is either fully transparent or fully opaque, with red naming the frame,
green rising along x and blue rising along y, so a wrong frame, a mirror or a turn changes
the colours.
"""

import os
import plistlib
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from png_writer import rotate_clockwise, write_png  # noqa: E402

FRAME_W, FRAME_H = 20, 16
FRAME_COUNT = 8
# Transparent margins (left, right, top, bottom) of each untrimmed image, top-down.
MARGINS = [
    (0, 0, 0, 0),
    (2, 1, 3, 0),
    (1, 3, 0, 2),
    (4, 0, 1, 1),
    (0, 2, 2, 3),
    (3, 3, 1, 0),
    (1, 0, 0, 4),
    (2, 2, 2, 2),
]
SHEET_W, SHEET_H = 64, 64
MAGENTA = (255, 0, 255, 255)
CLEAR = (0, 0, 0, 0)


def source_image(index):
    """The untrimmed image of a frame, top row first."""
    left, right, top, bottom = MARGINS[index]
    rows = []
    for y in range(FRAME_H):
        row = []
        for x in range(FRAME_W):
            inside = left <= x < FRAME_W - right and top <= y < FRAME_H - bottom
            row.append((40 + 25 * index, 20 + 11 * x, 30 + 13 * y, 255) if inside else CLEAR)
        rows.append(row)
    return rows


def trimmed(index):
    left, right, top, bottom = MARGINS[index]
    rows = source_image(index)
    return [row[left:FRAME_W - right] for row in rows[top:FRAME_H - bottom]]


def build_sheet():
    sheet = [[MAGENTA] * SHEET_W for _ in range(SHEET_H)]
    frames = {}
    x, y, shelf = 1, 1, 0
    for index in range(FRAME_COUNT):
        image = trimmed(index)
        width, height = len(image[0]), len(image)
        rotated = index % 2 == 1
        stored = rotate_clockwise(image) if rotated else image
        stored_w, stored_h = len(stored[0]), len(stored)
        if x + stored_w + 1 > SHEET_W:
            x, y, shelf = 1, y + shelf + 1, 0
        assert y + stored_h + 1 <= SHEET_H, "sheet too small"
        for row in range(stored_h):
            sheet[y + row][x:x + stored_w] = stored[row]
        left, right, top, bottom = MARGINS[index]
        # Offset of the trimmed centre from the untrimmed centre, y up.
        offset = ((left - right) / 2, (bottom - top) / 2)
        name = "hero_%d.png" % index
        frames[name] = {
            "aliases": ["hero_idle"] if index == 0 else [],
            "spriteOffset": "{%s,%s}" % (number(offset[0]), number(offset[1])),
            "spriteSize": "{%d,%d}" % (width, height),
            "spriteSourceSize": "{%d,%d}" % (FRAME_W, FRAME_H),
            "textureRect": "{{%d,%d},{%d,%d}}" % (x, y, width, height),
            "textureRotated": rotated,
        }
        x += stored_w + 1
        shelf = max(shelf, stored_h)
    return sheet, frames


def number(value):
    return str(int(value)) if value == int(value) else str(value)


def write_plist(name, value):
    with open(os.path.join(HERE, name), "wb") as out:
        plistlib.dump(value, out, fmt=plistlib.FMT_XML, sort_keys=True)


def main():
    sheet, frames = build_sheet()
    write_png(os.path.join(HERE, "sheet.png"), sheet)
    write_plist("sheet.plist", {
        "frames": frames,
        "metadata": {
            "format": 3,
            "realTextureFileName": "sheet.png",
            "size": "{%d,%d}" % (SHEET_W, SHEET_H),
            "textureFileName": "sheet.png",
        },
    })

    sources = [[] for _ in range(FRAME_H)]
    for index in range(FRAME_COUNT):
        for row, pixels in enumerate(source_image(index)):
            sources[row].extend(pixels)
    write_png(os.path.join(HERE, "sources.png"), sources)

    # Version 1: no "properties"; every frame one unit of "delay" seconds.
    write_plist("anim_v1.plist", {
        "animations": {
            "walk": {"delay": 0.1, "frames": ["hero_0.png", "hero_1.png", "hero_2.png", "hero_3.png"]},
            "partial": {"delay": 0.25, "frames": ["hero_7.png", "not_there.png", "hero_6.png"]},
            "missing": {"delay": 0.1, "frames": ["not_there.png"]},
        },
    })
    # Version 2: frame dictionaries with delay units and notifications, loops, restore flag,
    # and the sheet to load first.
    write_plist("anim_v2.plist", {
        "animations": {
            "run": {
                "delayPerUnit": 0.05,
                "loops": 2,
                "restoreOriginalFrame": True,
                "frames": [
                    {"spriteframe": "hero_4.png", "delayUnits": 1},
                    {"spriteframe": "hero_5.png", "delayUnits": 3, "notification": {"step": "left"}},
                    {"spriteframe": "hero_6.png", "delayUnits": 2},
                ],
            },
            "blink": {
                "delayPerUnit": 0.2,
                "frames": [
                    {"spriteframe": "hero_idle", "delayUnits": 1},
                    {"spriteframe": "hero_7.png", "delayUnits": 0.5},
                ],
            },
            "ghost": {"delayPerUnit": 0.1, "frames": [{"spriteframe": "not_there.png", "delayUnits": 1}]},
        },
        "properties": {"format": 2, "spritesheets": ["sheet.plist"]},
    })


if __name__ == "__main__":
    main()
