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

// Arguments 2..argc+1 that are objects of class T, in order; the rest are skipped.
template <class T>
Vector<T*> objectArguments(lua_State* L, int argc) {
  Vector<T*> objects;
  for (int index = 2; index <= argc + 1; ++index) {
    if (T* object = objectOf<T>(L, index)) objects.pushBack(object);
  }
  return objects;
}

// Sequence and Spawn: one array of actions, or the actions as arguments.
template <class Composite>
int createComposite(lua_State* L, const char* name, const char* luaClass) {
  const int argc = argumentCount(L);
  if (argc < 1) raiseWrongCount(L, kWrongCount, name, argc, 1);
  Vector<FiniteTimeAction*> actions;
  if (argc == 1 && lua_istable(L, 2)) {
    luaval_to_ccvector(L, 2, &actions, name);
  } else {
    actions = objectArguments<FiniteTimeAction>(L, argc);
  }
  object_to_luaval(L, luaClass, Composite::create(actions));
  return 1;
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
  const int argc = requireArgumentCount(L, kWrongCount, name, {2}, 2);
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
  if (action == nullptr) raiseWrongCount(L, kWrongCount, name, argc, 2);
  object_to_luaval(L, luaClass, action);
  return 1;
}

// The spline actions: duration, points and, for the cardinal spline, a tension. A spline of
// fewer than two points is refused by the engine and answers nil.
template <class Create>
int createSpline(lua_State* L, const char* name, const char* luaClass, int expected, Create create) {
  const int argc = requireArgumentCount(L, kWrongCount, name, {expected}, expected);
  double duration = 0;
  Points points;
  if (!luaval_to_number(L, 2, &duration, name) || !readPoints(L, 3, name, &points)) return 0;
  if (points.count == 0) raiseWrongCount(L, kWrongCount, name, argc, expected);
  double tension = 0;
  if (expected == 3 && !luaval_to_number(L, 4, &tension, name)) return 0;
  PointArray* array = PointArray::create(points.count);
  if (array == nullptr) return 0;
  for (int i = 0; i < points.count; ++i) array->addControlPoint(points.points[i]);
  object_to_luaval(L, luaClass, create(static_cast<float>(duration), array, static_cast<float>(tension)));
  return 1;
}

template <class T>
int reverseAction(lua_State* L, const char* name, const char* luaClass) {
  T* action = self<T>(L, luaClass, name);
  requireArgumentCount(L, kWrongCountBlank, name, {0}, 0);
  object_to_luaval(L, luaClass, action->reverse());
  return 1;
}

int alignItems(lua_State* L, const char* format, void (Menu::*align)(const ValueVector&)) {
  Menu* menu = self<Menu>(L, "cc.Menu", "cc.Menu:alignItems");
  const int argc = argumentCount(L);
  if (argc < 1) luaL_error(L, format, argc, 1);
  ValueVector counts;
  if (!luavals_variadic_to_ccvaluevector(L, argc, &counts)) return 0;
  (menu->*align)(counts);
  return 0;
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
  return reverseAction<GridAction>(L, "cc.GridAction:reverse", "cc.GridAction");
}

int tolua_gx_ActionCamera_reverse(lua_State* L) {
  return reverseAction<ActionCamera>(L, "cc.ActionCamera:reverse", "cc.ActionCamera");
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
  if (lua_gettop(L) == 0) luaL_error(L, "create wrong number of arguments: %d, was expecting %d\n", -1, 0);
  const int argc = argumentCount(L);
  Menu* menu = argc == 0 ? Menu::create() : Menu::createWithArray(objectArguments<MenuItem>(L, argc));
  object_to_luaval(L, "cc.Menu", menu);
  return 1;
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
  const int argc = argumentCount(L);
  if (argc < 1) raiseWrongCount(L, kWrongCount, kName, argc, 1);
  MenuItemToggle* toggle = MenuItemToggle::create();
  if (toggle == nullptr) return 0;
  for (MenuItem* item : objectArguments<MenuItem>(L, argc)) toggle->addSubItem(item);
  toggle->setSelectedIndex(0);
  object_to_luaval(L, "cc.MenuItemToggle", toggle);
  return 1;
}

int tolua_gx_MenuItemSprite_create(lua_State* L) {
  static const char* const kName = "cc.MenuItemSprite:create";
  const int argc = requireArgumentCount(L, kWrongCount, kName, {2, 3}, 3);
  Node* disabled = argc == 3 ? objectOf<Node>(L, 4) : nullptr;
  object_to_luaval(L, "cc.MenuItemSprite",
                   MenuItemSprite::create(objectOf<Node>(L, 2), objectOf<Node>(L, 3), disabled));
  return 1;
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
  const int argc = argumentCount(L);
  MenuItemImage* item = nullptr;
  if (argc == 0) {
    item = MenuItemImage::create();
  } else if (argc == 2) {
    item = MenuItemImage::create(stringArgument(L, 2), stringArgument(L, 3));
  } else if (argc == 3) {
    item = MenuItemImage::create(stringArgument(L, 2), stringArgument(L, 3), stringArgument(L, 4));
  } else {
    raiseWrongCount(L, kWrongCount, kName, argc, 0);
  }
  object_to_luaval(L, "cc.MenuItemImage", item);
  return 1;
}

int tolua_gx_LayerMultiplex_create(lua_State* L) {
  static const char* const kName = "cc.LayerMultiplex:create";
  const int argc = argumentCount(L);
  if (argc < 1) raiseWrongCount(L, kWrongCount, kName, argc, 1);
  // Only layers: an engine object of another class, or no layer at all, is refused (checked
  // before anything is held, since a Lua error leaves without running destructors).
  int layerCount = 0;
  for (int index = 2; index <= argc + 1; ++index) {
    if (lua_type(L, index) != LUA_TUSERDATA) continue;
    if (objectOf<Layer>(L, index) == nullptr) luaL_error(L, "error in tolua_gx_LayerMultiplex_create \n");
    ++layerCount;
  }
  if (layerCount == 0) luaL_error(L, "error in tolua_gx_LayerMultiplex_create \n");
  object_to_luaval(L, "cc.LayerMultiplex", LayerMultiplex::createWithArray(objectArguments<Layer>(L, argc)));
  return 1;
}

}  // namespace gx::lua_manual
