#!/usr/bin/python3
"""Writes the widget fixtures of this folder: each widget's 1.x options as JSON and in the
binary form (through cocobin.py), the same values, and a .csb layout holding one widget of
every kind that draws (through csb.py's builders over the engine's schema).

Run it with Debian's Python (/usr/bin/python3, which has python3-flatbuffers):
    /usr/bin/python3 tests/data/studio/widgets.py

Resource paths of the 1.x forms are relative to tests/data/ (the tests read the layouts
from that folder); those of the .csb file are relative to the test data folder too, since
the tests search it.

Files written to widgets/:
    <case>.json, <case>.bin   the options of one widget (see CASES)
    all.csb                   a 240 x 160 layout with a gradient and a widget of each drawing kind
    all.json, all.bin         the same layout as a 1.x UI layout file, JSON and binary
    <case>.csb                one widget of each kind with its case's values (see kind_files)
and the fuzz seeds widget_* of the node-file loader and of the layout readers (see fuzz_seeds
and layout_seeds).
"""

import importlib
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import cocobin  # noqa: E402
import csb  # noqa: E402

OUT = os.path.join(HERE, "widgets")


def image(path, resource_type=0, plist=""):
    # Members in the order the binary readers take them by position: path, plist, type.
    return {"path": path, "plistFile": plist, "resourceType": resource_type}


RED = image("studio/red.png")
COMMON = {"name": "w", "tag": 7, "x": 30, "y": 40}

# The options of one widget each. The cross-road tests read the same case on the JSON and the
# binary road and compare with an XML element of the same values.
CASES = {
    "button": dict(COMMON, scale9Enable=True, normalData=RED, capInsetsX=1, capInsetsY=2, capInsetsWidth=3,
                   capInsetsHeight=4, scale9Width=60, scale9Height=40, text="Go", textColorR=10, textColorG=20,
                   textColorB=30, fontSize=18),
    "button_bare": dict(COMMON),
    "checkbox": dict(COMMON, backGroundBoxData=RED, frontCrossData=image("studio/blue.png")),
    "imageview_scale9": dict(COMMON, scale9Enable=True, fileNameData=RED),
    "loadingbar": dict(COMMON, textureData=RED, percent=50, direction=1),
    "loadingbar_bare": dict(COMMON),
    "slider": dict(COMMON, percent=30, barFileNameData=RED),
    "slider_bare": dict(COMMON),
    "textatlas": dict(COMMON, charMapFileData=image("text/maps/digits.png"), stringValue="123", itemWidth=16,
                      itemHeight=24.9, startCharMap="0"),
    "textatlas_defaults": dict(COMMON, charMapFileData=image("text/maps/digits.png")),
    "textatlas_frame": dict(COMMON, charMapFileData=image("digits.png", 1), stringValue="123", itemWidth=16,
                            itemHeight=24, startCharMap="0"),
    "textatlas_huge": dict(COMMON, charMapFileData=image("text/maps/digits.png"), stringValue="1",
                           itemWidth=1e300, itemHeight=-1e300, startCharMap="0"),
    "text": dict(COMMON, text="Hi", fontSize=30, hAlignment=1),
    "text_bare": dict(COMMON),
    "bmfont": dict(COMMON, fileNameData=image("text/mono.fnt"), text="AB"),
    "textfield": dict(COMMON, text="abc", placeHolder="type", maxLengthEnable=True, maxLength=5,
                      passwordEnable=True, passwordStyleText="#"),
    "textfield_bare": dict(COMMON),
    "layout": dict(COMMON, clipAble=True, colorType=2, bgStartColorR=10, bgStartColorG=20, bgStartColorB=30,
                   bgEndColorR=40, bgEndColorG=50, bgEndColorB=60, bgColorOpacity=128, width=100, height=80),
    "layout_bare": dict(COMMON),
    "layout_adapt": dict(COMMON, adaptScreen=True, width=10, height=10),
    "layout_noadapt": dict(COMMON, adaptScreen=False, width=10, height=10),
    "scrollview": dict(COMMON, width=100, height=80, innerWidth=300, innerHeight=400, direction=2,
                       bounceEnable=True),
    "scrollview_bare": dict(COMMON, width=100, height=80),
    "scrollview_huge": dict(COMMON, width=100, height=80, direction=1e300),
    "listview": dict(COMMON, width=100, height=80, direction=1, gravity=2, itemMargin=7.5),
    "listview_bare": dict(COMMON, width=100, height=80),
}


# The generated code of the widget options tables (csb.py compiled the schema).
TABLES = {name: importlib.import_module("studio.csb." + name)
          for name in ["ButtonOptions", "CheckBoxOptions", "ImageViewOptions", "LoadingBarOptions", "SliderOptions",
                       "TextAtlasOptions", "TextBMFontOptions", "TextOptions", "TextFieldOptions", "PanelOptions",
                       "PageViewOptions", "ScrollViewOptions", "ListViewOptions", "CapInsets", "ColorVector"]}


def resource(b, path, resource_type=0, plist=""):
    r = csb.S["ResourceData"]
    p, pl = b.CreateString(path), b.CreateString(plist)
    r.Start(b)
    r.AddPath(b, p)
    r.AddPlistFile(b, pl)
    r.AddResourceType(b, resource_type)
    return r.End(b)


def table(b, module, fields):
    """An options table; fields: (adder, value) pairs, in field order; structs are (adder,
    builder function). A value equal to the schema's default is stored all the same."""
    m = TABLES[module]
    getattr(m, "Start")(b) if hasattr(m, "Start") else getattr(m, module + "Start")(b)
    b.ForceDefaults(True)
    for adder, value in fields:
        add = next(getattr(m, n) for n in dir(m) if n.lower() == adder.lower())
        add(b, value() if callable(value) else value)
    b.ForceDefaults(False)
    return getattr(m, "End")(b) if hasattr(m, "End") else getattr(m, module + "End")(b)


def color(b, r, g, bl):
    return lambda: csb.S["Color"].CreateColor(b, 255, r, g, bl)


def size(b, width, height):
    return lambda: csb.S["FlatSize"].CreateFlatSize(b, width, height)


def write(name, data):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def one_layout():
    """all.csb: a 240 x 160 layout whose background is a vertical gradient from red (bottom,
    start) to blue (top, end), holding (positions are the widgets' bottom-left corners):
        button      nine-sliced red.png, 60 x 30 at (10, 120)
        image       red.png at (80, 120), 20 x 20
        bar         a loading bar of white.png (20 x 20) stretched to 100 x 20 at (10, 80), 50 %
        slider      bar white.png, ball blue.png, 100 x 20 at (120, 80), 75 %
        atlas       "012" from digits.png in 16 x 24 cells at (10, 40)
        bmfont      "AB" in mono.fnt at (120, 40)
        label       the text "Hi", 20 points, at (10, 10)
    """
    b = csb.flatbuffers.Builder(4096)

    def common(name, position, size, anchor=(0, 0)):
        return csb.widget(b, name=name, position=position, size=size, anchor=anchor)

    kids = []
    w = common("button", (10, 120), (60, 30))
    n, p, d = resource(b, "studio/red.png"), resource(b, "studio/red.png"), resource(b, "studio/red.png")
    kids.append(csb.node(b, "Button", table(b, "ButtonOptions", [
        ("AddWidgetOptions", w), ("AddNormalData", n), ("AddPressedData", p), ("AddDisabledData", d),
        ("AddCapInsets", lambda: TABLES["CapInsets"].CreateCapInsets(b, 5, 5, 10, 10)),
        ("AddScale9Size", size(b, 60, 30)), ("AddScale9Enabled", True)])))
    w = common("image", (80, 120), (20, 20))
    n = resource(b, "studio/red.png")
    kids.append(csb.node(b, "ImageView", table(b, "ImageViewOptions", [("AddWidgetOptions", w),
                                                                      ("AddFileNameData", n)])))
    w = common("bar", (10, 80), (100, 20))
    n = resource(b, "studio/white.png")
    kids.append(csb.node(b, "LoadingBar", table(b, "LoadingBarOptions", [
        ("AddWidgetOptions", w), ("AddTextureData", n), ("AddPercent", 50)])))
    w = common("slider", (120, 80), (100, 20))
    # Every image is given: one left out would be an empty file name, shown as a " missed" label.
    bar, progress = resource(b, "studio/white.png"), resource(b, "studio/white.png")
    balls = [resource(b, "studio/blue.png") for _ in range(3)]
    kids.append(csb.node(b, "Slider", table(b, "SliderOptions", [
        ("AddWidgetOptions", w), ("AddBarFileNameData", bar), ("AddBallNormalData", balls[0]),
        ("AddBallPressedData", balls[1]), ("AddBallDisabledData", balls[2]), ("AddProgressBarData", progress),
        ("AddPercent", 75)])))
    w = common("atlas", (10, 40), (0, 0))
    n = resource(b, "text/maps/digits.png")
    sv = b.CreateString("012")
    sc = b.CreateString("0")
    kids.append(csb.node(b, "TextAtlas", table(b, "TextAtlasOptions", [
        ("AddWidgetOptions", w), ("AddCharMapFileData", n), ("AddStringValue", sv), ("AddStartCharMap", sc),
        ("AddItemWidth", 16), ("AddItemHeight", 24)])))
    w = common("bmfont", (120, 40), (0, 0))
    n = resource(b, "text/mono.fnt")
    t = b.CreateString("AB")
    kids.append(csb.node(b, "TextBMFont", table(b, "TextBMFontOptions", [
        ("AddWidgetOptions", w), ("AddFileNameData", n), ("AddText", t)])))
    w = common("label", (10, 10), (0, 0))
    t = b.CreateString("Hi")
    kids.append(csb.node(b, "Text", table(b, "TextOptions", [
        ("AddWidgetOptions", w), ("AddFontSize", 20), ("AddText", t)])))

    w = common("root", (0, 0), (240, 160))
    root = table(b, "PanelOptions", [
        ("AddWidgetOptions", w), ("AddBgColor", color(b, 0, 0, 0)), ("AddBgStartColor", color(b, 255, 0, 0)),
        ("AddBgEndColor", color(b, 0, 0, 255)), ("AddColorType", 2),
        ("AddColorVector", lambda: TABLES["ColorVector"].CreateColorVector(b, 0, 1))])
    write("all.csb", csb.finish(b, csb.node(b, "Layout", root, children=kids)))


def kind_files():
    """<case>.csb: a root node holding one widget, "w" with tag 7 at (30, 40), of the values of
    the case (pageview.csb: those of "layout", as a page view). The values are those the
    cross-road tests check on the other roads; the table road's own defaults (a check box's
    selected state is true, a loading bar's percent 80) are overridden explicitly."""
    def one(case, classname, module, fields, size_=None):
        b = csb.flatbuffers.Builder(1024)
        values = [(adder, value(b) if callable(value) else value) for adder, value in fields]
        w = csb.widget(b, name="w", tag=7, position=(30, 40), size=size_)
        options = table(b, module, [("AddWidgetOptions", w)] + values)
        data = csb.finish(b, csb.node(b, "Node", csb.widget(b, name="root"), children=[csb.node(b, classname,
                                                                                                options)]))
        write(case + ".csb", data)
        return data

    def red(b):
        return resource(b, "studio/red.png")

    def text(value):
        return lambda b: b.CreateString(value)

    def struct(build):
        # Structs are built in place, while the table is open.
        return lambda b: lambda: build(b)

    layout = [("AddClipEnabled", True), ("AddBgStartColor", struct(lambda b: color(b, 10, 20, 30)())),
              ("AddBgEndColor", struct(lambda b: color(b, 40, 50, 60)())), ("AddColorType", 2),
              ("AddBgColorOpacity", 128)]
    return {
        "button": one("button", "Button", "ButtonOptions", [
            ("AddNormalData", red), ("AddText", text("Go")), ("AddFontSize", 18),
            ("AddTextColor", struct(lambda b: color(b, 10, 20, 30)())),
            ("AddCapInsets", struct(lambda b: TABLES["CapInsets"].CreateCapInsets(b, 1, 2, 3, 4))),
            ("AddScale9Size", struct(lambda b: size(b, 60, 40)())), ("AddScale9Enabled", True)]),
        "checkbox": one("checkbox", "CheckBox", "CheckBoxOptions", [
            ("AddBackGroundBoxData", red), ("AddFrontCrossData", lambda b: resource(b, "studio/blue.png")),
            ("AddSelectedState", False)]),
        "imageview_scale9": one("imageview_scale9", "ImageView", "ImageViewOptions", [
            ("AddFileNameData", red), ("AddScale9Enabled", True)]),
        "loadingbar": one("loadingbar", "LoadingBar", "LoadingBarOptions", [
            ("AddTextureData", red), ("AddPercent", 50), ("AddDirection", 1)]),
        "slider": one("slider", "Slider", "SliderOptions", [("AddBarFileNameData", red), ("AddPercent", 30)]),
        "textatlas": one("textatlas", "TextAtlas", "TextAtlasOptions", [
            ("AddCharMapFileData", lambda b: resource(b, "text/maps/digits.png")), ("AddStringValue", text("123")),
            ("AddStartCharMap", text("0")), ("AddItemWidth", 16), ("AddItemHeight", 24)]),
        "text": one("text", "Text", "TextOptions", [
            ("AddFontSize", 30), ("AddText", text("Hi")), ("AddHAlignment", 1)]),
        "bmfont": one("bmfont", "TextBMFont", "TextBMFontOptions", [
            ("AddFileNameData", lambda b: resource(b, "text/mono.fnt")), ("AddText", text("AB"))]),
        "textfield": one("textfield", "TextField", "TextFieldOptions", [
            ("AddText", text("abc")), ("AddPlaceHolder", text("type")), ("AddPasswordEnabled", True),
            ("AddPasswordStyleText", text("#")), ("AddMaxLengthEnabled", True), ("AddMaxLength", 5)]),
        "layout": one("layout", "Layout", "PanelOptions", layout, size_=(100, 80)),
        "pageview": one("pageview", "PageView", "PageViewOptions", layout, size_=(100, 80)),
        "scrollview": one("scrollview", "ScrollView", "ScrollViewOptions", [
            ("AddInnerSize", struct(lambda b: size(b, 300, 400)())), ("AddDirection", 2),
            ("AddBounceEnabled", True)], size_=(100, 80)),
        "listview": one("listview", "ListView", "ListViewOptions", [
            ("AddDirectionType", text("Vertical")), ("AddHorizontalType", text("Align_HorizontalCenter"))],
            size_=(100, 80)),
    }


def ui_widget(classname, options, children=()):
    # Members in the order the binary layout reader walks them.
    return {"classname": classname, "options": options, "children": list(children)}


def placed(name, x, y, width=0, height=0, ignore=False):
    return {"name": name, "x": x, "y": y, "width": width, "height": height, "ignoreSize": ignore,
            "anchorPointX": 0, "anchorPointY": 0}


def layout_file():
    """all.json and all.bin: the layout of all.csb as a 1.x UI layout, its files named from the
    layout's folder."""
    def res(path):
        return image("../" + path)
    kids = [
        ui_widget("Button", dict(placed("button", 10, 120, 60, 30), scale9Enable=True, normalData=res("red.png"),
                                 pressedData=res("red.png"), disabledData=res("red.png"),
                                 capInsetsX=5, capInsetsY=5, capInsetsWidth=10, capInsetsHeight=10,
                                 scale9Width=60, scale9Height=30, fontSize=0)),
        ui_widget("ImageView", dict(placed("image", 80, 120, 20, 20), fileNameData=res("red.png"))),
        ui_widget("LoadingBar", dict(placed("bar", 10, 80, 100, 20), textureData=res("white.png"), percent=50)),
        ui_widget("Slider", dict(placed("slider", 120, 80, 100, 20), barFileNameData=res("white.png"),
                                 ballNormalData=res("blue.png"), ballPressedData=res("blue.png"),
                                 ballDisabledData=res("blue.png"), progressBarData=res("white.png"), percent=75)),
        ui_widget("TextAtlas", dict(placed("atlas", 10, 40, ignore=True),
                                    charMapFileData=res("../text/maps/digits.png"), stringValue="012",
                                    itemWidth=16, itemHeight=24, startCharMap="0")),
        ui_widget("TextBMFont", dict(placed("bmfont", 120, 40, ignore=True), fileNameData=res("../text/mono.fnt"),
                                     text="AB")),
        ui_widget("Text", dict(placed("label", 10, 10, ignore=True), text="Hi", fontSize=20)),
    ]
    root = ui_widget("Panel", dict(placed("root", 0, 0, 240, 160), colorType=2, bgColorR=0, bgColorG=0, bgColorB=0,
                                   bgStartColorR=255, bgStartColorG=0, bgStartColorB=0, bgEndColorR=0,
                                   bgEndColorG=0, bgEndColorB=255, vectorX=0, vectorY=1, bgColorOpacity=255),
                     kids)
    doc = {"version": "1.6.0.0", "textures": [], "designWidth": 240, "designHeight": 160, "widgetTree": root}
    with open(os.path.join(OUT, "all.json"), "w") as f:
        json.dump(doc, f, indent=1)
    write("all.bin", cocobin.encode(doc))


# The classes and options tables of the widget readers, for the loader's fuzz seeds.
KINDS = [("Button", "ButtonOptions"), ("CheckBox", "CheckBoxOptions"), ("ImageView", "ImageViewOptions"),
         ("LoadingBar", "LoadingBarOptions"), ("Slider", "SliderOptions"), ("TextAtlas", "TextAtlasOptions"),
         ("Text", "TextOptions"), ("TextBMFont", "TextBMFontOptions"), ("TextField", "TextFieldOptions"),
         ("Layout", "PanelOptions"), ("ScrollView", "ScrollViewOptions"), ("PageView", "PageViewOptions"),
         ("ListView", "ListViewOptions")]


def fuzz_seeds(kinds):
    """fuzz/corpus/csb_node/widget_<class>.csb: a root node holding one widget of the class, its
    first resource naming red.png (the fuzz target's image) where the table has one; and
    values_<case>.csb, the files of kind_files (`kinds`), whose tables hold many fields."""
    seeds = os.path.join(HERE, "..", "..", "..", "fuzz", "corpus", "csb_node")
    for classname, table in KINDS:
        m = importlib.import_module("studio.csb." + table)
        b = csb.flatbuffers.Builder(512)
        common = csb.widget(b, name=classname.lower(), position=(10, 10), size=(40, 20))
        r = csb.S["ResourceData"]
        path = b.CreateString("red.png")
        r.Start(b)
        r.AddPath(b, path)
        image = r.End(b)
        m.Start(b)
        csb.adder(m, "WidgetOptions")(b, common)
        # Field 1 of every widget table is its first resource.
        b.PrependUOffsetTRelativeSlot(1, image, 0)
        options = m.End(b)
        root = csb.node(b, "Node", csb.widget(b, name="root"), children=[csb.node(b, classname, options)])
        with open(os.path.join(seeds, "widget_%s.csb" % classname), "wb") as f:
            f.write(csb.finish(b, root))
    with open(os.path.join(OUT, "all.csb"), "rb") as source, open(os.path.join(seeds, "widget_all.csb"), "wb") as f:
        f.write(source.read())
    for case, data in kinds.items():
        with open(os.path.join(seeds, "values_%s.csb" % case), "wb") as f:
            f.write(data)


# A 1.x class name for each case whose widget the layout seeds hold.
SEED_CASES = {"Button": "button", "CheckBox": "checkbox", "ImageView": "imageview_scale9",
              "LoadingBar": "loadingbar", "Slider": "slider", "TextAtlas": "textatlas", "Label": "text",
              "LabelBMFont": "bmfont", "TextField": "textfield", "Panel": "layout", "ScrollView": "scrollview",
              "PageView": "layout", "ListView": "listview"}


def layout_seeds():
    """fuzz/corpus/ui_layout_json/widget_<class>.json and ui_layout_binary/widget_<class>.csb: a
    layout holding one widget of the class with its case's options, and a child under it."""
    corpus = os.path.join(HERE, "..", "..", "..", "fuzz", "corpus")
    for classname, case in SEED_CASES.items():
        child = ui_widget("Panel", placed("child", 0, 0, 10, 10))
        tree = ui_widget("Panel", placed("root", 0, 0, 100, 100), [ui_widget(classname, CASES[case], [child])])
        doc = {"version": "1.6.0.0", "textures": [], "designWidth": 100, "designHeight": 100, "widgetTree": tree}
        with open(os.path.join(corpus, "ui_layout_json", "widget_%s.json" % classname), "w") as f:
            json.dump(doc, f, indent=1)
        with open(os.path.join(corpus, "ui_layout_binary", "widget_%s.csb" % classname), "wb") as f:
            f.write(cocobin.encode(doc))


def main():
    for name, options in CASES.items():
        with open(os.path.join(OUT, name + ".json"), "w") as f:
            json.dump(options, f, indent=1)
        write(name + ".bin", cocobin.encode(options))
    one_layout()
    layout_file()
    fuzz_seeds(kind_files())
    layout_seeds()


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    main()
