// Scene triggers: rules of a 1.x scene of the form "when one of these custom events occurs and
// one of these conditions holds, carry out these actions". Conditions and actions are classes
// that game code registers with the object factory under the names the editor writes; a
// trigger creates them by name, lets each read its own record, and listens to its events
// through the trigger manager.
#pragma once

#include <rapidjson/document.h>

#include "base/Ref.h"
#include "base/Vector.h"

namespace gx {
class EventListenerCustom;
}

namespace studio {

class CocoLoader;
struct stExpCocoNode;

// What game code implements for a condition; asked when an event of its trigger occurs.
class BaseTriggerCondition : public gx::Ref {
 public:
  virtual bool init();
  virtual bool detect();
  // Reads the whole record of a JSON scene ("classname" and "dataitems").
  virtual void serialize(const rapidjson::Value& record);
  // Reads the data items of a binary scene: the node is the record's second member.
  virtual void serialize(CocoLoader* loader, stExpCocoNode* dataItems);
  virtual void removeAll();

 protected:
  BaseTriggerCondition() = default;
  ~BaseTriggerCondition() override = default;
};

// What game code implements for an action; carried out when its trigger fires.
class BaseTriggerAction : public gx::Ref {
 public:
  virtual bool init();
  virtual void done();
  virtual void serialize(const rapidjson::Value& record);
  virtual void serialize(CocoLoader* loader, stExpCocoNode* dataItems);
  virtual void removeAll();

 protected:
  BaseTriggerAction() = default;
  ~BaseTriggerAction() override = default;
};

class TriggerObj : public gx::Ref {
 public:
  static TriggerObj* create();

  virtual bool init();
  // True when disabled or without conditions; else whether some condition holds (the first
  // that does ends the walk).
  virtual bool detect();
  // Every action in order; nothing when disabled.
  virtual void done();
  // Tears the trigger down: conditions and actions told, listeners unregistered, lists emptied.
  virtual void removeAll();
  virtual void serialize(const rapidjson::Value& record);
  virtual void serialize(CocoLoader* loader, stExpCocoNode* trigger);

  unsigned int getId() const { return _id; }
  void setEnabled(bool enabled) { _enabled = enabled; }

 protected:
  TriggerObj() = default;
  // A trigger that dies with listeners still registered unregisters them first, so the
  // dispatcher never calls into a freed trigger.
  ~TriggerObj() override;

 private:
  void addCondition(gx::Ref* created, const rapidjson::Value* record, CocoLoader* loader, stExpCocoNode* items);
  void addAction(gx::Ref* created, const rapidjson::Value* record, CocoLoader* loader, stExpCocoNode* items);
  void listenTo(int eventId);
  void readBinaryObjects(CocoLoader* loader, stExpCocoNode* list, bool conditions);
  void readBinaryEvents(CocoLoader* loader, stExpCocoNode* list);
  void onEvent();

  gx::Vector<BaseTriggerCondition*> _conditions;  // retained, in reading order
  gx::Vector<BaseTriggerAction*> _actions;        // retained, in reading order
  unsigned int _id = 4294967295u;                 // set by reading
  bool _enabled = true;
  gx::Vector<gx::EventListenerCustom*> _listeners;  // one per event, retained
};

}  // namespace studio
