#!/usr/bin/python3
"""The 1.x UI layouts of the layout reader's tests, each written as JSON and, through
cocobin.py beside this file, as the same document in binary form (members in the order the
readers walk them). Run it to rewrite ui/; the files are small and kept in the tree.

    tree.*          a widget tree: plain widgets with layout parameters, a layout with colour,
                    anchor and flips, a percent-placed child, and an "animation" section
    menu.*          the action document of the registry: "move" takes action tag 5 to x = 100
                    in one second, eased out with a sine; "still" has no tracks; "loop" loops
    v250.json, v249.json, v10.json, nover.json, nover.csb
                    the version table: a "DragPanel" root, which only the old reader knows
    a.json, main.json   the design-size map and the file folder
    old.json        an old layout: clipping, "DragPanel", "useMergedTexture", a label atlas
    custom.json     a script-defined class with a "customProperty"
    options_*.*     single options objects for the reader's two roads
    bench.*         300 plain widgets and layouts, for the benchmark
    bad/*           malformed layouts: wrong kinds, truncated binary files, nesting past the caps
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cocobin  # noqa: E402

OUT = os.path.join(HERE, "ui")


def write(name, data):
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_both(name, doc):
    write(name + ".json", json.dumps(doc, indent=1).encode())
    write(name + ".csb", cocobin.encode(doc))


def widget(classname, options, children=()):
    return {"classname": classname, "options": options, "children": list(children)}


def frame(index, tween, **values):
    record = {"frameid": index, "tweenType": tween}
    record.update(values)
    return record


def move_action(name, loop=False, tag=5):
    return {"name": name, "loop": loop, "unittime": 0.1, "actionnodelist": [
        {"ActionTag": tag, "actionframelist": [frame(0, 0, positionx=0, positiony=0),
                                               frame(10, 2, positionx=100, positiony=0)]}]}


def tree():
    linear = {"type": 1, "gravity": 2, "marginLeft": 1, "marginTop": 2, "marginRight": 3, "marginDown": 4}
    relative = {"type": 2, "relativeName": "r", "relativeToName": "a", "align": 3, "marginLeft": 5,
                "marginTop": 6, "marginRight": 7, "marginDown": 8}
    a = widget("Plain", {"name": "a", "tag": 3, "actiontag": 5, "touchAble": True, "ignoreSize": False,
                         "sizeType": 1, "positionType": 1, "sizePercentX": 0.25, "sizePercentY": 0.5,
                         "positionPercentX": 0.1, "positionPercentY": 0.2, "width": 40, "height": 30,
                         "x": 10, "y": 20, "scaleX": 2, "scaleY": 3, "rotation": 45, "visible": False,
                         "ZOrder": 4, "layoutParameter": linear})
    b = widget("Plain", {"name": "b", "tag": 4, "ignoreSize": False, "actiontag": 6, "width": 12, "height": 14, "x": 1, "y": 2,
                         "scaleX": 0.5, "scaleY": 0.5, "layoutParameter": relative})
    c = widget("Panel", {"name": "c", "tag": 7, "actiontag": 8, "width": 50, "height": 60, "x": 5, "y": 6,
                         "scaleX": 1, "scaleY": 1, "opacity": 100, "colorR": 10, "colorG": 20, "colorB": 30,
                         "anchorPointX": 0.2, "anchorPointY": 0.8, "flipX": True, "flipY": False,
                         "layoutParameter": {"type": 0}})
    root = widget("Panel", {"name": "root", "tag": 0, "width": 0, "height": 0, "scaleX": 1, "scaleY": 1}, [a, b, c])
    return {"version": "1.2.0.0", "designWidth": 480, "designHeight": 320, "textures": [],
            "widgetTree": root, "animation": {"actionlist": [move_action("move")]}}


def menu():
    target = widget("Plain", {"name": "target", "actiontag": 5, "width": 10, "height": 10, "x": 0, "y": 0})
    other = widget("Plain", {"name": "other", "actiontag": 9, "width": 10, "height": 10, "x": 0, "y": 0})
    root = widget("Plain", {"name": "root", "width": 100, "height": 100}, [target, other])
    fade = {"name": "fade", "loop": False, "unittime": 0.1, "actionnodelist": [
        {"ActionTag": 9, "actionframelist": [
            frame(0, 0, opacity=255, rotation=30, scalex=1, scaley=1, colorb=30, colorg=20, colorr=10),
            frame(5, 0, opacity=0, rotation=90, scalex=2, scaley=3, colorb=3, colorg=2, colorr=1)]}]}
    return {"version": "1.2.0.0", "designWidth": 100, "designHeight": 100, "widgetTree": root,
            "animation": {"actionlist": [move_action("move"), {"name": "still", "loop": False, "unittime": 0.1},
                                         move_action("loop", loop=True), fade]}}


def versioned(version):
    doc = {"widgetTree": widget("DragPanel", {"name": "drag", "width": 10, "height": 10})}
    if version is not None:
        doc = {"version": version, **doc}
    return doc


def old():
    children = [
        widget("ScrollView", {"name": "scroll", "clipAble": False, "innerWidth": 200, "innerHeight": 300,
                              "direction": 1, "width": 50, "height": 50}),
        widget("DragPanel", {"name": "drag", "width": 20, "height": 20}),
        widget("Button", {"name": "merged", "useMergedTexture": True, "normal": "green_cell.png",
                          "pressed": "green_cell.png", "disabled": "green_cell.png"}),
        widget("LabelAtlas", {"name": "atlas", "stringValue": "12", "charMapFile": "digits.png",
                              "itemWidth": 32, "itemHeight": 32, "startCharMap": "0"}),
        widget("LabelAtlas", {"name": "partial", "stringValue": "12", "charMapFile": "digits.png",
                              "itemWidth": 32, "itemHeight": 32}),
        widget("Unknown", {"name": "unknown"}),
    ]
    root = widget("Panel", {"name": "root", "clipAble": True, "width": 100, "height": 100}, children)
    return {"version": "0.2.4.9", "designWidth": 100, "designHeight": 100, "textures": ["cells.plist"],
            "widgetTree": root}


def custom():
    root = widget("Plain", {"name": "root", "ignoreSize": False, "width": 10, "height": 10}, [
        widget("MyCustom", {"name": "mine", "tag": 11, "x": 3, "y": 4, "customProperty": json.dumps({"k": "v"})})])
    return {"version": "1.2.0.0", "designWidth": 10, "designHeight": 10, "widgetTree": root}


def bench():
    groups = []
    for g in range(3):
        items = [widget("Plain" if i % 2 else "Panel",
                        {"name": "w%d_%d" % (g, i), "tag": i, "x": i, "y": g, "width": 10, "height": 10,
                         "scaleX": 1, "scaleY": 1, "layoutParameter": {"type": 1, "gravity": 1, "marginLeft": 2}})
                 for i in range(99)]
        groups.append(widget("Panel", {"name": "group%d" % g, "width": 100, "height": 100}, items))
    root = widget("Panel", {"name": "root", "width": 300, "height": 300}, groups)
    return {"version": "1.2.0.0", "designWidth": 300, "designHeight": 300, "widgetTree": root}


def nested(depth):
    node = widget("Plain", {"name": "leaf"})
    for _ in range(depth):
        node = widget("Plain", {"name": "level"}, [node])
    return {"version": "1.2.0.0", "widgetTree": node}


def malformed():
    wrong = {"version": "1.2.0.0", "textures": {"a": 1}, "designWidth": "wide",
             "widgetTree": {"classname": 5, "options": [1, 2], "children": "none"},
             "animation": {"actionlist": {"name": 3}}}
    write_both("bad/wrong_kinds", wrong)
    write_both("bad/tree_not_object", {"version": "1.2.0.0", "widgetTree": [1, 2, 3]})
    anim = {"version": "1.2.0.0", "widgetTree": widget("Plain", {"name": "x", "actiontag": 1}),
            "animation": {"actionlist": [{"name": 1, "unittime": "x", "actionnodelist": [
                {"ActionTag": "t", "actionframelist": [5, {"frameid": "q", "tweenParameter": "p"}, [1]]}]}]}}
    write_both("bad/wrong_animation", anim)
    write("bad/not_json.json", b"{\"version\": \"1.2.0.0\", \"widgetTree\": {")
    deep = nested(70)
    write("bad/too_deep.json", json.dumps(deep).encode())
    write("bad/too_deep.csb", cocobin.encode(deep))
    good = cocobin.encode(tree())
    for cut in (10, 88, 120, len(good) // 2, len(good) - 1):
        write("bad/truncated_%d.csb" % cut, good[:cut])


def main():
    write_both("tree", tree())
    write_both("menu", menu())
    for name, version in (("v250", "0.2.5.0"), ("v249", "0.2.4.9"), ("v10", "1.0"), ("nover", None)):
        write(name + ".json", json.dumps(versioned(version)).encode())
    write("nover.csb", cocobin.encode(versioned(None)))
    write("v250.csb", cocobin.encode(versioned("0.2.5.0")))
    write("a.json", json.dumps({"version": "1.2.0.0", "designWidth": 480, "designHeight": 320,
                                "widgetTree": widget("Panel", {"name": "a"})}).encode())
    write("main.json", json.dumps({"version": "1.2.0.0", "widgetTree": widget("Panel", {"name": "main"})}).encode())
    write("old.json", json.dumps(old(), indent=1).encode())
    write("custom.json", json.dumps(custom(), indent=1).encode())
    write_both("custom", custom())
    # Single options objects: the scale left out, a boolean written as text, the size of the
    # first of two widgets that the second leaves out.
    write_both("options_noscale", {"name": "n", "ignoreSize": False, "width": 5, "height": 6})
    write_both("options_texttrue", {"visible": "true", "touchAble": "1"})
    write_both("options_sized", {"ignoreSize": False, "width": 100, "height": 50, "sizePercentX": 0.5, "sizePercentY": 0.25})
    write_both("options_unsized", {"name": "second"})
    write_both("options_emptyname", {"name": ""})
    write_both("options_layoutnotype", {"layoutParameter": {"gravity": 2, "marginLeft": 3}})
    write_both("options_resource", {"fileData": {"path": "img.png", "plistFile": "", "resourceType": 0},
                                    "shortData": {"path": "a/", "plistFile": "", "resourceType": 0},
                                    "frameData": {"path": "cell.png", "plistFile": "", "resourceType": 1}})
    write_both("bench", bench())
    malformed()


if __name__ == "__main__":
    main()
