#!/usr/bin/env python3
"""Makes the resources of the sample game (res/) from DejaVu, installed from Debian, and from
pictures drawn here. Run it from anywhere with Debian's Python (python3-pil, python3-fonttools):

    /usr/bin/python3 samples/hello/make_assets.py

res/fonts/title.ttf
    DejaVu Sans Bold cut down to printable ASCII, for the TrueType labels.
res/fonts/gold.fnt, res/fonts/gold.png
    A bitmap font exported from DejaVu Sans Bold at 22 pixels: a golden gradient with a brown
    outline, the look a bitmap font is for.
res/sprites.plist, res/sprites.png
    The sprite sheet: the sprout's four walking frames (sprout_0.png .. sprout_3.png) and the
    gem (gem.png).
res/garden.tmx, res/garden_tiles.png
    The garden: 15 x 10 tiles of 32 x 32 (480 x 320, the game's design size), one ground layer
    (base64 of zlib) and an object group "things" placing the sprout, the campfire and the
    gems. Tile edges are extruded into the spacing so that scaled tiles never show their
    neighbours.

The middle 16 x 16 pixels of every tile and the sprout's belly are one flat colour, so the
tests can probe them; the colours are listed in src/hello/palette.lua.
"""
import base64
import os
import struct
import sys
import zlib

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import gxassets  # noqa: E402

RES = os.path.join(HERE, "res")

# ---------------------------------------------------------------------------
# Fonts
# ---------------------------------------------------------------------------

GOLD = [(255, 246, 170), (255, 206, 64), (214, 128, 20)]
BROWN = (74, 38, 10)


def make_fonts():
    fonts = os.path.join(RES, "fonts")
    os.makedirs(fonts, exist_ok=True)
    bold = os.path.join(gxassets.DEJAVU, "DejaVuSans-Bold.ttf")
    gxassets.subset_font(bold, os.path.join(fonts, "title.ttf"))
    gxassets.export_bitmap_font(bold, 22, GOLD, BROWN, 2, os.path.join(fonts, "gold.fnt"))


# ---------------------------------------------------------------------------
# Sprites
# ---------------------------------------------------------------------------

SPROUT_BODY = (236, 112, 44)
SPROUT_SHADE = (190, 78, 30)
LEAF = (96, 200, 72)
GEM_LIGHT = (150, 246, 255)
GEM = (64, 220, 232)
GEM_DARK = (28, 140, 186)
INK = (34, 24, 20)


def sprout(frame):
    """24 x 30: a round orange body that bobs and squashes as its feet swap."""
    image = Image.new("RGBA", (24, 30), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    lift = [0, 1, 0, 1][frame]
    squash = [0, 1, 0, -1][frame]
    feet = [(5, 17), (7, 15), (5, 17), (3, 19)][frame]
    for foot in feet:
        draw.ellipse([foot - 2, 26, foot + 2, 29], fill=SPROUT_SHADE + (255,))
    top = 8 + squash - lift
    draw.ellipse([1, top, 22, 28 - lift], fill=SPROUT_BODY + (255,), outline=SPROUT_SHADE + (255,))
    # Eyes and a leaf; the belly below the eyes stays flat.
    for eye in (8, 15):
        draw.ellipse([eye - 2, top + 5, eye + 1, top + 9], fill=(255, 255, 255, 255))
        draw.rectangle([eye - 1, top + 6, eye, top + 8], fill=INK + (255,))
    draw.line([11, top, 12, top - 5], fill=(60, 130, 40, 255), width=2)
    draw.ellipse([12, top - 8, 19, top - 3], fill=LEAF + (255,))
    return image


def gem():
    """18 x 18: a cut stone with a light and a dark facet."""
    image = Image.new("RGBA", (18, 18), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.polygon([(9, 0), (17, 7), (9, 17), (1, 7)], fill=GEM + (255,))
    draw.polygon([(9, 0), (1, 7), (9, 7)], fill=GEM_LIGHT + (255,))
    draw.polygon([(9, 7), (17, 7), (9, 17)], fill=GEM_DARK + (255,))
    return image


def make_sprites():
    frames = [("sprout_%d.png" % i, sprout(i)) for i in range(4)] + [("gem.png", gem())]
    gxassets.pack_sheet(frames, os.path.join(RES, "sprites.png"), os.path.join(RES, "sprites.plist"), width=128)


# ---------------------------------------------------------------------------
# Tiles and the map
# ---------------------------------------------------------------------------

TILE = 32
MARGIN, SPACING, COLUMNS, ROWS = 1, 2, 4, 2

# gid: (name, flat colour, decoration colour, decoration kind)
TILES = {
    1: ("grass", (92, 168, 72), (70, 140, 56), "blades"),
    2: ("flowers", (92, 168, 72), (250, 236, 120), "dots"),
    3: ("path", (212, 186, 128), (170, 146, 98), "dots"),
    4: ("water", (58, 124, 204), (140, 190, 240), "waves"),
    5: ("rock", (128, 128, 140), (96, 96, 108), "blocks"),
    6: ("bush", (44, 116, 56), (30, 88, 40), "blades"),
    7: ("dirt", (120, 86, 56), (90, 64, 40), "dots"),
    8: ("lily", (58, 124, 204), (90, 190, 90), "dots"),
}

# Where the decorations of a kind go: only in the outer ring of a tile (8 pixels wide), so the
# middle stays flat.
SPOTS = [(3, 3), (12, 2), (22, 4), (28, 11), (4, 14), (27, 21), (3, 26), (14, 28), (24, 27), (7, 21)]


def tile(gid):
    _, flat, mark, kind = TILES[gid]
    image = Image.new("RGBA", (TILE, TILE), flat + (255,))
    draw = ImageDraw.Draw(image)
    for x, y in SPOTS:
        if kind == "blades":
            draw.line([x, y + 3, x + 1, y], fill=mark + (255,))
            draw.line([x + 2, y + 3, x + 3, y + 1], fill=mark + (255,))
        elif kind == "dots":
            draw.ellipse([x - 1, y - 1, x + 1, y + 1], fill=mark + (255,))
        elif kind == "waves":
            draw.arc([x - 3, y - 2, x + 3, y + 2], 200, 340, fill=mark + (255,))
        else:
            draw.rectangle([x - 2, y - 2, x + 2, y + 1], outline=mark + (255,))
    return image


def extruded(image):
    """The image with a one-pixel border repeating its edges."""
    width, height = image.size
    out = Image.new("RGBA", (width + 2, height + 2))
    for dx in (0, 1, 2):
        for dy in (0, 1, 2):
            out.paste(image, (dx, dy))
    out.paste(image, (1, 1))
    return out


def make_tileset(path):
    width = 2 * MARGIN + COLUMNS * TILE + (COLUMNS - 1) * SPACING
    height = 2 * MARGIN + ROWS * TILE + (ROWS - 1) * SPACING
    sheet = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    for gid in TILES:
        column, row = (gid - 1) % COLUMNS, (gid - 1) // COLUMNS
        x, y = MARGIN + column * (TILE + SPACING), MARGIN + row * (TILE + SPACING)
        # Extruded: the edge pixels repeat one pixel outwards into the margin and spacing.
        sheet.paste(extruded(tile(gid)), (x - 1, y - 1))
    gxassets.save_png(sheet, path)
    return width, height


# The garden, top row first: G grass, F flowers, P path, W water, R rock, B bush, D dirt, L lily.
GARDEN = [
    "GGGGGGGGGGGWWWW",
    "GFGGGGGGGGWWLWW",
    "GGGPPPPPGGGWWWG",
    "GGGPGGGPGGGGWGG",
    "PPPPGGGPPPPPPPP",
    "GGGGGGGPGGGFGGG",
    "GFGGBBGPGGGDGGG",
    "GGGGBBGPGGGGRRG",
    "GGGGGGGPGGFGRRG",
    "GGGGGGGPGGGGGGG",
]
GIDS = {"G": 1, "F": 2, "P": 3, "W": 4, "R": 5, "B": 6, "D": 7, "L": 8}
# Things on the map, by tile (column, row from the top).
THINGS = [("sprout", (7, 5)), ("fire", (11, 6)), ("gem", (4, 1)), ("gem", (10, 2)), ("gem", (5, 3)),
          ("gem", (1, 8)), ("gem", (14, 8))]


def make_map():
    tiles_name = "garden_tiles.png"
    width, height = make_tileset(os.path.join(RES, tiles_name))
    columns, rows = len(GARDEN[0]), len(GARDEN)
    cells = [GIDS[c] for row in GARDEN for c in row]
    data = base64.b64encode(zlib.compress(b"".join(struct.pack("<I", gid) for gid in cells), 9)).decode()
    objects = "".join(
        '  <object id="%d" name="%s" x="%d" y="%d" width="%d" height="%d"/>\n'
        % (i + 1, name, column * TILE, row * TILE, TILE, TILE) for i, (name, (column, row)) in enumerate(THINGS))
    tmx = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<map version="1.8" orientation="orthogonal" renderorder="right-down" width="%d" height="%d" '
        'tilewidth="%d" tileheight="%d" infinite="0" nextlayerid="3" nextobjectid="%d">\n'
        ' <tileset firstgid="1" name="garden" tilewidth="%d" tileheight="%d" spacing="%d" margin="%d" '
        'tilecount="%d" columns="%d">\n'
        '  <image source="%s" width="%d" height="%d"/>\n'
        ' </tileset>\n'
        ' <layer id="1" name="ground" width="%d" height="%d">\n'
        '  <data encoding="base64" compression="zlib">\n   %s\n  </data>\n'
        ' </layer>\n'
        ' <objectgroup id="2" name="things">\n%s </objectgroup>\n'
        '</map>\n') % (columns, rows, TILE, TILE, len(THINGS) + 1, TILE, TILE, SPACING, MARGIN, len(TILES), COLUMNS,
                       tiles_name, width, height, columns, rows, data, objects)
    with open(os.path.join(RES, "garden.tmx"), "w") as out:
        out.write(tmx)


if __name__ == "__main__":
    os.makedirs(RES, exist_ok=True)
    make_fonts()
    make_sprites()
    make_map()
