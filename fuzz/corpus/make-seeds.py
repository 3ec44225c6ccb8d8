#!/usr/bin/env python3
"""Fills fuzz/corpus/<target>/ with the seeds each fuzz target starts from: small test fixtures
copied from tests/data/, and a few inputs made here for the readers that have no fixture.
Run from anywhere; the outputs are committed."""
import glob
import os
import plistlib
import shutil
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "tests", "data")

# target -> fixture patterns under tests/data/
COPIED = {
    "image": ["image/rgba.png", "image/gradient.jpg", "image/rgba.tif", "image/gradient.webp",
              "image/rgba-v3.pvr", "image/gradient.pkm", "image/rgba-dxt5.dds",
              "image/atc-explicit.ktx", "image/rgba-rle.tga", "image/rgba.png.ccz", "image/rgba.png.gz"],
    "image_png": ["image/*.png"],
    "image_jpeg": ["image/*.jpg"],
    "image_tiff": ["image/*.tif"],
    "image_webp": ["image/*.webp"],
    "image_pvr": ["image/*.pvr"],
    "image_pkm": ["image/*.pkm"],
    "image_dds": ["image/*.dds"],
    "image_ktx": ["image/*.ktx"],
    "image_tga": ["image/*.tga"],
    "inflate": ["image/rgba.png.gz"],
    "ccz": ["image/rgba.png.ccz", "files/payload.plain.ccz", "files/payload.masked.ccz"],
    "zip_member": ["files/*.zip"],
    "plist_xml": ["files/sheet.plist", "files/array_root.plist", "files/lookup_v1.plist",
                  "sprite/sheet.plist", "sprite/anim_v2.plist"],
    "plist_binary": ["files/*.bplist"],
    "sprite_sheet": ["sprite/sheet.plist", "files/sheet.bplist"],
    "animation_list": ["sprite/anim_v1.plist", "sprite/anim_v2.plist"],
    "lookup_dictionary": ["files/lookup_v1.plist", "files/lookup_v2.plist"],
    "skel_json": ["skel/*.json", "skel/malformed/*.json"],
    "skel_atlas": ["skel/*.atlas", "skel/malformed/*.atlas"],
    "armature_xml": ["studio/armature/*.xml", "studio/armature/malformed/*.xml"],
    "armature_json": ["studio/armature/*.json", "studio/armature/malformed/*.json"],
    "armature_binary": ["studio/armature/*.csb", "studio/armature/malformed/*.csb"],
    "skel_json_parser": ["skel/hero.json", "skel/malformed/bad_escapes.json", "skel/malformed/deep_nesting.json"],
}

DEFAULTS = {"sound": True, "level": 3, "volume": 0.5, "score": 1.25, "name": "gx \u00e9"}
SETTINGS = b"""{ "textureKey": [305419896, 2596069104, 267242409, 2271560481],
  "scriptKey": "abcdef", "scriptSign": "SIGN",
  "agentSDK": { "appKey": "01234567-89AB-CDEF-0123-456789ABCDEF",
                "appSecret": "0123456789abcdef0123456789abcdef",
                "privateKey": "0123456789ABCDEF0123456789ABCDEF",
                "loginServer": "http://127.0.0.1/Login/authLogin.jsp" },
  "analytics": { "appId": "0123456789ABCDEF0123456789ABCDEF" },
  "chat": { "appKey": "0123456789abcdef01234567" },
  "channelWrapperClass": "ChannelWrapper",
  "console": { "bindAddress": "127.0.0.1" } }
"""
TEXT = "plain, caf\u00e9, \u4e16\u754c, \U0001F600 and a tab\t"

MADE = {
    "inflate": {"zlib": zlib.compress(b"a zlib stream, " * 40, 9)},
    "base64": {"lines.txt": b"aGVsbG8g\nd29ybGQ=", "padded.txt": b"YQ==", "bare.txt": b"YWJjZGVm"},
    "user_defaults": {"defaults.plist": plistlib.dumps(DEFAULTS, fmt=plistlib.FMT_XML),
                      "defaults.bplist": plistlib.dumps(DEFAULTS, fmt=plistlib.FMT_BINARY)},
    "settings_json": {"settings.json": SETTINGS},
    "config_json": {"portrait.json": b'{"init_cfg": {"isLandscape": false}}',
                    "landscape.json": b'{"init_cfg": {"isLandscape": true}}'},
    "text_utf8": {"mixed.txt": TEXT.encode("utf-8"), "marked.txt": ("\ufeff" + TEXT).encode("utf-8"),
                  # U+FFFE first: the way back reads the rest in the other byte order.
                  "fffe-start.txt": b"\xef\xbf\xbe\x1a\x1a\xe6\xbf\x9f`"},
    "text_utf16": {"mixed.le": TEXT.encode("utf-16-le"), "marked.be": ("\ufeff" + TEXT).encode("utf-16-be")},
}


def target_folder(target):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    return folder


for target, patterns in COPIED.items():
    for pattern in patterns:
        for path in sorted(glob.glob(os.path.join(DATA, pattern))):
            shutil.copyfile(path, os.path.join(target_folder(target), os.path.basename(path)))
for target, files in MADE.items():
    for name, data in files.items():
        with open(os.path.join(target_folder(target), name), "wb") as f:
            f.write(data)
