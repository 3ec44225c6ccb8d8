#!/usr/bin/env python3
"""Makes the text fixtures from fonts installed from Debian (tools/install-deps.sh):

- mono.png with mono.fnt (text form) and mono-binary.fnt (binary form): one bitmap font in
  both description forms, exported from DejaVu Sans Mono and WenQuanYi Micro Hei onto fixed
  cells, so layout tests can compute every position: ASCII letters in 10 x 20 cells that
  advance 10, a few CJK ideographs in 20 x 20 cells that advance 20, line height 20, a full
  block (U+2588) that fills its cell exactly, and one kerning pair (A, V) of -2.
- maps/digits.png with maps/digits.plist: a character map of the codes 48 ('0') to 63 ('?')
  rendered from DejaVu Sans Mono into 16 x 24 cells, 8 a row, and a cell 64 ('@') filled
  solid; the list sits beside its image in a sub-folder.

- fuzz/corpus/font_freetype/: seeds for the font fuzz target, small subsets of DejaVu Sans
  (outlines, kerning) made with fontTools; the first byte of a seed is the target's option
  byte (odd: outlined).

Run from anywhere: /usr/bin/python3 tests/data/text/make_fixtures.py (Debian's python3-pil and
python3-fonttools).
"""
import os
import struct

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
CJK = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

CELL_W, CELL_H, LINE_HEIGHT = 10, 20, 20
CJK_CELL = 20
CJK_TEXT = "你好世界中文"
FULL_BLOCK = 0x2588
PAGE = 256
KERNINGS = [(ord("A"), ord("V"), -2)]


def export_bitmap_font():
    page = Image.new("RGBA", (PAGE, PAGE), (0, 0, 0, 0))
    draw = ImageDraw.Draw(page)
    mono = ImageFont.truetype(MONO, 16)
    cjk = ImageFont.truetype(CJK, 18)
    chars = []  # (id, x, y, width, height, xoffset, yoffset, xadvance)
    x, y = 0, 0

    def next_cell(width, height):
        nonlocal x, y
        if x + width > PAGE:
            x, y = 0, y + height
        cell = (x, y)
        x += width
        return cell

    for code in range(32, 127):
        cx, cy = next_cell(CELL_W, CELL_H)
        draw.text((cx, cy + 15), chr(code), font=mono, fill=(255, 255, 255, 255), anchor="ls")
        chars.append((code, cx, cy, CELL_W, CELL_H, 0, 0, CELL_W))
    cx, cy = next_cell(CELL_W, CELL_H)
    draw.rectangle([cx, cy, cx + CELL_W - 1, cy + CELL_H - 1], fill=(255, 255, 255, 255))
    chars.append((FULL_BLOCK, cx, cy, CELL_W, CELL_H, 0, 0, CELL_W))
    x, y = 0, y + CELL_H
    for ch in CJK_TEXT:
        cx, cy = next_cell(CJK_CELL, CJK_CELL)
        draw.text((cx + 1, cy + 16), ch, font=cjk, fill=(255, 255, 255, 255), anchor="ls")
        chars.append((ord(ch), cx, cy, CJK_CELL, CJK_CELL, 0, 0, CJK_CELL))
    page.save(os.path.join(HERE, "mono.png"), optimize=True)

    lines = [
        'info face="DejaVu Sans Mono" size=16 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 padding=1,2,3,4 spacing=1,1',
        "common lineHeight=%d base=15 scaleW=%d scaleH=%d pages=1 packed=0" % (LINE_HEIGHT, PAGE, PAGE),
        'page id=0 file="mono.png"',
        "chars count=%d" % len(chars),
    ]
    for c in chars:
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15" % c)
    lines.append("kernings count=%d" % len(KERNINGS))
    for first, second, amount in KERNINGS:
        lines.append("kerning first=%d second=%d amount=%d" % (first, second, amount))
    with open(os.path.join(HERE, "mono.fnt"), "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")

    def block(kind, payload):
        return struct.pack("<BI", kind, len(payload)) + payload

    info = struct.pack("<hBBHBBBBBBBB", 16, 0b11000000, 0, 100, 1, 1, 2, 3, 4, 1, 1, 0) + b"DejaVu Sans Mono\0"
    common = struct.pack("<HHHHHBBBBB", LINE_HEIGHT, 15, PAGE, PAGE, 1, 0, 0, 0, 0, 0)
    pages = b"mono.png\0"
    char_bytes = b"".join(struct.pack("<IHHHHhhhBB", *c, 0, 15) for c in chars)
    kerning_bytes = b"".join(struct.pack("<IIh", *k) for k in KERNINGS)
    binary = b"BMF\x03" + block(1, info) + block(2, common) + block(3, pages) + block(4, char_bytes) + block(
        5, kerning_bytes)
    with open(os.path.join(HERE, "mono-binary.fnt"), "wb") as out:
        out.write(binary)


def export_char_map():
    item_w, item_h, first, per_row = 16, 24, 48, 8
    codes = list(range(first, 64))
    rows = (len(codes) + 1 + per_row - 1) // per_row
    image = Image.new("RGBA", (item_w * per_row, item_h * rows), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    font = ImageFont.truetype(MONO, 20)
    for i, code in enumerate(codes):
        cx, cy = (i % per_row) * item_w, (i // per_row) * item_h
        draw.text((cx + 2, cy + 19), chr(code), font=font, fill=(255, 255, 255, 255), anchor="ls")
    solid = len(codes)
    cx, cy = (solid % per_row) * item_w, (solid // per_row) * item_h
    draw.rectangle([cx, cy, cx + item_w - 1, cy + item_h - 1], fill=(255, 255, 255, 255))
    os.makedirs(os.path.join(HERE, "maps"), exist_ok=True)
    image.save(os.path.join(HERE, "maps", "digits.png"), optimize=True)
    plist = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>textureFilename</key>
    <string>digits.png</string>
    <key>itemWidth</key>
    <integer>%d</integer>
    <key>itemHeight</key>
    <integer>%d</integer>
    <key>firstChar</key>
    <integer>%d</integer>
</dict>
</plist>
""" % (item_w, item_h, first)
    with open(os.path.join(HERE, "maps", "digits.plist"), "w", newline="\n") as out:
        out.write(plist)


def export_font_seeds():
    import io

    from fontTools import subset
    from fontTools.ttLib import TTFont

    corpus = os.path.join(HERE, "..", "..", "..", "fuzz", "corpus", "font_freetype")
    os.makedirs(corpus, exist_ok=True)
    seeds = [
        ("dejavu-sans-AVTo.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "AVTo ", b"\x00"),
        ("dejavu-sans-AVTo-outlined.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "AVTo ", b"\x01"),
    ]
    for name, source, text, option in seeds:
        options = subset.Options()
        options.layout_features = ["kern"]
        options.notdef_outline = True
        font = TTFont(source)
        subsetter = subset.Subsetter(options)
        subsetter.populate(text=text)
        subsetter.subset(font)
        data = io.BytesIO()
        font.save(data)
        with open(os.path.join(corpus, name), "wb") as out:
            out.write(option + data.getvalue())


if __name__ == "__main__":
    export_bitmap_font()
    export_char_map()
    export_font_seeds()
