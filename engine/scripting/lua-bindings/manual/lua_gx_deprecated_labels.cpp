// cc.LabelBMFont and cc.LabelTTF: the older label classes as scripts written for them expect.
// They differ from the generated wrappers in what old scripts rely on: a method without a
// result returns nothing (calls do not chain), an argument that does not convert makes the
// call do nothing (only setBlendFunc complains), and "create" chooses its form by the count.
//
// Each method is one row: its engine member and, for trailing arguments the script may leave
// out, their defaults. Alignments are the integers 0 to 2; any other number does not convert.
#include <cstdio>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "2d/LabelBMFont.h"
#include "2d/LabelTTF.h"
#include "2d/Sprite.h"
#include "scripting/lua-bindings/LuaBindingTemplates.h"
#include "scripting/lua-bindings/manual/lua_gx_deprecated.h"

namespace gx::lua_deprecated {

namespace {

// The endings of the count texts: members, the overloaded creators, the font-definition creator.
constexpr lua::CountEnding kMemberCountError = lua::CountEnding::BlankLineFeed;
constexpr lua::CountEnding kCreateCountError = lua::CountEnding::None;
constexpr lua::CountEnding kDefinitionCountError = lua::CountEnding::LineFeedBlank;
// These bindings raise their texts without the script position in front.
constexpr lua::ErrorPosition kNowhere = lua::ErrorPosition::Nowhere;

// The two classes: their Lua names and the part of the wrapper names errors show.
template <class Label>
struct LabelClass;
template <>
struct LabelClass<LabelTTF> {
  static constexpr const char* luaType = "cc.LabelTTF";
  static constexpr const char* shortName = "LabelTTF";
};
template <>
struct LabelClass<LabelBMFont> {
  static constexpr const char* luaType = "cc.LabelBMFont";
  static constexpr const char* shortName = "LabelBMFont";
};

// The entry's name is upvalue 1 of its function.
struct Names {
  char display[96];  // "cc.LabelTTF:setDimensions"
  char wrapper[96];  // "lua_gx_LabelTTF_setDimensions"
};

template <class Label>
Names namesOf(lua_State* L) {
  Names names;
  const char* entry = lua_gl::functionName(L);
  std::snprintf(names.display, sizeof names.display, "%s:%s", LabelClass<Label>::luaType, entry);
  std::snprintf(names.wrapper, sizeof names.wrapper, "lua_gx_%s_%s", LabelClass<Label>::shortName, entry);
  return names;
}

// ---------------------------------------------------------------------------------------------
// Conversions and results
// ---------------------------------------------------------------------------------------------

template <class T>
bool convert(lua_State* L, int index, T* out) {
  return lua::fromLua(L, index, out, "");
}

template <class Alignment>
bool convertAlignment(lua_State* L, int index, Alignment* out) {
  lua::IntInRange<0, 2> value;
  if (!lua::fromLua(L, index, &value, "")) return false;
  *out = static_cast<Alignment>(value.value);
  return true;
}

bool convert(lua_State* L, int index, TextHAlignment* out) {
  return convertAlignment(L, index, out);
}

bool convert(lua_State* L, int index, TextVAlignment* out) {
  return convertAlignment(L, index, out);
}

void push(lua_State* L, bool value) {
  lua_pushboolean(L, value);
}
void push(lua_State* L, float value) {
  lua_pushnumber(L, value);
}
void push(lua_State* L, const std::string& value) {
  lua_pushlstring(L, value.data(), value.size());
}
void push(lua_State* L, TextHAlignment value) {
  lua_pushinteger(L, static_cast<lua_Integer>(value));
}
void push(lua_State* L, TextVAlignment value) {
  lua_pushinteger(L, static_cast<lua_Integer>(value));
}
void push(lua_State* L, const Size& value) {
  size_to_luaval(L, value);
}
void push(lua_State* L, const BlendFunc& value) {
  blendfunc_to_luaval(L, value);
}
void push(lua_State* L, const FontDefinition& value) {
  fontdefinition_to_luaval(L, value);
}
void push(lua_State* L, Sprite* value) {
  object_to_luaval<Sprite>(L, "cc.Sprite", value);
}

// Converts arguments 1..argc after self into the values (all of them are tried); the values
// past argc keep their defaults.
template <class Tuple, size_t... I>
bool convertPresent([[maybe_unused]] lua_State* L, [[maybe_unused]] int argc, [[maybe_unused]] Tuple& values,
                    std::index_sequence<I...>) {
  bool converted = true;
  ((converted = (static_cast<int>(I) >= argc || convert(L, static_cast<int>(I) + 2, &std::get<I>(values))) &&
                converted),
   ...);
  return converted;
}

// ---------------------------------------------------------------------------------------------
// The method algorithm
// ---------------------------------------------------------------------------------------------

// The receiver: a live object of the class, else "invalid 'self' in function '<wrapper>'".
template <class Label>
Label* requireLabel(lua_State* L) {
  tolua_Error err;
  void* address = nullptr;
  if (lua_type(L, 1) == LUA_TUSERDATA && tolua_isusertype(L, 1, LabelClass<Label>::luaType, 0, &err)) {
    address = tolua_tousertype(L, 1, nullptr);
  }
  if (address == nullptr) lua_detail::raiseInvalidSelf(L, namesOf<Label>(L).wrapper);
  return lua_detail::objectFromUserdata<Label>(address);
}

// Failed conversions: setBlendFunc complains, every other method does nothing.
enum class OnFailure { Nothing, Raise };

// A member taking `values` (their defaults in place), of which the script gives at least
// `Fewest`; `form` calls the engine with the receiver and the values.
template <class Label, int Fewest, OnFailure onFailure = OnFailure::Nothing, class Form, class... Args>
int member(lua_State* L, std::tuple<Args...> values, const Form& form) {
  const Names names = namesOf<Label>(L);
  return lua::bind<void>(L, lua::manualEntry(names.display, Fewest, kMemberCountError, kNowhere),
                         [&](lua::Span<Fewest, static_cast<int>(sizeof...(Args))> given) {
                           Label* label = requireLabel<Label>(L);
                           if (!convertPresent(L, given.count, values, std::index_sequence_for<Args...>{})) {
                             if (onFailure == OnFailure::Raise) lua::raiseInvalidArguments(L, names.wrapper);
                             return lua::Pushed{0};
                           }
                           auto call = [&] {
                             return std::apply([&](auto&... value) { return form(label, value...); }, values);
                           };
                           if constexpr (std::is_void_v<decltype(call())>) {
                             call();
                             return lua::Pushed{0};
                           } else {
                             push(L, call());
                             return lua::Pushed{1};
                           }
                         });
}

// A member whose every argument is required: the values are those of the engine method.
template <class Label, class Method>
struct Exact;
template <class Label, class Result, class Owner, class... Params>
struct Exact<Label, Result (Owner::*)(Params...)> {
  using Values = std::tuple<std::decay_t<Params>...>;
};
template <class Label, class Result, class Owner, class... Params>
struct Exact<Label, Result (Owner::*)(Params...) const> {
  using Values = std::tuple<std::decay_t<Params>...>;
};

template <class Label, auto Method>
int exact(lua_State* L) {
  using Values = typename Exact<Label, decltype(Method)>::Values;
  return member<Label, static_cast<int>(std::tuple_size_v<Values>)>(
      L, Values{}, [](Label* label, auto&... value) { return (label->*Method)(value...); });
}

template <class Label>
int blendFunc(lua_State* L) {
  return member<Label, 1, OnFailure::Raise>(
      L, std::tuple<BlendFunc>{}, [](Label* label, const BlendFunc& func) { label->setBlendFunc(func); });
}

// "new": a label that was never initialised.
template <class Label>
int construct(lua_State* L) {
  lua::requireArgumentCount(L, kMemberCountError, namesOf<Label>(L).display, {0}, 0, kNowhere);
  object_to_luaval<Label>(L, LabelClass<Label>::luaType, Label::create());
  return 1;
}

// "create": no arguments, or those of the engine's creator from `Fewest` up, the rest taking
// the defaults in `values`. Another count, or arguments that do not convert, is the count
// error naming `Fewest`.
template <class Label, int Fewest, class... Args>
int create(lua_State* L, std::tuple<Args...> values) {
  const Names names = namesOf<Label>(L);
  auto push = [&](Label* label) {
    object_to_luaval<Label>(L, LabelClass<Label>::luaType, label);
    return lua::Pushed{1};
  };
  return lua::bind<void>(
      L, lua::manualEntry(names.display, Fewest, kCreateCountError, kNowhere),
      [&]() { return push(Label::create()); },
      [&](lua::Span<Fewest, static_cast<int>(sizeof...(Args))> given) {
        if (!convertPresent(L, given.count, values, std::index_sequence_for<Args...>{})) {
          lua::raiseWrongCount(L, kCreateCountError, names.display, given.count, Fewest, kNowhere);
        }
        return push(std::apply([](auto&... value) { return Label::create(value...); }, values));
      });
}

// ---------------------------------------------------------------------------------------------
// cc.LabelBMFont
// ---------------------------------------------------------------------------------------------

int bmfontInitWithString(lua_State* L) {
  return member<LabelBMFont, 2>(
      L, std::tuple<std::string, std::string, float, TextHAlignment, Vec2>{},
      [](LabelBMFont* label, auto&... value) { return label->initWithString(value...); });
}

int bmfontSetFntFile(lua_State* L) {
  return member<LabelBMFont, 1>(L, std::tuple<std::string, Vec2>{},
                                [](LabelBMFont* label, auto&... value) { label->setFntFile(value...); });
}

int bmfontCreate(lua_State* L) {
  return create<LabelBMFont, 2>(L, std::tuple<std::string, std::string, float, TextHAlignment, Vec2>{});
}

// ---------------------------------------------------------------------------------------------
// cc.LabelTTF
// ---------------------------------------------------------------------------------------------

using TTFValues = std::tuple<std::string, std::string, float, Size, TextHAlignment, TextVAlignment>;

int ttfEnableShadow(lua_State* L) {
  return member<LabelTTF, 3>(L, std::tuple<Size, float, float, bool>{Size::ZERO, 0.0f, 0.0f, true},
                             [](LabelTTF* label, auto&... value) { label->enableShadow(value...); });
}

// Left-aligned unless told otherwise, unlike "create".
int ttfInitWithString(lua_State* L) {
  return member<LabelTTF, 3>(L, TTFValues{},
                             [](LabelTTF* label, auto&... value) { return label->initWithString(value...); });
}

int ttfSetFontFillColor(lua_State* L) {
  return member<LabelTTF, 1>(L, std::tuple<Color3B, bool>{Color3B::WHITE, true},
                             [](LabelTTF* label, auto&... value) { label->setFontFillColor(value...); });
}

int ttfEnableStroke(lua_State* L) {
  return member<LabelTTF, 2>(L, std::tuple<Color3B, float, bool>{Color3B::WHITE, 0.0f, true},
                             [](LabelTTF* label, auto&... value) { label->enableStroke(value...); });
}

template <void (LabelTTF::*Disable)(bool)>
int ttfDisable(lua_State* L) {
  return member<LabelTTF, 0>(L, std::tuple<bool>{true},
                             [](LabelTTF* label, bool update) { (label->*Disable)(update); });
}

// Centred unless told otherwise.
int ttfCreate(lua_State* L) {
  return create<LabelTTF, 3>(L,
                             TTFValues{{}, {}, 0, Size::ZERO, TextHAlignment::CENTER, TextVAlignment::TOP});
}

int ttfCreateWithFontDefinition(lua_State* L) {
  lua::requireArgumentCount(L, kDefinitionCountError, "cc.LabelTTF:createWithFontDefinition", {2}, 2,
                            kNowhere);
  std::tuple<std::string, FontDefinition> values;
  if (!convertPresent(L, 2, values, std::make_index_sequence<2>())) return 0;
  object_to_luaval<LabelTTF>(L, "cc.LabelTTF",
                             LabelTTF::createWithFontDefinition(std::get<0>(values), std::get<1>(values)));
  return 1;
}

}  // namespace

}  // namespace gx::lua_deprecated

#include "lua-libraries/lua_gx_deprecated_labels.inc"
