/*
 * Builds one trigger from its JSON or binary record, listens for its events and runs its actions
 * when its conditions allow. While reading, the object factory makes each condition and action by
 * class name; the new object reads its own data, and it is kept if its init then answers true. A
 * listener per event id is registered through TriggerMng, and when one fires, onEvent asks detect
 * and then calls done. removeAll ends all this and empties the lists; the destructor removes
 * whatever listeners are still held.
 */
#include "editor-support/studio/components/TriggerObj.h"

#include <string>

#include "base/EventListener.h"
#include "base/ObjectFactory.h"
#include "editor-support/studio/CocoMembers.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/components/TriggerMng.h"

namespace studio {

namespace {

// The fixed priority at which every trigger listens.
constexpr int kTriggerListenerPriority = 1;

// The string member `key` of a JSON record, or null.
const char* stringMember(const rapidjson::Value& record, const char* key) {
  return DictionaryHelper::getInstance()->getStringValue_json(record, key);
}

// The object the factory makes under `className` (autoreleased), or null for no name or an
// unknown class.
gx::Ref* createByName(const char* className) {
  // An absent and an empty name are treated alike: no object is made, and the caller skips the
  // entry.
  if (className == nullptr || className[0] == '\0') return nullptr;
  return gx::ObjectFactory::getInstance()->createObject(className);
}

// Lets a condition or an action read its record (JSON or binary), then init it; true when it
// is ready to be kept.
template <typename T>
bool readObject(T* object, const rapidjson::Value* record, CocoLoader* loader, stExpCocoNode* items) {
  // A non-null record selects the JSON form and the other two arguments go unused; otherwise they
  // are what the object reads.
  if (record != nullptr) {
    object->serialize(*record);
  } else {
    object->serialize(loader, items);
  }
  // Init runs after the data is read, so an implementation can judge that data and answer false to
  // be left out.
  return object->init();
}

}  // namespace

// ---------------------------------------------------------------------------
// The interfaces game code implements
// ---------------------------------------------------------------------------

bool BaseTriggerCondition::init() {
  // The defaults let game code override just what it needs: a condition that overrides nothing is
  // kept and holds, so its trigger fires.
  return true;
}
bool BaseTriggerCondition::detect() {
  return true;
}
void BaseTriggerCondition::serialize(const rapidjson::Value& /*record*/) {}
void BaseTriggerCondition::serialize(CocoLoader* /*loader*/, stExpCocoNode* /*dataItems*/) {}
void BaseTriggerCondition::removeAll() {}

bool BaseTriggerAction::init() {
  return true;
}
void BaseTriggerAction::done() {}
void BaseTriggerAction::serialize(const rapidjson::Value& /*record*/) {}
void BaseTriggerAction::serialize(CocoLoader* /*loader*/, stExpCocoNode* /*dataItems*/) {}
void BaseTriggerAction::removeAll() {}

// ---------------------------------------------------------------------------
// TriggerObj
// ---------------------------------------------------------------------------

TriggerObj* TriggerObj::create() {
  TriggerObj* trigger = new TriggerObj();
  if (!trigger->init()) {
    delete trigger;
    return nullptr;
  }
  // The caller gets no reference of its own: a trigger that is not retained goes when the pool
  // drains.
  trigger->autorelease();
  return trigger;
}

TriggerObj::~TriggerObj() {
  // The listeners' callbacks hold a bare pointer to this trigger, so they must leave the
  // dispatcher before it is gone. After removeAll the list is empty and nothing happens here.
  for (gx::EventListenerCustom* listener : _listeners) TriggerMng::getInstance()->removeEventListener(listener);
}

bool TriggerObj::init() {
  return true;
}

bool TriggerObj::detect() {
  // A disabled trigger also answers true, but done checks the flag itself, so its actions still do
  // not run.
  if (!_enabled || _conditions.empty()) return true;
  for (BaseTriggerCondition* condition : _conditions) {
    // One condition that holds is enough. With answers false, true, false the second decides and
    // the third is not asked.
    if (condition->detect()) return true;
  }
  return false;
}

// If the second of three actions empties the list, the size is 0 when the index reaches 2, and the
// third does not run.
void TriggerObj::done() {
  if (!_enabled) return;
  // By index: an action may tear the trigger down, which empties the list under the walk.
  for (ssize_t i = 0; i < _actions.size(); ++i) _actions.at(i)->done();
}

// Conditions and actions get to clean up while the lists still hold them, and the listeners leave
// the dispatcher before their list is cleared. A second call finds empty lists and does nothing.
void TriggerObj::removeAll() {
  for (BaseTriggerCondition* condition : _conditions) condition->removeAll();
  for (BaseTriggerAction* action : _actions) action->removeAll();
  for (gx::EventListenerCustom* listener : _listeners) TriggerMng::getInstance()->removeEventListener(listener);
  _conditions.clear();
  _actions.clear();
  _listeners.clear();
}

void TriggerObj::onEvent() {
  // The trigger stays alive while its actions run, even if one of them removes every trigger.
  retain();
  if (detect()) done();
  // This may free the trigger, so nothing after it may touch a member.
  release();
}

void TriggerObj::listenTo(int eventId) {
  // Negative ids get no listener; 0 is a valid id.
  if (eventId < 0) return;
  // The event's name is the id in decimal, so id 12 hears the custom event "12". An id listed
  // twice gets two listeners, and the trigger then runs twice for one event.
  gx::EventListenerCustom* listener =
      gx::EventListenerCustom::create(std::to_string(eventId), [this](gx::EventCustom*) { onEvent(); });
  _listeners.pushBack(listener);
  TriggerMng::getInstance()->addEventListenerWithFixedPriority(listener, kTriggerListenerPriority);
}

void TriggerObj::addCondition(gx::Ref* created, const rapidjson::Value* record, CocoLoader* loader,
                              stExpCocoNode* items) {
  // The cast gives null for a missing object as well as for one of another class, so both are
  // passed over quietly and the rest of the trigger still loads.
  auto* condition = dynamic_cast<BaseTriggerCondition*>(created);
  if (condition != nullptr && readObject(condition, record, loader, items)) _conditions.pushBack(condition);
}

void TriggerObj::addAction(gx::Ref* created, const rapidjson::Value* record, CocoLoader* loader,
                           stExpCocoNode* items) {
  // As with conditions, an object of the wrong class or one whose init answers false is left out
  // without ending the read.
  auto* action = dynamic_cast<BaseTriggerAction*>(created);
  if (action != nullptr && readObject(action, record, loader, items)) _actions.pushBack(action);
}

void TriggerObj::serialize(const rapidjson::Value& record) {
  DictionaryHelper* dictionary = DictionaryHelper::getInstance();
  // A negative id wraps: -1 is stored as 4294967295, and getTriggerObj finds it under that number.
  // The binary reader converts in the same way.
  _id = static_cast<unsigned int>(dictionary->getIntValue_json(record, "id"));
  const int conditions = dictionary->getArrayCount_json(record, "conditions");
  for (int i = 0; i < conditions; ++i) {
    const rapidjson::Value& element = dictionary->getSubDictionary_json(record, "conditions", i);
    addCondition(createByName(stringMember(element, "classname")), &element, nullptr, nullptr);
  }
  const int actions = dictionary->getArrayCount_json(record, "actions");
  for (int i = 0; i < actions; ++i) {
    const rapidjson::Value& element = dictionary->getSubDictionary_json(record, "actions", i);
    addAction(createByName(stringMember(element, "classname")), &element, nullptr, nullptr);
  }
  // Events come last, so the conditions and actions are in place before the first listener is
  // registered.
  const int events = dictionary->getArrayCount_json(record, "events");
  for (int i = 0; i < events; ++i) {
    listenTo(dictionary->getIntValue_json(dictionary->getSubDictionary_json(record, "events", i), "id"));
  }
}

// The trigger's own members are matched by name and handled in file order, and others are passed
// over. Inside the lists, the readers below go by position.
void TriggerObj::serialize(CocoLoader* loader, stExpCocoNode* trigger) {
  const CocoMembers members = CocoMembers::of(loader, trigger);
  for (int i = 0; i < members.count; ++i) {
    stExpCocoNode& member = members.first[i];
    if (cocoNamed(loader, member, "id")) {
      const char* value = member.GetValue(loader);
      if (value != nullptr) _id = static_cast<unsigned int>(textToInt(value));
    } else if (cocoNamed(loader, member, "conditions")) {
      readBinaryObjects(loader, &member, true);
    } else if (cocoNamed(loader, member, "actions")) {
      readBinaryObjects(loader, &member, false);
    } else if (cocoNamed(loader, member, "events")) {
      readBinaryEvents(loader, &member);
    }
  }
}

void TriggerObj::readBinaryObjects(CocoLoader* loader, stExpCocoNode* list, bool conditions) {
  // A list of another kind adds nothing, and the trigger's other members are still read.
  if (list->GetType(loader) != rapidjson::kArrayType) return;
  const CocoMembers elements = CocoMembers::of(loader, list);
  for (int i = 0; i < elements.count; ++i) {
    // Member 0 names the class and member 1 holds the data items; a shorter record is not one.
    const CocoMembers record = CocoMembers::of(loader, &elements.first[i]);
    if (record.count < 2) continue;
    // The class name is taken by position, without a look at the member's name.
    gx::Ref* created = createByName(record.first[0].GetValue(loader));
    if (conditions) {
      addCondition(created, nullptr, loader, &record.first[1]);
    } else {
      addAction(created, nullptr, loader, &record.first[1]);
    }
  }
}

void TriggerObj::readBinaryEvents(CocoLoader* loader, stExpCocoNode* list) {
  if (list->GetType(loader) != rapidjson::kArrayType) return;
  const CocoMembers elements = CocoMembers::of(loader, list);
  for (int i = 0; i < elements.count; ++i) {
    const CocoMembers record = CocoMembers::of(loader, &elements.first[i]);
    if (record.count < 1) continue;
    // The event's first member is taken as its id whatever it is called; one without a value is
    // skipped.
    const char* value = record.first[0].GetValue(loader);
    if (value != nullptr) listenTo(textToInt(value));
  }
}

}  // namespace studio
