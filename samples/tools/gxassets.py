"""What the samples' asset scripts share: a sprite-sheet packer that writes the image and its
property list, a bitmap-font exporter (text description and one page) and a subsetter for
TrueType fonts. Everything starts from fonts installed from Debian (fonts-dejavu-core) and
pictures the scripts draw themselves with Pillow (python3-pil, python3-fonttools).

Every output is deterministic: running a script twice writes the same bytes, so the committed
files change only when a script does.
"""
import os
import plistlib

from PIL import Image, ImageDraw, ImageFont

DEJAVU = "/usr/share/fonts/truetype/dejavu"
ASCII = "".join(chr(code) for code in range(32, 127))


def save_png(image, path):
    # No metadata chunks: the bytes depend only on the pixels.
    image.save(path, "PNG", optimize=True)


# ---------------------------------------------------------------------------
# Sprite sheets
# ---------------------------------------------------------------------------

def pack_sheet(frames, image_path, plist_path, width=256, padding=2):
    """Packs named RGBA images into rows of one page and writes the page and its property list
    (format 2: untrimmed, unrotated frames). `frames` is a list of (name, image)."""
    placed = []
    x = y = padding
    row_height = 0
    for name, image in frames:
        if x + image.width + padding > width:
            x, y = padding, y + row_height + padding
            row_height = 0
        placed.append((name, image, x, y))
        x += image.width + padding
        row_height = max(row_height, image.height)
    height = 1
    while height < y + row_height + padding:
        height *= 2
    page = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    sheet_frames = {}
    for name, image, fx, fy in placed:
        page.paste(image, (fx, fy))
        w, h = image.size
        sheet_frames[name] = {
            "frame": "{{%d,%d},{%d,%d}}" % (fx, fy, w, h),
            "offset": "{0,0}",
            "rotated": False,
            "sourceColorRect": "{{0,0},{%d,%d}}" % (w, h),
            "sourceSize": "{%d,%d}" % (w, h),
        }
    save_png(page, image_path)
    sheet = {
        "frames": sheet_frames,
        "metadata": {
            "format": 2,
            "textureFileName": os.path.basename(image_path),
            "realTextureFileName": os.path.basename(image_path),
            "size": "{%d,%d}" % (width, height),
        },
    }
    with open(plist_path, "wb") as out:
        plistlib.dump(sheet, out, sort_keys=True)


# ---------------------------------------------------------------------------
# Bitmap fonts
# ---------------------------------------------------------------------------

def export_bitmap_font(font_file, size, fill, outline, outline_width, fnt_path, text=ASCII, page_width=256):
    """Renders `text` from a TrueType font into one page with a vertical gradient fill (a list of
    RGB stops from top to bottom) and an outline, and writes the page and its text description.
    Glyph cells are placed in rows with one pixel between them."""
    font = ImageFont.truetype(font_file, size)
    ascent, descent = font.getmetrics()
    line_height = ascent + descent + 2 * outline_width
    base = ascent + outline_width
    glyphs = []  # (code, image, xoffset, yoffset, xadvance)
    for char in text:
        left, top, right, bottom = font.getbbox(char, anchor="ls", stroke_width=outline_width)
        advance = round(font.getlength(char)) + outline_width
        if char.isspace() or right <= left or bottom <= top:
            glyphs.append((ord(char), None, 0, 0, advance))
            continue
        image = _glyph_image(font, char, (left, top, right, bottom), fill, outline, outline_width,
                             (base, line_height))
        glyphs.append((ord(char), image, left, base + top, advance))

    x = y = 1
    row_height = 0
    positions = {}
    for code, image, _, _, _ in glyphs:
        if image is None:
            continue
        if x + image.width + 1 > page_width:
            x, y = 1, y + row_height + 1
            row_height = 0
        positions[code] = (x, y)
        x += image.width + 1
        row_height = max(row_height, image.height)
    page_height = 16
    while page_height < y + row_height + 1:
        page_height *= 2
    page = Image.new("RGBA", (page_width, page_height), (0, 0, 0, 0))
    png_name = os.path.splitext(os.path.basename(fnt_path))[0] + ".png"
    lines = [
        'info face="%s" size=%d bold=1 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
        'padding=0,0,0,0 spacing=1,1 outline=%d' % (font.getname()[0], size, outline_width),
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0" % (
            line_height, base, page_width, page_height),
        'page id=0 file="%s"' % png_name,
        "chars count=%d" % len(glyphs),
    ]
    for code, image, xoffset, yoffset, advance in glyphs:
        if image is None:
            lines.append("char id=%d x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15"
                         % (code, advance))
            continue
        gx, gy = positions[code]
        page.paste(image, (gx, gy))
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15"
                     % (code, gx, gy, image.width, image.height, xoffset, yoffset, advance))
    save_png(page, os.path.join(os.path.dirname(fnt_path), png_name))
    with open(fnt_path, "w") as out:
        out.write("\n".join(lines) + "\n")


def _glyph_image(font, char, box, fill, outline, outline_width, line):
    left, top, right, bottom = box
    base, line_height = line
    width, height = right - left, bottom - top
    # The outline, then the gradient through the glyph's own shape on top of it.
    image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    ImageDraw.Draw(image).text((-left, -top), char, font=font, anchor="ls", fill=outline + (255,),
                               stroke_width=outline_width, stroke_fill=outline + (255,))
    mask = Image.new("L", (width, height), 0)
    ImageDraw.Draw(mask).text((-left, -top), char, font=font, anchor="ls", fill=255)
    gradient = Image.new("RGBA", (width, height))
    for row in range(height):
        # The gradient runs over the whole line, so every glyph shades alike.
        gradient.paste(_gradient_at(fill, (row + top + base) / line_height) + (255,),
                       (0, row, width, row + 1))
    image.paste(gradient, (0, 0), mask)
    return image


def _gradient_at(stops, position):
    position = min(max(position, 0.0), 1.0) * (len(stops) - 1)
    index = min(int(position), len(stops) - 2)
    t = position - index
    return tuple(round(a + (b - a) * t) for a, b in zip(stops[index], stops[index + 1]))


# ---------------------------------------------------------------------------
# TrueType subsets
# ---------------------------------------------------------------------------

def subset_font(font_file, out_path, text=ASCII):
    """Keeps only the glyphs of `text` (and their kerning), without hinting: a few kilobytes
    instead of the whole face."""
    from fontTools import subset

    options = subset.Options()
    options.hinting = False
    options.layout_features = ["kern"]
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6]
    font = subset.load_font(font_file, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    # A fixed modification time keeps the file the same on every run.
    font["head"].modified = font["head"].created
    subset.save_font(font, out_path, options)
