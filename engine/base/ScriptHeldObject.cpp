#include "base/ScriptHeldObject.h"

#include "base/ScriptSupport.h"
#include "host/RunLoop.h"

namespace gx {

ScriptHeldObject::~ScriptHeldObject() {
  // The script engine and the Lua state belong to the main thread; no script reaches an
  // object that another thread made and destroyed.
  if (!_heldByScript || !host::isMainThread()) return;
  ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
  if (engine != nullptr) engine->removePlainScriptObject(this);
}

}  // namespace gx
