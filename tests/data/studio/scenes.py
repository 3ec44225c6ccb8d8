#!/usr/bin/python3
"""The 1.x scene files of the scene reader tests, each as JSON and, through cocobin.py, as the
same document in binary form. Run it to rewrite scene/; the files are small and kept in the tree.

Binary positions: the editor writes the structural members at fixed places, so every record
here has all of them, with dummies where nothing is read:
    root          11 "gameobjects", 13 "Triggers", 15 "components"
    game object    1 "classname", 12 "gameobjects", 13 "components"
    component      the records of components.py (1 class name, 2 name, 3/4 fileData, ...)
Node properties are found by name.

Resources are named bare, as the component records do: the tests put components/, ui/,
armature/, ../tilemaps/ and ../particles/ on the search path.

    minimal         a root "CCNode" and nothing else
    full            every component kind, nesting, a skipped "CCScene" object, duplicate
                    component names, a render component on the root, triggers
    attach          one game object whose render component is a sprite
    tags            tags for the depth-first search: root 1, a (2) > a1 (5), b (5)
    triggers        native triggers of the tests' classes "SceneTestCondition" and
                    "SceneTestAction": events 3 and 3, -1, a second trigger of the same id,
                    data items 2, 2.5 and a text
    triggers_empty  an empty "Triggers" array
    render          sprite, sheet frame, tile map, particles, armature and a UI layout at
                    fixed places of a 320x240 view
    deep            game objects nested one level past the reader's cap (32); deep_ok at it
    bad_kinds       members of the wrong kinds everywhere (the reader skips what it cannot read)
    huge.csb        a trigger whose id and data items are beyond int and float
    renamed.csb     the root's game objects at member 11 under another name
    short           too few members: a game object without its components and children
                    positions, a component record of one member (binary only)
    truncated.csb   full.csb cut short

It also writes the seeds of the fuzz targets scene_json and scene_binary (fuzz/corpus/): some
of the scenes above and one that names only the files and classes the targets provide.
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cocobin  # noqa: E402
import components  # noqa: E402

OUT = os.path.join(HERE, "scene")
MAX_DEPTH = 32
RECORDS = components.RECORDS


def game_object(name, tag=-1, x=0, y=0, comps=(), children=(), classname="CCNode", **props):
    record = {"__type": "GameObject", "classname": classname, "name": name, "objecttag": tag, "x": x, "y": y,
              "visible": props.get("visible", 1), "zorder": props.get("zorder", 0),
              "scalex": props.get("scalex", 1), "scaley": props.get("scaley", 1),
              "rotation": props.get("rotation", 0), "layer": 0, "gameobjects": list(children),
              "components": list(comps)}
    return record


def root(name="scene", tag=-1, comps=(), children=(), triggers=(), canvas=None):
    return {"__type": "Scene", "classname": "CCNode", "name": name, "objecttag": tag, "x": 0, "y": 0,
            "visible": 1, "zorder": 0, "scalex": 1, "scaley": 1, "rotation": 0,
            "gameobjects": list(children), "CanvasSize": canvas, "Triggers": list(triggers),
            "Version": "1.0.0.0", "components": list(comps)}


def record(key, **changes):
    return dict(RECORDS[key], **changes)


def plain(classname, name):
    # A record of a class that reads nothing beyond its class name.
    return {"__type": "Component", "classname": classname, "name": name, "fileData": components.file_data("")}


def condition(answer, tag):
    return {"classname": "SceneTestCondition",
            "dataitems": [{"key": "answer", "value": answer}, {"key": "tag", "value": tag}]}


def action(tag):
    return {"classname": "SceneTestAction", "dataitems": [{"key": "tag", "value": tag}]}


TRIGGERS = [
    {"id": 1, "conditions": [condition(0, "c1"), condition(1, "c2"), condition(1, "c3")],
     "actions": [action("a1"), action("a2")], "events": [{"id": 3}, {"id": 3}, {"id": -1}]},
    {"id": 2, "conditions": [{"classname": "NoSuchCondition", "dataitems": []}],
     "actions": [action("b1")], "events": [{"id": 4}]},
    # The id is taken: this trigger is not kept and never fires.
    {"id": 1, "conditions": [], "actions": [action("dup")], "events": [{"id": 3}]},
    {"id": 5, "conditions": [], "events": [{"id": 6}], "actions": [
        {"classname": "SceneTestAction",
         "dataitems": [{"key": "i", "value": 2}, {"key": "f", "value": 2.5}, {"key": "s", "value": "two"}]}]},
]


def full():
    sprite_child = game_object("inner", 20, 5, 6, comps=[
        plain("CCScene", "scene"), plain("ComRender", "direct")])
    return root("full", 1, comps=[record("sprite_png", name="rootlook"), record("attribute", name="rootstats")],
                canvas={"_width": 480, "_height": 320}, triggers=TRIGGERS, children=[
        game_object("sprite", 10, 40, 50, comps=[record("sprite_png"), record("attribute"),
                                                  record("attribute", classname="CCComAttribute")],
                    children=[sprite_child], zorder=3, scalex=2, scaley=0.5, rotation=30, visible=0),
        game_object("frame", 11, 60, 70, comps=[record("sprite_frame")]),
        game_object("skipped", 30, classname="CCScene", children=[game_object("under_skipped", 31)]),
        game_object("map", 12, comps=[record("tilemap")]),
        game_object("fx", 13, comps=[record("particles")]),
        game_object("hero", 14, 100, 100, comps=[record("armature_json")]),
        game_object("ui", 15, comps=[record("layout_json")]),
        game_object("sound", 16, comps=[record("music"), record("effect"),
                                        plain("CCComController", "ctl")]),
    ])


def render_scene():
    return root("render", children=[
        game_object("sprite", 10, 40, 40, comps=[record("sprite_png")]),
        game_object("map", 12, 160, 0, comps=[record("tilemap")]),
        game_object("fx", 13, 260, 200, comps=[record("particles")]),
        game_object("hero", 14, 80, 160, comps=[record("armature_json")]),
        game_object("ui", 15, 200, 120, comps=[record("layout_json")]),
    ])


def nested(levels):
    node = game_object("level%d" % levels, levels)
    for level in range(levels - 1, 1, -1):
        node = game_object("level%d" % level, level, children=[node])
    return root("deep", 1, children=[node])


def bad_kinds():
    # Every structural member of a kind the reader does not expect; one good object remains.
    good = game_object("good", 7, comps=[record("attribute")])
    odd_class = game_object("odd_class", 8)
    odd_class["classname"] = {"x": 1}
    odd_members = game_object("odd_members", 9)
    odd_members["gameobjects"] = "none"
    odd_members["components"] = 5
    odd_members["x"] = "left"
    scene = root("kinds", 2, children=[good, odd_class, odd_members, 4, None])
    scene["CanvasSize"] = [1, 2]
    scene["Triggers"] = {"id": 1}
    return scene


def short_binary():
    # Game objects end before their components (13) or children (12); a component record of
    # one member; the root's gameobjects member is a string.
    cut = dict(list(game_object("cut", 3).items())[:12])
    stub = game_object("stub", 4, comps=[{"__type": "ComAudio"}, {}])
    return root("short", 1, children=[cut, stub])


def fuzz_set():
    # Names only the files the fuzz targets provide ("a.json", "s.png") and their classes.
    data = components.file_data
    comps = [components.attribute("CCComAttribute", "stats", data("a.json")),
             components.render("CCSprite", "look", data("s.png")), {"__type": "C", "classname": "CCComController"}]
    triggers = [{"id": 1, "conditions": [{"classname": "FuzzCondition", "dataitems": [{"key": "k", "value": 1}]}],
                 "actions": [{"classname": "FuzzAction", "dataitems": []}], "events": [{"id": 1}, {"id": 2}]}]
    return root("fuzz", 1, comps=comps, triggers=triggers,
                children=[game_object("a", 2, comps=comps, children=[game_object("b", 3, comps=comps)])])


def write(name, data, folder=OUT):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def write_fuzz_seeds():
    corpus = os.path.join(HERE, "..", "..", "..", "fuzz", "corpus")
    for form, folder in ((".json", "scene_json"), (".csb", "scene_binary")):
        os.makedirs(os.path.join(corpus, folder), exist_ok=True)
        for name in ("minimal", "full", "triggers", "bad_kinds", "tags"):
            with open(os.path.join(OUT, name + form), "rb") as f:
                write(name + form, f.read(), os.path.join(corpus, folder))
    doc = fuzz_set()
    write("fuzz_set.json", json.dumps(doc).encode(), os.path.join(corpus, "scene_json"))
    write("fuzz_set.csb", cocobin.encode(doc), os.path.join(corpus, "scene_binary"))


def both(name, doc):
    write(name + ".json", json.dumps(doc, indent=1).encode())
    write(name + ".csb", cocobin.encode(doc))


def main():
    os.makedirs(OUT, exist_ok=True)
    write("minimal.json", b'{"classname": "CCNode"}')
    write("minimal.csb", cocobin.encode({"classname": "CCNode"}))
    both("full", full())
    both("attach", root("attach", children=[game_object("look", 10, 30, 40, comps=[record("sprite_png")],
                                                        scalex=2)]))
    both("tags", root("tags", 1, children=[game_object("a", 2, children=[game_object("a1", 5)]),
                                           game_object("b", 5)]))
    both("triggers", root("triggers", triggers=TRIGGERS))
    both("triggers_empty", root("none"))
    both("render", render_scene())
    both("deep", nested(MAX_DEPTH + 1))
    both("deep_ok", nested(MAX_DEPTH))
    both("bad_kinds", bad_kinds())
    write("short.csb", cocobin.encode(short_binary()))
    huge = [{"id": 99999999999, "conditions": [{"classname": "SceneTestCondition",
                                                 "dataitems": [{"key": "big", "value": 1e300},
                                                               {"key": "small", "value": -1e300}]}]}]
    write("huge.csb", cocobin.encode(root("huge", triggers=huge)))
    renamed = {("objects" if key == "gameobjects" else key): value for key, value in
               root("renamed", children=[game_object("found", 8)]).items()}
    write("renamed.csb", cocobin.encode(renamed))
    with open(os.path.join(OUT, "full.csb"), "rb") as f:
        data = f.read()
    write("truncated.csb", data[: len(data) // 2])
    write_fuzz_seeds()


if __name__ == "__main__":
    main()
