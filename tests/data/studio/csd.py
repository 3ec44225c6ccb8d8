#!/usr/bin/python3
"""Writes the editor XML project documents (.csd) of this folder: the same scenes as the .csb
files that csb.py writes, for the simulator road, and the documents of its edge cases.

Run it with Debian's Python after csb.py (the images and the sheet are csb.py's):
    /usr/bin/python3 tests/data/studio/csd.py

Files:
    scene.csd          scene.csb's tree (its project node embeds inner.csd)
    inner.csd          inner.csb's tree
    timeline.csd       timeline.csb's tree and animation: a timeline of every property; its
                       texture timeline lacks the frame without a resource, which a document
                       cannot spell (every texture frame converts with a resource)
    inner_30.csd, innerhost.csd   the .csb files of those names, the host embedding inner_30.csd
    self.csd           a project node that embeds its own document
    nested_content.csd the content element inside a "Content" element that has an attribute,
                       after a "PropertyGroup" with a version
    no_animation.csd   a content element with a node tree and no "Animation"
    malformed/no_content.csd     only a "Content" element with an attribute
    malformed/deep.csd           nodes nested 60 deep, past what the parser and the loader take
    malformed/not_xml.csd        text that does not parse
    malformed/not_numbers.csd    numeric attributes that hold no number
    widgets/all.csd    widgets/all.csb's layout (written by widgets.py) under a plain root: a
                       document's root always converts as a plain node
"""

import os
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))


def num(value):
    """Numbers as the editor writes them: integers bare, floats with four decimals."""
    return "%.4f" % value if isinstance(value, float) else str(value)


def element(tag, attributes=None, children=()):
    e = ET.Element(tag, {k: num(v) if not isinstance(v, str) else v for k, v in (attributes or {}).items()})
    e.extend(children)
    return e


def node(ctype, name, position=None, size=None, anchor=None, scale=None, color=None, skew=None, tag=None,
         actionTag=None, file=None, children=None, **more):
    """A node element; `file` is (type, path, plist); `children` a list of node elements (the
    "Children" element comes last: the common options are read up to it)."""
    attributes = {"Name": name}
    if tag is not None:
        attributes["Tag"] = tag
    if actionTag is not None:
        attributes["ActionTag"] = actionTag
    if skew is not None:
        attributes["RotationSkewX"], attributes["RotationSkewY"] = skew
    attributes.update(more)
    if ctype is not None:
        attributes["ctype"] = ctype
    parts = []
    if size is not None:
        parts.append(element("Size", {"X": size[0], "Y": size[1]}))
    if anchor is not None:
        parts.append(element("AnchorPoint", {"ScaleX": anchor[0], "ScaleY": anchor[1]}))
    if position is not None:
        parts.append(element("Position", {"X": position[0], "Y": position[1]}))
    if scale is not None:
        parts.append(element("Scale", {"ScaleX": scale[0], "ScaleY": scale[1]}))
    if color is not None:
        parts.append(element("CColor", dict(zip("ARGB", color))))
    if file is not None:
        parts.append(element("FileData", {"Type": file[0], "Path": file[1], "Plist": file[2]}))
    if children is not None:
        parts.append(element("Children", children=children))
    return element("ObjectData" if ctype is None else "AbstractNodeData", attributes, parts)


def sprite(name, path, plist="", kind="Normal", size=(20, 20), **values):
    """A sprite as the editor writes it: its image's size and a centred anchor."""
    return node("SpriteObjectData", name, size=size, anchor=(0.5, 0.5), file=(kind, path, plist), **values)


def document(tree, animation=None, animation_list=None, version="3.10.0.0"):
    content = element("Content")
    if animation is not None:
        content.append(animation)
    if animation_list is not None:
        content.append(element("AnimationList", children=[
            element("AnimationInfo", {"Name": n, "StartIndex": s, "EndIndex": e}) for n, s, e in animation_list]))
    content.append(tree)
    return element("GameFile", children=[
        element("PropertyGroup", {"Name": "scene", "Type": "Node", "Version": version}),
        element("Content", {"ctype": "GameProjectContent"}, [content])])


def write(name, root_or_text):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if isinstance(root_or_text, str):
        text = root_or_text
    else:
        ET.indent(root_or_text)
        text = ET.tostring(root_or_text, encoding="unicode") + "\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def root(name, children, size=None, **values):
    """The document's root node (its element is "ObjectData", converted as a plain node)."""
    tree = node(None, name, size=size, children=children, **values)
    tree.set("ctype", "GameNodeObjectData")
    return tree


# ---------------------------------------------------------------------------
# Timelines
# ---------------------------------------------------------------------------

def frame(kind, index, tween=None, children=(), **values):
    attributes = {"FrameIndex": index}
    if tween is not None:
        attributes["Tween"] = tween
    attributes.update(values)
    return element(kind, attributes, children)


def timeline(prop, tag, frames):
    attributes = {"ActionTag": tag}
    if prop is not None:
        attributes["Property"] = prop
    return element("Timeline", attributes, frames)


def animation(duration, timelines, speed=1.0):
    return element("Animation", {"Duration": duration, "Speed": speed}, timelines)


def point(index, x, y, **more):
    return frame("PointFrame", index, X=float(x), Y=float(y), **more)


def scale(index, x, y):
    return frame("ScaleFrame", index, X=float(x), Y=float(y))


def colour(index, r, g, b):
    return frame("ColorFrame", index, children=[element("Color", {"A": 255, "R": r, "G": g, "B": b})])


def texture(index, kind, path, plist=""):
    return frame("TextureFrame", index, children=[element("TextureFile", {"Path": path, "Type": kind, "Plist": plist})])


# ---------------------------------------------------------------------------
# The files
# ---------------------------------------------------------------------------

def scene():
    children = [
        sprite("fileSprite", "red.png", position=(40, 40), tag=11, actionTag=101),
        sprite("frameSprite", "green_cell.png", "cells.plist", "PlistSubImage", position=(100, 40), tag=12,
               actionTag=102),
        sprite("missing", "nowhere.png", position=(40, 120), size=None),
        sprite("under", "yellow_cell.png", "cells.plist", "PlistSubImage", position=(160, 40)),
        sprite("over", "blue.png", position=(160, 40), color=(128, 255, 255, 255)),
        node("SingleNodeObjectData", "single", position=(10, 10), tag=5,
             children=[node("SingleNodeObjectData", "rotated", skew=(30, 30))]),
        node("ProjectNodeObjectData", "project", position=(200, 120), tag=9, scale=(1, 1),
             file=("Normal", "inner.csd", "")),
        node("NoSuchThingObjectData", "nobody", children=[node("SingleNodeObjectData", "orphan")]),
    ]
    write("scene.csd", document(root("root", children, size=(240, 160))))
    blue = sprite("innerSprite", "blue.png", position=(0, 0))
    write("inner.csd", document(root("innerRoot", [blue], position=(3, 3), tag=77)))


def timelines():
    kids = [
        sprite("mover", "white.png", position=(0, 80), actionTag=1),
        node("SingleNodeObjectData", "props", actionTag=2),
        node("SingleNodeObjectData", "stepper", actionTag=4),
        sprite("textured", "red.png", position=(200, 40), actionTag=3),
    ]
    lines = [
        timeline("Position", 1, [point(0, 0, 80), point(60, 100, 80)]),
        timeline("CColor", 1, [colour(0, 255, 255, 255), colour(60, 0, 0, 0)]),
        timeline("Scale", 2, [scale(0, 1, 1), scale(10, 2, 3)]),
        timeline("RotationSkew", 2, [scale(0, 0, 0), scale(10, 30, 60)]),
        timeline("Alpha", 2, [frame("IntFrame", 0, Value=300), frame("IntFrame", 10, Value=0)]),
        timeline("VisibleForFrame", 2, [frame("BoolFrame", 0, Value="False"), frame("BoolFrame", 20, Value="True")]),
        timeline("ZOrder", 2, [frame("IntFrame", 0, Value=5)]),
        timeline("AnchorPoint", 2, [scale(0, 0.2, 0.8)]),
        timeline("FrameEvent", 2, [frame("EventFrame", 5, Value="boom"), frame("EventFrame", 30, Value="late")]),
        timeline("Bogus", 2, [scale(0, 1, 1)]),
        timeline(None, 2, [scale(0, 1, 1)]),
        timeline("Position", 4, [point(0, 0, 0, Tween="False"), point(10, 100, 50)]),
        timeline("FileData", 3, [texture(0, "Normal", "blue.png"),
                                 texture(10, "PlistSubImage", "green_cell.png", "cells.plist"),
                                 texture(20, "Normal", "nowhere.png")]),
    ]
    write("timeline.csd", document(root("animRoot", kids, size=(240, 160)), animation(60, lines),
                                   [("walk", 10, 20), ("all", 0, 60)]))

    child = node("SingleNodeObjectData", "innerChild", actionTag=1)
    write("inner_30.csd", document(root("inner30Root", [child]),
                                   animation(30, [timeline("Position", 1, [point(0, 0, 0), point(30, 30, 0)])])))
    host = node("ProjectNodeObjectData", "host", actionTag=5, tag=42, file=("Normal", "inner_30.csd", ""))
    inner_action = frame("InnerActionFrame", 50, InnerActionType="LoopAction", CurrentAniamtionName="-- ALL --")
    write("innerhost.csd", document(root("outerRoot", [host]),
                                    animation(60, [timeline("ActionValue", 5, [inner_action])])))


def edge_cases():
    again = node("ProjectNodeObjectData", "again", position=(5, 5), file=("Normal", "self.csd", ""))
    write("self.csd", document(root("selfRoot", [again]),
                               animation(10, [timeline("Position", 0, [point(0, 1, 1)])])))

    # The content element sits inside a "Content" element that has an attribute; a sibling
    # after it is never reached.
    inner_content = element("Content", children=[
        animation(20, [timeline("Alpha", 7, [frame("IntFrame", 0, Value=9)])]),
        root("nestedRoot", [node("SingleNodeObjectData", "leaf", tag=3)])])
    write("nested_content.csd", element("GameFile", children=[
        element("PropertyGroup", {"Version": "2.3.3.0"}),
        element("Content", {"ctype": "GameProjectContent"}, [inner_content]),
        element("Content", children=[root("neverReached", [])])]))

    write("no_animation.csd", document(root("stillRoot", [node("SingleNodeObjectData", "still")])))

    write(os.path.join("malformed", "no_content.csd"), element("GameFile", children=[
        element("PropertyGroup", {"Version": "3.10.0.0"}),
        element("Content", {"ctype": "GameProjectContent"}, [root("unreached", [])])]))

    deep = None
    for level in range(60, 0, -1):
        deep = node("SingleNodeObjectData", "d%d" % level, children=[deep] if deep is not None else None)
    write(os.path.join("malformed", "deep.csd"), document(root("deepRoot", [deep])))

    write(os.path.join("malformed", "not_xml.csd"), "<GameFile><Content><ObjectData Name=\"x\"></Content>\n")

    odd = node("SingleNodeObjectData", "odd", tag="abc", actionTag="x1", position=("left", "1e999"),
               Alpha="many", ZOrder="--3")
    write(os.path.join("malformed", "not_numbers.csd"), document(
        root("oddRoot", [odd]),
        animation("long", [timeline("Position", "z", [frame("PointFrame", "ten", X="five", Y="")])], speed="fast")))


def widgets():
    """The layout of widgets/all.csb, its files named from tests/data/ as there."""
    def placed(ctype, name, position, size, files=(), **attributes):
        w = node(ctype, name, position=position, size=size, anchor=(0, 0), **attributes)
        for tag, path in files:
            w.append(element(tag, {"Type": "Normal", "Path": path, "Plist": ""}))
        return w

    red, white, blue = "studio/red.png", "studio/white.png", "studio/blue.png"
    kids = [
        placed("ButtonObjectData", "button", (10, 120), (60, 30),
               [("NormalFileData", red), ("PressedFileData", red), ("DisabledFileData", red)],
               Scale9Enable="True", Scale9OriginX=5, Scale9OriginY=5, Scale9Width=10, Scale9Height=10),
        placed("ImageViewObjectData", "image", (80, 120), (20, 20), [("FileData", red)]),
        placed("LoadingBarObjectData", "bar", (10, 80), (100, 20), [("ImageFileData", white)], ProgressInfo=50),
        placed("SliderObjectData", "slider", (120, 80), (100, 20),
               [("BackGroundData", white), ("BallNormalData", blue), ("BallPressedData", blue),
                ("BallDisabledData", blue), ("ProgressBarData", white)], PercentInfo=75),
        placed("TextAtlasObjectData", "atlas", (10, 40), (0, 0), [("LabelAtlasFileImage_CNB", "text/maps/digits.png")],
               LabelText="012", CharWidth=16, CharHeight=24, StartChar="0"),
        placed("TextBMFontObjectData", "bmfont", (120, 40), (0, 0), [("LabelBMFontFile_CNB", "text/mono.fnt")],
               LabelText="AB"),
        placed("TextObjectData", "label", (10, 10), (0, 0), LabelText="Hi", FontSize=20),
    ]
    panel = node("PanelObjectData", "root", position=(0, 0), size=(240, 160), anchor=(0, 0), children=kids,
                 ComboBoxIndex=2)
    colours = [element("SingleColor", {"A": 255, "R": 0, "G": 0, "B": 0}),
               element("FirstColor", {"A": 255, "R": 255, "G": 0, "B": 0}),
               element("EndColor", {"A": 255, "R": 0, "G": 0, "B": 255}),
               element("ColorVector", {"ScaleX": 0.0, "ScaleY": 1.0})]
    for colour_element in reversed(colours):
        panel.insert(0, colour_element)
    write(os.path.join("widgets", "all.csd"), document(root("holder", [panel])))


def main():
    widgets()
    scene()
    timelines()
    edge_cases()


if __name__ == "__main__":
    main()
