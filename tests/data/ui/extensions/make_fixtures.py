#!/usr/bin/python3
"""Writes the extension-control fixtures of this folder.

button_normal.png, button_highlighted.png, button_disabled.png
    24 x 24 solid backgrounds of a control button, one distinct colour per state
    (STATE_COLOURS), so a render test tells which state's background shows.
slider_track.png, slider_progress.png, slider_thumb.png
    A 200 x 20 blue track, a 200 x 20 green fill and a 20 x 20 white thumb of a control slider.
dial_track.png, dial_progress.png, dial_thumb.png
    A 100 x 100 grey disc, a 100 x 100 green disc and a 20 x 20 white thumb of a dial.
stepper_minus.png, stepper_plus.png
    40 x 30 white halves of a stepper (white, so the pressed half's grey tint shows).
switch_mask.png, switch_on.png, switch_off.png, switch_thumb.png
    An 80 x 40 opaque white rounded rectangle (corner radius 20, transparent outside), an
    80 x 40 green on part, an 80 x 40 red off part and a 40 x 40 white thumb.
CCControlColourPickerSpriteSheet.png / .plist
    The colour picker's sheet, drawn by tools/make_colour_picker_sheet.py; the tests put the
    folder above this one on the search path, so it is "extensions/..." as a game ships it.

The table-view cells of the tests are colour layers made in code (red = index & 255,
green = index >> 8): they need no file. Labels use DejaVu, from Debian.
"""

import importlib.util
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "..", ".."))

STATE_COLOURS = {
    "normal": (200, 40, 40, 255),
    "highlighted": (40, 200, 40, 255),
    "disabled": (90, 90, 90, 255),
}
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def widget_fixtures():
    """The PNG writer of the widget fixtures one folder up."""
    spec = importlib.util.spec_from_file_location("ui_fixtures", os.path.join(HERE, "..", "make_fixtures.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def shape(width, height, inside, colour):
    """Rows of `colour` where inside(x + 0.5, y + 0.5) holds (y from the top), clear elsewhere."""
    return [[colour if inside(x + 0.5, y + 0.5) else CLEAR for x in range(width)] for y in range(height)]


def disc(size, colour):
    r = size / 2
    return shape(size, size, lambda x, y: (x - r) ** 2 + (y - r) ** 2 <= r * r, colour)


def rounded(width, height, radius, colour):
    def inside(x, y):
        cx = min(max(x, radius), width - radius)
        cy = min(max(y, radius), height - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return shape(width, height, inside, colour)


def main():
    ui = widget_fixtures()

    def write(name, rows):
        ui.write_png(os.path.join(HERE, name), rows)

    for state, colour in STATE_COLOURS.items():
        write(f"button_{state}.png", ui.solid(24, 24, colour))
    write("slider_track.png", ui.solid(200, 20, (0, 0, 200, 255)))
    write("slider_progress.png", ui.solid(200, 20, (0, 200, 0, 255)))
    write("slider_thumb.png", ui.solid(20, 20, WHITE))
    write("dial_track.png", disc(100, (100, 100, 100, 255)))
    write("dial_progress.png", disc(100, (0, 200, 0, 255)))
    write("dial_thumb.png", ui.solid(20, 20, WHITE))
    write("stepper_minus.png", ui.solid(40, 30, WHITE))
    write("stepper_plus.png", ui.solid(40, 30, WHITE))
    write("switch_mask.png", rounded(80, 40, 20, WHITE))
    write("switch_on.png", ui.solid(80, 40, (0, 200, 0, 255)))
    write("switch_off.png", ui.solid(80, 40, (200, 0, 0, 255)))
    write("switch_thumb.png", ui.solid(40, 40, WHITE))
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_colour_picker_sheet.py"), HERE], check=True)


if __name__ == "__main__":
    main()
