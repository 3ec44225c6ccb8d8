#include "scripting/lua-bindings/manual/lua_gx_physics_manual.h"

#include <type_traits>

#include <tolua++.h>

#include "2d/Scene.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsWorld.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"

namespace gx::lua_manual {

namespace {

void pushWorld(lua_State* L, PhysicsWorld* world) {
  object_to_luaval<PhysicsWorld>(L, "cc.PhysicsWorld", world);
}

int Node_setPhysicsBody(lua_State* L) {
  static const char* const kName = "cc.Node:setPhysicsBody";
  Node* node = self<Node>(L, "cc.Node", kName);
  requireArgumentCount(L, kWrongCount, kName, {1}, 1);
  PhysicsBody* body = nullptr;
  if (!lua_isnil(L, 2)) {
    body = objectArgument<PhysicsBody>(L, 2, "cc.PhysicsBody");
    if (body == nullptr) return 0;
  }
  node->setPhysicsBody(body);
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
  if (world == nullptr) gx::lua_detail::raiseInvalidSelf(L, binding);
  return world;
}

int PhysicsWorld_getScene(lua_State* L) {
  PhysicsWorld* world = worldArgument(L, "lua_gx_physics_PhysicsWorld_getScene");
  if (world == nullptr) return 0;
  object_to_luaval<Scene>(L, "cc.Scene", &world->getScene());
  return 1;
}

// Calls the stored function with the world and one more value pushed by `pushSecond`.
template <class PushSecond>
bool callQueryFunction(lua_State* L, int handler, PhysicsWorld& world, PushSecond pushSecond) {
  LuaStack* stack = engineStack();
  if (handler == 0 || stack == nullptr) return false;
  pushWorld(L, &world);
  pushSecond();
  // The stack turns the function's result into a number: true and non-zero numbers are true.
  return stack->executeFunctionByHandler(handler, 2) != 0;
}

int PhysicsWorld_rayCast(lua_State* L) {
  static const char* const kName = "rayCast";
  PhysicsWorld* world = worldArgument(L, "lua_gx_physics_PhysicsWorld_rayCast");
  if (world == nullptr) return 0;
  // The count named is one more than the count taken, as it always was.
  requireArgumentCount(L, kWrongCount, kName, {3}, 4);
  const int handler = storeFunction(L, 2);
  Vec2 start, end;
  const bool converted = luaval_to_vec2(L, 3, &start, kName) && luaval_to_vec2(L, 4, &end, kName);
  if (converted) {
    world->rayCast(
        [L, handler](PhysicsWorld& w, const PhysicsRayCastInfo& info, void*) {
          return callQueryFunction(L, handler, w, [&] {
            lua_newtable(L);
            object_to_luaval<PhysicsShape>(L, "cc.PhysicsShape", info.shape);
            lua_setfield(L, -2, "shape");
            vec2_to_luaval(L, info.start);
            lua_setfield(L, -2, "start");
            vec2_to_luaval(L, info.end);
            lua_setfield(L, -2, "ended");
            vec2_to_luaval(L, info.contact);
            lua_setfield(L, -2, "contact");
            vec2_to_luaval(L, info.normal);
            lua_setfield(L, -2, "normal");
            lua_pushnumber(L, info.fraction);
            lua_setfield(L, -2, "fraction");
          });
        },
        start, end, nullptr);
  }
  releaseFunction(handler);
  if (!converted) return 0;
  lua_settop(L, 1);
  return 1;
}

int PhysicsWorld_queryPoint(lua_State* L) {
  static const char* const kName = "queryPoint";
  PhysicsWorld* world = worldArgument(L, "lua_gx_physics_PhysicsWorld_queryPoint");
  if (world == nullptr) return 0;
  requireArgumentCount(L, kWrongCount, kName, {2}, 3);
  const int handler = storeFunction(L, 2);
  Vec2 point;
  const bool converted = luaval_to_vec2(L, 3, &point, kName);
  if (converted) {
    world->queryPoint(
        [L, handler](PhysicsWorld& w, PhysicsShape& shape, void*) {
          return callQueryFunction(L, handler, w,
                                   [&] { object_to_luaval<PhysicsShape>(L, "cc.PhysicsShape", &shape); });
        },
        point, nullptr);
  }
  releaseFunction(handler);
  if (!converted) return 0;
  lua_settop(L, 1);
  return 1;
}

// Calls a listener's script function with the contact and, where there is one, its solve
// record; the stack is emptied afterwards. The answer counts for begin and pre-solve.
template <class Solve>
bool callContactFunction(int handler, PhysicsContact& contact, Solve* solve, const char* solveType) {
  LuaStack* stack = engineStack();
  if (handler == 0 || stack == nullptr) return false;
  lua_State* L = stack->getLuaState();
  stack->pushObject(&contact, "cc.PhysicsContact");
  int count = 1;
  if (solve != nullptr) {
    // Emptied when the record goes out of scope as the callback returns.
    object_to_luaval(L, solveType, const_cast<std::remove_const_t<Solve>*>(solve));
    ++count;
  }
  const bool answer = stack->executeFunctionByHandler(handler, count) != 0;
  stack->clean();
  return answer;
}

int EventListenerPhysicsContact_registerScriptHandler(lua_State* L) {
  auto* listener =
      self<EventListenerPhysicsContact>(L, "cc.EventListenerPhysicsContact", "registerScriptHandler");
  lua::requireWordedCount(L, "'registerScriptHandler' has wrong number of arguments: %d, was expecting %d\n",
                          nullptr, 2, 2);
  const int handler = storeFunction(L, 2);
  const int type = static_cast<int>(lua_tonumber(L, 3));
  using Type = ScriptHandlerMgr::HandlerType;
  if (type < static_cast<int>(Type::CONTACT_BEGAN) || type > static_cast<int>(Type::CONTACT_SEPARATED)) {
    releaseFunction(handler);
    return 0;
  }
  ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler, static_cast<Type>(type));
  switch (static_cast<Type>(type)) {
    case Type::CONTACT_BEGAN:
      listener->beginCallback = [handler](PhysicsContact& contact) {
        return callContactFunction<PhysicsContactPreSolve>(handler, contact, nullptr, nullptr);
      };
      break;
    case Type::CONTACT_PRE_SOLVE:
      listener->preSolveCallback = [handler](PhysicsContact& contact, PhysicsContactPreSolve& solve) {
        return callContactFunction(handler, contact, &solve, "cc.PhysicsContactPreSolve");
      };
      break;
    case Type::CONTACT_POST_SOLVE:
      listener->postSolveCallback = [handler](PhysicsContact& contact, const PhysicsContactPostSolve& solve) {
        callContactFunction(handler, contact, &solve, "cc.PhysicsContactPostSolve");
      };
      break;
    default:
      listener->separateCallback = [handler](PhysicsContact& contact) {
        callContactFunction<PhysicsContactPreSolve>(handler, contact, nullptr, nullptr);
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
  luaL_getmetatable(L, "cc.PhysicsWorld");
  if (lua_istable(L, -1)) {
    for (const auto& constant : kConstants) {
      lua_pushstring(L, constant.name);
      lua_pushnumber(L, constant.value);
      lua_rawset(L, -3);
    }
  }
  lua_pop(L, 1);
}

}  // namespace

}  // namespace gx::lua_manual

// The hand-written entries, named by rows of the physics, node and scene tables.
namespace gx::lua_physics {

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

}  // namespace gx::lua_physics

int register_all_gx_physics_manual(lua_State* L) {
  if (L == nullptr) return 0;
  gx::lua_manual::setDebugDrawConstants(L);
  // The table on top of the stack while the state opens is the global table.
  lua_pushstring(L, "PHYSICS_INFINITY");
  lua_pushnumber(L, static_cast<double>(gx::PHYSICS_INFINITY));
  lua_rawset(L, -3);
  return 0;
}
