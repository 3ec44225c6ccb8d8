// The trigger manager receives the "Triggers" section of every 1.x scene the scene reader
// loads. With a script engine installed the scripts implement the triggers: the section is
// written as compact JSON text (a binary scene's section converted to the same shape first)
// and handed to the engine's parseConfig. Without one, a TriggerObj is built per trigger and
// kept by id. The manager is also the triggers' gateway to the director's event dispatcher.
#pragma once

#include <map>
#include <memory>

#include <rapidjson/document.h>

#include "base/Map.h"
#include "base/RefPtr.h"
#include "editor-support/studio/components/TriggerObj.h"

namespace gx {
class EventDispatcher;
class EventListener;
}  // namespace gx

namespace studio {

class Armature;
class CocoLoader;
struct stExpCocoNode;

// Dispatches one armature's movement events to the triggers that asked for them.
class ArmatureMovementDispatcher {
 public:
  virtual ~ArmatureMovementDispatcher() = default;
};

class TriggerMng {
 public:
  // The position of the triggers array among the members of a binary scene's root.
  static constexpr int kBinaryTriggersMember = 13;

  static TriggerMng* getInstance();
  static void destroyInstance();

  // The document's "Triggers" array.
  void parse(const rapidjson::Value& document);
  // The triggers array of a binary scene; `rootMembers` is the first member of the loader's
  // root (anything else is refused, so the member count is known).
  void parse(CocoLoader* loader, stExpCocoNode* rootMembers);
  // The binary triggers array converted into the JSON records' shape; `document` becomes an
  // array (empty when the root has no triggers array).
  void buildJson(rapidjson::Document& document, CocoLoader* loader, stExpCocoNode* rootMembers);

  void addEventListenerWithFixedPriority(gx::EventListener* listener, int fixedPriority);
  void removeEventListener(gx::EventListener* listener);

  void removeAll();
  void removeArmatureAllMovementCallBack(Armature* armature);
  void removeAllArmatureMovementCallBack();

  // The natively built trigger with that id, or null.
  TriggerObj* getTriggerObj(unsigned int id) const;

  virtual ~TriggerMng();

 private:
  TriggerMng();
  TriggerMng(const TriggerMng&) = delete;
  TriggerMng& operator=(const TriggerMng&) = delete;

  void store(TriggerObj* trigger);
  void handToScripts(const rapidjson::Value& triggers);

  gx::Map<unsigned int, TriggerObj*> _triggers;  // built natively, by id, retained
  std::map<Armature*, std::unique_ptr<ArmatureMovementDispatcher>> _movementDispatchers;
  gx::RefPtr<gx::EventDispatcher> _eventDispatcher;  // the director's

  static TriggerMng* s_instance;
};

}  // namespace studio
