// The engine never calls a script language directly. It talks to the one installed script
// engine through ScriptEngineProtocol, reached through ScriptEngineManager: object
// destruction, release of script function references, and script events (node life cycle,
// menu items, timers, layer input, controls, named events) built as a ScriptEvent on the
// sender's stack. ScriptHandlerEntry owns one script function reference for engine code
// that keeps a script callback (the scheduler's script timers derive from it).
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "base/Ref.h"

namespace gx {

class Node;
class ScriptHeldObject;
class Layer;
class Touch;
class Event;
class Acceleration;

// The value of ScriptEngineProtocol::getScriptType. Nodes and components record it at
// construction to pick the road their script events take.
enum ScriptType {
  kScriptTypeNone = 0,
  kScriptTypeLUA = 1,
  kScriptTypeJavascript = 2,
};

// ---------------------------------------------------------------------------
// Script events
// ---------------------------------------------------------------------------

enum ScriptEventKind {
  SCRIPT_EVENT_NODE = 0,
  SCRIPT_EVENT_MENU_ITEM = 1,
  SCRIPT_EVENT_CALL_FUNC = 2,
  SCRIPT_EVENT_SCHEDULER_TICK = 3,
  SCRIPT_EVENT_SINGLE_TOUCH = 4,
  SCRIPT_EVENT_MULTI_TOUCH = 5,
  SCRIPT_EVENT_KEYPAD = 6,
  SCRIPT_EVENT_ACCELERATION = 7,
  SCRIPT_EVENT_CONTROL = 8,
  SCRIPT_EVENT_GENERIC = 9,
  SCRIPT_EVENT_COMPONENT = 10,
  SCRIPT_EVENT_RESTART_GAME = 11,
};

// Node action codes carried by SCRIPT_EVENT_NODE.
enum {
  NODE_ACTION_ENTER = 0,
  NODE_ACTION_EXIT = 1,
  NODE_ACTION_ENTER_TRANSITION_FINISHED = 2,
  NODE_ACTION_EXIT_TRANSITION_STARTED = 3,
  NODE_ACTION_CLEANUP = 4,
};

// Touch phases carried by the touch records.
enum {
  TOUCH_PHASE_BEGAN = 0,
  TOUCH_PHASE_MOVED = 1,
  TOUCH_PHASE_ENDED = 2,
  TOUCH_PHASE_CANCELLED = 3,
};

// Record of kinds 0, 1, 2, 8 and 10: the object whose script handler is looked up and a
// kind-specific payload (node: pointer to the int action code; menu item: null;
// call-function action: its target node or null; control: pointer to the int event mask;
// component: pointer to the int component action code).
struct ObjectEventData {
  void* object;
  void* payload;

  ObjectEventData(void* object_ = nullptr, void* payload_ = nullptr) : object(object_), payload(payload_) {}
};
// The script host's name for the same record.
using ScriptHandlerEventData = ObjectEventData;

// Record of kind 3: a script timer's tick.
struct ScheduleEventData {
  int handler;    // the script function id
  float elapsed;  // seconds since the last tick
  Node* node;     // null from every sender

  ScheduleEventData(int handler_, float elapsed_, Node* node_ = nullptr)
      : handler(handler_), elapsed(elapsed_), node(node_) {}
};
using SchedulerTickEventData = ScheduleEventData;

// Record of kind 4: one touch of a layer.
struct TouchEventData {
  int phase;  // TOUCH_PHASE_*
  Layer* layer;
  Touch* touch;
  Event* event;

  TouchEventData(int phase_, Layer* layer_, Touch* touch_, Event* event_)
      : phase(phase_), layer(layer_), touch(touch_), event(event_) {}
};
using LayerTouchEventData = TouchEventData;

// Record of kind 5: several touches of a layer.
struct TouchesEventData {
  int phase;  // TOUCH_PHASE_*
  Layer* layer;
  const std::vector<Touch*>* touches;  // the listener's list, borrowed for the call
  Event* event;

  TouchesEventData(int phase_, Layer* layer_, const std::vector<Touch*>* touches_, Event* event_)
      : phase(phase_), layer(layer_), touches(touches_), event(event_) {}
};
using LayerTouchesEventData = TouchesEventData;

// Record of kind 6: a key released on a layer.
struct KeypadEventData {
  int keyCode;  // the keyboard key code as an integer
  Layer* layer;

  KeypadEventData(int keyCode_, Layer* layer_) : keyCode(keyCode_), layer(layer_) {}
};
using LayerKeypadEventData = KeypadEventData;

// Record of kind 7 (the same layout as ObjectEventData: object, payload).
struct LayerAccelerationEventData {
  Layer* layer;
  Acceleration* acceleration;

  LayerAccelerationEventData(Layer* layer_, Acceleration* acceleration_)
      : layer(layer_), acceleration(acceleration_) {}
};

// Record of kind 9: an event by name for a handler id, from script-created widgets.
struct NamedEventData {
  static constexpr int NAME_SIZE = 64;

  int handler;                           // the script function id
  char eventName[NAME_SIZE];             // zero-terminated, zero-filled
  Ref* eventSource;                      // may be null
  char eventSourceClassName[NAME_SIZE];  // zero-terminated; empty: the generic object class

  // Names longer than 63 characters are cut so that both stay terminated.
  NamedEventData(int handler_, const char* eventName_, Ref* eventSource_, const char* eventSourceClassName_);
};
using NamedScriptEventData = NamedEventData;

// What a sender hands to ScriptEngineProtocol::sendEvent: a kind and a pointer to the
// kind's record, both living on the sender's stack for the call only.
struct ScriptEvent {
  ScriptEventKind kind;
  void* data;

  ScriptEvent(ScriptEventKind kind_, void* data_) : kind(kind_), data(data_) {}
};

// ---------------------------------------------------------------------------
// The script engine interface
// ---------------------------------------------------------------------------

class ScriptEngineProtocol {
 public:
  // Kinds of configuration text handed to parseConfig.
  enum class ConfigType : int {
    NONE = 0,
    STUDIO_TRIGGERS = 1,  // the UI editor's "Triggers" array as JSON text
  };

  ScriptEngineProtocol() = default;
  virtual ~ScriptEngineProtocol() = default;

  // The engine's ScriptType.
  virtual ScriptType getScriptType() { return kScriptTypeNone; }
  // Forgets the object: its script-side reference and every handler registered for it.
  virtual void removeScriptObjectByObject(Ref* object) = 0;
  // Forgets an object that scripts held as plain userdata (see ScriptHeldObject): every
  // userdata of it is emptied, so calls through it are refused.
  virtual void removePlainScriptObject(ScriptHeldObject* /*object*/) {}
  // Drops the script function the id refers to.
  virtual void removeScriptHandler(int handler) = 0;
  // A second, independent id for the same function; 0 or less when none could be made.
  virtual int reallocateScriptHandler(int handler) = 0;
  virtual int executeString(const char* codes) = 0;
  virtual int executeScriptFile(const char* filename) = 0;
  virtual int executeGlobalFunction(const char* functionName) = 0;
  // Dispatches the event to its handler; the handler's result, 0 when nothing was called.
  virtual int sendEvent(ScriptEvent* event) = 0;
  // Reports a failed engine assertion; true when the script side took it.
  virtual bool handleAssert(const char* message) = 0;
  virtual void setCalledFromScript(bool /*called*/) {}
  virtual bool isCalledFromScript() { return false; }
  virtual bool parseConfig(ConfigType type, const std::string& text) = 0;
};

class ScriptEngineManager {
 public:
  // The manager, created (with no engine) on first use. Main thread only: other threads never
  // read the manager or its engine (an object destroyed on a loader thread skips them).
  static ScriptEngineManager* getInstance();
  // Deletes the installed engine, then the manager.
  static void destroyInstance();

  // Installs the engine and takes ownership; the previous one is deleted. Installing the
  // installed engine again changes nothing.
  void setScriptEngine(ScriptEngineProtocol* engine);
  // The installed engine, null when none.
  ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
  // Deletes the installed engine, if any.
  void removeScriptEngine();

  // Sends SCRIPT_EVENT_NODE with the node and the action code; sendEvent's result, 0 when
  // no engine is installed.
  static int sendNodeEventToLua(Node* node, int action);
  // JavaScript road: nothing is sent while the engine reports a call from script (the flag
  // is cleared); otherwise whether sendEvent answered non-zero.
  static bool sendNodeEventToJS(Node* node, int action);
  // As sendNodeEventToJS, but a call from script leaves the flag set.
  static bool sendNodeEventToJSExtended(Node* node, int action);

 private:
  ScriptEngineManager() = default;
  ~ScriptEngineManager();
  ScriptEngineManager(const ScriptEngineManager&) = delete;
  ScriptEngineManager& operator=(const ScriptEngineManager&) = delete;

  // The installed engine, owned; null until installed.
  ScriptEngineProtocol* _scriptEngine = nullptr;

  static ScriptEngineManager* s_instance;
};

// ---------------------------------------------------------------------------
// Script handler entries
// ---------------------------------------------------------------------------

// Owns one script function reference: the destructor asks the installed engine to drop it.
// Entry ids count from 1 over the process, shared by every kind of entry.
class ScriptHandlerEntry : public Ref {
 public:
  // An autoreleased entry for the handler.
  static ScriptHandlerEntry* create(int handler);
  ~ScriptHandlerEntry() override;

  int getHandler() const { return _handler; }
  int getEntryId() const { return _entryId; }

 protected:
  explicit ScriptHandlerEntry(int handler);

  // The script host's function id; 0 when none (then nothing is dropped).
  int _handler;
  // Process-wide serial number of the entry, 1 for the first.
  int _entryId;
};

}  // namespace gx
