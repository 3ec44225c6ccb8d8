#!/usr/bin/python3
"""Writes the .csb node files of this folder, and the images and sprite sheet they use.

Run it with Debian's Python (/usr/bin/python3, which has python3-flatbuffers and python3-pil):
    /usr/bin/python3 tests/data/studio/csb.py
It compiles the engine's own schema (engine/editor-support/studio/loader/CSParseBinary.fbs) with
`flatc --python` into a temporary folder and builds every file through that code, so the
fixtures and the engine's C++ accessors come from one schema. The two hand-assembled buffers
(hand_*.csb) are laid out byte by byte instead, so that a misreading shared by the builder and
the reader cannot hide.

Files (positions in points; sprites are 20 x 20 and centred on their position):
    red.png, blue.png, white.png   solid 20 x 20 images
    cells.png, cells.plist      a sheet of two 20 x 20 cells, "green_cell.png" and "yellow_cell.png"
    scene.csb                   the tree of the loader tests and the render test (see scene())
    inner.csb                   the file scene.csb embeds: a root with one blue sprite at (0, 0)
    props.csb                   the common-property cases (see props())
    self.csb                    a project node that embeds its own file
    chain_00.csb … chain_17.csb each embeds the next: deeper than the loader's cap of 16 files
    fan_00.csb … fan_13.csb     each embeds the next twice: more files than one load may read
    hand_node.csb, hand_sprite.csb   the hand-assembled buffers; built_node.csb the first one built
    bench_500.csb               the benchmark's tree: 500 nodes, sprites of one sheet and plain nodes
    callbacks.csb, plain_callbacks.csb   widgets naming callbacks under a handler root, and under a plain one
    containers.csb              a page view and a list view with children of every kind
    corrupt/*.csb               broken variants; each must load as nothing
    timeline.csb and the other timeline files   see timelines()
"""

import importlib
import os
import struct
import subprocess
import sys
import tempfile

import flatbuffers
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
SCHEMA = os.path.join(ROOT, "engine", "editor-support", "studio", "loader", "CSParseBinary.fbs")


def load_schema():
    """The Python accessors of the schema, generated now by flatc."""
    out = tempfile.mkdtemp(prefix="csb-schema-")
    subprocess.run(["flatc", "--python", "--no-warnings", "-o", out, SCHEMA], check=True)
    sys.path.insert(0, out)
    names = ["CSParseBinary", "NodeTree", "Options", "WidgetOptions", "LayoutComponentTable", "ResourceData",
             "SingleNodeOptions", "SpriteOptions", "ProjectNodeOptions", "RotationSkew", "Position", "Scale",
             "AnchorPoint", "Color", "FlatSize", "NodeAction", "TimeLine", "Frame", "PointFrame", "ScaleFrame",
             "ColorFrame", "TextureFrame", "EventFrame", "IntFrame", "BoolFrame", "InnerActionFrame", "AnimationInfo",
             "ParticleSystemOptions", "GameMapOptions", "ComAudioOptions", "ResourceItemData", "CSArmatureNodeOption"]
    return {name: importlib.import_module("studio.csb." + name) for name in names}


S = load_schema()


# ---------------------------------------------------------------------------
# Builders over the generated code
# ---------------------------------------------------------------------------

def adder(module, field):
    """The generated Add function of a field (flatc's Python names change the case of some)."""
    wanted = "add" + field.lower()
    return next(getattr(module, name) for name in dir(module) if name.lower() == wanted)


def string(b, text):
    return b.CreateString(text) if text is not None else None


def layout(b, edges=("", ""), **values):
    """A LayoutComponentTable; values by field name."""
    m = S["LayoutComponentTable"]
    horizontal, vertical = string(b, edges[0]), string(b, edges[1])
    m.Start(b)
    for field in ("positionPercentXEnabled", "positionPercentYEnabled", "percentWidthEnabled",
                  "percentHeightEnabled", "stretchWidthEnabled", "stretchHeightEnabled", "positionPercentX",
                  "positionPercentY", "percentWidth", "percentHeight", "leftMargin", "rightMargin", "topMargin",
                  "bottomMargin"):
        if field in values:
            adder(m, field)(b, values[field])
    m.AddHorizontalEdge(b, horizontal)
    m.AddVerticalEdge(b, vertical)
    return m.End(b)


def widget(b, name=None, actionTag=None, position=None, scale=None, anchor=None, skew=None, color=None,
           size=None, alpha=None, tag=None, zOrder=None, visible=None, flipX=None, flipY=None,
           callBackType=None, callBackName=None, layoutComponent=None):
    """A WidgetOptions; structs as tuples, colour as (a, r, g, b)."""
    m = S["WidgetOptions"]
    strings = {key: string(b, text) for key, text in
               (("Name", name), ("CallBackType", callBackType), ("CallBackName", callBackName))}
    m.Start(b)
    for key, offset in strings.items():
        if offset is not None:
            adder(m, key)(b, offset)
    scalars = {"ActionTag": actionTag, "Alpha": alpha, "Tag": tag, "ZOrder": zOrder, "Visible": visible,
               "FlipX": flipX, "FlipY": flipY}
    for key, value in scalars.items():
        if value is not None:
            adder(m, key)(b, value)
    if layoutComponent is not None:
        m.AddLayoutComponent(b, layoutComponent)
    # Structs are written in place, right before their slot is added.
    structs = (("Position", position), ("Scale", scale), ("AnchorPoint", anchor), ("RotationSkew", skew),
               ("Color", color), ("FlatSize", size))
    slots = {"Position": "Position", "Scale": "Scale", "AnchorPoint": "AnchorPoint", "RotationSkew": "RotationSkew",
             "Color": "Color", "FlatSize": "Size"}
    for kind, value in structs:
        if value is not None:
            adder(m, slots[kind])(b, getattr(S[kind], "Create" + kind)(b, *value))
    return m.End(b)


def sprite(b, common, path=None, plist=None, resourceType=None, resource=True):
    m, r = S["SpriteOptions"], S["ResourceData"]
    fileData = None
    if resource:
        p, pl = string(b, path), string(b, plist)
        r.Start(b)
        if p is not None:
            r.AddPath(b, p)
        if pl is not None:
            r.AddPlistFile(b, pl)
        if resourceType is not None:
            r.AddResourceType(b, resourceType)
        fileData = r.End(b)
    m.Start(b)
    m.AddNodeOptions(b, common)
    if fileData is not None:
        m.AddFileNameData(b, fileData)
    return m.End(b)


def single(b, common):
    m = S["SingleNodeOptions"]
    m.Start(b)
    m.AddNodeOptions(b, common)
    return m.End(b)


def project(b, common, fileName):
    m = S["ProjectNodeOptions"]
    f = string(b, fileName)
    m.Start(b)
    m.AddNodeOptions(b, common)
    if f is not None:
        m.AddFileName(b, f)
    return m.End(b)


def raw_table(b, slots):
    """Any table: {slot: int32 value}, for options of a class that is not theirs."""
    b.StartObject(max(slots) + 1)
    for slot, value in slots.items():
        b.PrependInt32Slot(slot, value, 0)
    return b.EndObject()


def node(b, classname, data=None, children=(), customClassName=None):
    """A NodeTree: its options table (any) goes into Options.data."""
    o, n = S["Options"], S["NodeTree"]
    options = None
    if data is not None:
        o.Start(b)
        o.AddData(b, data)
        options = o.End(b)
    cls, custom = string(b, classname), string(b, customClassName)
    kids = None
    if children:
        n.StartChildrenVector(b, len(children))
        for child in reversed(children):
            b.PrependUOffsetTRelative(child)
        kids = b.EndVector()
    n.Start(b)
    if cls is not None:
        n.AddClassname(b, cls)
    if kids is not None:
        n.AddChildren(b, kids)
    if options is not None:
        n.AddOptions(b, options)
    if custom is not None:
        n.AddCustomClassName(b, custom)
    return n.End(b)


def vector(b, start, offsets):
    start(b, len(offsets))
    for offset in reversed(offsets):
        b.PrependUOffsetTRelative(offset)
    return b.EndVector()


def finish(b, tree, textures=(), action=None, infos=None):
    """The root table; `action` is a NodeAction offset, `infos` a list of (name, start, end)."""
    m = S["CSParseBinary"]
    version = b.CreateString("2.1.0.0")
    names = [b.CreateString(t) for t in textures]
    textures_vector = vector(b, m.StartTexturesVector, names) if textures else None
    info_vector = None
    if infos is not None:
        a = S["AnimationInfo"]
        tables = []
        for name, start, end in infos:
            text = b.CreateString(name)
            a.Start(b)
            a.AddName(b, text)
            a.AddStartIndex(b, start)
            a.AddEndIndex(b, end)
            tables.append(a.End(b))
        info_vector = vector(b, m.StartAnimationListVector, tables)
    m.Start(b)
    m.AddVersion(b, version)
    if textures_vector is not None:
        m.AddTextures(b, textures_vector)
    m.AddNodeTree(b, tree)
    if action is not None:
        m.AddAction(b, action)
    if info_vector is not None:
        m.AddAnimationList(b, info_vector)
    b.Finish(m.End(b))
    return bytes(b.Output())


# ---------------------------------------------------------------------------
# Timelines
# ---------------------------------------------------------------------------

# Timeline property -> (member of Frame, frame table, how the value is written).
FRAME_KINDS = {
    "Position": ("PointFrame", "Position"),
    "Scale": ("ScaleFrame", "Scale"),
    "RotationSkew": ("ScaleFrame", "Scale"),
    "AnchorPoint": ("ScaleFrame", "Scale"),
    "CColor": ("ColorFrame", "Color"),
    "FileData": ("TextureFrame", "Resource"),
    "FrameEvent": ("EventFrame", "String"),
    "Alpha": ("IntFrame", "Int"),
    "ZOrder": ("IntFrame", "Int"),
    "VisibleForFrame": ("BoolFrame", "Bool"),
    "ActionValue": ("InnerActionFrame", "Inner"),
}


def key_frame(b, kind, index, value, tween=None):
    """One Frame table holding a frame table of `kind`; `value` as the kind's value (None: absent)."""
    table_name, how = FRAME_KINDS[kind]
    t = S[table_name]
    pre = None
    if how == "Resource" and value is not None:
        path, plist, rtype = value
        p, pl = string(b, path), string(b, plist)
        r = S["ResourceData"]
        r.Start(b)
        if p is not None:
            r.AddPath(b, p)
        if pl is not None:
            r.AddPlistFile(b, pl)
        r.AddResourceType(b, rtype)
        pre = r.End(b)
    elif how == "String" and value is not None:
        pre = b.CreateString(value)
    elif how == "Inner":
        pre = string(b, value.get("name"))
    t.Start(b)
    t.AddFrameIndex(b, index)
    if tween is not None:
        t.AddTween(b, tween)
    if value is not None:
        if how in ("Position", "Scale"):
            adder(t, how if how == "Position" else "Scale")(b, getattr(S[how], "Create" + how)(b, *value))
        elif how == "Color":
            t.AddColor(b, S["Color"].CreateColor(b, *value))
        elif how == "Resource":
            t.AddTextureFile(b, pre)
        elif how == "String":
            t.AddValue(b, pre)
        elif how in ("Int", "Bool"):
            t.AddValue(b, value)
        elif how == "Inner":
            t.AddInnerActionType(b, value.get("type", 0))
            if pre is not None:
                t.AddCurrentAniamtionName(b, pre)
            t.AddSingleFrameIndex(b, value.get("single", 0))
    table = t.End(b)
    f = S["Frame"]
    f.Start(b)
    member = {"PointFrame": "PointFrame", "ScaleFrame": "ScaleFrame", "ColorFrame": "ColorFrame",
              "TextureFrame": "TextureFrame", "EventFrame": "EventFrame", "IntFrame": "IntFrame",
              "BoolFrame": "BoolFrame", "InnerActionFrame": "InnerActionFrame"}[table_name]
    adder(f, member)(b, table)
    return f.End(b)


def timeline(b, prop, tag, frames, frame_kind=None):
    """A TimeLine: `frames` a list of (index, value) or (index, value, tween); `prop` None leaves
    the property out; `frame_kind` writes the frames as another property's kind."""
    kind = frame_kind or prop
    offsets = [key_frame(b, kind, *f) for f in frames]
    t = S["TimeLine"]
    frames_vector = vector(b, t.StartFramesVector, offsets)
    name = string(b, prop)
    t.Start(b)
    if name is not None:
        t.AddProperty(b, name)
    t.AddActionTag(b, tag)
    t.AddFrames(b, frames_vector)
    return t.End(b)


def node_action(b, duration, timelines, speed=1.0):
    """A NodeAction; speed None leaves it out."""
    n = S["NodeAction"]
    tl = vector(b, n.StartTimeLinesVector, timelines)
    n.Start(b)
    n.AddDuration(b, duration)
    if speed is not None:
        n.AddSpeed(b, speed)
    n.AddTimeLines(b, tl)
    return n.End(b)


def write(name, data):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------
# The files
# ---------------------------------------------------------------------------

def scene():
    """The loader's main case, 240 x 160 points on a black background:
    root "root" (a Node), children in order:
      "fileSprite"   Sprite of red.png at (40, 40), tag 11, action tag 101
      "frameSprite"  Sprite of the frame green_cell.png of cells.plist at (100, 40), tag 12, action tag 102
      "missing"      Sprite of nowhere.png (absent) at (40, 120): a "nowhere.png missed" label
      "under"        Sprite of the frame yellow_cell.png at (160, 40)
      "over"         Sprite of blue.png at (160, 40), colour struct (128, 255, 255, 255): alpha 128
      "single"       SingleNode at (10, 10) with one child "rotated", a SingleNode with rotation skew (30, 30)
      "project"      ProjectNode of inner.csb at (200, 120), named and tagged by the embedding options
      "nobody"       a node of class "NoSuchThing" with a child: left out with its child
    """
    b = flatbuffers.Builder(1024)
    children = [
        node(b, "Sprite", sprite(b, widget(b, name="fileSprite", position=(40, 40), tag=11, actionTag=101),
                                 path="red.png")),
        node(b, "Sprite", sprite(b, widget(b, name="frameSprite", position=(100, 40), tag=12, actionTag=102),
                                 path="green_cell.png", plist="cells.plist", resourceType=1)),
        node(b, "Sprite", sprite(b, widget(b, name="missing", position=(40, 120)), path="nowhere.png")),
        node(b, "Sprite", sprite(b, widget(b, name="under", position=(160, 40)), path="yellow_cell.png",
                                 plist="cells.plist", resourceType=1)),
        node(b, "Sprite", sprite(b, widget(b, name="over", position=(160, 40), color=(128, 255, 255, 255)),
                                 path="blue.png")),
        node(b, "SingleNode", single(b, widget(b, name="single", position=(10, 10), tag=5)),
             children=[node(b, "SingleNode", single(b, widget(b, name="rotated", skew=(30, 30))))]),
        node(b, "ProjectNode", project(b, widget(b, name="project", position=(200, 120), tag=9, scale=(1, 1)),
                                       "inner.csb")),
        node(b, "NoSuchThing", single(b, widget(b, name="nobody")),
             children=[node(b, "SingleNode", single(b, widget(b, name="orphan")))]),
    ]
    root = node(b, "Node", widget(b, name="root", size=(240, 160)), children=children)
    write("scene.csb", finish(b, root, textures=["cells.plist"]))


def inner():
    b = flatbuffers.Builder(256)
    blue = node(b, "Sprite", sprite(b, widget(b, name="innerSprite", position=(0, 0)), path="blue.png"))
    root = node(b, "Node", widget(b, name="innerRoot", position=(3, 3), tag=77), children=[blue])
    write("inner.csb", finish(b, root))


def props():
    """One SingleNode child per case, named after it, under a plain root; then two sprites."""
    b = flatbuffers.Builder(1024)
    cases = [
        ("centredAnchor", dict(anchor=(0.5, 0.5))),
        ("ownAnchor", dict(anchor=(0.5, 0.6))),
        ("scaleY", dict(scale=(1, 2))),
        ("noSkew", dict(skew=(0, 0))),
        ("hidden", dict(visible=False)),
        ("faded", dict(alpha=100, color=(255, 10, 20, 30))),
        ("ordered", dict(zOrder=3, size=(30, 40))),
        ("laidOut", dict(layoutComponent=layout(b, edges=("BothEdge", "Center"), positionPercentXEnabled=True,
                                                  positionPercentX=0.25, leftMargin=4.0, bottomMargin=6.0))),
        ("plainLayout", dict(layoutComponent=layout(b))),
        ("bare", dict()),
    ]
    children = [node(b, "SingleNode", single(b, widget(b, name=name, **values))) for name, values in cases]
    children.append(node(b, "Sprite", sprite(b, widget(b, name="spriteCentred", anchor=(0.5, 0.5), flipX=True),
                                             path="red.png")))
    children.append(node(b, "Sprite", sprite(b, widget(b, name="spriteNoFile", alpha=200), resource=False)))
    # Frames that are not cached: in a sheet whose image exists, and in a missing sheet.
    children.append(node(b, "Sprite", sprite(b, widget(b, name="frameNotInSheet"), path="nope.png",
                                             plist="cells.plist", resourceType=1)))
    children.append(node(b, "Sprite", sprite(b, widget(b, name="sheetMissing"), path="nope.png",
                                             plist="nosheet.plist", resourceType=1)))
    # The customClassName picks the reader: a SingleNodeOptions read by the sprite reader.
    children.append(node(b, "SingleNode", single(b, widget(b, name="customSprite")), customClassName="Sprite"))
    # Options that are no table of the sprite reader: field 0 is an int, not a table offset.
    children.append(node(b, "Sprite", raw_table(b, {0: 0x7FFFFFF0, 1: 5})))
    root = node(b, "Node", widget(b, name="propsRoot"), children=children)
    write("props.csb", finish(b, root))


def embedding():
    b = flatbuffers.Builder(256)
    root = node(b, "Node", widget(b, name="selfRoot"),
                children=[node(b, "ProjectNode", project(b, widget(b, name="again", position=(5, 5)), "self.csb"))])
    write("self.csb", finish(b, root))
    # A chain of files each embedding the next, longer than the loader's cap of 16.
    for i in range(18):
        b = flatbuffers.Builder(256)
        kids = [node(b, "ProjectNode", project(b, widget(b, name="link%02d" % (i + 1)), "chain_%02d.csb" % (i + 1)))]
        root = node(b, "Node", widget(b, name="chain%02d" % i), children=kids if i < 17 else [])
        write("chain_%02d.csb" % i, finish(b, root))
    # Files that each embed the next one twice: 2^13 embedded loads unless the loader stops them.
    for i in range(14):
        b = flatbuffers.Builder(256)
        kids = [node(b, "ProjectNode", project(b, widget(b, name="fan"), "fan_%02d.csb" % (i + 1))) for _ in range(2)]
        root = node(b, "Node", widget(b, name="fan%02d" % i), children=kids if i < 13 else [])
        write("fan_%02d.csb" % i, finish(b, root))
    b = flatbuffers.Builder(256)
    root = node(b, "Node", widget(b, name="outer"),
                children=[node(b, "ProjectNode", project(b, widget(b, name="ghost", position=(7, 8)), "absent.csb"))])
    write("missing_project.csb", finish(b, root))


def deep(levels):
    """A chain of `levels` SingleNodes under the root."""
    b = flatbuffers.Builder(1024)
    tree = None
    for i in range(levels):
        tree = node(b, "SingleNode", single(b, widget(b, name="d%d" % (levels - i))),
                    children=[tree] if tree is not None else ())
    return finish(b, node(b, "Node", widget(b, name="deepRoot"), children=[tree]))


# ---------------------------------------------------------------------------
# Hand-assembled buffers
# ---------------------------------------------------------------------------

def hand_node(name=b"hand", terminate=True):
    """CSParseBinary → NodeTree "Node" → Options → WidgetOptions {name, tag 7, position (3, 4),
    colour bytes 128, 255, 0, 0}. Field n of a table sits at vtable slot 4 + 2n."""
    out = bytearray()
    out += struct.pack("<I", 16)                                   # 0: root table at 16
    out += struct.pack("<HHHHHH", 12, 8, 0, 0, 0, 4)               # 4: vtable of CSParseBinary: field 3 at +4
    out += struct.pack("<iI", 16 - 4, 36 - 20)                     # 16: CSParseBinary; nodeTree → 36
    out += struct.pack("<HHHHH", 10, 12, 4, 0, 8) + b"\0\0"        # 24: vtable of NodeTree: field 0 +4, field 2 +8
    out += struct.pack("<iII", 36 - 24, 116 - 40, 56 - 44)         # 36: NodeTree; classname → 116, options → 56
    out += struct.pack("<HHH", 6, 8, 4) + b"\0\0"                  # 48: vtable of Options: field 0 at +4
    out += struct.pack("<iI", 56 - 48, 92 - 60)                    # 56: Options; data → 92
    slots = [4, 0, 0, 0, 0, 0, 8, 12, 0, 0, 20]                    # fields 0..10: name, tag, position, color
    out += struct.pack("<HH", 4 + 2 * len(slots), 24) + struct.pack("<%dH" % len(slots), *slots) + b"\0\0"  # 64
    assert len(out) == 92
    out += struct.pack("<iIi", 92 - 64, 128 - 96, 7)               # 92: WidgetOptions; name → 128, tag 7
    out += struct.pack("<ff", 3.0, 4.0)                            # 104: position
    out += bytes([128, 255, 0, 0])                                 # 112: colour a, r, g, b
    out += struct.pack("<I", 4) + b"Node\0" + b"\0\0\0"            # 116: classname
    assert len(out) == 128
    out += struct.pack("<I", len(name)) + name + (b"\0" if terminate else b"")  # 128: name, last
    return bytes(out)


def hand_sprite():
    """CSParseBinary → NodeTree "Sprite" → Options → SpriteOptions {nodeOptions absent,
    fileNameData → ResourceData {path "red.png", no resourceType}}."""
    out = bytearray()
    out += struct.pack("<I", 16)                                   # 0
    out += struct.pack("<HHHHHH", 12, 8, 0, 0, 0, 4)               # 4
    out += struct.pack("<iI", 12, 36 - 20)                         # 16
    out += struct.pack("<HHHHH", 10, 12, 4, 0, 8) + b"\0\0"        # 24
    out += struct.pack("<iII", 12, 96 - 40, 56 - 44)               # 36: classname → 96, options → 56
    out += struct.pack("<HHH", 6, 8, 4) + b"\0\0"                  # 48
    out += struct.pack("<iI", 8, 72 - 60)                          # 56: data → 72
    out += struct.pack("<HHHH", 8, 8, 0, 4)                        # 64: vtable of SpriteOptions: field 1 at +4
    out += struct.pack("<iI", 72 - 64, 88 - 76)                    # 72: SpriteOptions; fileNameData → 88
    out += struct.pack("<HHH", 6, 8, 4) + b"\0\0"                  # 80: vtable of ResourceData: field 0 at +4
    assert len(out) == 88
    out += struct.pack("<iI", 88 - 80, 108 - 92)                   # 88: ResourceData; path → 108
    out += struct.pack("<I", 6) + b"Sprite\0" + b"\0"              # 96: classname
    assert len(out) == 108
    out += struct.pack("<I", 7) + b"red.png\0"                     # 108: path
    return bytes(out)


# ---------------------------------------------------------------------------
# Corrupt variants
# ---------------------------------------------------------------------------

def corrupt():
    good = hand_node()
    variants = {
        "truncated": good[:60],
        "root_past_end": struct.pack("<I", len(good) + 64) + good[4:],
        # The WidgetOptions table's vtable offset points far before the buffer.
        "vtable_out_of_range": good[:92] + struct.pack("<i", 0x40000000) + good[96:],
        "unterminated_string": hand_node(terminate=False),
        # The name's length runs past the end.
        "huge_string_length": good[:128] + struct.pack("<I", 0x7FFFFFF0) + good[132:],
        "empty": b"",
        "nesting_past_cap": deep(61),
    }
    # A vector of children whose length claims a billion elements.
    b = flatbuffers.Builder(256)
    data = bytearray(finish(b, node(b, "Node", widget(b, name="v"), children=[node(b, "SingleNode")])))
    tree = S["CSParseBinary"].CSParseBinary.GetRootAs(bytes(data), 0).NodeTree()
    vector_at = tree._tab.Vector(tree._tab.Offset(6))
    struct.pack_into("<I", data, vector_at - 4, 0x3FFFFFFF)
    variants["huge_vector_length"] = bytes(data)
    for name, data in variants.items():
        write(os.path.join("corrupt", name + ".csb"), data)
    write("deep_ok.csb", deep(60))


# ---------------------------------------------------------------------------
# Images and the sheet
# ---------------------------------------------------------------------------

def images():
    for name, colour in (("red.png", (255, 0, 0, 255)), ("blue.png", (0, 0, 255, 255)),
                         ("white.png", (255, 255, 255, 255))):
        Image.new("RGBA", (20, 20), colour).save(os.path.join(HERE, name))
    sheet = Image.new("RGBA", (40, 20), (0, 0, 0, 0))
    sheet.paste((0, 255, 0, 255), (0, 0, 20, 20))
    sheet.paste((255, 255, 0, 255), (20, 0, 40, 20))
    sheet.save(os.path.join(HERE, "cells.png"))
    frame = """\t\t<key>%s</key>
\t\t<dict>
\t\t\t<key>frame</key><string>{{%d,0},{20,20}}</string>
\t\t\t<key>offset</key><string>{0,0}</string>
\t\t\t<key>rotated</key><false/>
\t\t\t<key>sourceColorRect</key><string>{{0,0},{20,20}}</string>
\t\t\t<key>sourceSize</key><string>{20,20}</string>
\t\t</dict>
"""
    plist = ("""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
\t<key>frames</key>
\t<dict>
""" + frame % ("green_cell.png", 0) + frame % ("yellow_cell.png", 20) + """\t</dict>
\t<key>metadata</key>
\t<dict>
\t\t<key>format</key><integer>2</integer>
\t\t<key>size</key><string>{40,20}</string>
\t\t<key>textureFileName</key><string>cells.png</string>
\t</dict>
</dict>
</plist>
""")
    with open(os.path.join(HERE, "cells.plist"), "w") as f:
        f.write(plist)


def built_and_callbacks():
    # The hand-assembled node's values through the builder: both must read the same.
    b = flatbuffers.Builder(256)
    root = node(b, "Node", widget(b, name="hand", tag=7, position=(3, 4), color=(128, 255, 0, 0)))
    write("built_node.csb", finish(b, root))
    # Callbacks: the root (class "HandlerRoot", a test reader) is the handler of its widgets.
    b = flatbuffers.Builder(512)
    kinds = [("Click", "onTap"), ("Touch", "onTouch"), ("Event", "onEvent"), ("Click", "absent"), ("Drag", "onTap")]
    kids = [node(b, "CallbackWidget", widget(b, name="w%d" % i, callBackType=t, callBackName=n))
            for i, (t, n) in enumerate(kinds)]
    root = node(b, "HandlerRoot", widget(b, name="handler", callBackType="Click", callBackName="onRoot"),
                children=kids)
    write("callbacks.csb", finish(b, root))
    b = flatbuffers.Builder(256)
    kids = [node(b, "CallbackWidget", widget(b, name="w", callBackType="Click", callBackName="onTap"))]
    write("plain_callbacks.csb", finish(b, node(b, "Node", widget(b, name="plain"), children=kids)))


def containers():
    """A page view and a list view (test readers' classes) with children of every kind: only a
    layout becomes a page and only a widget an item."""
    b = flatbuffers.Builder(512)
    red = lambda name: node(b, "Sprite", sprite(b, widget(b, name=name), path="red.png"))
    pages = node(b, "TestPageView", widget(b, name="pages"),
                 children=[node(b, "TestLayout", widget(b, name="page")),
                           node(b, "CallbackWidget", widget(b, name="notAPage")), red("spriteInPages")])
    items = node(b, "TestListView", widget(b, name="items"),
                 children=[node(b, "CallbackWidget", widget(b, name="item")), red("spriteInItems")])
    write("containers.csb", finish(b, node(b, "Node", widget(b, name="holder"), children=[pages, items])))


def bench_tree():
    """500 nodes: 25 plain groups of 19 under the root, each group 10 sprites of one sheet's
    frame and 9 plain nodes."""
    b = flatbuffers.Builder(1 << 16)
    groups = []
    for g in range(25):
        kids = []
        for i in range(19):
            common = widget(b, name="n%d_%d" % (g, i), position=(i * 10, g * 10), tag=i, actionTag=g * 100 + i)
            if i % 2 == 0:
                kids.append(node(b, "Sprite", sprite(b, common, path="green_cell.png", plist="cells.plist",
                                                     resourceType=1)))
            else:
                kids.append(node(b, "SingleNode", single(b, common)))
        groups.append(node(b, "SingleNode", single(b, widget(b, name="group%d" % g)), children=kids))
    write("bench_500.csb", finish(b, node(b, "Node", widget(b, name="benchRoot"), children=groups),
                                  textures=["cells.plist"]))


def timelines():
    """The timeline files (240 x 160 points):
    timeline.csb     root "animRoot" with
                       "mover"     white.png sprite, action tag 1: Position (0, 80) -> (100, 80) and CColor
                                   white -> black over frames 0-60
                       "props"     SingleNode, action tag 2: Scale, RotationSkew, Alpha (300, i.e. 44, -> 0),
                                   VisibleForFrame, ZOrder, AnchorPoint, FrameEvent (5 "boom", 30 "late"); a
                                   "Bogus" timeline and one without property
                       "stepper"   SingleNode, action tag 4: Position (0, 0) -> (100, 50) at 10, tween off
                       "textured"  red.png sprite, action tag 3: FileData frames (file, sheet frame, missing
                                   file, no resource)
                     ranges "walk" 10-20 and "all" 0-60; duration 60, speed 1
    nospeed.csb      "mover" with its Position timeline and no speed
    unsorted.csb     "mover" with Position frames at 30, 10, 20, 10
    inner_30.csb     "innerChild" (action tag 1) moving 0 -> 30 over a 30-frame timeline
    innerhost.csb    a ProjectNode of inner_30.csb (action tag 5, tag 42) driven by an ActionValue frame
                     at 50 ("-- ALL --", looping) of a 60-frame timeline
    projecthost.csb  a ProjectNode of timeline.csb at (0, 0), no timeline of its own
    timeline.ExportJson, timeline_bad.json   JSON exports with only their "action" member
    bench_timelines.csb   the benchmark's 500 nodes with 1,000 timelines of 10 frames
    """
    def mover(b, name="mover"):
        return node(b, "Sprite", sprite(b, widget(b, name=name, position=(0, 80), actionTag=1), path="white.png"))

    b = flatbuffers.Builder(4096)
    kids = [
        mover(b),
        node(b, "SingleNode", single(b, widget(b, name="props", actionTag=2))),
        node(b, "SingleNode", single(b, widget(b, name="stepper", actionTag=4))),
        node(b, "Sprite", sprite(b, widget(b, name="textured", position=(200, 40), actionTag=3), path="red.png")),
    ]
    lines = [
        timeline(b, "Position", 1, [(0, (0, 80)), (60, (100, 80))]),
        timeline(b, "CColor", 1, [(0, (255, 255, 255, 255)), (60, (0, 0, 0, 0))]),
        timeline(b, "Scale", 2, [(0, (1, 1)), (10, (2, 3))]),
        timeline(b, "RotationSkew", 2, [(0, (0, 0)), (10, (30, 60))]),
        timeline(b, "Alpha", 2, [(0, 300), (10, 0)]),
        timeline(b, "VisibleForFrame", 2, [(0, False), (20, True)]),
        timeline(b, "ZOrder", 2, [(0, 5)]),
        timeline(b, "AnchorPoint", 2, [(0, (0.2, 0.8))]),
        timeline(b, "FrameEvent", 2, [(5, "boom"), (30, "late")]),
        timeline(b, "Bogus", 2, [(0, (1, 1))], frame_kind="Scale"),
        timeline(b, None, 2, [(0, (1, 1))], frame_kind="Scale"),
        timeline(b, "Position", 4, [(0, (0, 0), False), (10, (100, 50))]),
        timeline(b, "FileData", 3, [(0, ("blue.png", None, 0)), (10, ("green_cell.png", "cells.plist", 1)),
                                   (20, ("nowhere.png", None, 0)), (30, None)]),
    ]
    action = node_action(b, 60, lines)
    root = node(b, "Node", widget(b, name="animRoot", size=(240, 160)), children=kids)
    write("timeline.csb", finish(b, root, textures=["cells.plist"], action=action,
                                 infos=[("walk", 10, 20), ("all", 0, 60)]))

    b = flatbuffers.Builder(512)
    action = node_action(b, 60, [timeline(b, "Position", 1, [(0, (0, 80)), (60, (100, 80))])], speed=None)
    write("nospeed.csb", finish(b, node(b, "Node", widget(b, name="r"), children=[mover(b)]), action=action))

    b = flatbuffers.Builder(512)
    frames = [(30, (30, 0)), (10, (10, 0)), (20, (20, 0)), (10, (11, 0))]
    action = node_action(b, 40, [timeline(b, "Position", 1, frames)])
    write("unsorted.csb", finish(b, node(b, "Node", widget(b, name="r"), children=[mover(b)]), action=action))

    b = flatbuffers.Builder(512)
    child = node(b, "SingleNode", single(b, widget(b, name="innerChild", actionTag=1)))
    action = node_action(b, 30, [timeline(b, "Position", 1, [(0, (0, 0)), (30, (30, 0))])])
    write("inner_30.csb", finish(b, node(b, "Node", widget(b, name="inner30Root"), children=[child]), action=action))

    b = flatbuffers.Builder(512)
    host = node(b, "ProjectNode", project(b, widget(b, name="host", actionTag=5, tag=42), "inner_30.csb"))
    action = node_action(b, 60, [timeline(b, "ActionValue", 5, [(50, {"type": 0, "name": "-- ALL --"})])])
    write("innerhost.csb", finish(b, node(b, "Node", widget(b, name="outerRoot"), children=[host]), action=action))

    b = flatbuffers.Builder(512)
    host = node(b, "ProjectNode", project(b, widget(b, name="embedded", tag=3), "timeline.csb"))
    write("projecthost.csb", finish(b, node(b, "Node", widget(b, name="hostRoot"), children=[host])))

    with open(os.path.join(HERE, "timeline.ExportJson"), "w") as f:
        f.write('{"action": {"duration": 40, "speed": 0.5, "timelines": [{"frameType": "PositionFrame"}]}}\n')
    with open(os.path.join(HERE, "timeline_bad.json"), "w") as f:
        f.write('{"action": {"duration": 40,\n')

    b = flatbuffers.Builder(1 << 20)
    groups, lines = [], []
    for g in range(25):
        kids = []
        for i in range(19):
            tag = 1000 + g * 100 + i
            common = widget(b, name="n%d_%d" % (g, i), position=(i * 10, g * 10), actionTag=tag)
            kids.append(node(b, "SingleNode", single(b, common)))
        groups.append(node(b, "SingleNode", single(b, widget(b, name="group%d" % g, actionTag=g + 1)), children=kids))
    tags = [g + 1 for g in range(25)] + [1000 + g * 100 + i for g in range(25) for i in range(19)]
    for tag in tags:
        lines.append(timeline(b, "Position", tag, [(k * 10, (k, k)) for k in range(10)]))
        lines.append(timeline(b, "Scale", tag, [(k * 10, (1 + k / 10, 1)) for k in range(10)]))
    root = node(b, "Node", widget(b, name="benchRoot"), children=groups)
    write("bench_timelines.csb", finish(b, root, action=node_action(b, 100, lines)))


def main():
    images()
    bench_tree()
    built_and_callbacks()
    containers()
    scene()
    inner()
    props()
    embedding()
    write("hand_node.csb", hand_node())
    write("hand_sprite.csb", hand_sprite())
    corrupt()
    timelines()


if __name__ == "__main__":
    main()
