#include "scripting/lua-bindings/manual/lua_gx_GLNode_manual.h"

#include <new>

#include "renderer/GLProgram.h"
#include "scripting/lua-bindings/manual/GLNode.h"
#include "scripting/lua-bindings/manual/LuaGLArguments.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/ScriptHandlerMgr.h"

namespace {

using gx::GLNode;
using gx::ScriptHandlerMgr;
using namespace gx::lua_gl;

constexpr const char* kGLNodeType = "cc.GLNode";

void checkOrRaise(lua_State* L, bool valid, tolua_Error* err) {
  if (!valid) raiseArgumentError(L, err);
}

// Called on the class: a new node, owned by the autorelease pool.
int create(lua_State* L) {
  tolua_Error err;
  checkOrRaise(L, tolua_isusertable(L, 1, kGLNodeType, 0, &err) && tolua_isnoobj(L, 2, &err), &err);
  auto* node = new (std::nothrow) GLNode();
  if (node == nullptr) return 0;
  node->autorelease();
  object_to_luaval<GLNode>(L, kGLNodeType, node);
  return 1;
}

int setShaderProgram(lua_State* L) {
  tolua_Error err;
  checkOrRaise(L,
               tolua_isusertype(L, 1, kGLNodeType, 0, &err) &&
                   tolua_isusertype(L, 2, "cc.GLProgram", 0, &err) && tolua_isnoobj(L, 3, &err),
               &err);
  GLNode* self = luaval_to_self<GLNode>(L, 1, kGLNodeType, "setShaderProgram");
  gx::GLProgram* program = nullptr;
  luaval_to_object<gx::GLProgram>(L, 2, "cc.GLProgram", &program);
  self->setGLProgram(program);
  return 0;
}

// tolua calls this only for objects a script took ownership of: that ownership is one
// reference, so it is given back. The engine frees the node when its last owner lets go.
int collect(lua_State* L) {
  auto* object = static_cast<gx::Ref*>(tolua_tousertype(L, 1, nullptr));
  if (object != nullptr) object->release();
  return 0;
}

int registerScriptDrawHandler(lua_State* L) {
  tolua_Error err;
  checkOrRaise(L,
               tolua_isusertype(L, 1, kGLNodeType, 0, &err) &&
                   toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) && tolua_isnoobj(L, 3, &err),
               &err);
  GLNode* self = luaval_to_self<GLNode>(L, 1, kGLNodeType, "registerScriptDrawHandler");
  const int handler = toluafix_ref_function(L, 2, 0);
  ScriptHandlerMgr::getInstance()->addObjectHandler(self, handler,
                                                    ScriptHandlerMgr::HandlerType::GL_NODE_DRAW_CALLBACK);
  return 0;
}

int unregisterScriptDrawHandler(lua_State* L) {
  tolua_Error err;
  checkOrRaise(L, tolua_isusertype(L, 1, kGLNodeType, 0, &err) && tolua_isnoobj(L, 2, &err), &err);
  GLNode* self = luaval_to_self<GLNode>(L, 1, kGLNodeType, "unregisterScriptDrawHandler");
  ScriptHandlerMgr::getInstance()->removeObjectHandler(self,
                                                       ScriptHandlerMgr::HandlerType::GL_NODE_DRAW_CALLBACK);
  return 0;
}

}  // namespace

int register_glnode_manual(lua_State* L) {
  // The class and all its functions are registered at once by tolua_opengl_open; this step
  // keeps its place in the start-up order.
  return L != nullptr ? 1 : 0;
}

#include "lua-libraries/lua_gx_GLNode_manual.inc"
