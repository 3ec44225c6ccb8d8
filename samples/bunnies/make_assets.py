#!/usr/bin/env python3
"""Makes the resources of the bunnies sample (res/) from pictures drawn here. Run it from
anywhere with Debian's Python (python3-pil):

    /usr/bin/python3 samples/bunnies/make_assets.py

res/bunnies.plist, res/bunnies.png
    A sprite sheet of eight 26 x 32 bunnies, bunny_0.png .. bunny_7.png, one coat colour each.
"""
import os
import sys

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import gxassets  # noqa: E402

COATS = [(250, 250, 250), (240, 222, 180), (170, 170, 180), (160, 110, 70),
         (250, 180, 200), (150, 190, 250), (160, 230, 190), (200, 170, 240)]
EAR = (250, 150, 170)
INK = (40, 30, 40)


def bunny(coat):
    image = Image.new("RGBA", (26, 32), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    shade = tuple(c * 3 // 4 for c in coat)
    for ear in (7, 15):
        draw.ellipse([ear, 0, ear + 5, 14], fill=coat + (255,), outline=shade + (255,))
        draw.ellipse([ear + 1, 2, ear + 4, 12], fill=EAR + (255,))
    draw.ellipse([2, 16, 23, 31], fill=coat + (255,), outline=shade + (255,))
    draw.ellipse([5, 9, 20, 22], fill=coat + (255,), outline=shade + (255,))
    for eye in (9, 15):
        draw.rectangle([eye, 14, eye + 1, 16], fill=INK + (255,))
    draw.rectangle([12, 18, 13, 19], fill=EAR + (255,))
    return image


if __name__ == "__main__":
    res = os.path.join(HERE, "res")
    os.makedirs(res, exist_ok=True)
    frames = [("bunny_%d.png" % i, bunny(coat)) for i, coat in enumerate(COATS)]
    gxassets.pack_sheet(frames, os.path.join(res, "bunnies.png"), os.path.join(res, "bunnies.plist"), width=128)
