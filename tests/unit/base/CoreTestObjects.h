// Test doubles for the core object tests: a Ref that counts its destructions, a log
// capture, and a script engine that records what the engine tells it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/AutoreleasePool.h"
#include "base/Ref.h"
#include "base/ScriptSupport.h"
#include "host/Log.h"

namespace coretest {

// A Ref that adds one to *destroyed when it dies and runs onDestroy first.
class Tracked : public gx::Ref {
 public:
  explicit Tracked(int* destroyed = nullptr) : _destroyed(destroyed) {}
  ~Tracked() override {
    if (onDestroy) onDestroy();
    if (_destroyed != nullptr) ++*_destroyed;
  }

  // Autoreleased, as a create function makes it.
  static Tracked* create(int* destroyed = nullptr) {
    auto* object = new Tracked(destroyed);
    object->autorelease();
    return object;
  }

  std::function<void()> onDestroy;

 private:
  int* _destroyed;
};

// Collects the lines gx::log writes while it lives.
class LogCapture {
 public:
  LogCapture() {
    _previous = host::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~LogCapture() { host::setLogSink(std::move(_previous)); }
  bool contains(const std::string& text) const {
    for (const std::string& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> lines;

 private:
  host::LogSink _previous;
};

// Records every call the engine makes; answers with the configured values.
class FakeScriptEngine : public gx::ScriptEngineProtocol {
 public:
  struct SentEvent {
    gx::ScriptEventKind kind;
    void* object;    // ObjectEventData::object, for kinds that carry one
    int actionCode;  // the int behind ObjectEventData::payload for node events
  };

  explicit FakeScriptEngine(gx::ScriptType type = gx::kScriptTypeLUA, bool* deleted = nullptr)
      : type(type), _deleted(deleted) {}
  ~FakeScriptEngine() override {
    if (_deleted != nullptr) *_deleted = true;
  }

  gx::ScriptType getScriptType() override { return type; }
  void removeScriptObjectByObject(gx::Ref* object) override { removedObjects.push_back(object); }
  void removePlainScriptObject(gx::ScriptHeldObject* object) override { removedPlainObjects.push_back(object); }
  void removeScriptHandler(int handler) override { removedHandlers.push_back(handler); }
  int reallocateScriptHandler(int handler) override { return handler + 1000; }
  int executeString(const char*) override { return 0; }
  int executeScriptFile(const char*) override { return 0; }
  int executeGlobalFunction(const char*) override { return 0; }
  int sendEvent(gx::ScriptEvent* event) override {
    SentEvent sent{event->kind, nullptr, -1};
    if (event->kind == gx::SCRIPT_EVENT_NODE) {
      auto* data = static_cast<gx::ObjectEventData*>(event->data);
      sent.object = data->object;
      sent.actionCode = *static_cast<int*>(data->payload);
    }
    events.push_back(sent);
    return eventResult;
  }
  bool handleAssert(const char* message) override {
    asserts.emplace_back(message);
    return takesAsserts;
  }
  void setCalledFromScript(bool called) override { calledFromScript = called; }
  bool isCalledFromScript() override { return calledFromScript; }
  bool parseConfig(ConfigType, const std::string&) override { return false; }

  gx::ScriptType type;
  std::vector<gx::ScriptHeldObject*> removedPlainObjects;
  int eventResult = 1;
  bool takesAsserts = false;
  bool calledFromScript = false;
  std::vector<gx::Ref*> removedObjects;
  std::vector<int> removedHandlers;
  std::vector<SentEvent> events;
  std::vector<std::string> asserts;

 private:
  bool* _deleted;
};

// Installs a fake engine for one test and removes it afterwards.
class ScopedFakeEngine {
 public:
  explicit ScopedFakeEngine(gx::ScriptType type = gx::kScriptTypeLUA) : engine(new FakeScriptEngine(type)) {
    gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
  }
  ~ScopedFakeEngine() { gx::ScriptEngineManager::getInstance()->removeScriptEngine(); }
  FakeScriptEngine* operator->() const { return engine; }

  FakeScriptEngine* engine;  // owned by the manager
};

// Clears the current pool, as the end of a frame does.
inline void endFrame() {
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace coretest
