#include "scripting/lua-bindings/manual/LuaCallFunc.h"

#include "base/ScriptSupport.h"
#include "scripting/lua/ScriptHandlerMgr.h"

namespace gx {

LuaCallFunc* LuaCallFunc::create(const Function& func) {
  return gx::create<LuaCallFunc>([&func](LuaCallFunc* self) { return self->initWithFunction(func); });
}

bool LuaCallFunc::initWithFunction(const Function& func) {
  _functionLua = func;
  return true;
}

void LuaCallFunc::execute() {
  if (_functionLua) {
    _functionLua(this, _target);
  } else {
    CallFuncN::execute();
  }
}

LuaCallFunc* LuaCallFunc::clone() const {
  LuaCallFunc* copy = create(_functionLua);
  if (copy == nullptr) return nullptr;
  ScriptHandlerMgr* manager = ScriptHandlerMgr::getInstance();
  const auto type = ScriptHandlerMgr::HandlerType::CALL_FUNC_ACTION;
  const int handler = manager->getObjectHandler(static_cast<Ref*>(const_cast<LuaCallFunc*>(this)), type);
  // A copy of an action without a handler calls nothing, as its source does.
  if (handler == 0) return copy;
  ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
  if (engine == nullptr) return copy;
  // A copy whose id did not fit (logged) calls nothing.
  const int own = engine->reallocateScriptHandler(handler);
  if (own > 0) manager->addObjectHandler(static_cast<Ref*>(copy), own, type);
  return copy;
}

}  // namespace gx
