#!/usr/bin/env python3
"""Writes the extension-control fixtures of this folder (standard library only).

button_normal.png, button_highlighted.png, button_disabled.png
    24 x 24 solid backgrounds of a control button, one distinct colour per state
    (STATE_COLOURS), so a render test tells which state's background shows.

The table-view cells of the tests are colour layers made in code (red = index & 255,
green = index >> 8): they need no file.
"""

import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))

STATE_COLOURS = {
    "normal": (200, 40, 40, 255),
    "highlighted": (40, 200, 40, 255),
    "disabled": (90, 90, 90, 255),
}


def widget_fixtures():
    """The PNG writer of the widget fixtures one folder up."""
    spec = importlib.util.spec_from_file_location("ui_fixtures", os.path.join(HERE, "..", "make_fixtures.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main():
    ui = widget_fixtures()
    for state, colour in STATE_COLOURS.items():
        ui.write_png(os.path.join(HERE, f"button_{state}.png"), ui.solid(24, 24, colour))


if __name__ == "__main__":
    main()
