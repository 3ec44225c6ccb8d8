/*
 * Supplies the ordered list of registration functions that give a Lua state its core bindings.
 * Nothing is registered here: the functions run when a stack is opened with the list. Position
 * matters, so an entry that replaces something goes after the entry that sets it.
 */
#include "scripting/lua-bindings/LuaBindingModules.h"

#include "scripting/lua-bindings/GeneratedBindings.h"
#include "scripting/lua-bindings/manual/lua_gx_GLNode_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_deprecated.h"
#include "scripting/lua-bindings/manual/lua_gx_draw_primitives.h"
#include "scripting/lua-bindings/manual/lua_gx_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_opengl_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_physics_manual.h"
#include "scripting/lua/LuaMathBindings.h"
#include "scripting/lua/LuaObjcBridge.h"
#include "scripting/lua/ScriptHandlerMgr.h"

namespace gx {

const std::vector<LuaModuleRegistration>& luaBindingModules() {
  // Built on the first call and shared by later ones. The vector is const, so a caller that
  // appends modules works on its own copy.
  static const std::vector<LuaModuleRegistration> modules = {
      register_all_gx,
      tolua_opengl_open,
      register_draw_primitives_module,
      register_gl_module,
      register_all_gx_manual,
      register_all_gx_module_manual,
      register_all_gx_math_manual,
      register_all_gx_experimental,
      register_glnode_manual,
      register_all_gx_physics,
      register_all_gx_physics_manual,
      LuaObjcBridge::luaopen_luaoc,
      gx::lua_deprecated::registerDeprecatedGeometry,
      gx::lua_deprecated::registerDeprecatedCollections,
      gx::lua_deprecated::registerDeprecatedLabels,
      register_all_gx_manual_deprecated,
      tolua_script_handler_mgr_open,
  };
  return modules;
}

}  // namespace gx
