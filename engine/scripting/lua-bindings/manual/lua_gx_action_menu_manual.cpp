#include "scripting/lua-bindings/manual/lua_gx_action_menu_manual.h"

#include <memory>
#include <string>

#include "2d/ActionCamera.h"
#include "2d/ActionCatmullRom.h"
#include "2d/ActionGrid.h"
#include "2d/ActionInterval.h"
#include "2d/ActionTransform.h"
#include "2d/Layer.h"
#include "2d/Menu.h"
#include "2d/MenuItem.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"

namespace gx::lua_manual {

namespace {

// The live engine object of class T at `index`; null for any other value.
template <class T>
T* objectOf(lua_State* L, int index) {
  return dynamic_cast<T*>(lua_detail::liveRefAt(L, index));
}

// The arguments of `span` that are objects of class T, in order; the rest are skipped.
template <class T, int Fewest>
Vector<T*> objectArguments(lua_State* L, Span<Fewest> span) {
  Vector<T*> objects;
  for (int index = span.first; index < span.first + span.count; ++index) {
    if (T* object = objectOf<T>(L, index)) objects.pushBack(object);
  }
  return objects;
}

// Sequence and Spawn: one array of actions, or the actions as arguments.
template <class Composite>
int createComposite(lua_State* L, const char* name, const char* luaClass) {
  return bind<void>(L, manualEntry(name, 1, kWrongCount), [&](Span<1> arguments) {
    Vector<FiniteTimeAction*> actions;
    if (arguments.count == 1 && lua_istable(L, arguments.first)) {
      luaval_to_ccvector(L, arguments.first, &actions, name);
    } else {
      actions = objectArguments<FiniteTimeAction>(L, arguments);
    }
    object_to_luaval(L, luaClass, Composite::create(actions));
    return Pushed{1};
  });
}

// The points of a table argument; empty when the value is no array of points.
struct Points {
  std::unique_ptr<Vec2[]> points;
  int count = 0;
};
bool readPoints(lua_State* L, int index, const char* name, Points* out) {
  Vec2* points = nullptr;
  int count = 0;
  if (!luaval_to_array_of_vec2(L, index, &points, &count, name)) return false;
  out->points.reset(points);
  out->count = count;
  return true;
}

template <class Bezier>
int createBezier(lua_State* L, const char* name, const char* luaClass) {
  requireArgumentCount(L, kWrongCount, name, {2}, 2);
  double duration = 0;
  Points points;
  if (!luaval_to_number(L, 2, &duration, name) || !readPoints(L, 3, name, &points)) return 0;
  // Two control points and the end; any further point is not part of the curve.
  if (points.count <= 2) return 0;
  ccBezierConfig config;
  config.controlPoint_1 = points.points[0];
  config.controlPoint_2 = points.points[1];
  config.endPosition = points.points[2];
  points.points.reset();  // a Lua error leaves without running destructors
  Bezier* action = Bezier::create(static_cast<float>(duration), config);
  if (action == nullptr) raiseWrongCount(L, kWrongCount, name, 2, 2);
  object_to_luaval(L, luaClass, action);
  return 1;
}

// The spline actions: duration, points and, for the cardinal spline, a tension. A spline of
// fewer than two points is refused by the engine and answers nil.
template <class Create>
int createSpline(lua_State* L, const char* name, const char* luaClass, int expected, Create create) {
  requireArgumentCount(L, kWrongCount, name, {expected}, expected);
  double duration = 0;
  Points points;
  if (!luaval_to_number(L, 2, &duration, name) || !readPoints(L, 3, name, &points)) return 0;
  if (points.count == 0) raiseWrongCount(L, kWrongCount, name, expected, expected);
  double tension = 0;
  if (expected == 3 && !luaval_to_number(L, 4, &tension, name)) return 0;
  PointArray* array = PointArray::create(points.count);
  if (array == nullptr) return 0;
  for (int i = 0; i < points.count; ++i) array->addControlPoint(points.points[i]);
  object_to_luaval(L, luaClass, create(static_cast<float>(duration), array, static_cast<float>(tension)));
  return 1;
}

// The receiver is any interval action of the class: a reversal, pushed under the class too,
// reverses by its own reverse (back to a copy of the effect).
int reverseAction(lua_State* L, const char* name, const char* luaClass) {
  ActionInterval* action = self<ActionInterval>(L, luaClass, name);
  requireArgumentCount(L, kWrongCountBlank, name, {0}, 0);
  object_to_luaval(L, luaClass, action->reverse());
  return 1;
}

int alignItems(lua_State* L, const char* format, void (Menu::*align)(const ValueVector&)) {
  Menu* menu = self<Menu>(L, "cc.Menu", "cc.Menu:alignItems");
  // The text names no entry: the format takes the counts alone.
  return bind<void>(L, manualEntry(nullptr, 1, format), [&](Span<1> counts) {
    ValueVector values;
    if (luavals_variadic_to_ccvaluevector(L, counts.count, &values)) (menu->*align)(values);
    return Pushed{0};
  });
}

}  // namespace

int tolua_gx_Sequence_create(lua_State* L) {
  return createComposite<Sequence>(L, "cc.Sequence:create", "cc.Sequence");
}

int tolua_gx_Spawn_create(lua_State* L) {
  return createComposite<Spawn>(L, "cc.Spawn:create", "cc.Spawn");
}

int tolua_gx_BezierBy_create(lua_State* L) {
  return createBezier<BezierBy>(L, "cc.BezierBy:create", "cc.BezierBy");
}

int tolua_gx_BezierTo_create(lua_State* L) {
  return createBezier<BezierTo>(L, "cc.BezierTo:create", "cc.BezierTo");
}

int tolua_gx_CatmullRomBy_create(lua_State* L) {
  return createSpline(
      L, "cc.CatmullRomBy:create", "cc.CatmullRomBy", 2,
      [](float duration, PointArray* points, float) { return CatmullRomBy::create(duration, points); });
}

int tolua_gx_CatmullRomTo_create(lua_State* L) {
  return createSpline(
      L, "cc.CatmullRomTo:create", "cc.CatmullRomTo", 2,
      [](float duration, PointArray* points, float) { return CatmullRomTo::create(duration, points); });
}

int lua_gx_CardinalSplineBy_create(lua_State* L) {
  return createSpline(L, "cc.CardinalSplineBy:create", "cc.CardinalSplineBy", 3,
                      [](float duration, PointArray* points, float tension) {
                        return CardinalSplineBy::create(duration, points, tension);
                      });
}

int tolua_gx_GridAction_reverse(lua_State* L) {
  return reverseAction(L, "cc.GridAction:reverse", "cc.GridAction");
}

int tolua_gx_ActionCamera_reverse(lua_State* L) {
  return reverseAction(L, "cc.ActionCamera:reverse", "cc.ActionCamera");
}

int lua_gx_OrbitCamera_sphericalRadius(lua_State* L) {
  static const char* const kName = "cc.OrbitCamera:sphericalRadius";
  OrbitCamera* camera = self<OrbitCamera>(L, "cc.OrbitCamera", kName);
  requireArgumentCount(L, kWrongCountBlank, kName, {3}, 3);
  // The camera writes all three from its eye and centre; the numbers passed in only seed them.
  float radius = static_cast<float>(lua_tonumber(L, 2));
  float zenith = static_cast<float>(lua_tonumber(L, 3));
  float azimuth = static_cast<float>(lua_tonumber(L, 4));
  camera->sphericalRadius(&radius, &zenith, &azimuth);
  lua_pushnumber(L, radius);
  lua_pushnumber(L, zenith);
  lua_pushnumber(L, azimuth);
  return 3;
}

int tolua_gx_Menu_create(lua_State* L) {
  // Any number of items; called with a dot and nothing (no class table) is the count error.
  return bind<void>(L, manualEntry(nullptr, 0, "create wrong number of arguments: %d, was expecting %d\n"),
                    [&](Rest items) {
                      Menu* menu = items.count == 0
                                       ? Menu::create()
                                       : Menu::createWithArray(objectArguments<MenuItem>(L, items));
                      object_to_luaval(L, "cc.Menu", menu);
                      return Pushed{1};
                    });
}

int tolua_gx_Menu_alignItemsInRows(lua_State* L) {
  return alignItems(L,
                    "'alignItemsInRows' has wrong number of arguments in tolua_gx_Menu_alignItemsInRows: %d, "
                    "was expecting %d\n",
                    &Menu::alignItemsInRowsWithArray);
}

int tolua_gx_Menu_alignItemsInColumns(lua_State* L) {
  return alignItems(
      L,
      "'alignItemsInColumns' has wrong number of arguments in tolua_gx_Menu_alignItemsInColumns: %d, "
      "was expecting %d\n",
      &Menu::alignItemsInColumnsWithArray);
}

int tolua_gx_MenuItemToggle_create(lua_State* L) {
  static const char* const kName = "cc.MenuItemToggle:create";
  return bind<void>(L, manualEntry(kName, 1, kWrongCount), [&](Span<1> items) {
    MenuItemToggle* toggle = MenuItemToggle::create();
    if (toggle == nullptr) return Pushed{0};
    for (MenuItem* item : objectArguments<MenuItem>(L, items)) toggle->addSubItem(item);
    toggle->setSelectedIndex(0);
    object_to_luaval(L, "cc.MenuItemToggle", toggle);
    return Pushed{1};
  });
}

int tolua_gx_MenuItemSprite_create(lua_State* L) {
  static const char* const kName = "cc.MenuItemSprite:create";
  auto create = [&](Arg normal, Arg selected, Node* disabled) {
    object_to_luaval(
        L, "cc.MenuItemSprite",
        MenuItemSprite::create(objectOf<Node>(L, normal.index), objectOf<Node>(L, selected.index), disabled));
    return Pushed{1};
  };
  return bind<void>(
      L, manualEntry(kName, 3, kWrongCount),
      [&](Arg normal, Arg selected) { return create(normal, selected, nullptr); },
      [&](Arg normal, Arg selected, Arg disabled) {
        return create(normal, selected, objectOf<Node>(L, disabled.index));
      });
}

int tolua_gx_MenuItemFont_create(lua_State* L) {
  static const char* const kName = "cc.MenuItemFont:create";
  requireArgumentCount(L, kWrongCount, kName, {1}, 1);
  object_to_luaval(L, "cc.MenuItemFont", MenuItemFont::create(stringArgument(L, 2)));
  return 1;
}

int tolua_gx_MenuItemLabel_create(lua_State* L) {
  static const char* const kName = "cc.MenuItemLabel:create";
  requireArgumentCount(L, kWrongCount, kName, {1}, 1);
  Node* label = objectOf<Node>(L, 2);
  object_to_luaval(L, "cc.MenuItemLabel", label != nullptr ? MenuItemLabel::create(label) : nullptr);
  return 1;
}

int tolua_gx_MenuItemImage_create(lua_State* L) {
  static const char* const kName = "cc.MenuItemImage:create";
  auto push = [&](MenuItemImage* item) {
    object_to_luaval(L, "cc.MenuItemImage", item);
    return Pushed{1};
  };
  return bind<void>(
      L, manualEntry(kName, 0, kWrongCount), [&]() { return push(MenuItemImage::create()); },
      [&](Arg normal, Arg selected) {
        return push(
            MenuItemImage::create(stringArgument(L, normal.index), stringArgument(L, selected.index)));
      },
      [&](Arg normal, Arg selected, Arg disabled) {
        return push(MenuItemImage::create(stringArgument(L, normal.index), stringArgument(L, selected.index),
                                          stringArgument(L, disabled.index)));
      });
}

int tolua_gx_LayerMultiplex_create(lua_State* L) {
  static const char* const kName = "cc.LayerMultiplex:create";
  return bind<void>(L, manualEntry(kName, 1, kWrongCount), [&](Span<1> layers) {
    // Only layers: an engine object of another class, or no layer at all, is refused (checked
    // before anything is held, since a Lua error leaves without running destructors).
    int layerCount = 0;
    for (int index = layers.first; index < layers.first + layers.count; ++index) {
      if (lua_type(L, index) != LUA_TUSERDATA) continue;
      if (objectOf<Layer>(L, index) == nullptr) luaL_error(L, "error in tolua_gx_LayerMultiplex_create \n");
      ++layerCount;
    }
    if (layerCount == 0) luaL_error(L, "error in tolua_gx_LayerMultiplex_create \n");
    object_to_luaval(L, "cc.LayerMultiplex",
                     LayerMultiplex::createWithArray(objectArguments<Layer>(L, layers)));
    return Pushed{1};
  });
}

}  // namespace gx::lua_manual
