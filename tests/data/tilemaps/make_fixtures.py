#!/usr/bin/env python3
"""Writes the tile-map fixtures of this folder (standard library only; run it from anywhere).

ortho_tiles.png / ortho_tiles.tsx
    Eight 16 x 16 tiles in 4 columns and 2 rows, with a 1-pixel margin and 2 pixels of
    spacing (gutters are opaque magenta, so a rectangle that strays shows). Each tile has its
    own colour, a black 5 x 5 mark in its top-left corner and a white bar along the right
    half of its top edge: every one of the eight flips of a tile looks different.
ortho_{xml,base64,zlib,gzip,tsx}.tmx
    One orthogonal map of 8 x 6 cells in every encoding the reader takes (per-tile XML,
    base64, base64 of zlib, base64 of gzip, and zlib with the tileset in ortho_tiles.tsx):
    a full "ground" layer, a sparse "detail" layer whose cells carry all eight flip
    combinations, and an invisible "hidden" layer.
iso_tiles.png / iso.tmx
    Four 32 x 16 diamond tiles (transparent outside the diamond) and a 6 x 6 isometric map.
staggered.tmx, hexagonal.tmx
    Small maps of the two other orientations over the orthogonal tiles.
self.tmx + self.tsx, cycle.tmx + cycle_a.tsx + cycle_b.tsx
    Tileset files that refer to themselves or to each other.
ortho_reference.png, iso_reference.png
    What the tile-map editor's rasteriser (tmxrasterizer, Debian package "tiled") draws for
    ortho_base64.tmx (tile layers only) and iso.tmx. Made only when the tool is installed; committed so the
    tests need no editor.
large_zlib.tmx
    A 2049 x 2048 layer over tiny_tiles.png (4,196,352 cells, just above 4,194,304), zlib
    compressed: tile 1 in the top-left cell, tile 2 in the bottom-right one, the rest empty.
tiny_tiles.png
    Four 1 x 1 tiles (red, green, blue, white) for layers of one pixel a cell.
atlas_items.png, map.tga, map_rle.tga, map32.tga
    Items of 16 x 16 (4 in a row, 2 rows) and 4 x 4 tile-index maps for the TGA-driven
    tile map: uncompressed 24-bit, run-length 24-bit, and a 32-bit one it must refuse.
"""

import base64
import gzip
import os
import shutil
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import png_writer  # noqa: E402

MAGENTA = (255, 0, 255, 255)
CLEAR = (0, 0, 0, 0)
FLIP_H, FLIP_V, FLIP_D = 0x80000000, 0x40000000, 0x20000000


def write_png(path, width, height, pixel):
    """pixel(x, y) gives the RGBA tuple of a pixel, y counting from the top."""
    png_writer.write_png(path, [[pixel(x, y) for x in range(width)] for y in range(height)])


def write(name, text):
    with open(os.path.join(HERE, name), "w") as out:
        out.write(text)


# ---------------------------------------------------------------------------
# Orthogonal tiles and maps
# ---------------------------------------------------------------------------

TILE = 16
MARGIN, SPACING, COLUMNS, ROWS = 1, 2, 4, 2
ORTHO_W = 2 * MARGIN + COLUMNS * TILE + (COLUMNS - 1) * SPACING
ORTHO_H = 2 * MARGIN + ROWS * TILE + (ROWS - 1) * SPACING
TILE_COLOURS = [
    (200, 40, 40), (40, 160, 40), (40, 60, 200), (200, 180, 40),
    (40, 180, 180), (160, 60, 160), (230, 120, 40), (120, 120, 120),
]


def ortho_pixel(x, y):
    column, cx = divmod(x - MARGIN, TILE + SPACING)
    row, cy = divmod(y - MARGIN, TILE + SPACING)
    if x < MARGIN or y < MARGIN or cx >= TILE or cy >= TILE or column >= COLUMNS or row >= ROWS:
        return MAGENTA
    if cx < 5 and cy < 5:
        return (0, 0, 0, 255)
    if cy < 3 and cx >= TILE // 2:
        return (255, 255, 255, 255)
    return TILE_COLOURS[row * COLUMNS + column] + (255,)


MAP_W, MAP_H = 8, 6
GROUND = [[1 + (x + y) % 8 for x in range(MAP_W)] for y in range(MAP_H)]
DETAIL = [[0] * MAP_W for _ in range(MAP_H)]
FLIPS = [0, FLIP_H, FLIP_V, FLIP_H | FLIP_V, FLIP_D, FLIP_D | FLIP_H, FLIP_D | FLIP_V, FLIP_D | FLIP_H | FLIP_V]
for i, flips in enumerate(FLIPS):
    DETAIL[1 + i // 4][2 + i % 4 - (i // 4)] = (3 + i % 5) | flips
DETAIL[5][7] = 8
HIDDEN = [[5] * MAP_W for _ in range(MAP_H)]


def layer_data(cells, encoding):
    flat = [gid for row in cells for gid in row]
    if encoding == "xml":
        tiles = "".join('   <tile gid="%d"/>\n' % gid for gid in flat)
        return " <data>\n%s  </data>" % tiles
    raw = b"".join(struct.pack("<I", gid) for gid in flat)
    compression = ""
    if encoding == "zlib":
        raw, compression = zlib.compress(raw), ' compression="zlib"'
    elif encoding == "gzip":
        raw, compression = gzip.compress(raw, mtime=0), ' compression="gzip"'
    # Line breaks and indentation inside the text, as editors write it.
    text = base64.b64encode(raw).decode()
    lines = "\n".join("   " + text[i:i + 40] for i in range(0, len(text), 40))
    return ' <data encoding="base64"%s>\n%s\n  </data>' % (compression, lines)


ORTHO_TILESET_BODY = (
    ' <image source="ortho_tiles.png" width="%d" height="%d"/>\n'
    ' <tile id="2">\n  <properties>\n   <property name="kind" value="water"/>\n  </properties>\n </tile>\n'
    % (ORTHO_W, ORTHO_H))
ORTHO_TILESET_ATTRS = 'name="ortho" tilewidth="16" tileheight="16" spacing="%d" margin="%d" tilecount="8" columns="4"' % (
    SPACING, MARGIN)


def ortho_map(encoding, external=False):
    if external:
        tileset = ' <tileset firstgid="1" source="ortho_tiles.tsx"/>\n'
    else:
        tileset = ' <tileset firstgid="1" %s>\n %s</tileset>\n' % (ORTHO_TILESET_ATTRS, ORTHO_TILESET_BODY)
    layers = ""
    for name, cells, extra in (("ground", GROUND, ""), ("detail", DETAIL, ' opacity="1"'),
                               ("hidden", HIDDEN, ' visible="0"')):
        layers += ' <layer name="%s" width="%d" height="%d"%s>\n  %s\n </layer>\n' % (
            name, MAP_W, MAP_H, extra, layer_data(cells, encoding))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.8" orientation="orthogonal" renderorder="right-down" width="%d" height="%d" '
            'tilewidth="16" tileheight="16" infinite="0">\n'
            ' <properties>\n  <property name="title" value="ortho"/>\n </properties>\n'
            '%s%s'
            ' <objectgroup name="spawns">\n'
            '  <object id="1" name="start" type="player" x="16" y="32" width="16" height="16"/>\n'
            '  <object id="2" name="fence" x="48" y="16">\n   <polyline points="0,0 32,0 32,16"/>\n  </object>\n'
            ' </objectgroup>\n'
            '</map>\n') % (MAP_W, MAP_H, tileset, layers)


# ---------------------------------------------------------------------------
# Isometric tiles and map
# ---------------------------------------------------------------------------

ISO_TW, ISO_TH = 32, 16
ISO_COLOURS = [(220, 60, 60), (60, 200, 60), (60, 90, 220), (230, 200, 60)]


def iso_pixel(x, y):
    tile, cx = divmod(x, ISO_TW)
    # Inside the diamond: |cx - 15.5| / 16 + |y - 7.5| / 8 <= 1, with an inner mark near the top.
    inside = abs(cx - 15.5) / 16.0 + abs(y - 7.5) / 8.0 <= 1.0
    if not inside:
        return CLEAR
    if y < 5 and abs(cx - 15.5) < 4:
        return (0, 0, 0, 255)
    return ISO_COLOURS[tile] + (255,)


ISO_N = 6
ISO_CELLS = [[1 + (x * 3 + y) % 4 for x in range(ISO_N)] for y in range(ISO_N)]
ISO_CELLS[2][3] = 0


def iso_map():
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.8" orientation="isometric" renderorder="right-down" width="%d" height="%d" '
            'tilewidth="%d" tileheight="%d" infinite="0">\n'
            ' <tileset firstgid="1" name="iso" tilewidth="%d" tileheight="%d" tilecount="4" columns="4">\n'
            '  <image source="iso_tiles.png" width="%d" height="%d"/>\n'
            ' </tileset>\n'
            ' <layer name="floor" width="%d" height="%d">\n  %s\n </layer>\n'
            '</map>\n') % (ISO_N, ISO_N, ISO_TW, ISO_TH, ISO_TW, ISO_TH, 4 * ISO_TW, ISO_TH, ISO_N, ISO_N,
                           layer_data(ISO_CELLS, "zlib"))


def small_map(orientation):
    cells = [[1, 2, 3], [4, 0, 6]]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.8" orientation="%s" width="3" height="2" tilewidth="16" tileheight="16"'
            ' hexsidelength="8" staggeraxis="y" staggerindex="odd">\n'
            ' <tileset firstgid="1" %s>\n %s</tileset>\n'
            ' <layer name="cells" width="3" height="2">\n  %s\n </layer>\n'
            '</map>\n') % (orientation, ORTHO_TILESET_ATTRS, ORTHO_TILESET_BODY, layer_data(cells, "base64"))


def large_map():
    width, height = 2049, 2048
    raw = bytearray(width * height * 4)
    raw[0:4] = struct.pack("<I", 1)
    raw[-4:] = struct.pack("<I", 2)
    text = base64.b64encode(zlib.compress(bytes(raw), 9)).decode()
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.8" orientation="orthogonal" width="%d" height="%d" tilewidth="1" tileheight="1">\n'
            ' <tileset firstgid="1" name="tiny" tilewidth="1" tileheight="1" tilecount="4" columns="4">\n'
            '  <image source="tiny_tiles.png" width="4" height="1"/>\n </tileset>\n'
            ' <layer name="large" width="%d" height="%d">\n'
            '  <data encoding="base64" compression="zlib">%s</data>\n </layer>\n'
            '</map>\n') % (width, height, width, height, text)


def referring_map(tsx):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.8" orientation="orthogonal" width="2" height="1" tilewidth="16" tileheight="16">\n'
            ' <tileset firstgid="1" source="%s"/>\n'
            ' <layer name="cells" width="2" height="1">\n  %s\n </layer>\n'
            '</map>\n') % (tsx, layer_data([[1, 2]], "base64"))


def referring_tileset(target):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<tileset version="1.8" source="%s" %s>\n %s</tileset>\n') % (target, ORTHO_TILESET_ATTRS,
                                                                       ORTHO_TILESET_BODY)


# ---------------------------------------------------------------------------
# TGA-driven tile map
# ---------------------------------------------------------------------------

ITEM = 16
ITEM_COLOURS = [
    (250, 250, 250), (220, 40, 40), (40, 200, 40), (40, 60, 220),
    (230, 210, 40), (40, 200, 200), (200, 60, 200), (240, 130, 30),
]
# Red names the item; rows bottom first, as the tile map counts them.
TGA_CELLS = [
    [(1, 10, 20), (0, 0, 0), (2, 0, 0), (0, 0, 0)],
    [(0, 0, 0), (3, 0, 0), (0, 0, 0), (0, 0, 0)],
    [(4, 0, 0), (0, 0, 0), (0, 0, 0), (5, 0, 0)],
    [(0, 0, 0), (6, 0, 0), (7, 0, 0), (0, 0, 0)],
]


def tga_header(kind, depth, width, height):
    # Bottom-up rows (descriptor 0), no image id, no colour map.
    return struct.pack("<BBBHHBHHHHBB", 0, 0, kind, 0, 0, 0, 0, 0, width, height, depth, 0)


def write_tga(name, kind, depth):
    pixels = [cell for row in TGA_CELLS for cell in row]
    if depth == 24:
        stored = [bytes((b, g, r)) for (r, g, b) in pixels]
    else:
        stored = [bytes((b, g, r, 255)) for (r, g, b) in pixels]
    if kind == 2:
        body = b"".join(stored)
    else:
        # Run-length packets: runs of equal pixels as one repeated value, the rest as raw packets.
        body, i = b"", 0
        while i < len(stored):
            run = 1
            while i + run < len(stored) and stored[i + run] == stored[i] and run < 128:
                run += 1
            if run > 1:
                body += bytes((0x80 | (run - 1),)) + stored[i]
            else:
                body += bytes((0,)) + stored[i]
            i += run
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(tga_header(kind, depth, 4, 4) + body)


def atlas_pixel(x, y):
    item = (y // ITEM) * 4 + x // ITEM
    return ITEM_COLOURS[item] + (255,)


# ---------------------------------------------------------------------------


def rasterize(tmx, png, hidden=()):
    tool = shutil.which("tmxrasterizer")
    if tool is None:
        print("tmxrasterizer not installed: %s left as it is" % png)
        return
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    hide = [arg for name in hidden for arg in ("--hide-layer", name)]
    subprocess.run([tool, "--no-smoothing"] + hide + [os.path.join(HERE, tmx), os.path.join(HERE, png)], check=True,
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    write_png(os.path.join(HERE, "ortho_tiles.png"), ORTHO_W, ORTHO_H, ortho_pixel)
    write("ortho_tiles.tsx", '<?xml version="1.0" encoding="UTF-8"?>\n<tileset version="1.8" %s>\n %s</tileset>\n'
          % (ORTHO_TILESET_ATTRS, ORTHO_TILESET_BODY))
    for encoding in ("xml", "base64", "zlib", "gzip"):
        write("ortho_%s.tmx" % encoding, ortho_map(encoding))
    write("ortho_tsx.tmx", ortho_map("zlib", external=True))

    tiny = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)]
    write_png(os.path.join(HERE, "tiny_tiles.png"), 4, 1, lambda x, y: tiny[x])
    write("large_zlib.tmx", large_map())
    write_png(os.path.join(HERE, "iso_tiles.png"), 4 * ISO_TW, ISO_TH, iso_pixel)
    write("iso.tmx", iso_map())
    write("staggered.tmx", small_map("staggered"))
    write("hexagonal.tmx", small_map("hexagonal"))

    write("self.tmx", referring_map("self.tsx"))
    write("self.tsx", referring_tileset("self.tsx"))
    write("cycle.tmx", referring_map("cycle_a.tsx"))
    write("cycle_a.tsx", referring_tileset("cycle_b.tsx"))
    write("cycle_b.tsx", referring_tileset("cycle_a.tsx"))

    write_png(os.path.join(HERE, "atlas_items.png"), 4 * ITEM, 2 * ITEM, atlas_pixel)
    write_tga("map.tga", 2, 24)
    write_tga("map_rle.tga", 10, 24)
    write_tga("map32.tga", 2, 32)

    # The engine draws tile layers only: the object group stays out of the picture.
    rasterize("ortho_base64.tmx", "ortho_reference.png", hidden=("spawns",))
    rasterize("iso.tmx", "iso_reference.png")


if __name__ == "__main__":
    main()
