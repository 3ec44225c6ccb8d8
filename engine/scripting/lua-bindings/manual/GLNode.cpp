#include "scripting/lua-bindings/manual/GLNode.h"

#include "renderer/Renderer.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"

namespace gx {

GLNode::GLNode() {
  // Bound once: a capture of the transform would allocate every frame.
  _renderCmd.func = [this] { onDraw(_drawTransform, _drawFlags); };
}

void GLNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  _renderCmd.init(_globalZOrder);
  _drawTransform = transform;
  _drawFlags = flags;
  renderer->addCommand(&_renderCmd);
}

void GLNode::onDraw(const Mat4& transform, uint32_t flags) {
  const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(
      this, ScriptHandlerMgr::HandlerType::GL_NODE_DRAW_CALLBACK);
  if (handler == 0) return;
  LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
  lua_State* L = stack->getLuaState();
  // The renderer may run inside a binding (a script that steps frames or visits a render
  // texture): emptying the stack would take that binding's arguments, so only what this call
  // pushed goes.
  const int top = lua_gettop(L);
  lua_newtable(L);
  for (int key = 1; key <= 16; ++key) {
    stack->pushFloat(transform.m[key - 1]);
    lua_rawseti(L, -2, key);
  }
  stack->pushInt(static_cast<int>(flags));
  stack->executeFunctionByHandler(handler, 2);
  lua_settop(L, top);
}

}  // namespace gx
