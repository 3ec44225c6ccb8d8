// The deprecated additions written over the registered classes: tolua.cast with the class
// names old scripts use, and the creators that take a CCArray.
#include <cstring>
#include <string>

#include "2d/ActionInterval.h"
#include "2d/Animation.h"
#include "2d/Layer.h"
#include "2d/Menu.h"
#include "2d/MenuItem.h"
#include "2d/SpriteFrame.h"
#include "base/Array.h"
#include "base/BoxedValues.h"
#include "base/String.h"
#include "scripting/lua-bindings/manual/lua_gx_action_menu_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_deprecated.h"

// The generated creator that the CCArray form hands other calls to.
int lua_gx_Animation_createWithSpriteFrames(lua_State* L);

namespace gx::lua_deprecated {

namespace {

using lua_gl::checkArguments;
using lua_gl::F;

// Old class names that are registered under these very names (or used by editor files as
// they are), so a cast keeps them.
constexpr const char* kKeptOldNames[] = {
    "CCBAnimationManager", "CCString", "CCPoint", "CCRect", "CCSize", "CCArray"};

bool isOldClassName(const std::string& name) {
  if (name.compare(0, 2, "CC") != 0) return false;
  for (const char* kept : kKeptOldNames) {
    if (name.find(kept) != std::string::npos) return false;
  }
  return true;
}

// The Lua class a cast names: "CCSprite" and "Sprite" both stand for "cc.Sprite" through the
// type-cast table; other names are taken as they are.
std::string castTarget(const std::string& name) {
  const std::string bare = isOldClassName(name) ? name.substr(2) : name;
  auto found = g_typeCast.find(bare);
  return found != g_typeCast.end() ? found->second : bare;
}

bool isRegisteredClass(lua_State* L, const std::string& name) {
  luaL_getmetatable(L, name.c_str());
  const bool registered = lua_istable(L, -1);
  lua_pop(L, 1);
  return registered;
}

// tolua.cast(object, className): the object as userdata of the named class; nil without an
// object or a name, or for a class that is not registered. An engine object goes through the
// reference tables, so it stays tracked and is never pushed as a class below its own.
int cast(lua_State* L) {
  if (!lua_isstring(L, 2)) {
    lua_pushnil(L);
    return 1;
  }
  const std::string target = castTarget(lua_tostring(L, 2));
  void* object = lua_islightuserdata(L, 1) ? lua_touserdata(L, 1) : tolua_tousertype(L, 1, nullptr);
  if (object == nullptr || !isRegisteredClass(L, target)) {
    lua_pushnil(L);
    return 1;
  }
  if (Ref* ref = lua_detail::liveRefAt(L, 1)) {
    object_to_luaval<Ref>(L, target.c_str(), ref);
  } else {
    tolua_pushusertype_internal(L, object, target.c_str(), 0);
  }
  return 1;
}

void installCast(lua_State* L) {
  lua_getglobal(L, "tolua");
  if (lua_istable(L, -1)) {
    lua_pushstring(L, "cast");
    lua_pushcfunction(L, cast);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

// ---------------------------------------------------------------------------------------------
// Creators that take a CCArray
// ---------------------------------------------------------------------------------------------

constexpr char kAnimation[] = "cc.Animation";
constexpr char kSequence[] = "cc.Sequence";
constexpr char kMenu[] = "cc.Menu";
constexpr char kLayerMultiplex[] = "cc.LayerMultiplex";
constexpr char kFiniteTimeAction[] = "cc.FiniteTimeAction";

using ArrayArgument = Object<kCCArray>;

// The array's elements of type T, in order; others and null entries are skipped. An empty or
// null array gives an empty vector.
template <class T>
Vector<T*> elementsOf(const __Array* array) {
  Vector<T*> elements;
  if (array == nullptr) return elements;
  for (ssize_t i = 0; i < array->count(); ++i) {
    if (auto* element = dynamic_cast<T*>(array->getObjectAtIndex(i))) elements.pushBack(element);
  }
  return elements;
}

// One boxed element as a value; a kind that has no value form is skipped.
bool boxedValue(Ref* element, Value* value) {
  if (auto* text = dynamic_cast<__String*>(element)) {
    *value = Value(text->getCString());
  } else if (auto* number = dynamic_cast<__Double*>(element)) {
    *value = Value(number->getValue());
  } else if (auto* number = dynamic_cast<__Float*>(element)) {
    *value = Value(number->getValue());
  } else if (auto* number = dynamic_cast<__Integer*>(element)) {
    *value = Value(number->getValue());
  } else if (auto* flag = dynamic_cast<__Bool*>(element)) {
    *value = Value(flag->getValue());
  } else {
    return false;
  }
  return true;
}

ValueVector valuesOf(const __Array* array) {
  ValueVector values;
  if (array == nullptr) return values;
  for (ssize_t i = 0; i < array->count(); ++i) {
    Value value;
    if (boxedValue(array->getObjectAtIndex(i), &value)) values.push_back(std::move(value));
  }
  return values;
}

template <class T>
int pushCreated(lua_State* L, const char* type, T* object) {
  object_to_luaval<T>(L, type, object);
  return 1;
}

}  // namespace

// (class, frames [, delay]): one loop; every other call goes to `Replaced`.
template <lua_CFunction Replaced>
int animationCreateWithSpriteFrames(lua_State* L) {
  if (argumentsMatch<ClassTable<kAnimation>, ArrayArgument>(L)) {
    return pushCreated(L, kAnimation,
                       Animation::createWithSpriteFrames(elementsOf<SpriteFrame>(arrayArgument(L, 2)), 0, 1));
  }
  if (argumentsMatch<ClassTable<kAnimation>, ArrayArgument, F>(L)) {
    const float delay = F::read(L, 3);
    return pushCreated(
        L, kAnimation,
        Animation::createWithSpriteFrames(elementsOf<SpriteFrame>(arrayArgument(L, 2)), delay, 1));
  }
  return Replaced(L);
}

int sequenceCreateWithTwoActions(lua_State* L) {
  using Action = Object<kFiniteTimeAction>;
  checkArguments<ClassTable<kSequence>, Action, Action>(L);
  auto* first = lua_detail::objectFromUserdata<FiniteTimeAction>(tolua_tousertype(L, 2, nullptr));
  auto* second = lua_detail::objectFromUserdata<FiniteTimeAction>(tolua_tousertype(L, 3, nullptr));
  return pushCreated(L, kSequence, Sequence::createWithTwoActions(first, second));
}

// (class, actions); every other call goes to `Replaced`, the creator of lists and tables.
template <lua_CFunction Replaced>
int sequenceCreate(lua_State* L) {
  if (!argumentsMatch<ClassTable<kSequence>, ArrayArgument>(L)) return Replaced(L);
  return pushCreated(L, kSequence, Sequence::create(elementsOf<FiniteTimeAction>(arrayArgument(L, 2))));
}

int menuCreateWithArray(lua_State* L) {
  checkArguments<ClassTable<kMenu>, ArrayArgument>(L);
  return pushCreated(L, kMenu, Menu::createWithArray(elementsOf<MenuItem>(arrayArgument(L, 2))));
}

template <void (Menu::*Align)(const ValueVector&)>
int menuAlignWithArray(lua_State* L) {
  checkArguments<Object<kMenu>, ArrayArgument>(L);
  Menu* menu = requireSelf<Menu>(L);
  (menu->*Align)(valuesOf(arrayArgument(L, 2)));
  return 0;
}

int layerMultiplexCreateWithArray(lua_State* L) {
  checkArguments<ClassTable<kLayerMultiplex>, ArrayArgument>(L);
  return pushCreated(L, kLayerMultiplex,
                     LayerMultiplex::createWithArray(elementsOf<Layer>(arrayArgument(L, 2))));
}

template int animationCreateWithSpriteFrames<lua_gx_Animation_createWithSpriteFrames>(lua_State*);
template int sequenceCreate<lua_manual::tolua_gx_Sequence_create>(lua_State*);
template int menuAlignWithArray<&Menu::alignItemsInColumnsWithArray>(lua_State*);
template int menuAlignWithArray<&Menu::alignItemsInRowsWithArray>(lua_State*);

}  // namespace gx::lua_deprecated

int register_all_gx_manual_deprecated(lua_State* L) {
  if (L == nullptr) return 0;
  gx::lua_deprecated::installCast(L);
  return 1;
}
