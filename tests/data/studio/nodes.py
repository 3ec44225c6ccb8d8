#!/usr/bin/python3
"""Writes the fixtures of the particle, tile-map, audio and armature node readers into nodes/
(through csb.py's builders over the engine's schema for the .csb files).

Run it with Debian's Python (/usr/bin/python3, which has python3-flatbuffers):
    /usr/bin/python3 tests/data/studio/nodes.py

Resource paths inside the .csb files are relative to tests/data/ (the tests search it).

Files written to nodes/:
    tiles.png                  two solid 16 x 16 tiles side by side: red (gid 1), green (gid 2)
    map_ok.tmx                 4 x 2 cells over tiles.png: the top row red, the bottom row green
    gid_*.tmx                  the cases of the tile-number check (see GID_MAPS)
    silence.wav                a tenth of a second of silence, 16-bit mono
    nodes.csb                  one node of each of the four kinds, with their missing-file and
                               bad-map variants (see node_scene())
    render.csb                 a 160 x 120 scene with a particle system at (30, 100), map_ok.tmx at the
                               origin and the pose armature paused at frame 0 at (100, 60)
and the fuzz seeds node_* of the node-file loader (copies of the two .csb files).
"""

import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

import csb  # noqa: E402
from png_writer import write_png  # noqa: E402

import flatbuffers  # noqa: E402

OUT = os.path.join(HERE, "nodes")
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
S = csb.S

RED, GREEN = (255, 0, 0, 255), (0, 255, 0, 255)
TILESET = ('<tileset firstgid="%d" name="%s" tilewidth="16" tileheight="16" tilecount="2" columns="2">'
           '<image source="tiles.png" width="32" height="16"/></tileset>\n')


def tmx(layers, tilesets=((1, "tiles"),), width=4, height=2):
    """A map of XML-encoded layers: (name, visible, gids)."""
    body = "".join(TILESET % (first, name) for first, name in tilesets)
    for name, visible, gids in layers:
        body += '<layer name="%s" width="%d" height="%d"%s><data>\n' % (
            name, width, height, "" if visible else ' visible="0"')
        body += "".join('<tile gid="%d"/>\n' % gid for gid in gids)
        body += "</data></layer>\n"
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<map version="1.8" orientation="orthogonal" '
            'width="%d" height="%d" tilewidth="16" tileheight="16">\n%s</map>\n') % (width, height, body)


FLIP_H = 0x80000000
# The tile-number check's cases: file -> the map's layers (and tilesets where not the one).
GID_MAPS = {
    "gid_zero.tmx": dict(layers=[("blank", True, [0] * 8)]),
    "gid_two_sets.tmx": dict(layers=[("ground", True, [0, 0, 5, 0, 0, 0, 0, 0])],
                             tilesets=((1, "low"), (10, "high"))),
    "gid_flipped.tmx": dict(layers=[("ground", True, [0, 3 | FLIP_H, 0, 0, 0, 0, 0, 0])],
                            tilesets=((3, "tiles"),)),
    "gid_flip_only.tmx": dict(layers=[("marks", True, [FLIP_H] * 8)]),
    "gid_hidden.tmx": dict(layers=[("a", False, [0] * 8), ("b", False, [0] * 8)]),
    "gid_no_layers.tmx": dict(layers=[]),
    "gid_no_tilesets.tmx": dict(layers=[("lonely", True, [1] * 8)], tilesets=()),
    "gid_second_bad.tmx": dict(layers=[("good", True, [1] * 8), ("hidden", False, [0] * 8),
                                       ("bad", True, [0] * 8)]),
    # Tile data shorter than the layer: the two cells given hold the only tile.
    "gid_short.tmx": dict(layers=[("short", True, [0, 2])]),
    "gid_short_empty.tmx": dict(layers=[("short", True, [0])]),
}


def wav_silence(seconds=0.1, rate=8000):
    samples = int(seconds * rate)
    data = b"\0\0" * samples
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE" + b"fmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" + struct.pack("<I", len(data)) + data)


def resource(b, path, resource_type=0):
    r = S["ResourceData"]
    p = b.CreateString(path)
    r.Start(b)
    r.AddPath(b, p)
    r.AddResourceType(b, resource_type)
    return r.End(b)


def one_file(b, module, common, path, resource_type=0):
    """A ParticleSystemOptions or GameMapOptions: the common part and the file."""
    m = S[module]
    f = resource(b, path, resource_type)
    m.Start(b)
    m.AddNodeOptions(b, common)
    m.AddFileNameData(b, f)
    return m.End(b)


def audio(b, common, name, path, loop, volume):
    m = S["ComAudioOptions"]
    n, f = b.CreateString(name), resource(b, path)
    m.Start(b)
    m.AddNodeOptions(b, common)
    m.AddName(b, n)
    m.AddReservedFlag(b, False)
    m.AddLoop(b, loop)
    m.AddVolume(b, volume)
    m.AddFileNameData(b, f)
    return m.End(b)


def armature(b, common, path, movement, isLoop=None, isAutoPlay=None):
    """A CSArmatureNodeOption; a flag left None is absent from the table (its default, true)."""
    item, m = S["ResourceItemData"], S["CSArmatureNodeOption"]
    p, name = b.CreateString(path), b.CreateString(movement)
    item.Start(b)
    item.AddType(b, 0)
    item.AddPath(b, p)
    file_data = item.End(b)
    m.Start(b)
    m.AddNodeOptions(b, common)
    m.AddFileData(b, file_data)
    for add, flag in ((m.AddIsLoop, isLoop), (m.AddIsAutoPlay, isAutoPlay)):
        if flag is not None:
            add(b, flag)
    m.AddCurrentAnimationName(b, name)
    return m.End(b)


ARM = "studio/pose/Arm.ExportJson"


def node_scene():
    """nodes.csb: every reader's main path and its fallbacks, named for the tests."""
    b = flatbuffers.Builder(4096)
    w = csb.widget
    kids = [
        csb.node(b, "Particle", one_file(b, "ParticleSystemOptions", w(b, name="particles", position=(30, 40), tag=3),
                                         "particles/fx/fire.plist")),
        csb.node(b, "Particle", one_file(b, "ParticleSystemOptions", w(b, name="particleFrame", position=(5, 6)),
                                         "bomb.plist", 1)),
        csb.node(b, "Particle", one_file(b, "ParticleSystemOptions", w(b, name="particleMissing"), "nope.plist")),
        csb.node(b, "Particle", one_file(b, "ParticleSystemOptions", w(b, name="particleBroken"),
                                         "particles/not_image.plist")),
        csb.node(b, "GameMap", one_file(b, "GameMapOptions", w(b, name="map", position=(10, 20), tag=4),
                                        "studio/nodes/map_ok.tmx")),
        csb.node(b, "GameMap", one_file(b, "GameMapOptions", w(b, name="mapBlank", position=(7, 8), scale=(2, 3)),
                                        "studio/nodes/gid_zero.tmx")),
        csb.node(b, "GameMap", one_file(b, "GameMapOptions", w(b, name="mapMissing"), "studio/nodes/none.tmx")),
        csb.node(b, "GameMap", one_file(b, "GameMapOptions", w(b, name="mapFrame"), "map.tmx", 1)),
        csb.node(b, "ArmatureNode", armature(b, w(b, name="armPaused", position=(50, 60)), ARM, "reach",
                                             isLoop=True, isAutoPlay=False)),
        csb.node(b, "ArmatureNode", armature(b, w(b, name="armOnce"), ARM, "reach", isLoop=False, isAutoPlay=True)),
        csb.node(b, "ArmatureNode", armature(b, w(b, name="armDefaults"), ARM, "reach")),
        csb.node(b, "SimpleAudio", audio(b, w(b, name="audio", position=(1, 2)), "sound", "studio/nodes/silence.wav",
                                         True, 0)),
    ]
    root = csb.node(b, "Node", w(b, name="root", size=(160, 120)), children=kids)
    return csb.finish(b, root)


def render_scene():
    b = flatbuffers.Builder(1024)
    w = csb.widget
    kids = [
        csb.node(b, "GameMap", one_file(b, "GameMapOptions", w(b, name="map"), "studio/nodes/map_ok.tmx")),
        csb.node(b, "Particle", one_file(b, "ParticleSystemOptions", w(b, name="particles", position=(30, 100)),
                                         "particles/fx/fire.plist")),
        csb.node(b, "ArmatureNode", armature(b, w(b, name="arm", position=(100, 60)), ARM, "reach",
                                             isLoop=True, isAutoPlay=False)),
    ]
    root = csb.node(b, "Node", w(b, name="root", size=(160, 120)), children=kids)
    return csb.finish(b, root)


def arm_export():
    """The pose armature under the name its file gives (Arm), naming its sheet so that the
    data manager loads it beside the file."""
    import json
    with open(os.path.join(HERE, "pose", "arm.json")) as f:
        document = json.load(f)
    document["config_file_path"] = ["arm_sheet.plist"]
    document["config_png_path"] = ["arm_sheet.png"]
    with open(os.path.join(HERE, "pose", "Arm.ExportJson"), "w") as f:
        json.dump(document, f, indent=1)
        f.write("\n")


def write(name, data):
    os.makedirs(OUT, exist_ok=True)
    mode = "w" if isinstance(data, str) else "wb"
    with open(os.path.join(OUT, name), mode) as f:
        f.write(data)


def main():
    write_png(os.path.join(OUT, "tiles.png"), [[RED] * 16 + [GREEN] * 16 for _ in range(16)])
    write("map_ok.tmx", tmx([("ground", True, [1, 1, 1, 1, 2, 2, 2, 2])]))
    for name, case in GID_MAPS.items():
        write(name, tmx(**case))
    write("silence.wav", wav_silence())
    write("nodes.csb", node_scene())
    write("render.csb", render_scene())
    arm_export()
    seeds = os.path.join(ROOT, "fuzz", "corpus", "csb_node")
    if os.path.isdir(seeds):
        shutil.copy(os.path.join(OUT, "nodes.csb"), os.path.join(seeds, "node_readers.csb"))
        shutil.copy(os.path.join(OUT, "render.csb"), os.path.join(seeds, "node_render.csb"))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    main()
