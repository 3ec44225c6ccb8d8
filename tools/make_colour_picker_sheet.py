#!/usr/bin/python3
"""Draws the colour picker's sprite sheet, a resource a game ships (PIL).

    tools/make_colour_picker_sheet.py OUT_DIR

writes OUT_DIR/CCControlColourPickerSpriteSheet.png and OUT_DIR/CCControlColourPickerSpriteSheet.plist
(a format-3 sheet). A game puts both in the folder "extensions" of its resources, where the
colour picker loads "extensions/CCControlColourPickerSpriteSheet.plist".

The picker's code assumes this geometry, in points:
  menuColourPanelBackground.png  196 x 176, the panel; the pickers sit at its corner + (8, 8)
                                 and + (28, 28)
  huePickerBackground.png        160 x 160, a ring of hues between radii 59 and 80 about its
                                 centre, which falls on (-10, 0) of the panel's space. Hue 0 is
                                 left of the centre, 90 below it, 180 right and 270 above.
  colourPickerBackground.png     120 x 120, a white disc that the picker tints with the hue
  colourPickerOverlay.png        the disc's picking square (35 to 95 on both axes) turning white
                                 towards its right edge: saturation falls to the right
  colourPickerShadow.png         the same square turning black towards its bottom edge:
                                 brightness falls downwards
  colourPicker.png               16 x 16, the knob of both pickers
"""

import math
import os
import plistlib
import sys

from PIL import Image, ImageDraw

NAME = "CCControlColourPickerSpriteSheet"
SHEET_SIZE = (512, 512)

PANEL_SIZE = (196, 176)
RING_SIZE = 160
RING_INNER, RING_OUTER = 59, 80
DISC_SIZE = 120
BOX_POS, BOX_SIZE = 35, 60  # the picking square inside the disc, bottom-up
KNOB_SIZE = 16

PANEL_COLOUR = (64, 64, 72, 255)


def hue_colour(hue):
    """RGB of a hue in degrees at full saturation and value."""
    hh = (hue % 360.0) / 60.0
    i = int(hh)
    f = hh - i
    q, t = 1.0 - f, f
    r, g, b = [(1, t, 0), (q, 1, 0), (0, 1, t), (0, q, 1), (t, 0, 1), (1, 0, q)][i]
    return int(r * 255), int(g * 255), int(b * 255)


def panel():
    image = Image.new("RGBA", PANEL_SIZE, (0, 0, 0, 0))
    ImageDraw.Draw(image).rounded_rectangle([0, 0, PANEL_SIZE[0] - 1, PANEL_SIZE[1] - 1], radius=12,
                                            fill=PANEL_COLOUR)
    return image


def ring():
    image = Image.new("RGBA", (RING_SIZE, RING_SIZE), (0, 0, 0, 0))
    centre = RING_SIZE / 2
    pixels = image.load()
    for py in range(RING_SIZE):
        for px in range(RING_SIZE):
            dx = px + 0.5 - centre
            dy = centre - (py + 0.5)  # GL's y points up
            if RING_INNER <= math.hypot(dx, dy) <= RING_OUTER:
                hue = math.degrees(math.atan2(dy, dx)) + 180.0
                pixels[px, py] = hue_colour(hue) + (255,)
    return image


def disc_pixels(shade):
    """A disc whose pixel at (x, y), bottom-up disc space, is shade(x, y) (an RGBA)."""
    image = Image.new("RGBA", (DISC_SIZE, DISC_SIZE), (0, 0, 0, 0))
    centre = DISC_SIZE / 2
    pixels = image.load()
    for py in range(DISC_SIZE):
        for px in range(DISC_SIZE):
            x, y = px + 0.5, DISC_SIZE - (py + 0.5)
            if math.hypot(x - centre, y - centre) <= centre:
                pixels[px, py] = shade(x, y)
    return image


def ramp(position):
    """0 before the square's start, 1 after its end, linear across it."""
    return min(1.0, max(0.0, (position - BOX_POS) / BOX_SIZE))


def knob():
    image = Image.new("RGBA", (KNOB_SIZE, KNOB_SIZE), (0, 0, 0, 0))
    ImageDraw.Draw(image).ellipse([1, 1, KNOB_SIZE - 2, KNOB_SIZE - 2], fill=(255, 255, 255, 255),
                                  outline=(20, 20, 20, 255), width=2)
    return image


def frames():
    """(frame name, image, position on the sheet)."""
    return [
        ("menuColourPanelBackground.png", panel(), (1, 1)),
        ("huePickerBackground.png", ring(), (199, 1)),
        ("colourPickerBackground.png", disc_pixels(lambda x, y: (255, 255, 255, 255)), (1, 179)),
        ("colourPickerOverlay.png", disc_pixels(lambda x, y: (255, 255, 255, int(255 * ramp(x)))), (123, 179)),
        ("colourPickerShadow.png", disc_pixels(lambda x, y: (0, 0, 0, int(255 * (1.0 - ramp(y))))), (245, 179)),
        ("colourPicker.png", knob(), (361, 1)),
    ]


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    sheet = Image.new("RGBA", SHEET_SIZE, (0, 0, 0, 0))
    described = {}
    for name, image, (x, y) in frames():
        sheet.paste(image, (x, y))
        w, h = image.size
        described[name] = {
            "aliases": [],
            "spriteOffset": "{0,0}",
            "spriteSize": f"{{{w},{h}}}",
            "spriteSourceSize": f"{{{w},{h}}}",
            "textureRect": f"{{{{{x},{y}}},{{{w},{h}}}}}",
            "textureRotated": False,
        }
    sheet.save(os.path.join(out_dir, NAME + ".png"))
    document = {
        "frames": described,
        "metadata": {
            "format": 3,
            "realTextureFileName": NAME + ".png",
            "size": f"{{{SHEET_SIZE[0]},{SHEET_SIZE[1]}}}",
            "textureFileName": NAME + ".png",
        },
    }
    with open(os.path.join(out_dir, NAME + ".plist"), "wb") as out:
        plistlib.dump(document, out)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_colour_picker_sheet.py OUT_DIR")
    main(sys.argv[1])
