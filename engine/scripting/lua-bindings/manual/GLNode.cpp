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
  // The renderer may run inside a binding (a script that steps frames or visits a render
  // texture): the call leaves that binding's arguments where they are.
  stack->callHandler(handler, {"GLNode draw"}, [&transform, flags](lua_State* L) {
    lua_createtable(L, 16, 0);
    for (int key = 1; key <= 16; ++key) {
      lua_pushnumber(L, transform.m[key - 1]);
      lua_rawseti(L, -2, key);
    }
    lua_pushinteger(L, static_cast<int>(flags));
    return 2;
  });
}

}  // namespace gx
