/*
 * Adapts script calls on nodes, sprite batches and cameras to engine methods. A function resolves
 * its object from the Lua stack, converts the arguments that follow it, calls the engine and
 * reports how many results it left on top. Two shared helpers carry the common shapes: one turns a
 * node vector into a Lua array, the other serves setters that accept a table or a number pair.
 * Wrong argument counts are raised as script errors, while several failed conversions just return
 * no results.
 */
#include "scripting/lua-bindings/manual/lua_gx_node_manual.h"

#include <string>
#include <vector>

#include "2d/Camera.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SceneUtils.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaStack.h"

namespace gx::lua_manual {

namespace {

// Pushes the nodes as a new array, skipping null entries.
template <class T>
void pushNodeArray(lua_State* L, const std::vector<T*>& nodes, const char* type) {
  lua_createtable(L, static_cast<int>(nodes.size()), 0);
  int index = 1;
  for (T* node : nodes) {
    // The index advances only for stored nodes, so the array has no holes: {a, null, b} becomes a
    // at 1 and b at 2.
    if (node == nullptr) continue;
    object_to_luaval<T>(L, type, node);
    lua_rawseti(L, -2, index++);
  }
}

// A setter that takes one value of a converted type or two numbers, and returns self; a value
// that does not convert sets nothing and returns nothing.
template <class Value, bool (*Convert)(lua_State*, int, Value*, const char*), void (Node::*Set)(const Value&)>
int setFromTableOrPair(lua_State* L, const char* name) {
  Node* node = self<Node>(L, "cc.Node", name);
  auto set = [&](const Value& value) {
    (node->*Set)(value);
    // Dropping everything above slot 1 leaves the object itself on top as the single result, which
    // lets scripts chain calls.
    lua_settop(L, 1);
    return Pushed{1};
  };
  return bind<void>(
      L, manualEntry(name, 1, kWrongCountBlank),
      [&](Arg table) {
        Value value;
        return Convert(L, table.index, &value, name) ? set(value) : Pushed{0};
      },
      [&](Arg first, Arg second) {
        double a = 0;
        double b = 0;
        // Both numbers must convert before anything is set, so a bad second value leaves the node
        // unchanged.
        if (!luaval_to_number(L, first.index, &a, name) || !luaval_to_number(L, second.index, &b, name)) {
          return Pushed{0};
        }
        return set(Value(static_cast<float>(a), static_cast<float>(b)));
      });
}

}  // namespace

// A call with 100 and 50 takes the two-number path and sets Size(100, 50); a single table goes
// through luaval_to_size instead.
int tolua_gx_Node_setContentSize(lua_State* L) {
  return setFromTableOrPair<Size, luaval_to_size, &Node::setContentSize>(L, "cc.Node:setContentSize");
}

int tolua_gx_Node_setAnchorPoint(lua_State* L) {
  return setFromTableOrPair<Vec2, luaval_to_vec2, &Node::setAnchorPoint>(L, "cc.Node:setAnchorPoint");
}

int tolua_gx_Node_getPosition(lua_State* L) {
  static const char* const kName = "cc.Node:getPosition";
  Node* node = self<Node>(L, "cc.Node", kName);
  return bind<void>(
      L, manualEntry(kName, 0, "%s function in Node has wrong number of arguments: %d, was expecting %d\n"),
      [&](Span<0, 2>) {
        // The numbers a caller passes only seed the out-values, which the node
        // overwrites.
        float x = static_cast<float>(luaL_optnumber(L, 2, 0));
        float y = static_cast<float>(luaL_optnumber(L, 3, 0));
        node->getPosition(&x, &y);
        lua_pushnumber(L, x);
        lua_pushnumber(L, y);
        return Pushed{2};
      });
}

int lua_gx_Node_enumerateChildren(lua_State* L) {
  static const char* const kName = "enumerateChildren";
  Node* node = self<Node>(L, "cc.Node", kName);
  requireArgumentCount(L, kWrongCountBlank, kName, {2}, 2);
  const std::string name = stringArgument(L, 2);
  // The count of 2 leaves out the object in slot 1, so the name is in slot 2 and the callback in
  // slot 3.
  const int handler = storeFunction(L, 3);
  LuaStack* stack = engineStack();
  node->enumerateChildren(name, [handler, stack, &name](Node* child) {
    // Without a script engine each visit answers false, so no callback runs and the search is not
    // stopped.
    if (stack == nullptr) return false;
    // A true or non-zero result ends the search.
    return stack->callHandler(handler, {"enumerateChildren", name.c_str()}, [child](lua_State* state) {
      object_to_luaval<Ref>(state, "cc.Node", child);
      return 1;
    }) != 0;
  });
  // The handler must stay stored until the enumeration returns, because the lambda calls it by
  // this number for the children visited.
  releaseFunction(handler);
  lua_settop(L, 1);
  return 1;
}

int lua_gx_Node_setAdditionalTransform(lua_State* L) {
  static const char* const kName = "cc.Node:setAdditionalTransform";
  Node* node = self<Node>(L, "cc.Node", kName);
  requireArgumentCount(L, kWrongCountBlank, kName, {1}, 1);
  AffineTransform affine;
  Mat4 matrix;
  // The affine form is tried first; the matrix conversion runs only when that fails, and a value
  // that is neither is reported as a wrong count.
  if (luaval_to_affinetransform(L, 2, &affine, kName)) {
    node->setAdditionalTransform(affine);
  } else if (luaval_to_mat4(L, 2, &matrix, kName)) {
    node->setAdditionalTransform(&matrix);
  } else {
    raiseWrongCount(L, kWrongCountBlank, kName, 1, 1);
  }
  lua_settop(L, 1);
  return 1;
}

int lua_gx_Node_setRotationQuat(lua_State* L) {
  static const char* const kName = "cc.Node:setRotationQuat";
  Node* node = self<Node>(L, "cc.Node", kName);
  return bind<void>(L, manualEntry(kName, 1, kWrongCountBlank), [&](Arg value) {
    Quaternion rotation;
    // A value that is no quaternion is reported as a wrong count, as it always was.
    if (!luaval_to_quaternion(L, value.index, &rotation, kName))
      raiseWrongCount(L, kWrongCountBlank, kName, 1, 1);
    node->setRotationQuat(rotation);
  });
}

int tolua_gx_SpriteBatchNode_getDescendants(lua_State* L) {
  static const char* const kName = "cc.SpriteBatchNode:getDescendants";
  SpriteBatchNode* batch = self<SpriteBatchNode>(L, "cc.SpriteBatchNode", kName);
  requireArgumentCount(L, kWrongCountBlank, kName, {0}, 0);
  // A copy: pushing a sprite can run script code that changes the batch.
  const std::vector<Sprite*> descendants = batch->getDescendants();
  pushNodeArray(L, descendants, "cc.Sprite");
  return 1;
}

int lua_gx_Camera_unproject(lua_State* L) {
  static const char* const kName = "cc.Camera:unproject";
  Camera* camera = self<Camera>(L, "cc.Camera", kName);
  requireArgumentCount(L, kWrongCountBlank, kName, {3}, 3);
  Size viewport;
  Vec3 source;
  Vec3 destination;
  // The destination argument must convert as well, although the result is pushed as a new value
  // from the local vector after the call.
  if (!luaval_to_size(L, 2, &viewport, kName) || !luaval_to_vec3(L, 3, &source, kName) ||
      !luaval_to_vec3(L, 4, &destination, kName)) {
    return 0;
  }
  camera->unproject(viewport, &source, &destination);
  vec3_to_luaval(L, destination);
  return 1;
}

int tolua_gx_utils_findChildren(lua_State* L) {
  static const char* const kName = "cc.utils:findChildren";
  // Arguments start at slot 2 because a colon call puts the cc.utils table in slot 1.
  Node* node = luaval_to_self<Node>(L, 2, "cc.Node", kName);
  const std::string name = stringArgument(L, 3);
  pushNodeArray(L, utils::findChildren(*node, name), "cc.Node");
  return 1;
}

}  // namespace gx::lua_manual
