/*
 * Keeps the loaded UI actions in a map from file key to a list of actions. Both loaders build a
 * complete list first and then hand it to replaceEntry, which stops the old list and moves the new
 * one in. Lookup, play and stop all go through getActionByName, so they share its handling of
 * unknown names. Actions are stopped before the registry drops them, whether on replacement,
 * release or destruction.
 */
#include "editor-support/studio/ActionManagerEx.h"

#include <cstring>

#include "editor-support/studio/ActionObject.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"

namespace studio {

namespace {

// Holds the reference that came from new until destroyInstance releases it; a later getInstance
// then makes a fresh, empty registry.
ActionManagerEx* s_sharedActionManager = nullptr;

// Layouts are filed by their file name alone, so folders share entries.
std::string fileKey(const char* name) {
  // A null name becomes the empty key. "ui/menu/Main.json" gives "Main.json", and a name without a
  // slash is kept whole.
  const std::string path(name != nullptr ? name : "");
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void stopAll(const gx::Vector<ActionObject*>& actions) {
  for (ActionObject* action : actions) action->stop();
}

}  // namespace

ActionManagerEx* ActionManagerEx::getInstance() {
  if (s_sharedActionManager == nullptr) s_sharedActionManager = new ActionManagerEx();
  return s_sharedActionManager;
}

void ActionManagerEx::destroyInstance() {
  if (s_sharedActionManager == nullptr) return;
  // Done explicitly because release destroys the object only if nobody else retains it; the
  // actions must stop either way.
  s_sharedActionManager->releaseActions();
  s_sharedActionManager->release();
  s_sharedActionManager = nullptr;
}

ActionManagerEx::~ActionManagerEx() {
  releaseActions();
}

void ActionManagerEx::replaceEntry(const char* fileName, gx::Vector<ActionObject*>&& actions) {
  // The first load of a file creates an empty entry here, so there is nothing to stop.
  gx::Vector<ActionObject*>& entry = _actionDic[fileKey(fileName)];
  // An action of the earlier load that is still scheduled is stopped before it is released.
  stopAll(entry);
  entry = std::move(actions);
}

void ActionManagerEx::initWithDictionary(const char* jsonName, const rapidjson::Value& dic, gx::Ref* root) {
  DictionaryHelper* helper = DictionaryHelper::getInstance();
  gx::Vector<ActionObject*> actions;
  const int actionCount = helper->getArrayCount_json(dic, "actionlist");
  for (int i = 0; i < actionCount; ++i) {
    auto* action = new ActionObject();
    action->initWithDictionary(helper->getDictionaryFromArray_json(dic, "actionlist", i), root);
    actions.pushBack(action);
    // The list has retained the action, so the reference from new is given up and the list becomes
    // its owner.
    action->release();
  }
  replaceEntry(jsonName, std::move(actions));
}

// With a null loader or node, or without an "actionlist" member, the new list stays empty, yet it
// still replaces the file's entry and stops the old actions.
void ActionManagerEx::initWithBinary(const char* file, gx::Ref* root, CocoLoader* cocoLoader,
                                     stExpCocoNode* pCocoNode) {
  gx::Vector<ActionObject*> actions;
  stExpCocoNode* list = nullptr;
  if (cocoLoader != nullptr && pCocoNode != nullptr) {
    stExpCocoNode* members = pCocoNode->GetChildArray(cocoLoader);
    // The search ends at the first match, so a second "actionlist" would be ignored.
    for (int i = 0; i < pCocoNode->GetChildNum() && list == nullptr; ++i) {
      const char* key = members[i].GetName(cocoLoader);
      if (key != nullptr && std::strcmp(key, "actionlist") == 0) list = &members[i];
    }
  }
  if (list != nullptr) {
    stExpCocoNode* records = list->GetChildArray(cocoLoader);
    for (int i = 0; i < list->GetChildNum(); ++i) {
      auto* action = new ActionObject();
      action->initWithBinary(cocoLoader, &records[i], root);
      actions.pushBack(action);
      action->release();
    }
  }
  replaceEntry(file, std::move(actions));
}

ActionObject* ActionManagerEx::getActionByName(const char* jsonName, const char* actionName) {
  // Uses find rather than the index operator, so asking for an unknown file does not add an entry.
  // If two actions in a file share a name, the earlier one in the list is returned.
  auto entry = _actionDic.find(fileKey(jsonName));
  if (entry == _actionDic.end() || actionName == nullptr) return nullptr;
  for (ActionObject* action : entry->second) {
    if (std::strcmp(action->getName(), actionName) == 0) return action;
  }
  return nullptr;
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName) {
  ActionObject* action = getActionByName(jsonName, actionName);
  if (action != nullptr) action->play();
  return action;
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName, gx::CallFunc* func) {
  ActionObject* action = getActionByName(jsonName, actionName);
  if (action != nullptr) action->play(func);
  return action;
}

ActionObject* ActionManagerEx::stopActionByName(const char* jsonName, const char* actionName) {
  ActionObject* action = getActionByName(jsonName, actionName);
  if (action != nullptr) action->stop();
  return action;
}

void ActionManagerEx::releaseActions() {
  // Everything is stopped before the map is cleared, since an action retained elsewhere would
  // outlive its entry and could go on running.
  for (auto& entry : _actionDic) stopAll(entry.second);
  _actionDic.clear();
}

}  // namespace studio
