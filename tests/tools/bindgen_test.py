#!/usr/bin/env python3
"""The binding generator's refusals and what it emits for hand-written rows.

Every refused table must fail the build with one line naming the table file and the class
(and the entry where there is one), so each case below is a small set of table files and the
exact message `bindgen.py check` prints for them.
"""

import io
import os
import sys
import tempfile
import textwrap
import unittest
from contextlib import redirect_stderr, redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "bindgen"))
import bindgen  # noqa: E402

# A base every case can lean on: cc.Ref and cc.Node, registered first.
BASE = """
[[class]]
name = "Ref"
order = 1
methods = [{ name = "retain" }]

[[class]]
name = "Node"
parent = "Ref"
order = 2
methods = [{ name = "setTag", args = "int" }, { name = "getParent", returns = "Node" }]
"""

# A library of functions outside the class tables: rows naming functions the source defines.
GL_SOURCE = "scripting/lua-bindings/manual/lua_gx_GLNode_manual.cpp"
GL_LIBRARY = f"""includes = ["scripting/lua-bindings/manual/lua_gx_GLNode_manual.h"]
[[library]]
name = "gl"
registered_by = "tolua_opengl_open"
source = "{GL_SOURCE}"
error_names = true
functions = [
  {{ name = "enable", manual = "create", errors = "glEnable" }},
  {{ name = "glEnableVertexAttribs", manual = "setShaderProgram" }},
]
"""


def library(rows, extra=""):
    """A library table "gl" of the rows, with `extra` lines after its source."""
    return (f'includes = ["scripting/lua-bindings/manual/lua_gx_GLNode_manual.h"]\n[[library]]\nname = "gl"\n'
            f'registered_by = "tolua_opengl_open"\nsource = "{GL_SOURCE}"\n{extra}functions = [{rows}]\n')


# (what is wrong, {file name: table text}, the message after "bindgen: ", where {a} is the
# path of a.toml)
REFUSALS = [
    ("an enumeration with values of another form", {"a.toml": 'enums = [{ type = "Director::Projection", values = "0-2" }]\n'},
     "{a}: enum Director::Projection: values '0-2' is neither \"any\" nor \"low..high\""),
    ("an enumeration whose range runs backwards", {"a.toml": 'enums = [{ type = "Director::Projection", values = "2..0" }]\n'},
     "{a}: enum Director::Projection: values '2..0' is neither \"any\" nor \"low..high\""),
    ("an enumeration declared twice", {"a.toml": 'enums = [{ type = "Director::Projection", values = "0..2" }]\n',
                                       "b.toml": 'enums = [{ type = "Director::Projection", values = "any" }]\n'},
     "{b}: enum gx::Director::Projection is declared again (first in {a})"),
    ("a class without name", {"a.toml": '[[class]]\norder = 3\n'},
     "{a}: class #1: missing field 'name'"),
    ("a class without order", {"a.toml": '[[class]]\nname = "Foo"\n'},
     "{a}: cc.Foo: missing field 'order'"),
    ("an order that is no number", {"a.toml": '[[class]]\nname = "Foo"\norder = "3"\n'},
     "{a}: cc.Foo: order is no integer"),
    ("an entry without name", {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ args = "int" }]\n'},
     "{a}: cc.Foo: missing field 'name' in an entry"),
    ("a name registered twice",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a" }, { name = "a", args = "int" }]\n'},
     "{a}: cc.Foo: registers the name 'a' twice"),
    ("a hand-written row beside a generated one of the same name",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a" }, { name = "a", manual = "f" }]\n'},
     "{a}: cc.Foo: registers the name 'a' twice"),
    ("a misspelt argument class",
     {"a.toml": '[[class]]\nname = "Sprite"\norder = 3\nmethods = [{ name = "addChild", args = "Nodde" }]\n'},
     "{a}: cc.Sprite: names the class cc.Nodde, which no table describes and the engine does not declare"),
    ("a misspelt result class",
     {"a.toml": '[[class]]\nname = "Sprite"\norder = 3\nmethods = [{ name = "get", returns = "Spirte" }]\n'},
     "{a}: cc.Sprite: names the class cc.Spirte, which no table describes and the engine does not declare"),
    ("a misspelt parent", {"a.toml": '[[class]]\nname = "Sprite"\nparent = "Nodde"\norder = 3\n'},
     "{a}: cc.Sprite: its parent cc.Nodde is in no table"),
    ("a parent registered later", {"a.toml": '[[class]]\nname = "Sprite"\nparent = "Node"\norder = 0\n'},
     "{a}: cc.Sprite: its parent cc.Node is registered after it"),
    ("two classes at one place", {"a.toml": '[[class]]\nname = "Sprite"\norder = 2\n'},
     "{a}: cc.Sprite: binding module cc has the order 2 already (cc.Node)"),
    ("a class described in two files",
     {"a.toml": '[[class]]\nname = "Sprite"\norder = 3\n', "b.toml": '[[class]]\nname = "Sprite"\norder = 4\n'},
     "{b}: cc.Sprite is described twice (also in {a})"),
    ("an unknown entry field",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a", argz = "int" }]\n'},
     "{a}: cc.Foo: unknown fields ['argz']"),
    ("an unknown class field", {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nparnet = "Node"\n'},
     "{a}: cc.Foo: unknown class fields ['parnet']"),
    ("an unknown file field", {"a.toml": 'include = ["2d/Node.h"]\n'},
     "{a}: unknown file fields ['include']"),
    ("an unknown module", {"a.toml": 'module = "xx"\n'}, "{a}: unknown module 'xx'"),
    ("an unknown kind",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a", kind = "class" }]\n'},
     "{a}: cc.Foo: unknown kind 'class'"),
    ("overloads without their expected count",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a", forms = ["int", ""] }]\n'},
     "{a}: cc.Foo: a: overloads need forms and expects, not args"),
    ("an expected count that is not the smallest",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a", args = "int", expects = 2 }]\n'},
     "{a}: cc.Foo: a: expects differs from the smallest count"),
    ("a parameter without default after a default",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a", args = "int = 1, float" }]\n'},
     "{a}: cc.Foo: a: a parameter without default follows one with a default"),
    ("an argument type that cannot be read",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a", args = "int[2]" }]\n'},
     "{a}: cc.Foo: cannot read the argument type 'int[2]'"),
    ("a hand-written row with generated keys only",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a", manual = "f", returns = "int" }]\n'},
     "{a}: cc.Foo: a: a hand-written entry takes no ['returns']"),
    ("a hand-written row naming nothing",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a", manual = " " }]\n'},
     "{a}: cc.Foo: a: manual names no function"),
    ("a deduced entry that also spells its arguments",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a", deduce = true, args = "int", expects = 1 }]\n'},
     "{a}: cc.Foo: a: a deduced entry takes no ['args']"),
    ("a deduced entry without its count",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a", deduce = true }]\n'},
     "{a}: cc.Foo: a: a deduced entry needs expects, its count of arguments"),
    ("a deduced entry that also spells its result",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a", deduce = true, returns = "int", expects = 0 }]\n'},
     "{a}: cc.Foo: a: a deduced entry takes no ['returns']"),
    ("a deduced entry calling one class's version of a method",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\n'
                'methods = [{ name = "a", deduce = true, calls = "Node::setTag", expects = 1 }]\n'},
     "{a}: cc.Foo: a: a deduced entry calls a plain method name, not 'Node::setTag'"),
    ("a class name that is no name", {"a.toml": 'class_names = ["Node*"]\n'},
     "{a}: class_names holds 'Node*', which is no class name"),
    ("a misspelt class name for the deduced entries",
     {"a.toml": 'class_names = ["Textur2D"]\n[[class]]\nname = "Foo"\norder = 3\n'},
     "{a}: cc.Foo: names the class cc.Textur2D, which no table describes and the engine does not declare"),
    ("a collected entry that is no constructor",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a", collected = true }]\n'},
     "{a}: cc.Foo: a: only a constructor's object is collected"),
    ("a binding module that is no identifier", {"a.toml": 'binding = "Physics"\n'},
     "{a}: binding 'Physics' is not a lower-case identifier"),
    ("a binding module filling two Lua modules",
     {"a.toml": 'binding = "extra"\n[[class]]\nname = "Foo"\norder = 1\n',
      "b.toml": 'module = "ccui"\nbinding = "extra"\n[[class]]\nname = "Bar"\norder = 2\n'},
     "{a}: binding module extra: its classes name more than one Lua module (cc, ccui)"),
    ("a parent of a binding module that opens later",
     {"a.toml": 'binding = "physics"\n[[class]]\nname = "PhysicsButton"\nparent = "ccui.Widget"\norder = 1\n',
      "b.toml": 'module = "ccui"\n[[class]]\nname = "Widget"\nparent = "cc.Node"\norder = 1\n'},
     "{a}: cc.PhysicsButton: its parent ccui.Widget is registered by binding module ccui, which opens after physics"),
    ("an argument of a class declared only that refuses nil",
     {"a.toml": 'declared_only = ["Sequence"]\n[[class]]\nname = "Foo"\norder = 3\n'
                'methods = [{ name = "a", args = "Sequence" }]\n'},
     "{a}: cc.Foo: Sequence is declared only: its argument takes nil alone, so the table spells it Sequence?"),
    ("a class declared only that a table describes",
     {"a.toml": 'declared_only = ["Node"]\n[[class]]\nname = "Foo"\norder = 3\n'},
     "{a}: cc.Node is declared only, but {base} describes it"),
    # Names the engine's headers must declare, or the generated source would not compile.
    ("a misspelt class", {"a.toml": '[[class]]\nname = "Sprit"\nparent = "Node"\norder = 3\n'},
     "{a}: cc.Sprit: the engine declares no class gx::Sprit"),
    ("a misspelt engine class of another name",
     {"a.toml": '[[class]]\nname = "Sprite"\ntype = "Spirte"\nparent = "Node"\norder = 3\n'},
     "{a}: cc.Sprite: the engine declares no class gx::Spirte"),
    ("a misspelt method",
     {"a.toml": '[[class]]\nname = "Sprite"\nparent = "Node"\norder = 3\n'
                'methods = [{ name = "setFlippedX", args = "bool" }, { name = "setFlipX", args = "bool" }]\n'},
     "{a}: cc.Sprite: setFlipX: the engine declares no method 'setFlipX'"),
    ("a misspelt method a row calls",
     {"a.toml": '[[class]]\nname = "Sprite"\nparent = "Node"\norder = 3\n'
                'methods = [{ name = "flip", calls = "setFlipedX", args = "bool" }]\n'},
     "{a}: cc.Sprite: flip: the engine declares no method 'setFlipedX'"),
    ("a misspelt method of one overload",
     {"a.toml": '[[class]]\nname = "Sprite"\nparent = "Node"\norder = 3\nmethods = [{ name = "flip", expects = 1, '
                'forms = [{ args = "bool", calls = "setFlippedX" }, { args = "int", calls = "setFlipY" }] }]\n'},
     "{a}: cc.Sprite: flip: the engine declares no method 'setFlipY'"),
    ("a misspelt hand-written function",
     {"a.toml": 'includes = ["scripting/lua-bindings/manual/lua_gx_node_manual.h"]\n[[class]]\nname = "Sprite"\n'
                'parent = "Node"\norder = 3\n'
                'methods = [{ name = "getPosition", manual = "gx::lua_manual::tolua_gx_Node_getPositon" }]\n'},
     "{a}: cc.Sprite: getPosition: the hand-written function 'gx::lua_manual::tolua_gx_Node_getPositon' is "
     "declared in none of the file's includes"),
    ("a hand-written function whose header the table does not include",
     {"a.toml": 'includes = ["2d/Sprite.h"]\n[[class]]\nname = "Sprite"\nparent = "Node"\norder = 3\n'
                'methods = [{ name = "getPosition", manual = "gx::lua_manual::tolua_gx_Node_getPosition" }]\n'},
     "{a}: cc.Sprite: getPosition: the hand-written function 'gx::lua_manual::tolua_gx_Node_getPosition' is "
     "declared in none of the file's includes"),
    # Fast paths: only generated members, of a shape the table's forms give.
    ("a fast path of an unknown shape",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a", args = "int", fast = "int" }]\n'},
     "{a}: cc.Foo: a: fast is none of ['float', 'float, float', 'returns float']"),
    ("a fast path of a static",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\n'
                'methods = [{ name = "a", kind = "static", args = "float", fast = "float" }]\n'},
     "{a}: cc.Foo: a: only a generated member has a fast path"),
    ("a fast path no form gives",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\n'
                'methods = [{ name = "a", forms = ["Vec2", "float, int"], expects = 1, fast = "float, float" }]\n'},
     "{a}: cc.Foo: a: no form of the entry is fast 'float, float'"),
    ("a fast getter of a setter",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\nmethods = [{ name = "a", args = "float", fast = "returns float" }]\n'},
     "{a}: cc.Foo: a: fast 'returns float' differs from the entry's result"),
    ("a fast deduced entry of another count",
     {"a.toml": '[[class]]\nname = "Foo"\norder = 3\n'
                'methods = [{ name = "a", deduce = true, expects = 1, fast = "float, float" }]\n'},
     "{a}: cc.Foo: a: fast 'float, float' differs from the entry's count"),
    # Functions set outside the class tables.
    ("a library without its registration function",
     {"a.toml": '[[library]]\nname = "gl"\nfunctions = [{ name = "enable", manual = "create" }]\n'},
     "{a}: library gl: missing field 'registered_by'"),
    ("a library without the source of its functions",
     {"a.toml": '[[library]]\nname = "gl"\nregistered_by = "f"\nfunctions = [{ name = "enable", manual = "create" }]\n'},
     "{a}: library gl: missing field 'source'"),
    ("a library whose registration function no include declares",
     {"a.toml": library('{ name = "enable", manual = "create" }').replace("lua_gx_GLNode_manual.h", "x.h")},
     "{a}: library gl: the registration function 'tolua_opengl_open' is declared in none of the file's includes"),
    ("a library function that is only a name",
     {"a.toml": library('"enable"')},
     "{a}: library gl: a function is a row {{ name, manual }}, not 'enable'"),
    ("a library function without its hand-written function",
     {"a.toml": library('{ name = "enable" }')},
     "{a}: library gl: enable: missing field 'manual'"),
    ("a library function that its source does not define",
     {"a.toml": library('{ name = "enable", manual = "glEnableBinding" }')},
     "{a}: library gl: enable: the hand-written function 'glEnableBinding' is in neither " + GL_SOURCE
     + " nor the file's includes"),
    ("a library source the engine does not have",
     {"a.toml": library('{ name = "enable", manual = "create" }').replace("GLNode_manual.cpp", "GLNode.cc")},
     "{a}: library gl: no engine source 'scripting/lua-bindings/manual/lua_gx_GLNode.cc'"),
    ("an error name in a library whose functions read none",
     {"a.toml": library('{ name = "enable", manual = "create", errors = "glEnable" }')},
     "{a}: library gl: enable: errors names nothing in a library without error_names"),
    ("a class field in a library that is no class",
     {"a.toml": library('{ name = "enable", manual = "create" }', 'base = "cc.Node"\n')},
     "{a}: library gl: ['base'] belong to a class, which names its lua_type"),
    ("one registration function over two sources",
     {"a.toml": GL_LIBRARY, "b.toml": GL_LIBRARY.replace('name = "gl"', 'name = "gl2"').replace(
         "lua_gx_GLNode_manual.cpp", "lua_gx_opengl_manual.cpp")},
     "{b}: library gl2: tolua_opengl_open registers gl from " + GL_SOURCE
     + " already; one function registers one source's rows"),
    ("a library name listed by two registration functions",
     {"a.toml": GL_LIBRARY, "b.toml": GL_LIBRARY.replace("tolua_opengl_open", "register_glnode_manual")},
     "{b}: library gl lists 'enable' twice (also in {a})"),
    ("a library function listed twice",
     {"a.toml": library('{ name = "enable", manual = "create" }, { name = "enable", manual = "collect" }')},
     "{a}: library gl: lists the name 'enable' twice"),
    ("a library that is a class of the tables",
     {"a.toml": library('{ name = "enable", manual = "create" }').replace('name = "gl"', 'name = "cc.Node"')},
     "{a}: library cc.Node is a class a table describes"),
]


def write_tables(folder, files):
    paths = {}
    for name, text in {"base.toml": BASE, **files}.items():
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text))
        paths[name[:-len(".toml")]] = path
    return paths


def run_generator(argv):
    errors = io.StringIO()
    with redirect_stderr(errors):
        code = bindgen.main(argv)
    return code, errors.getvalue()


def generated_table_source(folder, file_name, table):
    """The C++ the generator writes for one table file, which must pass."""
    paths = write_tables(folder, {file_name: table})
    stem = file_name[:-len(".toml")]
    out = os.path.join(folder, "out.cpp")
    result = run_generator(["table", paths[stem], out])
    assert result == (0, ""), result
    with open(out, encoding="utf-8") as f:
        return f.read()


def generated_manifest(folder, files):
    """The manifest the generator writes for the table files (beside the base table)."""
    paths = write_tables(folder, files)
    registry, manifest = (os.path.join(folder, n) for n in ("registry.cpp", "m.lua"))
    result = run_generator(["registry", registry, manifest] + list(paths.values()))
    assert result == (0, ""), result
    with open(manifest, encoding="utf-8") as f:
        return f.read()


class Refusals(unittest.TestCase):
    def test_each_refusal_names_file_and_class(self):
        for what, files, message in REFUSALS:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                paths = write_tables(folder, files)
                code, errors = run_generator(["check"] + list(paths.values()))
                self.assertEqual(code, 1)
                self.assertEqual(errors, "bindgen: " + message.format(**paths) + "\n")

    def test_the_source_of_a_misspelt_table_is_never_written(self):
        # The build compiles what the table step writes: a misspelling stops that step, so the
        # compiler never sees it.
        with tempfile.TemporaryDirectory() as folder:
            paths = write_tables(folder, {"a.toml": '[[class]]\nname = "Sprite"\nparent = "Node"\norder = 3\n'
                                                    'methods = [{ name = "setFlipX", args = "bool" }]\n'})
            out = os.path.join(folder, "out.cpp")
            self.assertEqual(run_generator(["table", paths["a"], out]),
                             (1, f"bindgen: {paths['a']}: cc.Sprite: setFlipX: the engine declares no method "
                                 "'setFlipX'\n"))
            self.assertFalse(os.path.exists(out))

    def test_a_broken_table_names_its_file(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = write_tables(folder, {"a.toml": "[[class]\n"})
            code, errors = run_generator(["check"] + list(paths.values()))
            self.assertEqual(code, 1)
            self.assertTrue(errors.startswith(f"bindgen: {paths['a']}: "), errors)

    def test_the_tables_of_the_engine_pass(self):
        tables = os.path.join(os.path.dirname(bindgen.ENGINE_DIR), "engine", "scripting", "lua-bindings", "tables")
        paths = sorted(os.path.join(tables, name) for name in os.listdir(tables) if name.endswith(".toml"))
        self.assertEqual(run_generator(["check"] + paths), (0, ""))


HAND_WRITTEN = """
includes = ["2d/Sprite.h", "scripting/lua-bindings/manual/lua_gx_gl_classes_manual.h",
            "scripting/lua-bindings/manual/lua_gx_node_manual.h"]

[[class]]
name = "Sprite"
parent = "Node"
order = 3
methods = [
  { name = "setBlendFunc", args = "BlendFunc", manual = "gx::lua_gl::setBlendFunc<Sprite, {generated}>" },
  { name = "getPosition", manual = "gx::lua_manual::tolua_gx_Node_getPosition" },
  { name = "setFlippedX", args = "bool" },
  { name = "setOpacity", deduce = true, expects = 1 },
]
"""


class BindingModules(unittest.TestCase):
    def test_a_binding_module_names_its_functions_and_fills_its_lua_module(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = write_tables(folder, {"physics.toml": 'binding = "physics"\n[[class]]\nname = "PhysicsBody"\n'
                                                     'parent = "Ref"\norder = 1\n'
                                                     'methods = [{ name = "setMass", args = "float" }]\n'})
            out, registry, manifest = (os.path.join(folder, n) for n in ("out.cpp", "registry.cpp", "m.lua"))
            self.assertEqual(run_generator(["table", paths["physics"], out]), (0, ""))
            self.assertEqual(run_generator(["registry", registry, manifest] + list(paths.values())), (0, ""))
            with open(out, encoding="utf-8") as f:
                self.assertIn("int lua_gx_physics_PhysicsBody_setMass(lua_State* L)", f.read())
            with open(registry, encoding="utf-8") as f:
                source = f.read()
            self.assertIn("int register_all_gx_physics(lua_State* L) {\n  static const lua_CFunction registrations[] = "
                          "{\n      lua_register_gx_physics_PhysicsBody,\n      nullptr};\n"
                          '  return gx::lua::registerModule(L, "cc", registrations);', source)


    def test_a_namespaced_file_keeps_the_classes_it_does_not_describe_in_the_module(self):
        # Its own classes live in its namespace, the core's parents and arguments in gx; a
        # nullable object's default reaches the engine as it is written.
        table = ('binding = "extension"\nnamespace = "gx::extension"\n[[class]]\nname = "ScrollView"\n'
                 'parent = "Node"\norder = 1\n'
                 'methods = [{ name = "initWithViewSize", args = "Size, Node? = nullptr", returns = "bool" }]\n')
        with tempfile.TemporaryDirectory() as folder:
            source = generated_table_source(folder, "extension.toml", table)
            self.assertIn('GX_LUA_TYPE(gx::extension::ScrollView, "cc.ScrollView");', source)
            self.assertIn('GX_LUA_TYPE(gx::Node, "cc.Node");', source)
            self.assertIn("self->initWithViewSize(a1, nullptr); }", source)


    def test_deduced_entries_take_statics_replacements_and_the_lua_names_of_their_classes(self):
        # The class a deduced entry returns has its Lua name from class_names, as a spelled
        # result would give it; a static's form is the function itself; a hand-written
        # replacement still gets the deduced wrapper it hands calls to.
        table = ('includes = ["2d/Sprite.h", "scripting/lua-bindings/manual/lua_gx_gl_classes_manual.h"]\n'
                 'class_names = ["Texture2D", "ccui.Widget"]\n[[class]]\nname = "Sprite"\nparent = "Node"\norder = 3\n'
                 'methods = [{ name = "getTexture", deduce = true, expects = 0 },\n'
                 '  { name = "createWithSpriteFrameName", kind = "static", deduce = true, expects = 1 },\n'
                 '  { name = "setBlendFunc", deduce = true, expects = 1, '
                 'manual = "gx::lua_gl::setBlendFunc<Sprite, {generated}>" }]\n')
        with tempfile.TemporaryDirectory() as folder:
            source = generated_table_source(folder, "sprite.toml", table)
        self.assertIn('GX_LUA_TYPE(gx::Texture2D, "cc.Texture2D");', source)
        self.assertIn('GX_LUA_TYPE(gx::ui::Widget, "ccui.Widget");', source)
        self.assertIn('return gx::lua::bind<void>(L, {"cc.Sprite", "cc.Sprite:createWithSpriteFrameName", '
                      '"lua_gx_Sprite_createWithSpriteFrameName", gx::lua::Kind::Static, gx::lua::Mode::Single, 1}, '
                      'gx::lua::MethodForm<&gx::Sprite::createWithSpriteFrameName>{}); }', source)
        self.assertIn("int lua_gx_Sprite_setBlendFunc(lua_State* L) { static_assert(", source)
        self.assertIn('{"setBlendFunc", gx::lua_gl::setBlendFunc<Sprite, lua_gx_Sprite_setBlendFunc>},', source)

    def test_enumerations_are_declared_once_in_a_header_every_source_includes(self):
        table = ('includes = ["base/Director.h", "2d/Camera.h"]\n'
                 'enums = [{ type = "Director::Projection", values = "-1..2" }, { type = "CameraFlag", values = "any" }]\n')
        with tempfile.TemporaryDirectory() as folder:
            paths = write_tables(folder, {"a.toml": table})
            registry, manifest = (os.path.join(folder, n) for n in ("registry.cpp", "m.lua"))
            self.assertEqual(run_generator(["registry", registry, manifest] + list(paths.values())), (0, ""))
            with open(os.path.join(folder, "lua_gx_enums.h"), encoding="utf-8") as f:
                header = f.read()
            self.assertEqual(run_generator(["table", paths["base"], os.path.join(folder, "base.cpp")]), (0, ""))
            with open(os.path.join(folder, "base.cpp"), encoding="utf-8") as f:
                source = f.read()
        self.assertIn('#include "base/Director.h"', header)
        self.assertIn("GX_LUA_ENUM_RANGE(gx::Director::Projection, -1, 2);", header)
        self.assertIn("GX_LUA_ENUM_ANY(gx::CameraFlag);", header)
        self.assertIn('#include "lua_gx_enums.h"', source)

    def test_registration_puts_new_first_then_members_then_statics(self):
        table = ('[[class]]\nname = "DrawNode"\nparent = "Node"\norder = 3\nmethods = [\n'
                 '  { name = "create", kind = "static", returns = "DrawNode" },\n  { name = "reset" },\n'
                 '  { kind = "constructor" },\n  { name = "clear" },\n]\n')
        with tempfile.TemporaryDirectory() as folder:
            source = generated_table_source(folder, "draw.toml", table)
            self.assertIn('{"new", lua_gx_DrawNode_constructor},\n      {"reset", lua_gx_DrawNode_reset},\n'
                          '      {"clear", lua_gx_DrawNode_clear},\n      {"create", lua_gx_DrawNode_create},', source)


class Libraries(unittest.TestCase):
    def test_the_manifest_lists_the_names_set_outside_the_class_tables(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = write_tables(folder, {"gl.toml": GL_LIBRARY})
            registry, manifest = (os.path.join(folder, n) for n in ("registry.cpp", "m.lua"))
            self.assertEqual(run_generator(["registry", registry, manifest] + list(paths.values())), (0, ""))
            with open(manifest, encoding="utf-8") as f:
                self.assertIn('  libraries = {\n    { name = "gl", registered_by = "tolua_opengl_open", '
                              'functions = { "enable", "glEnableVertexAttribs" } },\n  },\n}\n', f.read())


    def test_the_source_includes_its_rows_and_their_registration(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = write_tables(folder, {"gl.toml": GL_LIBRARY})
            out = os.path.join(folder, "gl.inc")
            listed = io.StringIO()
            with redirect_stdout(listed):
                self.assertEqual(run_generator(["library-sources"] + list(paths.values())), (0, ""))
            self.assertEqual(listed.getvalue(), GL_SOURCE + "\n")
            self.assertEqual(run_generator(["library", GL_SOURCE, out] + list(paths.values())), (0, ""))
            with open(out, encoding="utf-8") as f:
                fragment = f.read()
            self.assertIn('int tolua_opengl_open(lua_State* L) {\n  if (L == nullptr) return 0;\n'
                          '  static const gx::lua::LibraryFunction libraryRowsGl[] = {\n'
                          '      {"enable", "glEnable", create},\n'
                          '      {"glEnableVertexAttribs", "glEnableVertexAttribs", setShaderProgram},\n  };\n'
                          '  gx::lua::registerLibrary(L, {"gl"}, libraryRowsGl);\n  return 1;\n}', fragment)

    def test_a_class_written_by_hand_registers_in_its_namespace_with_its_type(self):
        table = library('{ name = "create", manual = "create" }',
                        'lua_type = "cc.GLNode"\nbase = "cc.Node"\ncollector = "collect"\nengine_type = "GLNode"\n')
        table = table.replace('name = "gl"', 'name = "cc.GLNode"').replace(
            '"tolua_opengl_open"', '"gx::register_glnode_manual"')
        with tempfile.TemporaryDirectory() as folder:
            paths = write_tables(folder, {"node.toml": table})
            out = os.path.join(folder, "node.inc")
            self.assertEqual(run_generator(["library", GL_SOURCE, out] + list(paths.values())), (0, ""))
            with open(out, encoding="utf-8") as f:
                fragment = f.read()
            self.assertIn("namespace gx {\nint register_glnode_manual(lua_State* L) {", fragment)
            self.assertIn('{"create", nullptr, create},', fragment)
            self.assertIn('gx::lua::registerLibrary(L, {"cc.GLNode", "cc.GLNode", "cc.Node", collect, '
                          'typeid(GLNode).name(), nullptr}, libraryRowsCcGLNode);\n  return 1;\n}\n'
                          '}  // namespace gx', fragment)


class HandWrittenRows(unittest.TestCase):
    def generate(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = write_tables(folder, {"sprite.toml": HAND_WRITTEN})
            out = os.path.join(folder, "out.cpp")
            registry = os.path.join(folder, "registry.cpp")
            manifest = os.path.join(folder, "manifest.lua")
            self.assertEqual(run_generator(["table", paths["sprite"], out]), (0, ""))
            self.assertEqual(run_generator(["registry", registry, manifest] + list(paths.values())), (0, ""))
            with open(out, encoding="utf-8") as f, open(manifest, encoding="utf-8") as g:
                return f.read(), g.read()

    def test_registration_sets_hand_written_functions_in_place_of_generated_ones(self):
        source, _ = self.generate()
        self.assertIn("int lua_gx_Sprite_setBlendFunc(lua_State* L)", source)
        self.assertIn('static const luaL_Reg methods[] = {\n      {"setFlippedX", lua_gx_Sprite_setFlippedX},\n'
                      '      {"setOpacity", lua_gx_Sprite_setOpacity},\n      {nullptr, nullptr}};', source)
        self.assertIn('static const luaL_Reg manual[] = {\n'
                      '      {"setBlendFunc", gx::lua_gl::setBlendFunc<Sprite, lua_gx_Sprite_setBlendFunc>},\n'
                      '      {"getPosition", gx::lua_manual::tolua_gx_Node_getPosition},\n'
                      "      {nullptr, nullptr}};", source)
        self.assertNotIn("lua_gx_Sprite_getPosition", source)

    def test_fast_members_register_their_routes_with_the_class(self):
        table = ('[[class]]\nname = "Sprite"\nparent = "Node"\norder = 3\nfast_receiver = true\nmethods = [\n'
                 '  { name = "setPosition", forms = ["Vec2", "float, float"], expects = 1, fast = "float, float" },\n'
                 '  { name = "getRotation", deduce = true, expects = 0, fast = "returns float" },\n'
                 '  { name = "setSkewX", args = "float" },\n]\n')
        with tempfile.TemporaryDirectory() as folder:
            paths = write_tables(folder, {"sprite.toml": 'includes = ["2d/Sprite.h"]\n' + table})
            out = os.path.join(folder, "out.cpp")
            self.assertEqual(run_generator(["table", paths["sprite"], out]), (0, ""))
            with open(out, encoding="utf-8") as f:
                source = f.read()
        # The wrappers of the fast members stay (the routes hand them every other call), but
        # the class registers the routes over them in their place, never the wrappers alone.
        self.assertIn("int lua_gx_Sprite_setPosition(lua_State* L)", source)
        self.assertIn('  static const luaL_Reg methods[] = {\n      {"setSkewX", lua_gx_Sprite_setSkewX},\n'
                      '      {nullptr, nullptr}};', source)
        self.assertIn('  static const gx::lua::FastCall fast[] = {\n'
                      '      {"setPosition", lua_gx_Sprite_setPosition, gx::lua::FastShape::SetTwoNumbers, '
                      'gx::lua::fastEntry(&gx::lua::fastSetTwoNumbers<gx::Sprite, static_cast<void (gx::Sprite::*)'
                      '(float, float)>(&gx::Sprite::setPosition)>)},\n'
                      '      {"getRotation", lua_gx_Sprite_getRotation, gx::lua::FastShape::GetNumber, '
                      'gx::lua::fastEntry(&gx::lua::fastGetNumber<gx::Sprite, static_cast<float (gx::Sprite::*)'
                      '() const>(&gx::Sprite::getRotation)>)},\n'
                      '      {nullptr, nullptr, gx::lua::FastShape::SetNumber, nullptr}};\n'
                      '  return gx::lua::registerClass(L, {"cc.Sprite", "Sprite", "cc.Node", typeid(gx::Sprite).name(), '
                      'nullptr, true}, methods, manual, fast);\n}', source)
        self.assertNotIn("routeFastCalls", source)
        self.assertNotIn("addFastReceiver", source)

    def test_a_deduced_entry_takes_its_form_from_the_method_and_checks_its_count(self):
        source, manifest = self.generate()
        self.assertIn("int lua_gx_Sprite_setOpacity(lua_State* L) { static_assert(gx::lua::scriptArity<gx::Sprite, "
                      "gx::lua::MethodForm<&gx::Sprite::setOpacity>>() == 1, \"sprite.toml: cc.Sprite:setOpacity takes 1 "
                      "arguments in its table\"); return gx::lua::bind<gx::Sprite>(L, {\"cc.Sprite\", "
                      "\"cc.Sprite:setOpacity\", \"lua_gx_Sprite_setOpacity\", gx::lua::Kind::Member, "
                      "gx::lua::Mode::Single, 1}, gx::lua::MethodForm<&gx::Sprite::setOpacity>{}); }", source)
        self.assertIn('{ name = "setOpacity", kind = "member", overloaded = false, display = "cc.Sprite:setOpacity", '
                      'wrapper = "lua_gx_Sprite_setOpacity", expects = 1, counts = { 1 } },', manifest)

    def test_the_manifest_lists_every_name(self):
        _, manifest = self.generate()
        self.assertIn('{ name = "getPosition", kind = "member", manual = "gx::lua_manual::tolua_gx_Node_getPosition", '
                      "falls_back = false },", manifest)
        self.assertIn('{ name = "setBlendFunc", kind = "member", '
                      'manual = "gx::lua_gl::setBlendFunc<Sprite, lua_gx_Sprite_setBlendFunc>", falls_back = true, '
                      'overloaded = false, display = "cc.Sprite:setBlendFunc", wrapper = "lua_gx_Sprite_setBlendFunc", '
                      'expects = 1, counts = { 1 }, forms = { { "BlendFunc" } } },', manifest)

    def test_the_manifest_spells_the_argument_lists_of_spelled_entries(self):
        # Forms in try order with their defaults expanded, a class by its Lua name, an empty one
        # for an entry without arguments; a deduced entry's types are the compiler's, so it
        # lists none.
        table = ('includes = ["2d/Sprite.h"]\n[[class]]\nname = "Sprite"\nparent = "Node"\norder = 3\n'
                 'methods = [\n  { name = "setPosition", forms = ["Vec2", "float, float"], expects = 1 },\n'
                 '  { name = "addChild", args = "Node, int = 0" },\n  { name = "reset" },\n'
                 '  { name = "getRotation", deduce = true, expects = 0 },\n]\n')
        with tempfile.TemporaryDirectory() as folder:
            listed = generated_manifest(folder, {"sprite.toml": table})
        self.assertIn('counts = { 1, 2 }, forms = { { "Vec2" }, { "float", "float" } } },', listed)
        self.assertIn('counts = { 1, 2 }, forms = { { "cc.Node" }, { "cc.Node", "int" } } },', listed)
        self.assertIn('wrapper = "lua_gx_Sprite_reset", expects = 0, counts = { 0 }, forms = { {} } },', listed)
        self.assertIn('wrapper = "lua_gx_Sprite_getRotation", expects = 0, counts = { 0 } },', listed)

    def test_a_class_of_lua_owned_objects_registers_its_collector(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = write_tables(folder, {"socket.toml": 'includes = ["scripting/lua-bindings/manual/lua_web_socket.h"]\n'
                                                    '[[class]]\nname = "WebSocket"\norder = 1\n'
                                                    'collector = "gx::collectSocket"\n'
                                                    'methods = [{ name = "close", manual = '
                                                    '"gx::lua_websocket::tolua_Gx_WebSocket_close00" }]\n'})
            out = os.path.join(folder, "out.cpp")
            self.assertEqual(run_generator(["table", paths["socket"], out]), (0, ""))
            with open(out, encoding="utf-8") as f:
                self.assertIn('return gx::lua::registerClass(L, {"cc.WebSocket", "WebSocket", "", '
                              'typeid(gx::WebSocket).name(), gx::collectSocket}, methods, manual);', f.read())


class Kinds(unittest.TestCase):
    TABLE = """
includes = ["2d/Node.h"]
module = "conv"
binding = "conventions"
namespace = "gxtest"
declared_only = ["cc.Sequence"]
header_dirs = ["."]

[[class]]
name = "Probe"
parent = "cc.Node"
order = 1
methods = [
  { name = "useTrack", args = "unconverted TrackEntry" },
  { name = "setSequence", args = "cc.Sequence?" },
  { name = "getMaterial", returns = "PhysicsMaterial" },
  { name = "getNumbers", returns = "numbers" },
]
"""

    def test_a_module_of_its_own_is_checked_against_context_tables_and_emits_only_itself(self):
        with tempfile.TemporaryDirectory() as folder:
            base = write_tables(folder, {})["base"]
            table = os.path.join(folder, "conv.toml")
            with open(table, "w", encoding="utf-8") as f:
                f.write(self.TABLE)
            # The test module's classes are declared beside its table, not in the engine.
            with open(os.path.join(folder, "Probe.h"), "w", encoding="utf-8") as f:
                f.write("class Probe {\n  void useTrack(TrackEntry* entry);\n  void setSequence(Sequence* s);\n"
                        "  PhysicsMaterial getMaterial();\n  std::vector<float> getNumbers();\n};\n")
            out, registry, manifest = (os.path.join(folder, n) for n in ("out.cpp", "registry.cpp", "m.lua"))
            self.assertEqual(run_generator(["table", table, out]), (0, ""))
            self.assertEqual(run_generator(["registry", registry, manifest, table, "--with", base]), (0, ""))
            with open(out, encoding="utf-8") as f:
                source = f.read()
            with open(registry, encoding="utf-8") as f:
                modules = f.read()
            with open(manifest, encoding="utf-8") as f:
                listed = f.read()
            self.assertIn("[](gxtest::Probe* self, gx::lua::NoConversion<gxtest::TrackEntry> a1) -> decltype(auto) "
                          "{ return self->useTrack(a1.object); }", source)
            self.assertIn("int register_all_gx_conventions(lua_State* L)", modules)
            self.assertIn('gx::lua::registerModule(L, "conv", registrations)', modules)
            self.assertNotIn("register_all_gx(", modules)
            self.assertIn('null_only = { "cc.Sequence" }', listed)
            self.assertNotIn('class = "Node"', listed)


if __name__ == "__main__":
    unittest.main()
