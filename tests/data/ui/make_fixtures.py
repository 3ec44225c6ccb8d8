#!/usr/bin/env python3
"""Writes the widget fixtures of this folder (standard library only; run it from anywhere).

nine.png
    30 x 30: nine 10 x 10 cells, each one solid colour of CELL_COLOURS (top row first), so a
    render test can tell every slice of a nine-slice image by its colour.
thirds.png
    90 x 60: the same nine colours in 30 x 20 cells, for the default thirds.
sheet.png / sheet.plist
    A format-3 sprite sheet: "trimmed.png" (an untrimmed 100 x 100 image whose opaque 80 x 80
    middle is kept, offset (0, 0)), "nine_plain.png" (nine.png stored as it is) and
    "nine_rotated.png" (nine.png stored turned 90 degrees clockwise). Unused sheet texels are
    opaque magenta, so a texture coordinate that strays outside its frame shows up.
background.png
    40 x 40: a 10-pixel dark blue border around a yellow middle, a layout background.
red.png, green.png, blue.png
    20 x 20 solid colours.
button_normal.png, button_pressed.png, button_disabled.png
    30 x 30 nine-slice state images of a button: a 10-pixel border of one shade around a
    middle of another, a distinct hue per state (red, green, blue).
checkbox_*.png
    20 x 20 check-box images: the background (light grey), the background while pressed
    (yellow), the cross (a black 10 x 10 middle, transparent around it), and the disabled
    background (dark grey) and cross (magenta middle).
slider_track.png, slider_fill.png, slider_ball_*.png
    A 100 x 10 blue track, a 100 x 10 green fill, and 20 x 20 balls: white (normal), yellow
    (pressed), grey (disabled).
loading_bar.png
    200 x 20: column x has red x and blue 128, so a test reads which columns a bar shows.
rich_image.png
    150 x 40 cyan, an image element for rich text.
rich_tall.png
    30 x 50 magenta, an image element taller than a line of text.
image_50x20.png
    50 x 20: an orange left half and a purple right half, for an image view's fitting.
edit_box.png
    30 x 30 nine-slice edit-box background: a 10-pixel grey (96, 96, 96) border around a dark
    blue-grey (32, 32, 48) middle, dark enough for white and grey text to stand out on it.
"""

import os
import plistlib
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from png_writer import rotate_clockwise, solid, write_png  # noqa: E402

# Top-left, top, top-right, left, centre, right, bottom-left, bottom, bottom-right.
CELL_COLOURS = [
    (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255),
    (255, 255, 0, 255), (0, 255, 255, 255), (255, 0, 255, 255),
    (128, 0, 0, 255), (0, 128, 0, 255), (0, 0, 128, 255),
]
MAGENTA = (255, 0, 255, 255)
TRIM_COLOUR = (200, 120, 40, 255)
SHEET_W, SHEET_H = 128, 128


def grid(cell_w, cell_h):
    return [[CELL_COLOURS[(y // cell_h) * 3 + x // cell_w] for x in range(cell_w * 3)] for y in range(cell_h * 3)]


def frame(x, y, width, height, source, rotated=False):
    return {
        "aliases": [],
        "spriteOffset": "{0,0}",
        "spriteSize": "{%d,%d}" % (width, height),
        "spriteSourceSize": "{%d,%d}" % source,
        "textureRect": "{{%d,%d},{%d,%d}}" % (x, y, width, height),
        "textureRotated": rotated,
    }


def build_sheet():
    sheet = [[MAGENTA] * SHEET_W for _ in range(SHEET_H)]

    def paste(x, y, image):
        for row, pixels in enumerate(image):
            sheet[y + row][x:x + len(pixels)] = pixels

    paste(1, 1, solid(80, 80, TRIM_COLOUR))
    paste(83, 1, grid(10, 10))
    paste(83, 33, rotate_clockwise(grid(10, 10)))
    frames = {
        "trimmed.png": frame(1, 1, 80, 80, (100, 100)),
        "nine_plain.png": frame(83, 1, 30, 30, (30, 30)),
        "nine_rotated.png": frame(83, 33, 30, 30, (30, 30), rotated=True),
    }
    return sheet, frames


def bordered(size, border, middle, inset=10):
    return [[middle if inset <= x < size - inset and inset <= y < size - inset else border for x in range(size)]
            for y in range(size)]


def write_widget_images():
    def put(name, rows):
        write_png(os.path.join(HERE, name), rows)

    for state, (border, middle) in {
        "normal": ((128, 0, 0, 255), (255, 0, 0, 255)),
        "pressed": ((0, 128, 0, 255), (0, 255, 0, 255)),
        "disabled": ((0, 0, 128, 255), (0, 0, 255, 255)),
    }.items():
        put("button_%s.png" % state, bordered(30, border, middle))
    clear = (0, 0, 0, 0)
    put("checkbox_background.png", solid(20, 20, (200, 200, 200, 255)))
    put("checkbox_background_selected.png", solid(20, 20, (255, 255, 0, 255)))
    put("checkbox_cross.png", bordered(20, clear, (0, 0, 0, 255), inset=5))
    put("checkbox_background_disabled.png", solid(20, 20, (90, 90, 90, 255)))
    put("checkbox_cross_disabled.png", bordered(20, clear, (255, 0, 255, 255), inset=5))
    put("slider_track.png", solid(100, 10, (0, 0, 255, 255)))
    put("slider_fill.png", solid(100, 10, (0, 255, 0, 255)))
    put("slider_ball_normal.png", solid(20, 20, (255, 255, 255, 255)))
    put("slider_ball_pressed.png", solid(20, 20, (255, 255, 0, 255)))
    put("slider_ball_disabled.png", solid(20, 20, (128, 128, 128, 255)))
    put("loading_bar.png", [[(x, 0, 128, 255) for x in range(200)] for _ in range(20)])
    put("rich_image.png", solid(150, 40, (0, 255, 255, 255)))
    put("rich_tall.png", solid(30, 50, (255, 0, 255, 255)))
    put("image_50x20.png", [[(255, 128, 0, 255) if x < 25 else (128, 0, 255, 255) for x in range(50)]
                            for _ in range(20)])
    put("edit_box.png", bordered(30, (96, 96, 96, 255), (32, 32, 48, 255)))


def main():
    write_png(os.path.join(HERE, "nine.png"), grid(10, 10))
    write_png(os.path.join(HERE, "thirds.png"), grid(30, 20))
    border = (0, 0, 128, 255)
    write_png(os.path.join(HERE, "background.png"),
              [[(255, 255, 0, 255) if 10 <= x < 30 and 10 <= y < 30 else border for x in range(40)]
               for y in range(40)])
    for name, colour in (("red", (255, 0, 0, 255)), ("green", (0, 255, 0, 255)), ("blue", (0, 0, 255, 255))):
        write_png(os.path.join(HERE, name + ".png"), solid(20, 20, colour))
    write_widget_images()
    sheet, frames = build_sheet()
    write_png(os.path.join(HERE, "sheet.png"), sheet)
    with open(os.path.join(HERE, "sheet.plist"), "wb") as out:
        plistlib.dump({
            "frames": frames,
            "metadata": {"format": 3, "realTextureFileName": "sheet.png", "size": "{%d,%d}" % (SHEET_W, SHEET_H),
                         "textureFileName": "sheet.png"},
        }, out, fmt=plistlib.FMT_XML, sort_keys=True)


if __name__ == "__main__":
    main()
