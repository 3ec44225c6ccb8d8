#!/usr/bin/env python3
"""Turns the binding tables (TOML) into the C++ of the generated Lua bindings.

Each table file describes a group of classes of one Lua module, registered by one binding
module: the Lua module's own by default, or the one the file names with `binding`, so that
several binding modules (physics, extension, skel...) can fill one Lua module. For every table file the
generator writes one C++ source holding one wrapper per method and one registration function
per class; the wrappers are one-line calls into the templates of
engine/scripting/lua-bindings/LuaBindingTemplates.h, which hold the argument counting,
conversion, error texts, overload trial and result pushing. A second step writes the module
functions (register_all_gx and its kin), which call every registration function of a module
in the order the tables give, parents first, and a Lua manifest of every entry that the
script tests read.

Files are rewritten only when their text changes, so editing one table recompiles only
the source that table emits.

Usage:
  bindgen.py table TABLE.toml OUT.cpp
  bindgen.py registry OUT.cpp MANIFEST.lua TABLE.toml... [--with CONTEXT.toml...]
  bindgen.py check TABLE.toml...
  bindgen.py library-sources TABLE.toml...
  bindgen.py library SOURCE OUT.inc TABLE.toml...
"""

import os
import re
import sys
import tomllib

# Lua module -> (C++ namespace of its engine classes, prefix of its function names).
MODULES = {
    "cc": ("gx", "gx"),
    "ccui": ("gx::ui", "gx_ui"),
    # The editor's classes: their native names carry "gx_studio" (lua_gx_studio_Timeline_addFrame).
    "ccs": ("studio", "gx_studio"),
    "sp": ("skel", "skel"),
    "ccexp": ("gx::experimental", "gx_experimental"),
}

# The order in which the binding modules open in a Lua state: LuaStack::init's list, then the
# entry points the shell calls (the UI module's opens experimental_video after the widgets). A
# parent registered by another binding module must come from one that opens earlier. A binding
# module not listed here (a test's own) opens after all of them.
STARTUP_SEQUENCE = ["cc", "experimental", "physics", "simpleaudio", "network", "ccb", "ccs", "ccui",
                    "experimental_video", "extension", "skel", "audioengine"]


def startup_place(binding):
    return STARTUP_SEQUENCE.index(binding) if binding in STARTUP_SEQUENCE else len(STARTUP_SEQUENCE)


# Value families: table spelling -> C++ type the wrapper converts into. The engine receives
# the converted value as it is, except where ENGINE_ARG says otherwise.
VALUE_TYPES = {
    "float": "float",
    "double": "double",
    "int": "int",
    "short": "int",
    "unsigned int": "unsigned int",
    "unsigned short": "unsigned short",
    "unsigned char": "unsigned char",
    "long": "ssize_t",
    "bool": "bool",
    "string": "std::string",
    "const char*": "std::string",
    "Vec2": "gx::Vec2",
    "Vec3": "gx::Vec3",
    "Vec4": "gx::Vec4",
    "Size": "gx::Size",
    "Rect": "gx::Rect",
    "Color3B": "gx::Color3B",
    "Color4B": "gx::Color4B",
    "Color4F": "gx::Color4F",
    "BlendFunc": "gx::BlendFunc",
    "Mat4": "gx::Mat4",
    "AffineTransform": "gx::AffineTransform",
    "Value": "gx::Value",
    "ValueMap": "gx::ValueMap",
    "ValueVector": "gx::ValueVector",
    "ValueMapIntKey": "gx::ValueMapIntKey",
    "strings": "std::vector<std::string>",
    "floats": "std::vector<float>",
    "ints": "std::vector<int>",
    "FontDefinition": "gx::FontDefinition",
    "TTFConfig": "gx::TTFConfig",
    "GLContextAttrs": "gx::GLContextAttrs",
    "function": "gx::lua::Unread",
    "points": "gx::lua::PointList",
    "AnimationInfo": "studio::timeline::AnimationInfo",
    "PhysicsMaterial": "gx::PhysicsMaterial",
}

# How a converted value reaches the engine when not as it is ("{}" is the value).
ENGINE_ARG = {
    "const char*": "{}.c_str()",
    "function": "nullptr",
    "points": "{}.array",
}

# How an engine result reaches its value family when not as it is ("{}" is the call).
ENGINE_RESULT = {
    "points": "gx::lua::PointList{{{}}}",
    "PhysicsContactData": "gx::lua::ContactDataResult{{{}}}",
}

# Result spellings that push a plain value (the C++ result type decides how): "numbers" is an
# array of numbers from a vector of them, "PhysicsContactData" the contact-data table (nil for
# none).
VALUE_RESULTS = set(VALUE_TYPES) | {"ccvalue", "numbers", "PhysicsContactData"}


class TableError(Exception):
    pass




def require(data, key, where):
    """data[key], or a refusal naming where it is missing."""
    if key not in data:
        raise TableError(f"{where}: missing field {key!r}")
    return data[key]


def split_top(text, sep=","):
    """Splits at separators outside brackets and quotes."""
    parts, depth, quote, cur = [], 0, None, ""
    for ch in text:
        if quote:
            quote = None if ch == quote else quote
        elif ch in "\"'":
            quote = ch
        elif ch in "(<[{":
            depth += 1
        elif ch in ")>]}":
            depth -= 1
        elif ch == sep and depth == 0:
            parts.append(cur.strip())
            cur = ""
            continue
        cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return parts


# Keys a table file may hold at its top level.
FILE_FIELDS = {"includes", "header_dirs", "module", "binding", "namespace", "declared_only", "class_names", "class",
               "library", "enums"}


class Context:
    """What a table file says about where its classes live."""

    def __init__(self, data, path):
        self.path = path
        unknown = set(data) - FILE_FIELDS
        if unknown:
            raise TableError(f"{path}: unknown file fields {sorted(unknown)}")
        self.module = data.get("module", "cc")
        if self.module in MODULES:
            self.namespace, self.prefix = MODULES[self.module]
        elif "namespace" in data and re.fullmatch(r"[a-z][a-z0-9_]*", self.module):
            # A Lua module of its own (a test's): its namespace and its prefix come from the file.
            self.namespace, self.prefix = data["namespace"], f"gx_{self.module}"
        else:
            raise TableError(f"{path}: unknown module {self.module!r}")
        # A binding module apart from the Lua module: its key names the wrappers, the class
        # registrations and the module function (lua_gx_physics_..., register_all_gx_physics).
        self.binding = data.get("binding")
        if self.binding is not None:
            if not re.fullmatch(r"[a-z][a-z0-9_]*", self.binding):
                raise TableError(f"{path}: binding {self.binding!r} is not a lower-case identifier")
            self.prefix = f"gx_{self.binding}"
        # A file's own namespace holds the classes it describes; the other classes it names
        # (parents, arguments, results of the module's core) stay in the module's.
        self.module_namespace = self.namespace
        self.namespace = data.get("namespace", self.namespace)
        self.own_classes = {c.get("name") for c in data.get("class", []) if isinstance(c, dict)}
        # Declared-only classes of the file's own namespace (unbound classes of its engine area).
        self.own_classes |= {n for n in data.get("declared_only", []) if isinstance(n, str) and "." not in n
                             and data.get("namespace") is not None}
        self.includes = data.get("includes", [])
        # Folders besides the engine's whose headers declare what the file binds (a test
        # module's classes), relative to the file.
        self.header_dirs = [os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(path)), d))
                            for d in data.get("header_dirs", [])]
        self.lua_types = {}  # C++ class -> Lua type name, for the type traits of the file
        # Classes of modules not built yet that a table may name: declared by the engine, no
        # object of them can exist, so an argument of such a class only takes nil.
        self.declared_only = {}  # Lua type name -> C++ class
        for spelled in data.get("declared_only", []):
            cpp = self.cpp_class(spelled)
            self.declared_only[self.lua_types[cpp]] = cpp
        # The values scripts may pass for the enumerations of the file's classes, one row per
        # enumeration: "low..high", or "any" for a bit set or an open range, whose every int
        # the enumeration holds (a scoped one, or one with a fixed underlying type).
        self.enums = []  # (C++ enumeration, low, high), low and high None for "any"
        for row in data.get("enums", []):
            if not isinstance(row, dict) or set(row) != {"type", "values"} or not isinstance(row["type"], str):
                raise TableError(f"{path}: an enums row is {{ type, values }}")
            values = row["values"]
            span = re.fullmatch(r"(-?\d+)\.\.(-?\d+)", values) if isinstance(values, str) else None
            if values != "any" and (span is None or int(span.group(1)) > int(span.group(2))):
                raise TableError(f"{path}: enum {row['type']}: values {values!r} is neither \"any\" nor \"low..high\"")
            low, high = (int(span.group(1)), int(span.group(2))) if span else (None, None)
            self.enums.append((self.qualified(row["type"]), low, high))
        # Classes that only deduced entries pass or return: the C++ names them, the file gives
        # their Lua names (a spelled row gives them by naming the class).
        self.class_names = set()
        for spelled in data.get("class_names", []):
            if not isinstance(spelled, str) or not re.fullmatch(r"[A-Za-z_][\w.]*", spelled):
                raise TableError(f"{path}: class_names holds {spelled!r}, which is no class name")
            self.class_names.add(self.lua_types.get(self.cpp_class(spelled)))
        self.where = path  # what a refusal names: the file, then the class once it is known

    def cpp_class(self, spelled):
        """'Node' -> 'gx::Node'; 'ccui.Widget' -> 'gx::ui::Widget'; 'Texture2D::X' as is."""
        if "." in spelled:
            module, name = spelled.split(".", 1)
            if module not in MODULES:
                raise TableError(f"{self.where}: unknown module in {spelled!r}")
            cpp, lua = f"{MODULES[module][0]}::{name}", spelled
        else:
            namespace = self.namespace if spelled in self.own_classes else self.module_namespace
            cpp, lua = f"{namespace}::{spelled}", f"{self.module}.{spelled}"
        self.lua_types[cpp] = lua
        return cpp

    def null_only(self, cpp):
        """The Lua type name of a class whose arguments take nil alone, or None."""
        return next((lua for lua, c in self.declared_only.items() if c == cpp), None)

    def qualified(self, spelled):
        """An engine type named in a table (enumerations, defaults) in the module's namespace."""
        return spelled if spelled.startswith(("gx::", "std::", "::")) else f"{self.namespace}::{spelled}"


class Param:
    """One script argument: its C++ carrier type and the expression the engine receives."""

    def __init__(self, ctx, spelled):
        default = None
        if "=" in spelled:
            spelled, default = (s.strip() for s in spelled.split("=", 1))
        self.spelled = spelled
        # The spelling the manifest gives: a class by its Lua type name ("cc.Node?").
        self.lua = spelled
        self.default = default
        engine = "{}"
        self.null_only = None  # the Lua type of an argument that only nil converts to
        self.default_engine = None  # how the engine receives the default, when not as the argument
        unconverted = re.fullmatch(r"unconverted ([A-Za-z_][\w:]*)", spelled)
        enum = re.fullmatch(r"int as (.+?)(?: in (?:(-?\d+)\.\.(-?\d+)|(any)))?", spelled)
        if unconverted:
            # A parameter no script value converts to (a runtime record): its form never calls.
            self.cpp = f"gx::lua::NoConversion<{ctx.qualified(unconverted.group(1))}>"
            engine = "{}.object"
        elif enum:
            # The enumeration's declared values (the tables' enums rows) are what it accepts;
            # "in low..high" narrows them for one argument, and "in any" takes every number for
            # an engine function that says what it does with the numbers no name gives.
            low, high, anything = enum.group(2), enum.group(3), enum.group(4)
            cpp_enum = ctx.qualified(enum.group(1))
            if low is not None:
                self.cpp = f"gx::lua::IntInRange<{low}, {high}>"
            else:
                self.cpp = "int" if anything else f"gx::lua::EnumArg<{cpp_enum}>"
            value = "{}.value" if low is not None else "{}"
            engine = f"static_cast<{cpp_enum}>({value})"
            self.default_engine = f"static_cast<{cpp_enum}>({{}})"
        elif spelled in VALUE_TYPES:
            self.cpp = VALUE_TYPES[spelled]
            engine = ENGINE_ARG.get(spelled, "{}")
        elif spelled.startswith("Vector<") and spelled.endswith(">"):
            element = ctx.cpp_class(spelled[7:-1])
            self.cpp = f"gx::Vector<{element}*>"
            self.lua = f"Vector<{ctx.lua_types[element]}>"
        elif re.fullmatch(r"[A-Za-z_][\w.:]*\??", spelled):
            nullable = spelled.endswith("?")
            cls = ctx.cpp_class(spelled.rstrip("?"))
            self.null_only = ctx.null_only(cls)
            if self.null_only and not nullable:
                raise TableError(f"{ctx.where}: {spelled} is declared only: its argument takes nil alone, "
                                 f"so the table spells it {spelled}?")
            self.cpp = f"gx::lua::Nullable<{cls}>" if nullable else f"{cls}*"
            self.lua = ctx.lua_types[cls] + ("?" if nullable else "")
            engine = "{}.object" if nullable else "{}"
        else:
            raise TableError(f"{ctx.where}: cannot read the argument type {spelled!r}")
        self.engine = engine

    def engine_expr(self, value):
        return self.engine.format(value)

    def default_expr(self):
        # A nullable object's default is the engine's pointer itself (`Node? = nullptr`).
        if self.cpp.startswith("gx::lua::Nullable<"):
            return self.default
        return (self.default_engine or self.engine).format(self.default)


class Form:
    """One accepted argument list and the engine call it leads to."""

    def __init__(self, params, calls, call, requires=None):
        self.params = params
        self.calls = calls
        self.call = call  # a C++ expression replacing the plain call, or None
        self.requires = requires  # a C++ condition the call needs, or None


def expand_defaults(params, where):
    """Counts from the parameters without default upward, each with the defaults it lacks."""
    first_default = next((i for i, p in enumerate(params) if p.default is not None), len(params))
    if any(p.default is None for p in params[first_default:]):
        raise TableError(f"{where}: a parameter without default follows one with a default")
    return [(params[:n], [p.default_expr() for p in params[n:]]) for n in range(first_default, len(params) + 1)]


class Method:
    KEYS = {"name", "kind", "args", "forms", "expects", "returns", "calls", "entry", "display", "call",
            "requires", "empties_instances", "collected", "manual", "deduce", "fast"}

    def __init__(self, ctx, cls, data):
        where = ctx.where
        unknown = set(data) - self.KEYS
        if unknown:
            raise TableError(f"{where}: unknown fields {sorted(unknown)}")
        self.kind = data.get("kind", "member")
        if self.kind not in ("member", "static", "constructor"):
            raise TableError(f"{where}: unknown kind {self.kind!r}")
        self.name = data.get("name", "new" if self.kind == "constructor" else None)
        if not self.name:
            raise TableError(f"{where}: missing field 'name' in an entry")
        where = f"{where}: {self.name}"
        # A hand-written function registered under this name: a C++ expression naming a
        # lua_CFunction. With forms of its own the row still generates its wrapper, which the
        # hand-written one replaces; "{generated}" in the expression names that wrapper, for a
        # replacement that hands the calls it does not take to it.
        self.manual = data.get("manual")
        self.generated = "manual" not in data or "args" in data or "forms" in data or data.get("deduce") is True
        if self.manual is not None and (not isinstance(self.manual, str) or not self.manual.strip()):
            raise TableError(f"{where}: manual names no function")
        if not self.generated:
            extra = set(data) - {"name", "kind", "manual"}
            if extra:
                raise TableError(f"{where}: a hand-written entry takes no {sorted(extra)}")
            self.overloaded, self.forms, self.expects, self.returns, self.empties = False, [], 0, None, False
            self.collected = False
            self.display = f"{cls.lua_type}:{self.name}"
            self.wrapper = None
            self.falls_back = False
            return
        self.calls = data.get("calls", self.name)
        self.returns = data.get("returns")
        self.empties = data.get("empties_instances", False)
        # A constructor of a plain record whose object belongs to its userdata.
        self.collected = data.get("collected", False)
        if self.collected and self.kind != "constructor":
            raise TableError(f"{where}: only a constructor's object is collected")
        if self.kind == "constructor":
            entry = "constructor"
            self.display = f"{cls.lua_type}:{cls.name}"
        else:
            entry = data.get("entry", self.calls)
            display = data.get("display", self.calls)
            self.display = f"{cls.lua_type}:{display}"
        self.wrapper = f"lua_{ctx.prefix}_{cls.name}_{entry}"
        self.falls_back = self.manual is not None and "{generated}" in self.manual
        if self.manual is not None:
            self.manual = self.manual.replace("{generated}", self.wrapper)
        self.result_cpp = self._result_type(ctx)
        # The engine method's own type gives the parameters and the result; the table keeps the
        # count, which the compiler checks against it.
        self.deduce = data.get("deduce", False)
        if self.deduce:
            extra = set(data) & {"args", "forms", "returns", "call", "requires", "entry", "collected"}
            if extra or self.kind == "constructor":
                raise TableError(f"{where}: a deduced entry takes no {sorted(extra) or ['constructor kind']}")
            if not re.fullmatch(r"[A-Za-z_]\w*", self.calls):
                # A qualified name would call one class's version; its member pointer dispatches.
                raise TableError(f"{where}: a deduced entry calls a plain method name, not {self.calls!r}")
            if not isinstance(data.get("expects"), int):
                raise TableError(f"{where}: a deduced entry needs expects, its count of arguments")
            self.overloaded = False
            self.expects = data["expects"]
            self.forms = [(Form([None] * self.expects, self.calls, None), [])]
            self.source = f"{os.path.basename(ctx.path)}: {self.display}"
            return
        if "forms" in data:
            if "args" in data or "expects" not in data:
                raise TableError(f"{where}: overloads need forms and expects, not args")
            self.overloaded = True
            self.expects = data["expects"]
            self.forms = []
            for form in data["forms"]:
                spec = form if isinstance(form, dict) else {"args": form}
                params = [Param(ctx, a) for a in split_top(spec.get("args", ""))]
                requires = spec.get("requires", data.get("requires"))
                for taken, defaults in expand_defaults(params, where):
                    self.forms.append((Form(taken, spec.get("calls", self.calls), spec.get("call"), requires),
                                       defaults))
        else:
            self.overloaded = False
            params = [Param(ctx, a) for a in split_top(data.get("args", ""))]
            self.forms = [(Form(taken, self.calls, data.get("call"), data.get("requires")), defaults)
                          for taken, defaults in expand_defaults(params, where)]
            self.expects = len(self.forms[0][0].params)
            if "expects" in data and data["expects"] != self.expects:
                raise TableError(f"{where}: expects differs from the smallest count")

    def _result_type(self, ctx):
        r = self.returns
        if not r or r in VALUE_RESULTS or r.startswith(("Vector<", "Map<")) or re.fullmatch(r"int|float|double|bool", r):
            if r and r.startswith(("Vector<", "Map<")):
                ctx.cpp_class(r[r.index("<") + 1:-1])
            return None
        return ctx.cpp_class(r) + "*"

    def counts(self):
        return sorted({len(f.params) for f, _ in self.forms})

    def null_only(self):
        """The Lua types of arguments that take nil alone: the engine function gets null."""
        return sorted({p.null_only for f, _ in self.forms for p in f.params if p is not None and p.null_only})


# The shapes of a member's fast path (`fast`): its engine method's parameters and result, the
# shape's name in LuaFastCalls.h and the member-pointer type that picks the engine method.
FAST_SHAPES = {
    "float, float": ("SetTwoNumbers", "fastSetTwoNumbers", "void ({cls}::*)(float, float)"),
    "float": ("SetNumber", "fastSetNumber", "void ({cls}::*)(float)"),
    "returns float": ("GetNumber", "fastGetNumber", "float ({cls}::*)() const"),
}


def fast_shape(method, spec, where):
    """The fast path of an entry, or None: a generated member with a form of exactly that shape."""
    shape = spec.get("fast")
    if shape is None:
        return None
    where = f"{where}: {method.name}"
    if shape not in FAST_SHAPES:
        raise TableError(f"{where}: fast is none of {sorted(FAST_SHAPES)}")
    if method.kind != "member" or not method.generated or method.manual is not None:
        raise TableError(f"{where}: only a generated member has a fast path")
    getter = shape == "returns float"
    wanted = [] if getter else split_top(shape)
    if method.deduce:
        # The compiler checks the engine method's type through the entry's member pointer.
        if method.expects != len(wanted):
            raise TableError(f"{where}: fast {shape!r} differs from the entry's count")
        return shape
    if getter != (method.returns == "float"):
        raise TableError(f"{where}: fast {shape!r} differs from the entry's result")
    if not any([p.spelled for p in f.params] == wanted and f.calls == method.calls and not f.call
               and not f.requires and not d for f, d in method.forms):
        raise TableError(f"{where}: no form of the entry is fast {shape!r}")
    return shape


class Class:
    KEYS = {"name", "type", "parent", "order", "methods", "interface", "collector", "fast_receiver",
            "unregistered_parent"}

    def __init__(self, ctx, data, index):
        self.path = ctx.path
        self.name = require(data, "name", f"{ctx.path}: class #{index + 1}")
        self.module = ctx.module
        # The binding module that registers the class, and its function-name prefix.
        self.binding = ctx.binding or ctx.module
        self.prefix = ctx.prefix
        self.lua_type = f"{ctx.module}.{self.name}"
        ctx.where = f"{ctx.path}: {self.lua_type}"
        unknown = set(data) - self.KEYS
        if unknown:
            raise TableError(f"{ctx.where}: unknown class fields {sorted(unknown)}")
        self.cpp = ctx.qualified(data.get("type", self.name))
        ctx.lua_types[self.cpp] = self.lua_type
        parent = data.get("parent", "")
        self.parent = (parent if "." in parent else f"{ctx.module}.{parent}") if parent else ""
        # A parent that names no class: tolua records the name for the type test, and the class
        # inherits no functions.
        self.unregistered_parent = data.get("unregistered_parent", False)
        if self.unregistered_parent and not parent:
            raise TableError(f"{ctx.where}: unregistered_parent without a parent")
        self.order = require(data, "order", ctx.where)
        if not isinstance(self.order, int):
            raise TableError(f"{ctx.where}: order is no integer")
        # An interface that bound classes implement as a second base: its members take any
        # live engine object that implements it.
        self.interface = data.get("interface", False)
        # Objects that belong to Lua: the collector tolua runs for the objects a function marks
        # for collection (none by default: the engine's objects are never deleted by Lua).
        self.collector = data.get("collector", "")
        self.register = f"lua_register_{ctx.prefix}_{self.name}"
        named_before = set(ctx.lua_types.values())
        self.methods = [Method(ctx, self, m) for m in data.get("methods", [])]
        # Objects of exactly this class take the fast paths of the members marked `fast`.
        self.fast_receiver = data.get("fast_receiver", False)
        if not isinstance(self.fast_receiver, bool):
            raise TableError(f"{ctx.where}: fast_receiver is no boolean")
        for m, spec in zip(self.methods, data.get("methods", [])):
            m.fast = fast_shape(m, spec, ctx.where)
        # The classes this one's entries name first in the file, for the check that some
        # table describes them.
        self.names_classes = set(ctx.lua_types.values()) - named_before
        seen = set()
        for m in self.methods:
            if m.name in seen:
                raise TableError(f"{ctx.where}: registers the name {m.name!r} twice")
            seen.add(m.name)
        ctx.where = ctx.path


class LibraryFunction:
    """One function of a library: its Lua name, the hand-written function it binds (a C++
    expression read where the library's source defines it) and the name its errors carry."""

    KEYS = {"name", "manual", "errors"}

    def __init__(self, where, data, error_names):
        if not isinstance(data, dict):
            raise TableError(f"{where}: a function is a row {{ name, manual }}, not {data!r}")
        unknown = set(data) - self.KEYS
        if unknown:
            raise TableError(f"{where}: unknown function fields {sorted(unknown)}")
        self.name = require(data, "name", f"{where}: a function")
        if not isinstance(self.name, str) or not self.name:
            raise TableError(f"{where}: a function without a name")
        self.manual = require(data, "manual", f"{where}: {self.name}")
        if not isinstance(self.manual, str) or not self.manual.strip():
            raise TableError(f"{where}: {self.name}: manual names no function")
        if "errors" in data and not error_names:
            raise TableError(f"{where}: {self.name}: errors names nothing in a library without error_names")
        # The name the function's errors carry (its closure's upvalue), or None for a plain one.
        self.errors = data.get("errors", self.name) if error_names else None


class Library:
    """Script functions that live outside the bound classes (the GL function table, a module's
    helper table, globals, a class written by hand): each a row naming its hand-written
    function. The generator writes their registration into a fragment that the source defining
    the functions includes, as the function `registered_by`, so nothing is registered by hand
    and the manifest holds every Lua name the engine registers."""

    KEYS = {"name", "registered_by", "source", "error_names", "functions", "lua_type", "base",
            "collector", "engine_type", "declares", "variables"}

    def __init__(self, ctx, data, index):
        self.path = ctx.path
        self.name = require(data, "name", f"{ctx.path}: library #{index + 1}")
        where = f"{ctx.path}: library {self.name}"
        unknown = set(data) - self.KEYS
        if unknown:
            raise TableError(f"{where}: unknown library fields {sorted(unknown)}")
        if not re.fullmatch(r"_G|[A-Za-z_]\w*(?:\.[A-Za-z_]\w*)*", self.name):
            raise TableError(f"{where}: the name is no Lua path")
        self.registered_by = require(data, "registered_by", where)
        if not re.fullmatch(r"(?:\w+::)*\w+", self.registered_by):
            raise TableError(f"{where}: registered_by {self.registered_by!r} is no function name")
        # The engine source that defines the functions and includes the generated fragment.
        self.source = require(data, "source", where)
        rows = require(data, "functions", where)
        if not isinstance(rows, list) or not rows:
            raise TableError(f"{where}: functions is no list of rows")
        self.rows = [LibraryFunction(where, row, data.get("error_names", False)) for row in rows]
        self.functions = [row.name for row in self.rows]
        seen = set()
        for function in self.functions:
            if function in seen:
                raise TableError(f"{where}: lists the name {function!r} twice")
            seen.add(function)
        # A class written by hand: its tolua type, parent, collector, engine class and a type
        # to declare first; variables are its fields.
        self.lua_type = data.get("lua_type")
        class_only = {"base", "collector", "engine_type", "declares", "variables"} & set(data)
        if class_only and self.lua_type is None:
            raise TableError(f"{where}: {sorted(class_only)} belong to a class, which names its lua_type")
        self.base = data.get("base", "")
        self.collector = data.get("collector")
        self.engine_type = data.get("engine_type")
        self.declares = data.get("declares")
        self.variables = data.get("variables", [])
        for variable in self.variables:
            if not isinstance(variable, dict) or set(variable) - {"name", "get", "set"} or "get" not in variable:
                raise TableError(f"{where}: a variable is a row {{ name, get, set }}")
            require(variable, "name", f"{where}: a variable")


def load(path, with_libraries=False):
    with open(path, "rb") as f:
        try:
            data = tomllib.load(f)
        except tomllib.TOMLDecodeError as e:
            raise TableError(f"{path}: {e}") from None
    ctx = Context(data, path)
    classes = [Class(ctx, c, i) for i, c in enumerate(data.get("class", []))]
    for cls in classes:
        cls.declared_only = ctx.declared_only
        # The names class_names gives are checked as the ones rows name are.
        cls.names_classes |= ctx.class_names
    ctx.libraries = [Library(ctx, lib, i) for i, lib in enumerate(data.get("library", []))]
    return ctx, classes


# ---------------------------------------------------------------------------------------------
# C++ emission
# ---------------------------------------------------------------------------------------------

def lambda_for(method, cls, form, defaults):
    # A parameter the engine does not receive (a callback) stays unnamed.
    params = [f"{p.cpp} a{i + 1}" if "{}" in p.engine else p.cpp for i, p in enumerate(form.params)]
    values = [p.engine_expr(f"a{i + 1}") for i, p in enumerate(form.params)] + defaults
    if method.kind == "member":
        params.insert(0, f"{cls.cpp}* self")
    if form.call:
        body = form.call
    elif method.kind == "member":
        body = f"self->{form.calls}({', '.join(values)})"
    elif method.kind == "static":
        body = f"{cls.cpp}::{form.calls}({', '.join(values)})"
    elif values:
        body = f"new {cls.cpp}({', '.join(values)})"
    else:
        body = f"gx::lua::constructed<{cls.cpp}>()"
    if not form.call and method.returns in ENGINE_RESULT:
        body = ENGINE_RESULT[method.returns].format(body)
    result = f" -> {method.result_cpp}" if method.result_cpp and method.kind != "constructor" else " -> decltype(auto)"
    call = f"[]({', '.join(params)}){result} {{ return {body}; }}"
    if not form.requires:
        return call
    # The condition sees the receiver and every converted argument, used or not.
    checked = [f"[[maybe_unused]] {p.cpp} const& a{i + 1}" for i, p in enumerate(form.params)]
    if method.kind == "member":
        checked.insert(0, f"[[maybe_unused]] {cls.cpp}* self")
    return f"gx::lua::guarded([]({', '.join(checked)}) -> bool {{ return {form.requires}; }}, {call})"


def wrapper_source(method, cls):
    kind = {"member": "Member", "static": "Static", "constructor": "Constructor"}[method.kind]
    mode = "Overloaded" if method.overloaded else "Single"
    self_type = cls.cpp if method.kind == "member" else "void"
    flags = [flag for flag, on in (("gx::lua::EmptiesInstances", method.empties),
                                   ("gx::lua::CollectedRecord", method.collected),
                                   ("gx::lua::ReceiverByInterface", cls.interface and method.kind == "member")) if on]
    empties = f", {' | '.join(flags)}" if flags else ""
    entry = (f'{{"{cls.lua_type}", "{method.display}", "{method.wrapper}", '
             f"gx::lua::Kind::{kind}, gx::lua::Mode::{mode}, {method.expects}{empties}}}")
    if method.deduce:
        owner = cls.cpp if method.kind == "member" else cls.cpp
        form = f"gx::lua::MethodForm<&{owner}::{method.calls}>{{}}"
        arity = f"gx::lua::scriptArity<{self_type}, gx::lua::MethodForm<&{owner}::{method.calls}>>()"
        check = (f'static_assert({arity} == {method.expects}, '
                 f'"{method.source} takes {method.expects} arguments in its table");')
        return (f"int {method.wrapper}(lua_State* L) {{ {check} "
                f"return gx::lua::bind<{self_type}>(L, {entry}, {form}); }}")
    lambdas = ", ".join(lambda_for(method, cls, f, d) for f, d in method.forms)
    return (f"int {method.wrapper}(lua_State* L) {{ "
            f"return gx::lua::bind<{self_type}>(L, {entry}, {lambdas}); }}")


def registration_source(cls):
    # A hand-written entry takes the place of the generated one of its name, and a member with
    # a fast route is registered as its route over its wrapper.
    # "new" first, then the members, then the statics, each group in the table's order.
    kind_order = {"constructor": 0, "member": 1, "static": 2}
    generated = sorted((m for m in cls.methods if m.generated and m.manual is None and not m.fast),
                       key=lambda m: kind_order[m.kind])
    manual = [m for m in cls.methods if m.manual is not None]
    fast = [m for m in cls.methods if m.fast]
    lines = [f"int {cls.register}(lua_State* L) {{", "  static const luaL_Reg methods[] = {"]
    lines += [f'      {{"{m.name}", {m.wrapper}}},' for m in generated]
    lines += ["      {nullptr, nullptr}};"]
    lines += ["  static const luaL_Reg manual[] = {"]
    lines += [f'      {{"{m.name}", {m.manual}}},' for m in manual]
    lines += ["      {nullptr, nullptr}};"]
    if fast:
        lines += ["  static const gx::lua::FastCall fast[] = {"]
        for m in fast:
            shape, entry, pointer = FAST_SHAPES[m.fast]
            method = f"static_cast<{pointer.format(cls=cls.cpp)}>(&{cls.cpp}::{m.calls})"
            lines += [f'      {{"{m.name}", {m.wrapper}, gx::lua::FastShape::{shape}, '
                      f"gx::lua::fastEntry(&gx::lua::{entry}<{cls.cpp}, {method}>)}},"]
        lines += ["      {nullptr, nullptr, gx::lua::FastShape::SetNumber, nullptr}};"]
    info = [f'"{cls.lua_type}"', f'"{cls.name}"', f'"{cls.parent}"', f"typeid({cls.cpp}).name()"]
    if cls.collector or cls.fast_receiver:
        info.append(cls.collector or "nullptr")
    if cls.fast_receiver:
        info.append("true")
    lists = "methods, manual, fast" if fast else "methods, manual"
    lines += [f"  return gx::lua::registerClass(L, {{{', '.join(info)}}}, {lists});", "}"]
    return "\n".join(lines)


def guarded_once(line, name):
    guard = re.sub(r"\W", "_", name)
    return f"#ifndef {guard}\n#define {guard}\n{line}\n#endif"


def table_source(path, ctx, classes):
    out = [f"// Generated by tools/bindgen/bindgen.py from {os.path.basename(path)}: edit the table, not this file.",
           '#include "scripting/lua-bindings/LuaBindingTemplates.h"',
           f'#include "{ENUMS_HEADER}"',
           '#include "scripting/lua-bindings/LuaFastCalls.h"', ""]
    out += [f'#include "{inc}"' for inc in ctx.includes]
    # Defaults and quirk calls in the tables name engine types without their namespace.
    out += ["", f"using namespace {ctx.namespace};", ""]
    # Guarded, because the build may compile several generated sources as one unit, and a
    # class's specialisation must then be made once.
    out += [guarded_once(f'GX_LUA_TYPE({cpp}, "{lua}");', "GX_LUA_TYPE_" + cpp)
           for cpp, lua in sorted(ctx.lua_types.items())]
    out += [guarded_once(f"GX_LUA_DECLARED_ONLY({cpp});", "GX_LUA_DECLARED_ONLY_" + cpp)
            for cpp in sorted(ctx.declared_only.values())]
    out += [""]
    for cls in classes:
        out += [f"// {cls.lua_type}"]
        out += [wrapper_source(m, cls) for m in cls.methods if m.generated]
        out += [registration_source(cls), ""]
    return "\n".join(out)


# The engine's sources, whose headers say which classes exist.
ENGINE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "engine")


def engine_class_names(engine_dir):
    """The names of the classes and structs the engine's headers declare or define."""
    return EngineIndex(engine_dir).classes


# Declarations in a header: classes and structs (also those a macro declares from its first
# argument, GX_EASE_CLASS(EaseIn, ...)), and every name written before an opening parenthesis,
# which covers the functions and methods it declares.
CLASS_DECLARATION = re.compile(r"\b(?:class|struct)\s+(?:\w+_DLL\s+)?(\w+)")
MACRO_CLASS = re.compile(r"^\s*GX_\w*(?:CLASS|TRANSITION\w*|PRESET)\((\w+)", re.MULTILINE)
CALLABLE = re.compile(r"\b([A-Za-z_]\w*)\s*\(")


class EngineIndex:
    """What the engine's headers declare, so that a name a table misspells is refused by the
    generator instead of failing the compiler in the generated source."""

    def __init__(self, *dirs):
        self.dirs = dirs
        self.classes = set()
        self.functions = set()
        self._header_functions = {}
        for folder in dirs:
            for root, _, files in os.walk(folder):
                for name in files:
                    if name.endswith(".h"):
                        text = self._read(os.path.join(root, name))
                        self.classes.update(CLASS_DECLARATION.findall(text))
                        self.classes.update(MACRO_CLASS.findall(text))
                        self.functions.update(CALLABLE.findall(text))

    @staticmethod
    def _read(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def declared_in(self, include):
        """The names a header of the engine (as a table includes it) declares as functions."""
        if include not in self._header_functions:
            paths = [os.path.join(folder, include) for folder in self.dirs]
            self._header_functions[include] = {name for path in paths if os.path.isfile(path)
                                               for name in CALLABLE.findall(self._read(path))}
        return self._header_functions[include]


_engine_index = None


def engine_index():
    global _engine_index
    if _engine_index is None:
        _engine_index = EngineIndex(ENGINE_DIR)
    return _engine_index


def manual_function(expression):
    """The function a `manual` expression names: 'gx::lua_gl::setBlendFunc<Sprite, f>' ->
    'setBlendFunc'."""
    head = expression.split("<", 1)[0].strip()
    match = re.fullmatch(r"(?:::)?(?:\w+::)*(\w+)", head)
    return match.group(1) if match else None


def check_engine_names(ctx, classes, index=None):
    """Every engine class a table describes, every engine method a generated entry calls and
    every hand-written function a row names is declared where the generated source will look
    for it: the classes and methods in the engine's headers, a hand-written function in a
    header the table includes. A misspelling is refused here, naming the file and the class."""
    if index is None:
        index = EngineIndex(ENGINE_DIR, *ctx.header_dirs) if ctx.header_dirs else engine_index()

    def declared(expression):
        function = manual_function(expression)
        return function is not None and any(function in index.declared_in(inc) for inc in ctx.includes)

    for library in getattr(ctx, "libraries", []):
        if not declared(library.registered_by):
            raise TableError(f"{ctx.path}: library {library.name}: the registration function "
                             f"{library.registered_by!r} is declared in none of the file's includes")
        source = os.path.join(ENGINE_DIR, library.source)
        if not os.path.isfile(source):
            raise TableError(f"{ctx.path}: library {library.name}: no engine source {library.source!r}")
        defined = set(CALLABLE.findall(index._read(source))) | set(re.findall(r"\b\w+\b", index._read(source)))
        for row in library.rows:
            function = manual_function(row.manual)
            if function not in defined and not declared(row.manual):
                raise TableError(f"{ctx.path}: library {library.name}: {row.name}: the hand-written function "
                                 f"{row.manual!r} is in neither {library.source} nor the file's includes")
    for cls in classes:
        where = f"{ctx.path}: {cls.lua_type}"
        engine_class = cls.cpp.split("::")[-1]
        if engine_class not in index.classes:
            raise TableError(f"{where}: the engine declares no class {cls.cpp}")
        for m in cls.methods:
            if m.manual is not None:
                if not declared(m.manual):
                    raise TableError(f"{where}: {m.name}: the hand-written function {m.manual!r} is declared in "
                                     f"none of the file's includes")
            if not m.generated or m.kind == "constructor":
                continue
            for form, _ in m.forms:
                if form.call is None and form.calls not in index.functions:
                    raise TableError(f"{where}: {m.name}: the engine declares no method {form.calls!r}")


def check_module_order(classes, engine_names=None):
    """Orders are unique within a binding module, every parent is registered earlier in its
    binding module or by a binding module that opens earlier (STARTUP_SEQUENCE), and every class a table names is described by a table or
    declared by the engine (a misspelt name is neither); a class a table declares only is
    described by none."""
    if engine_names is None:
        engine_names = engine_index().classes
    by_lua = {}
    for cls in classes:
        if cls.lua_type in by_lua:
            raise TableError(f"{cls.path}: {cls.lua_type} is described twice (also in {by_lua[cls.lua_type].path})")
        by_lua[cls.lua_type] = cls
    for cls in classes:
        for lua_type in sorted(cls.declared_only):
            if lua_type in by_lua:
                raise TableError(f"{cls.path}: {lua_type} is declared only, but {by_lua[lua_type].path} describes it")
        for lua_type in sorted(cls.names_classes):
            if lua_type not in by_lua and lua_type.split(".")[-1].split("::")[-1] not in engine_names:
                raise TableError(f"{cls.path}: {cls.lua_type}: names the class {lua_type}, which no table "
                                 f"describes and the engine does not declare")
    by_binding = {}
    for cls in classes:
        by_binding.setdefault(cls.binding, []).append(cls)
    for binding, members in by_binding.items():
        modules = {c.module for c in members}
        if len(modules) != 1:
            raise TableError(f"{members[0].path}: binding module {binding}: its classes name more than one Lua "
                             f"module ({', '.join(sorted(modules))})")
        by_order = {}
        for cls in members:
            if cls.order in by_order:
                raise TableError(f"{cls.path}: {cls.lua_type}: binding module {binding} has the order {cls.order} "
                                 f"already ({by_order[cls.order].lua_type})")
            by_order[cls.order] = cls
        for cls in members:
            if not cls.parent:
                continue
            parent = by_lua.get(cls.parent)
            if cls.unregistered_parent:
                if parent is not None:
                    raise TableError(f"{cls.path}: {cls.lua_type}: its parent {cls.parent} is said to name no class, "
                                     f"but {parent.path} describes it")
                continue
            if parent is None:
                raise TableError(f"{cls.path}: {cls.lua_type}: its parent {cls.parent} is in no table")
            if parent.binding == cls.binding and parent.order >= cls.order:
                raise TableError(f"{cls.path}: {cls.lua_type}: its parent {cls.parent} is registered after it")
            if startup_place(parent.binding) > startup_place(cls.binding):
                raise TableError(f"{cls.path}: {cls.lua_type}: its parent {cls.parent} is registered by binding "
                                 f"module {parent.binding}, which opens after {cls.binding}")
    return {b: sorted(members, key=lambda c: c.order) for b, members in by_binding.items()}


def registry_source(modules):
    out = ["// Generated by tools/bindgen/bindgen.py from the binding tables: edit the tables, not this file.",
           '#include "scripting/lua-bindings/GeneratedBindings.h"', "",
           '#include "scripting/lua-bindings/LuaBindingTemplates.h"', ""]
    for _, members in sorted(modules.items()):
        out += [f"int {c.register}(lua_State* L);" for c in members]
        out += ["", f"int register_all_{members[0].prefix}(lua_State* L) {{",
                "  static const lua_CFunction registrations[] = {"]
        out += [f"      {c.register}," for c in members]
        out += ["      nullptr};", f'  return gx::lua::registerModule(L, "{members[0].module}", registrations);', "}", ""]
    return "\n".join(out)


# The enumerations' declared values, beside the registry source: every table's source
# includes it, so an enumeration is declared once whichever tables pass it.
ENUMS_HEADER = "lua_gx_enums.h"


def enums_source(contexts):
    declared = {}
    for ctx in contexts:
        for cpp, low, high in ctx.enums:
            if cpp in declared:
                raise TableError(f"{ctx.path}: enum {cpp} is declared again (first in {declared[cpp][0].path})")
            declared[cpp] = (ctx, low, high)
    includes = sorted({inc for ctx, _, _ in declared.values() for inc in ctx.includes})
    out = ["// Generated by tools/bindgen/bindgen.py from the binding tables: edit the tables, not this file.",
           "#pragma once", "", '#include "scripting/lua-bindings/LuaBindingTemplates.h"', ""]
    out += [f'#include "{inc}"' for inc in includes] + [""]
    for cpp, (_, low, high) in sorted(declared.items()):
        out.append(f"GX_LUA_ENUM_ANY({cpp});" if low is None else f"GX_LUA_ENUM_RANGE({cpp}, {low}, {high});")
    return "\n".join(out) + "\n"


def lua_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def check_libraries(contexts, classes):
    """A library is no class the tables describe, and no name of it is listed twice (several
    registration functions may set names of one library: globals, a class's additions)."""
    described = {c.lua_type for c in classes}
    listed = {}  # (library, function) -> the library entry listing it
    libraries = []
    for ctx in contexts:
        for library in ctx.libraries:
            if library.name in described:
                raise TableError(f"{library.path}: library {library.name} is a class a table describes")
            for function in library.functions:
                other = listed.get((library.name, function))
                if other is not None:
                    raise TableError(f"{library.path}: library {library.name} lists {function!r} twice (also in "
                                     f"{other.path})")
                listed[(library.name, function)] = library
            libraries.append(library)
    return sorted(libraries, key=lambda lib: (lib.name, lib.registered_by))


def check_library_groups(libraries):
    """The libraries one function registers live in one source, which defines that function."""
    groups = {}
    for library in libraries:
        first = groups.setdefault(library.registered_by, library)
        if first.source != library.source:
            raise TableError(f"{library.path}: library {library.name}: {library.registered_by} registers "
                             f"{first.name} from {first.source} already; one function registers one source's rows")


def lua_form(form):
    """One accepted argument list as the manifest gives it: { "cc.Sprite?", "int" }."""
    if not form.params:
        return "{}"
    return f"{{ {', '.join(lua_string(p.lua) for p in form.params)} }}"


def manifest_source(modules, libraries=()):
    """Every Lua name the tables register, with what its wrong-count error says, for the
    script tests. A hand-written entry carries `manual`, the function registered; when it
    replaced a generated wrapper that it hands other calls to, `falls_back` is true. A spelled
    generated entry lists its argument lists in `forms`. The names hand-written registration
    functions set outside the class tables follow as `libraries`, by Lua path ("_G" for
    globals)."""
    out = ["-- Generated by tools/bindgen/bindgen.py from the binding tables.", "return {"]
    for _, members in sorted(modules.items()):
        for cls in members:
            out.append(f"  {{ module = {lua_string(cls.module)}, binding = {lua_string(cls.binding)}, "
                       f"class = {lua_string(cls.name)}, "
                       f"parent = {lua_string(cls.parent)}, order = {cls.order}, methods = {{")
            for m in cls.methods:
                fields = [f"name = {lua_string(m.name)}", f"kind = {lua_string(m.kind)}"]
                if m.manual is not None:
                    fields += [f"manual = {lua_string(m.manual)}", f"falls_back = {str(m.falls_back).lower()}"]
                if m.generated:
                    counts = ", ".join(str(c) for c in m.counts())
                    fields += [f"overloaded = {str(m.overloaded).lower()}", f"display = {lua_string(m.display)}",
                               f"wrapper = {lua_string(m.wrapper)}", f"expects = {m.expects}",
                               f"counts = {{ {counts} }}"]
                    if m.null_only():
                        # Arguments of classes no module registers: the engine function gets null.
                        fields += [f"null_only = {{ {', '.join(lua_string(n) for n in m.null_only())} }}"]
                    if not m.deduce:
                        # The argument lists a spelled entry accepts, in try order, each as the table
                        # spells its types with classes by their Lua names (defaults expanded): the
                        # script sweeps build calls that reach the engine from them. A deduced entry's types are the engine
                        # method's own, which only the compiler reads.
                        fields += [f"forms = {{ {', '.join(lua_form(f) for f, _ in m.forms)} }}"]
                out.append(f"    {{ {', '.join(fields)} }},")
            out.append("  } },")
    out.append("  libraries = {")
    for library in libraries:
        names = ", ".join(lua_string(f) for f in library.functions)
        out.append(f"    {{ name = {lua_string(library.name)}, registered_by = {lua_string(library.registered_by)}, "
                   f"functions = {{ {names} }} }},")
    out.append("  },")
    out.append("}")
    return "\n".join(out) + "\n"


def library_sources(contexts):
    """The engine sources whose functions the libraries bind, in the tables' order."""
    sources = []
    for ctx in contexts:
        for library in ctx.libraries:
            if library.source not in sources:
                sources.append(library.source)
    return sources


def library_source(library):
    """The registration of one library inside its function: its rows and the call."""
    # Named apart from the source's own names (a library "CCPoint" beside its constant kCCPoint).
    array = "libraryRows" + "".join(part[:1].upper() + part[1:] for part in re.split(r"\W+", library.name) if part)
    lines = [f"  static const gx::lua::LibraryFunction {array}[] = {{"]
    for row in library.rows:
        errors = lua_string(row.errors) if row.errors is not None else "nullptr"
        lines.append(f"      {{{lua_string(row.name)}, {errors}, {row.manual}}},")
    lines.append("  };")
    info = [lua_string(library.name)]
    if library.lua_type is not None:
        info += [lua_string(library.lua_type), lua_string(library.base), library.collector or "nullptr",
                 f"typeid({library.engine_type}).name()" if library.engine_type else "nullptr",
                 lua_string(library.declares) if library.declares else "nullptr"]
    arguments = [array]
    if library.variables:
        lines.append(f"  static const gx::lua::LibraryVariable {array}Variables[] = {{")
        for v in library.variables:
            lines.append(f"      {{{lua_string(v['name'])}, {v['get']}, {v.get('set', 'nullptr')}}},")
        lines.append("  };")
        arguments.append(f"{array}Variables")
    lines.append(f"  gx::lua::registerLibrary(L, {{{', '.join(info)}}}, {', '.join(arguments)});")
    return lines


def fragment_source(table, libraries, source):
    """What `source` includes at its end: the functions that register its libraries, each in
    the namespace its name gives, so that the rows name the source's own functions."""
    mine = [lib for lib in libraries if lib.source == source]
    out = [f"// Generated by tools/bindgen/bindgen.py from {table}: edit the tables, not this file.",
           f"// The script functions {os.path.basename(source)} defines outside the bound classes; included at",
           "// its end, where those functions are visible.",
           "#include <typeinfo>", "", '#include "scripting/lua/LuaLibraries.h"', ""]
    functions = []
    for lib in mine:
        if lib.registered_by not in functions:
            functions.append(lib.registered_by)
    for function in functions:
        *namespace, name = function.split("::")
        group = [lib for lib in mine if lib.registered_by == function]
        if namespace:
            out.append(f"namespace {'::'.join(namespace)} {{")
        out.append(f"int {name}(lua_State* L) {{")
        out.append("  if (L == nullptr) return 0;")
        for lib in group:
            out += library_source(lib)
        out += ["  return 1;", "}"]
        if namespace:
            out.append(f"}}  // namespace {'::'.join(namespace)}")
        out.append("")
    return "\n".join(out)


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    try:
        if len(argv) == 3 and argv[0] == "table":
            ctx, classes = load(argv[1])
            check_engine_names(ctx, classes)
            write_if_changed(argv[2], table_source(argv[1], ctx, classes))
        elif len(argv) >= 3 and argv[0] == "registry":
            # Tables after --with are checked with the others (parents, names) but emit nothing:
            # a module of tables kept apart (a test's) whose classes derive from the engine's.
            own, context = argv[3:], []
            if "--with" in own:
                own, context = own[:own.index("--with")], own[own.index("--with") + 1:]
            loaded = [load(path) for path in own]
            context_loaded = [load(path) for path in context]
            all_classes = [c for _, classes in loaded for c in classes]
            emitted = {c.binding for c in all_classes}
            modules = check_module_order(all_classes + [c for _, classes in context_loaded for c in classes])
            modules = {b: members for b, members in modules.items() if b in emitted}
            libraries = check_libraries([ctx for ctx, _ in loaded], all_classes)
            check_library_groups(libraries)
            for ctx, classes in loaded:
                check_engine_names(ctx, classes)
            contexts = [ctx for ctx, _ in loaded + context_loaded]
            write_if_changed(os.path.join(os.path.dirname(os.path.abspath(argv[1])), ENUMS_HEADER),
                             enums_source(contexts))
            write_if_changed(argv[1], registry_source(modules))
            write_if_changed(argv[2], manifest_source(modules, libraries))
        elif len(argv) >= 2 and argv[0] == "library-sources":
            # The sources that include a generated fragment, for the build: one per line.
            for source in library_sources([load(path)[0] for path in argv[1:]]):
                print(source)
        elif len(argv) >= 4 and argv[0] == "library":
            # The fragment of one source, from the libraries of all tables.
            loaded = [load(path) for path in argv[3:]]
            libraries = check_libraries([ctx for ctx, _ in loaded], [c for _, cs in loaded for c in cs])
            check_library_groups(libraries)
            for ctx, classes in loaded:
                check_engine_names(ctx, classes)
            if argv[1] not in library_sources([ctx for ctx, _ in loaded]):
                raise TableError(f"no library is defined in {argv[1]}")
            write_if_changed(argv[2], fragment_source("the binding tables", libraries, argv[1]))
        elif len(argv) >= 1 and argv[0] == "check":
            loaded = [load(path) for path in argv[1:]]
            all_classes = [c for _, classes in loaded for c in classes]
            check_module_order(all_classes)
            check_library_groups(check_libraries([ctx for ctx, _ in loaded], all_classes))
            enums_source([ctx for ctx, _ in loaded])  # refuses an enumeration declared twice
            for ctx, classes in loaded:
                check_engine_names(ctx, classes)
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except TableError as e:
        print(f"bindgen: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
