/*
 * Lets Lua scripts drive the physics engine: the entries read arguments from the Lua stack, call
 * the engine and push the answer back. The bodies sit in an unnamed namespace, and gx::lua_physics
 * exposes them as thin forwarders or as template instances with type, names and defaults filled
 * in. Script functions travel as integer handlers: world queries hold one only for the length of
 * the call, while contact listeners hand theirs to ScriptHandlerMgr and capture the number in an
 * engine callback. Point arrays are read into an owner that frees them on return. The constants
 * are set last, by a function that expects the global table on top of the stack.
 */
#include "scripting/lua-bindings/manual/lua_gx_physics_manual.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include <tolua++.h>

#include "2d/Scene.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsWorld.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua-bindings/LuaPhysicsConversions.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "math/NumberCasts.h"

namespace gx::lua_manual {

namespace {

// Shared by Scene:getPhysicsWorld and the query callbacks, so a script sees the world under one
// type name wherever it comes from.
void pushWorld(lua_State* L, PhysicsWorld* world) {
  object_to_luaval<PhysicsWorld>(L, "cc.PhysicsWorld", world);
}

// Hands the node a body, or null when the script passes nil. An argument that yields no body
// returns nothing and leaves the node as it was.
int Node_setPhysicsBody(lua_State* L) {
  static const char* const kName = "cc.Node:setPhysicsBody";
  Node* node = self<Node>(L, "cc.Node", kName);
  requireArgumentCount(L, kWrongCount, kName, {1}, 1);
  PhysicsBody* body = nullptr;
  // Nil is tested before the conversion, because afterwards a null from nil could not be told from
  // a null for an argument of another type.
  if (!lua_isnil(L, 2)) {
    body = objectArgument<PhysicsBody>(L, 2, "cc.PhysicsBody");
    if (body == nullptr) return 0;
  }
  node->setPhysicsBody(body);
  // Cutting the stack down to slot 1 leaves the node on top, so the call returns the node itself
  // and scripts can chain calls.
  lua_settop(L, 1);
  return 1;
}

int Node_getPhysicsBody(lua_State* L) {
  Node* node = self<Node>(L, "cc.Node", "cc.Node:getPhysicsBody");
  // Every body a node carries was made by the physics area.
  object_to_luaval<PhysicsBody>(L, "cc.PhysicsBody", static_cast<PhysicsBody*>(node->getPhysicsBody()));
  return 1;
}

int Node_removeFromPhysicsWorld(lua_State* L) {
  self<Node>(L, "cc.Node", "cc.Node:removeFromPhysicsWorld")->removeFromPhysicsWorld();
  lua_settop(L, 1);
  return 1;
}

// Looks at neither the class in slot 1 nor the argument count; whatever the factory gives is
// pushed as the single result.
int Scene_createWithPhysics(lua_State* L) {
  object_to_luaval<Scene>(L, "cc.Scene", Scene::createWithPhysics());
  return 1;
}

int Scene_getPhysicsWorld(lua_State* L) {
  pushWorld(L, self<Scene>(L, "cc.Scene", "cc.Scene:getPhysicsWorld")->getPhysicsWorld());
  return 1;
}

// The world a query is called on; null (the call returns nothing) for another value. A world
// that died with its scene left its userdata empty: calling through it is an error naming the
// binding, never a use of the freed world.
PhysicsWorld* worldArgument(lua_State* L, const char* binding) {
  tolua_Error error;
  if (!tolua_isusertype(L, 1, "cc.PhysicsWorld", 0, &error)) return nullptr;
  auto* world = static_cast<PhysicsWorld*>(tolua_tousertype(L, 1, nullptr));
  // The type matched but the object behind it is gone. Because this case raises, callers can read
  // a returned null as "not a world" and simply return nothing.
  if (world == nullptr) gx::lua_detail::raiseInvalidSelf(L, binding);
  return world;
}

int PhysicsWorld_getScene(lua_State* L) {
  PhysicsWorld* world = worldArgument(L, "lua_gx_physics_PhysicsWorld_getScene");
  if (world == nullptr) return 0;
  // getScene gives a reference, so there is no null case to handle before its address is pushed.
  object_to_luaval<Scene>(L, "cc.Scene", &world->getScene());
  return 1;
}

// Calls the stored function with the world and one more value pushed by `pushSecond`
// (lua_State*).
template <class PushSecond>
bool callQueryFunction(const char* road, int handler, PhysicsWorld& world, PushSecond pushSecond) {
  LuaStack* stack = engineStack();
  // Without a stored function or a script stack there is nothing to call, and the physics query
  // receives false as the answer.
  if (handler == 0 || stack == nullptr) return false;
  // The stack turns the function's result into a number: true and non-zero numbers are true.
  return stack->callHandler(handler, {road}, [&world, &pushSecond](lua_State* L) {
    pushWorld(L, &world);
    pushSecond(L);
    // The argument count must match what was pushed: the world and exactly one value from
    // pushSecond. A pushSecond that pushed more or fewer would shift the function's arguments.
    return 2;
  }) != 0;
}

// Takes (function, start, end) and returns the world. The callback carries only the handler
// number, so it is good for calls made while world->rayCast is running and not after it returns.
int PhysicsWorld_rayCast(lua_State* L) {
  static const char* const kName = "rayCast";
  PhysicsWorld* world = worldArgument(L, "lua_gx_physics_PhysicsWorld_rayCast");
  if (world == nullptr) return 0;
  // The count named is one more than the count taken, as it always was.
  requireArgumentCount(L, kWrongCountBlank, kName, {3}, 4);
  const int handler = storeFunction(L, 2);
  Vec2 start, end;
  // The && stops at the first failure: when the start does not convert, the end is not read and
  // the query does not run.
  const bool converted = luaval_to_vec2(L, 3, &start, kName) && luaval_to_vec2(L, 4, &end, kName);
  if (converted) {
    world->rayCast(
        [handler](PhysicsWorld& w, const PhysicsRayCastInfo& info, void*) {
          return callQueryFunction("physics ray cast", handler, w,
                                   [&info](lua_State* state) { physics_raycastinfo_to_luaval(state, info); });
        },
        start, end, nullptr);
  }
  // Runs whether or not the points converted, so each stored function is released once. It must
  // stay below the query, whose callback still needs the handler.
  releaseFunction(handler);
  if (!converted) return 0;
  lua_settop(L, 1);
  return 1;
}

// queryPoint and queryRect: (function, area) with the area read by `read`; the function sees
// the world and each shape found.
template <class Area>
int queryShapes(lua_State* L, const char* name, const char* binding,
                bool (*read)(lua_State*, int, Area*, const char*),
                void (PhysicsWorld::*query)(PhysicsQueryRectCallbackFunc, const Area&, void*)) {
  PhysicsWorld* world = worldArgument(L, binding);
  if (world == nullptr) return 0;
  // Checked before storeFunction, so a call refused here has stored nothing that would need
  // releasing.
  requireArgumentCount(L, kWrongCountBlank, name, {2}, 3);
  const int handler = storeFunction(L, 2);
  Area area;
  const bool converted = read(L, 3, &area, name);
  if (converted) {
    (world->*query)(
        [name, handler](PhysicsWorld& w, PhysicsShape& shape, void*) {
          // The method name serves twice: in argument messages and as the label handed to the
          // script stack for this call.
          return callQueryFunction(name, handler, w, [&shape](lua_State* state) {
            object_to_luaval<PhysicsShape>(state, "cc.PhysicsShape", &shape);
          });
        },
        area, nullptr);
  }
  // As in rayCast, this comes after the query and before the early return, so a failed area
  // conversion does not leave the function stored.
  releaseFunction(handler);
  if (!converted) return 0;
  lua_settop(L, 1);
  return 1;
}

int PhysicsWorld_queryPoint(lua_State* L) {
  // queryShapes takes one form of member pointer that varies only in Area, so queryPoint and
  // queryRect must accept the same callback type for both instances to compile.
  return queryShapes<Vec2>(L, "queryPoint", "lua_gx_physics_PhysicsWorld_queryPoint", &luaval_to_vec2,
                           &PhysicsWorld::queryPoint);
}

int PhysicsWorld_queryRect(lua_State* L) {
  return queryShapes<Rect>(L, "queryRect", "lua_gx_physics_PhysicsWorld_queryRect", &luaval_to_rect,
                           &PhysicsWorld::queryRect);
}

// ---------------------------------------------------------------------------------------------
// Point arrays
// ---------------------------------------------------------------------------------------------

// The points a script passed, owned by the entry and freed on every path.
struct OwnedPoints {
  // The converter hands back a raw array; holding it as Vec2[] makes the release use delete[].
  std::unique_ptr<Vec2[]> array;
  // Kept at 0 whenever the array is null, so the pointer and the count can be passed on as a pair.
  int count = 0;
};

// Reads the array of {x, y} tables at `index`; false when it does not convert. Without points
// (a failed conversion or an empty table) the two precondition lines name the binding.
bool readPoints(lua_State* L, int index, const char* name, const char* binding, OwnedPoints* out) {
  Vec2* array = nullptr;
  int count = 0;
  const bool converted = luaval_to_array_of_vec2(L, index, &array, &count, name);
  // Ownership is taken before the result is looked at, so an array handed back by a failed
  // conversion is freed too.
  out->array.reset(array);
  out->count = array != nullptr ? count : 0;
  // The test is on the array and not on the conversion result. An empty table that converts logs
  // these lines and still returns true, and the caller then goes on with a null array and a count
  // of 0.
  if (array == nullptr) {
    gx::log("lua: ERROR: File %s: Line: %d, Function: %s", __FILE__, __LINE__, binding);
    gx::log("Invalid Native Object");
  }
  return converted;
}

// The two overloads let createFromPoints read its last argument by the type of Extra: a vector for
// an offset, a number for a border.
bool readExtra(lua_State* L, int index, Vec2* out, const char* name) {
  return luaval_to_vec2(L, index, out, name);
}
bool readExtra(lua_State* L, int index, float* out, const char* name) {
  double value = 0;
  // On failure the target is left untouched, so the caller's default stays in place.
  if (!luaval_to_number(L, index, &value, name)) return false;
  *out = static_cast<float>(value);
  return true;
}

// points [, material [, offset or border]]: a body or a shape made from points; nothing (and
// no error) when an argument does not convert, nil when the engine makes nothing.
template <class Made, class Extra>
int createFromPoints(lua_State* L, const char* name, const char* binding, const char* type,
                     Made* (*create)(const Vec2*, int, const PhysicsMaterial&,
                                     std::conditional_t<std::is_same_v<Extra, Vec2>, const Vec2&, float>),
                     const PhysicsMaterial& defaultMaterial, Extra defaultExtra) {
  // The count leaves out the class in slot 1, so argument n sits at index n + 1. With (points,
  // material) argc is 2: the points are read from index 2, the material from index 3, and extra
  // keeps its default.
  const int argc = requireArgumentCount(L, lua::CountEnding::LineFeedBlank, name, {1, 2, 3}, 2);
  OwnedPoints points;
  PhysicsMaterial material = defaultMaterial;
  Extra extra = defaultExtra;
  bool converted = readPoints(L, 2, name, binding, &points);
  // The conversion stands to the left of && so that it runs even when an earlier argument failed;
  // each argument given is tried before the call gives up. Swapping the operands would skip the
  // later ones.
  if (argc >= 2) converted = luaval_to_physics_material(L, 3, &material, name) && converted;
  if (argc >= 3) converted = readExtra(L, 4, &extra, name) && converted;
  if (!converted) return 0;
  // The points are freed when this function returns, so a factory passed as create must copy them
  // and not keep the pointer.
  object_to_luaval<Made>(L, type, create(points.array.get(), points.count, material, extra));
  return 1;
}

// The points of a shape that knows their count, as an array of {x, y} tables.
template <class Shape>
int pushShapePoints(lua_State* L, const char* type, const char* binding) {
  requireArgumentCount(L, kWrongCountBlank, "getPoints", {0}, 1);
  Shape* shape = self<Shape>(L, type, binding);
  // A negative count is raised to 0 before the cast; as a size_t, -1 would become an enormous
  // size.
  std::vector<Vec2> points(static_cast<size_t>(std::max(shape->getPointsCount(), 0)));
  // getPoints receives only a pointer, with no size, so the buffer has to be sized from
  // getPointsCount first. With no points the call is skipped and an empty array is pushed.
  if (!points.empty()) shape->getPoints(points.data());
  vec2_array_to_luaval(L, points.data(), static_cast<int>(points.size()));
  return 1;
}

int PhysicsBody_getJoints(lua_State* L) {
  requireArgumentCount(L, kWrongCountBlank, "getJoints", {0}, 0);
  PhysicsBody* body = self<PhysicsBody>(L, "cc.PhysicsBody", "lua_gx_physics_PhysicsBody_getJoints");
  lua_newtable(L);
  // Lua arrays start at 1, and the index moves only when a joint is stored. Joints A, null, B
  // therefore land at 1 and 2 with no hole between them.
  int index = 1;
  for (PhysicsJoint* joint : body->getJoints()) {
    if (joint == nullptr) continue;
    object_to_luaval<PhysicsJoint>(L, "cc.PhysicsJoint", joint);
    lua_rawseti(L, -2, index++);
  }
  return 1;
}

// Works on a C++ copy of the points: they are moved in place there and returned as an array, while
// the table the script passed is not written to.
int PhysicsShape_recenterPoints(lua_State* L) {
  static const char* const kName = "recenterPoints";
  const int argc = requireArgumentCount(L, lua::CountEnding::LineFeedBlank, kName, {1, 2}, 2);
  OwnedPoints points;
  // Without a second argument the engine gets this default-built vector as the center.
  Vec2 center;
  bool converted = readPoints(L, 2, kName, "lua_gx_physics_PhysicsShape_recenterPoints", &points);
  // As in createFromPoints, the conversion comes first so that it runs even after the points
  // failed.
  if (argc == 2) converted = luaval_to_vec2(L, 3, &center, kName) && converted;
  if (!converted) return 0;
  PhysicsShape::recenterPoints(points.array.get(), points.count, center);
  vec2_array_to_luaval(L, points.array.get(), points.count);
  return 1;
}

int PhysicsShape_getPolyonCenter(lua_State* L) {
  static const char* const kName = "getPolyonCenter";
  requireArgumentCount(L, lua::CountEnding::LineFeedBlank, kName, {1}, 2);
  OwnedPoints points;
  // Slot 1 holds whatever the method was called on and is not looked at, so the points are at
  // index 2.
  if (!readPoints(L, 2, kName, "lua_gx_physics_PhysicsShape_getPolyonCenter", &points)) return 0;
  vec2_to_luaval(L, PhysicsShape::getPolyonCenter(points.array.get(), points.count));
  return 1;
}

int PhysicsShapePolygon_calculateArea(lua_State* L) {
  static const char* const kName = "calculateArea";
  requireArgumentCount(L, lua::CountEnding::LineFeedBlank, kName, {1}, 2);
  OwnedPoints points;
  if (!readPoints(L, 2, kName, "lua_gx_physics_PhysicsShapePolygon_calculateArea", &points)) return 0;
  lua_pushnumber(L, PhysicsShapePolygon::calculateArea(points.array.get(), points.count));
  return 1;
}

int PhysicsShapePolygon_calculateMoment(lua_State* L) {
  static const char* const kName = "calculateMoment";
  requireArgumentCount(L, lua::CountEnding::LineFeedBlank, kName, {2}, 3);
  double mass = 0;
  OwnedPoints points;
  // Both arguments are converted before either result is tested, so a bad mass does not keep the
  // points from being checked. The mass is at index 2 and the points at index 3.
  const bool massConverts = luaval_to_number(L, 2, &mass, kName);
  const bool pointsConvert =
      readPoints(L, 3, kName, "lua_gx_physics_PhysicsShapePolygon_calculateMoment", &points);
  if (!massConverts || !pointsConvert) return 0;
  lua_pushnumber(
      L, PhysicsShapePolygon::calculateMoment(static_cast<float>(mass), points.array.get(), points.count));
  return 1;
}

// Calls a listener's script function with the contact and, where there is one, its solve
// record; the stack is emptied afterwards. The answer counts for begin and pre-solve.
template <class Solve>
bool callContactFunction(const char* road, int handler, PhysicsContact& contact, Solve* solve,
                         const char* solveType) {
  LuaStack* stack = engineStack();
  // False is also the answer when no script function can be called, and for begin and pre-solve it
  // goes back to the engine like a script's own false.
  if (handler == 0 || stack == nullptr) return false;
  const bool answer = stack->callHandler(handler, {road}, [&contact, solve, solveType](lua_State* L) {
    object_to_luaval<Ref>(L, "cc.PhysicsContact", &contact);
    // Begin and separate pass a null record, so their functions receive the contact alone. Those
    // callers name Solve explicitly, since it cannot be deduced from nullptr.
    if (solve == nullptr) return 1;
    // Emptied when the record goes out of scope as the callback returns.
    object_to_luaval(L, solveType, const_cast<std::remove_const_t<Solve>*>(solve));
    return 2;
  }) != 0;
  // The answer is already a plain bool by now, so emptying the stack cannot disturb it.
  stack->clean();
  return answer;
}

// Takes (function, type), files the function with ScriptHandlerMgr under the listener and type,
// then installs a callback for that type on the listener. Registering the same type again replaces
// the listener's callback; the other types keep theirs.
int EventListenerPhysicsContact_registerScriptHandler(lua_State* L) {
  auto* listener =
      self<EventListenerPhysicsContact>(L, "cc.EventListenerPhysicsContact", "registerScriptHandler");
  lua::requireWordedCount(L, "'registerScriptHandler' has wrong number of arguments: %d, was expecting %d\n",
                          nullptr, 2, 2);
  const int handler = storeFunction(L, 2);
  // A Lua number is a double that may lie outside int, where a plain cast is undefined. Saturating
  // keeps it in range, so the check below sees a usable value.
  const int type = gx::saturatingCast<int>(lua_tonumber(L, 3));
  using Type = ScriptHandlerMgr::HandlerType;
  // Relies on the four contact types being consecutive, with began first and separated last. An
  // enumerator added between them would pass this check and end up in the default branch below.
  if (type < static_cast<int>(Type::CONTACT_BEGAN) || type > static_cast<int>(Type::CONTACT_SEPARATED)) {
    // The function was stored before the type was known to be good, so it has to be released here
    // or it would stay stored with nothing to call it.
    releaseFunction(handler);
    return 0;
  }
  // From here on the manager has the handler on record for this listener; the callbacks below only
  // copy its number and do not release it.
  ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler, static_cast<Type>(type));
  switch (static_cast<Type>(type)) {
    case Type::CONTACT_BEGAN:
      listener->beginCallback = [handler](PhysicsContact& contact) {
        return callContactFunction<PhysicsContactPreSolve>("physics contact begin", handler, contact, nullptr,
                                                           nullptr);
      };
      break;
    case Type::CONTACT_PRE_SOLVE:
      listener->preSolveCallback = [handler](PhysicsContact& contact, PhysicsContactPreSolve& solve) {
        return callContactFunction("physics contact pre-solve", handler, contact, &solve,
                                   "cc.PhysicsContactPreSolve");
      };
      break;
    case Type::CONTACT_POST_SOLVE:
      // Post-solve has no answer to give, so the script's result is dropped. The record arrives
      // const, and callContactFunction strips that to push it as userdata.
      listener->postSolveCallback = [handler](PhysicsContact& contact, const PhysicsContactPostSolve& solve) {
        callContactFunction("physics contact post-solve", handler, contact, &solve,
                            "cc.PhysicsContactPostSolve");
      };
      break;
    // With the range check above, only CONTACT_SEPARATED gets here.
    default:
      listener->separateCallback = [handler](PhysicsContact& contact) {
        callContactFunction<PhysicsContactPreSolve>("physics contact separate", handler, contact, nullptr,
                                                    nullptr);
      };
      break;
  }
  return 0;
}

// The world's debug-draw constants, as fields of its class table.
void setDebugDrawConstants(lua_State* L) {
  static const struct {
    const char* name;
    int value;
  } kConstants[] = {
      {"DEBUGDRAW_NONE", PhysicsWorld::DEBUGDRAW_NONE},
      {"DEBUGDRAW_SHAPE", PhysicsWorld::DEBUGDRAW_SHAPE},
      {"DEBUGDRAW_JOINT", PhysicsWorld::DEBUGDRAW_JOINT},
      {"DEBUGDRAW_CONTACT", PhysicsWorld::DEBUGDRAW_CONTACT},
      {"DEBUGDRAW_ALL", PhysicsWorld::DEBUGDRAW_ALL},
  };
  // The class must be registered before this runs. Otherwise the lookup pushes nil, the constants
  // are skipped, and the final pop still balances the stack.
  luaL_getmetatable(L, "cc.PhysicsWorld");
  if (lua_istable(L, -1)) {
    for (const auto& constant : kConstants) {
      lua_pushstring(L, constant.name);
      lua_pushnumber(L, constant.value);
      // With the key and value pushed, the class table is at -3. The raw set writes the field
      // directly, without going through a __newindex of the class.
      lua_rawset(L, -3);
    }
  }
  lua_pop(L, 1);
}

}  // namespace

}  // namespace gx::lua_manual

// The hand-written entries, named by rows of the physics, node and scene tables.
namespace gx::lua_physics {

// The forwarders below are needed because the bodies are in an unnamed namespace and cannot be
// named from the binding tables.
int EventListenerPhysicsContact_registerScriptHandler(lua_State* L) {
  return lua_manual::EventListenerPhysicsContact_registerScriptHandler(L);
}
int Node_setPhysicsBody(lua_State* L) {
  return lua_manual::Node_setPhysicsBody(L);
}
int Node_getPhysicsBody(lua_State* L) {
  return lua_manual::Node_getPhysicsBody(L);
}
int Node_removeFromPhysicsWorld(lua_State* L) {
  return lua_manual::Node_removeFromPhysicsWorld(L);
}
int Scene_createWithPhysics(lua_State* L) {
  return lua_manual::Scene_createWithPhysics(L);
}
int Scene_getPhysicsWorld(lua_State* L) {
  return lua_manual::Scene_getPhysicsWorld(L);
}
int PhysicsWorld_getScene(lua_State* L) {
  return lua_manual::PhysicsWorld_getScene(L);
}
int PhysicsWorld_queryPoint(lua_State* L) {
  return lua_manual::PhysicsWorld_queryPoint(L);
}
int PhysicsWorld_rayCast(lua_State* L) {
  return lua_manual::PhysicsWorld_rayCast(L);
}
int PhysicsWorld_queryRect(lua_State* L) {
  return lua_manual::PhysicsWorld_queryRect(L);
}
int PhysicsBody_getJoints(lua_State* L) {
  return lua_manual::PhysicsBody_getJoints(L);
}
int PhysicsShape_recenterPoints(lua_State* L) {
  return lua_manual::PhysicsShape_recenterPoints(L);
}
int PhysicsShape_getPolyonCenter(lua_State* L) {
  return lua_manual::PhysicsShape_getPolyonCenter(L);
}
int PhysicsShapePolygon_calculateArea(lua_State* L) {
  return lua_manual::PhysicsShapePolygon_calculateArea(L);
}
int PhysicsShapePolygon_calculateMoment(lua_State* L) {
  return lua_manual::PhysicsShapePolygon_calculateMoment(L);
}

// Bodies and shapes from point arrays, with the material and offset or border defaults.
int PhysicsBody_createPolygon(lua_State* L) {
  // Extra is Vec2 here, which makes the factory's last parameter a const Vec2& offset; the edge
  // kinds use float, a border passed by value. The choice must match the factory's signature or
  // the member address will not convert.
  return lua_manual::createFromPoints<PhysicsBody, Vec2>(
      L, "createPolygon", "lua_gx_physics_PhysicsBody_createPolygon", "cc.PhysicsBody",
      &PhysicsBody::createPolygon, PHYSICSBODY_MATERIAL_DEFAULT, Vec2::ZERO);
}
int PhysicsBody_createEdgeChain(lua_State* L) {
  return lua_manual::createFromPoints<PhysicsBody, float>(
      L, "createEdgeChain", "lua_gx_physics_PhysicsBody_createEdgeChain", "cc.PhysicsBody",
      &PhysicsBody::createEdgeChain, PHYSICSBODY_MATERIAL_DEFAULT, 1.0f);
}
int PhysicsBody_createEdgePolygon(lua_State* L) {
  return lua_manual::createFromPoints<PhysicsBody, float>(
      L, "createEdgePolygon", "lua_gx_physics_PhysicsBody_createEdgePolygon", "cc.PhysicsBody",
      &PhysicsBody::createEdgePolygon, PHYSICSBODY_MATERIAL_DEFAULT, 1.0f);
}
int PhysicsShapePolygon_create(lua_State* L) {
  // The shape factories start from the shape material default, where the body factories above use
  // the body one.
  return lua_manual::createFromPoints<PhysicsShapePolygon, Vec2>(
      L, "create", "lua_gx_physics_PhysicsShapePolygon_create", "cc.PhysicsShapePolygon",
      &PhysicsShapePolygon::create, PHYSICSSHAPE_MATERIAL_DEFAULT, Vec2::ZERO);
}
int PhysicsShapeEdgePolygon_create(lua_State* L) {
  // Several factories share the plain name "create" in argument messages; the binding string is
  // what tells them apart in the log lines of readPoints.
  return lua_manual::createFromPoints<PhysicsShapeEdgePolygon, float>(
      L, "create", "lua_gx_physics_PhysicsShapeEdgePolygon_create", "cc.PhysicsShapeEdgePolygon",
      &PhysicsShapeEdgePolygon::create, PHYSICSSHAPE_MATERIAL_DEFAULT, 1.0f);
}
int PhysicsShapeEdgeChain_create(lua_State* L) {
  return lua_manual::createFromPoints<PhysicsShapeEdgeChain, float>(
      L, "create", "lua_gx_physics_PhysicsShapeEdgeChain_create", "cc.PhysicsShapeEdgeChain",
      &PhysicsShapeEdgeChain::create, PHYSICSSHAPE_MATERIAL_DEFAULT, 1.0f);
}

// The points of the polygon kinds; a box has 4, an edge box those of its edge polygon.
int PhysicsShapePolygon_getPoints(lua_State* L) {
  return lua_manual::pushShapePoints<PhysicsShapePolygon>(L, "cc.PhysicsShapePolygon",
                                                          "lua_gx_physics_PhysicsShapePolygon_getPoints");
}
int PhysicsShapeBox_getPoints(lua_State* L) {
  return lua_manual::pushShapePoints<PhysicsShapeBox>(L, "cc.PhysicsShapeBox",
                                                      "lua_gx_physics_PhysicsShapeBox_getPoints");
}
int PhysicsShapeEdgePolygon_getPoints(lua_State* L) {
  return lua_manual::pushShapePoints<PhysicsShapeEdgePolygon>(
      L, "cc.PhysicsShapeEdgePolygon", "lua_gx_physics_PhysicsShapeEdgePolygon_getPoints");
}
int PhysicsShapeEdgeBox_getPoints(lua_State* L) {
  return lua_manual::pushShapePoints<PhysicsShapeEdgeBox>(L, "cc.PhysicsShapeEdgeBox",
                                                          "lua_gx_physics_PhysicsShapeEdgeBox_getPoints");
}
int PhysicsShapeEdgeChain_getPoints(lua_State* L) {
  return lua_manual::pushShapePoints<PhysicsShapeEdgeChain>(L, "cc.PhysicsShapeEdgeChain",
                                                            "lua_gx_physics_PhysicsShapeEdgeChain_getPoints");
}

}  // namespace gx::lua_physics

int register_all_gx_physics_manual(lua_State* L) {
  if (L == nullptr) return 0;
  // Leaves the stack as it found it, which matters because the lines below still expect the global
  // table on top.
  gx::lua_manual::setDebugDrawConstants(L);
  // The table on top of the stack while the state opens is the global table.
  lua_pushstring(L, "PHYSICS_INFINITY");
  lua_pushnumber(L, static_cast<double>(gx::PHYSICS_INFINITY));
  // The key and value lie above the table, hence -3. The set pops both and leaves the table on top
  // for the caller.
  lua_rawset(L, -3);
  return 0;
}
