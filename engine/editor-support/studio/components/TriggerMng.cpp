/*
 * Takes the triggers of a loaded scene and either hands them to the scripts as JSON text or builds
 * a TriggerObj for each and keeps them by id. Both parse overloads make that choice by whether a
 * script engine is there; for the scripts, a binary section is first rebuilt as JSON by helpers
 * that nest as the data does: triggers, their lists, the records in them, their data items.
 * TriggerObj registers and removes its listeners through the manager, which it reaches with
 * getInstance, so loading and teardown both run back and forth between the two classes.
 */
#include "editor-support/studio/components/TriggerMng.h"

#include <cfloat>
#include <cmath>
#include <string>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/ScriptSupport.h"
#include "base/Utils.h"
#include "editor-support/studio/CocoMembers.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/components/TriggerObj.h"

namespace studio {

TriggerMng* TriggerMng::s_instance = nullptr;

namespace {

using Allocator = rapidjson::Document::AllocatorType;

// Null means that the triggers are built natively. It is asked anew at each parse, so the choice
// can differ from scene to scene.
gx::ScriptEngineProtocol* scriptEngine() {
  return gx::ScriptEngineManager::getInstance()->getScriptEngine();
}

// A data item's value text as a number: the integer when it reads the same as a float, else
// the float. Both saturate, so the writer never meets an infinity it cannot write.
rapidjson::Value numberOf(const char* text) {
  const int integer = textToInt(text);
  const double wide = gx::utils::atof(text);
  // The clamp comes before the cast because a double beyond float's range has no defined float
  // value: 1e39 becomes FLT_MAX. NaN passes no clamp and is turned into 0 by itself.
  const float real = std::isnan(wide) ? 0.0f : static_cast<float>(std::fmax(-FLT_MAX, std::fmin(FLT_MAX, wide)));
  // Both sides are compared as floats, yet the integer itself is written. "16777217" rounds to
  // 16777216 on both sides, so they match and 16777217 goes out in full; "2.5" is at least 0.5
  // from any integer and goes out as a float.
  if (std::fabs(static_cast<float>(integer) - real) < 1e-7f) return rapidjson::Value(integer);
  // Widening keeps the float's rounding: "0.1" is written as about 0.10000000149.
  return rapidjson::Value(static_cast<double>(real));
}

// Copies the text into the document's allocator, so the JSON does not depend on the loader's
// memory.
rapidjson::Value textOf(const char* text, Allocator& allocator) {
  return rapidjson::Value(text, allocator);
}

// An object of what `visit`(object, member, its value text) adds for every member of a binary
// object, in file order.
template <typename Visit>
rapidjson::Value objectJson(CocoLoader* loader, stExpCocoNode* node, Visit visit) {
  rapidjson::Value json(rapidjson::kObjectType);
  const CocoMembers members = CocoMembers::of(loader, node);
  // The value may be null, so visitors test it before they use it as text.
  for (int i = 0; i < members.count; ++i) visit(json, members.first[i], members.first[i].GetValue(loader));
  return json;
}

// The array of `convert`(element) for every element of a binary array.
template <typename Convert>
rapidjson::Value arrayJson(CocoLoader* loader, stExpCocoNode* list, Allocator& allocator, Convert convert) {
  rapidjson::Value json(rapidjson::kArrayType);
  const CocoMembers elements = CocoMembers::of(loader, list);
  for (int i = 0; i < elements.count; ++i) json.PushBack(convert(loader, &elements.first[i], allocator), allocator);
  return json;
}

// {"key": ..., "value": ...} of one data item.
rapidjson::Value dataItemJson(CocoLoader* loader, stExpCocoNode* item, Allocator& allocator) {
  // A member not named "key" is taken as the value whatever its name. Its kind decides the JSON
  // type: a text 5 stays "5", any other kind becomes the number 5. A null key is left out, while a
  // null text value becomes empty text.
  return objectJson(loader, item, [&](rapidjson::Value& json, stExpCocoNode& member, const char* value) {
    if (cocoNamed(loader, member, "key")) {
      if (value != nullptr) json.AddMember("key", textOf(value, allocator), allocator);
    } else if (member.GetType(loader) == rapidjson::kStringType) {
      json.AddMember("value", textOf(value != nullptr ? value : "", allocator), allocator);
    } else {
      json.AddMember("value", numberOf(value), allocator);
    }
  });
}

// {"classname": ..., "dataitems": [...]} of one condition or action.
rapidjson::Value objectRecordJson(CocoLoader* loader, stExpCocoNode* record, Allocator& allocator) {
  // Members other than these two are dropped, and so is a class name without a value.
  return objectJson(loader, record, [&](rapidjson::Value& json, stExpCocoNode& member, const char* value) {
    if (cocoNamed(loader, member, "classname") && value != nullptr) {
      json.AddMember("classname", textOf(value, allocator), allocator);
    } else if (cocoNamed(loader, member, "dataitems")) {
      json.AddMember("dataitems", arrayJson(loader, &member, allocator, dataItemJson), allocator);
    }
  });
}

rapidjson::Value eventListJson(CocoLoader* loader, stExpCocoNode* list, Allocator& allocator) {
  rapidjson::Value json(rapidjson::kArrayType);
  const CocoMembers elements = CocoMembers::of(loader, list);
  for (int i = 0; i < elements.count; ++i) {
    // The id must be the first member of the event. An event without it is skipped, so the result
    // can be shorter than the list.
    stExpCocoNode* id = CocoMembers::of(loader, &elements.first[i]).at(0);
    if (id == nullptr || !cocoNamed(loader, *id, "id") || id->GetValue(loader) == nullptr) continue;
    rapidjson::Value event(rapidjson::kObjectType);
    event.AddMember("id", textToInt(id->GetValue(loader)), allocator);
    json.PushBack(event, allocator);
  }
  return json;
}

// One trigger: the lists converted by kind.
rapidjson::Value triggerJson(CocoLoader* loader, stExpCocoNode* trigger, Allocator& allocator) {
  return objectJson(loader, trigger, [&](rapidjson::Value& json, stExpCocoNode& member, const char* value) {
    if (cocoNamed(loader, member, "id")) {
      if (value != nullptr) json.AddMember("id", textToInt(value), allocator);
    } else if (cocoNamed(loader, member, "conditions") || cocoNamed(loader, member, "actions")) {
      // The name comes from the node and must be copied, unlike the literal keys, which JSON
      // values can point to for good.
      json.AddMember(textOf(member.GetName(loader), allocator), arrayJson(loader, &member, allocator, objectRecordJson),
                     allocator);
    } else if (cocoNamed(loader, member, "events")) {
      json.AddMember("events", eventListJson(loader, &member, allocator), allocator);
    }
  });
}

// The binary triggers array: the root's member at the editor's position, when the root has
// that many members and it is an array; null otherwise.
stExpCocoNode* binaryTriggers(CocoLoader* loader, stExpCocoNode* rootMembers) {
  if (loader == nullptr || rootMembers == nullptr) return nullptr;
  const CocoMembers root = CocoMembers::of(loader, loader->GetRootNode());
  // A bare member pointer tells nothing of how many members follow. Insisting that it is the
  // root's own first member makes the root's count valid for it.
  if (root.first != rootMembers) return nullptr;
  // The position is 13 from 0, so the root needs at least 14 members.
  stExpCocoNode* triggers = root.at(TriggerMng::kBinaryTriggersMember);
  return cocoIsKind(loader, triggers, rapidjson::kArrayType) ? triggers : nullptr;
}

}  // namespace

TriggerMng* TriggerMng::getInstance() {
  if (s_instance == nullptr) s_instance = new TriggerMng();
  return s_instance;
}

void TriggerMng::destroyInstance() {
  // The pointer is cleared after the delete on purpose: the destructor tears down triggers, which
  // call getInstance to remove their listeners. Were it null by then, that call would build a
  // second manager.
  delete s_instance;
  s_instance = nullptr;
}

// The dispatcher is taken once, so one set on the director later is not picked up.
TriggerMng::TriggerMng() : _eventDispatcher(gx::Director::getInstance()->getEventDispatcher()) {}

TriggerMng::~TriggerMng() {
  removeAll();
  removeAllArmatureMovementCallBack();
}

void TriggerMng::parse(const rapidjson::Value& document) {
  DictionaryHelper* dictionary = DictionaryHelper::getInstance();
  const int count = dictionary->getArrayCount_json(document, "Triggers");
  // A scene without triggers stops here, so the scripts get no call for it.
  if (count == 0) return;
  if (scriptEngine() != nullptr) {
    handToScripts(document["Triggers"]);
    return;
  }
  for (int i = 0; i < count; ++i) {
    TriggerObj* trigger = TriggerObj::create();
    // Must come before store, which files the trigger under the id read here. Its listeners are
    // already registered when this returns.
    trigger->serialize(dictionary->getSubDictionary_json(document, "Triggers", i));
    store(trigger);
  }
}

void TriggerMng::parse(CocoLoader* loader, stExpCocoNode* rootMembers) {
  stExpCocoNode* triggers = binaryTriggers(loader, rootMembers);
  const CocoMembers elements = CocoMembers::of(loader, triggers);
  if (elements.count == 0) return;
  if (scriptEngine() != nullptr) {
    rapidjson::Document document;
    buildJson(document, loader, rootMembers);
    handToScripts(document);
    return;
  }
  for (int i = 0; i < elements.count; ++i) {
    TriggerObj* trigger = TriggerObj::create();
    trigger->serialize(loader, &elements.first[i]);
    store(trigger);
  }
}

// The cast to Value swaps the value alone and leaves the document's allocator in place. What the
// document held before moves into the local and is dropped.
void TriggerMng::buildJson(rapidjson::Document& document, CocoLoader* loader, stExpCocoNode* rootMembers) {
  rapidjson::Value triggers =
      arrayJson(loader, binaryTriggers(loader, rootMembers), document.GetAllocator(), triggerJson);
  // The array's values live in the document's allocator; the document takes the array itself.
  static_cast<rapidjson::Value&>(document).Swap(triggers);
}

// Needs a script engine; both parse overloads check for one before they call this.
void TriggerMng::handToScripts(const rapidjson::Value& triggers) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  triggers.Accept(writer);
  scriptEngine()->parseConfig(gx::ScriptEngineProtocol::ConfigType::STUDIO_TRIGGERS,
                              std::string(buffer.GetString(), buffer.GetSize()));
}

void TriggerMng::store(TriggerObj* trigger) {
  // The first trigger of an id stays; a later one of the same id is torn down at once, so
  // its listeners never fire.
  if (_triggers.find(trigger->getId()) != _triggers.end()) {
    // The refused trigger is autoreleased and not retained here, so it goes when the pool drains.
    trigger->removeAll();
    return;
  }
  _triggers.insert(trigger->getId(), trigger);
}

TriggerObj* TriggerMng::getTriggerObj(unsigned int id) const {
  return _triggers.at(id);
}

void TriggerMng::addEventListenerWithFixedPriority(gx::EventListener* listener, int fixedPriority) {
  if (_eventDispatcher != nullptr) _eventDispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
}

void TriggerMng::removeEventListener(gx::EventListener* listener) {
  if (_eventDispatcher != nullptr) _eventDispatcher->removeEventListener(listener);
}

void TriggerMng::removeAll() {
  // Listeners are removed through each trigger before the map lets it go, so none is left to call
  // a trigger that is gone.
  for (auto& entry : _triggers) entry.second->removeAll();
  _triggers.clear();
}

void TriggerMng::removeArmatureAllMovementCallBack(Armature* armature) {
  // The armature serves as a key and is not dereferenced. Erasing the entry also frees its
  // dispatcher.
  if (armature != nullptr) _movementDispatchers.erase(armature);
}

void TriggerMng::removeAllArmatureMovementCallBack() {
  _movementDispatchers.clear();
}

}  // namespace studio
