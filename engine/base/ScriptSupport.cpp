#include "base/ScriptSupport.h"

#include <atomic>
#include <cstring>

#include "base/Console.h"
#include "base/Macros.h"
#include "host/RunLoop.h"

namespace gx {

namespace {

// Copies a name into a fixed, zero-filled field, cutting it so the field stays terminated.
void copyName(char (&field)[NamedEventData::NAME_SIZE], const char* name) {
  std::memset(field, 0, sizeof(field));
  if (name != nullptr) std::strncpy(field, name, sizeof(field) - 1);
}

// The last script handler entry id given out.
std::atomic<int> s_entryIdCounter{0};

}  // namespace

NamedEventData::NamedEventData(int handler_, const char* eventName_, Ref* eventSource_,
                               const char* eventSourceClassName_)
    : handler(handler_), eventSource(eventSource_) {
  copyName(eventName, eventName_);
  copyName(eventSourceClassName, eventSourceClassName_);
}

// ---------------------------------------------------------------------------
// ScriptEngineManager
// ---------------------------------------------------------------------------

ScriptEngineManager* ScriptEngineManager::s_instance = nullptr;

ScriptEngineManager* ScriptEngineManager::getInstance() {
  if (s_instance == nullptr) s_instance = new ScriptEngineManager();
  return s_instance;
}

void ScriptEngineManager::destroyInstance() {
  // Objects destroyed while the engine goes still reach this manager (and find no engine).
  delete s_instance;
  s_instance = nullptr;
}

ScriptEngineManager::~ScriptEngineManager() {
  removeScriptEngine();
}

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
  if (engine == _scriptEngine) return;
  removeScriptEngine();
  _scriptEngine = engine;
}

void ScriptEngineManager::removeScriptEngine() {
  // Uninstall first: objects that the engine's destructor releases must not call back into
  // an engine that is half destroyed.
  ScriptEngineProtocol* engine = _scriptEngine;
  _scriptEngine = nullptr;
  delete engine;
}

namespace {

int sendNodeEvent(ScriptEngineProtocol* engine, Node* node, int action) {
  ObjectEventData data(node, &action);
  ScriptEvent event(SCRIPT_EVENT_NODE, &data);
  return engine->sendEvent(&event);
}

}  // namespace

int ScriptEngineManager::sendNodeEventToLua(Node* node, int action) {
  ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
  if (engine == nullptr) return 0;
  return sendNodeEvent(engine, node, action);
}

bool ScriptEngineManager::sendNodeEventToJS(Node* node, int action) {
  ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
  if (engine == nullptr) return false;
  if (engine->isCalledFromScript()) {
    engine->setCalledFromScript(false);
    return false;
  }
  return sendNodeEvent(engine, node, action) != 0;
}

bool ScriptEngineManager::sendNodeEventToJSExtended(Node* node, int action) {
  ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
  if (engine == nullptr) return false;
  if (engine->isCalledFromScript()) return false;
  return sendNodeEvent(engine, node, action) != 0;
}

// ---------------------------------------------------------------------------
// ScriptHandlerEntry
// ---------------------------------------------------------------------------

ScriptHandlerEntry* ScriptHandlerEntry::create(int handler) {
  auto* entry = new ScriptHandlerEntry(handler);
  entry->autorelease();
  return entry;
}

ScriptHandlerEntry::ScriptHandlerEntry(int handler)
    : _handler(handler), _entryId(s_entryIdCounter.fetch_add(1, std::memory_order_relaxed) + 1) {}

ScriptHandlerEntry::~ScriptHandlerEntry() {
  if (_handler == 0) return;
  // Without an engine there is nobody left who holds the function.
  ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
  if (engine != nullptr) engine->removeScriptHandler(_handler);
  _handler = 0;
}

// ---------------------------------------------------------------------------
// Assertions
// ---------------------------------------------------------------------------

bool reportAssertFailure(const char* message) {
  const char* text = message != nullptr ? message : "";
  // The script engine answers on the main thread only; another thread's failure is logged.
  ScriptEngineProtocol* engine =
      host::isMainThread() ? ScriptEngineManager::getInstance()->getScriptEngine() : nullptr;
  if (engine != nullptr && engine->handleAssert(text)) return true;
  gx::log("Assert failed: %s", text);
  return false;
}

}  // namespace gx
