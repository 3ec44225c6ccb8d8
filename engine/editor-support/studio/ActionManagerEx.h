// The process-wide registry of 1.x UI actions. The UI layout reader hands it the
// "animation" section of every layout it loads, with the layout's root widget; the registry
// reads the actions, binds their tracks to the widgets, and files them under the layout's
// file name (its part after the last "/"), where scripts play and stop them by name.
#pragma once

#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "base/Ref.h"
#include "base/Vector.h"

namespace gx {
class CallFunc;
}

namespace studio {

class ActionObject;
class CocoLoader;
struct stExpCocoNode;

class ActionManagerEx : public gx::Ref {
 public:
  static ActionManagerEx* getInstance();
  static void destroyInstance();

  // Reads every action of the section and makes them the file's entry, replacing (and
  // stopping) the actions an earlier load filed under the same name.
  void initWithDictionary(const char* jsonName, const rapidjson::Value& dic, gx::Ref* root);
  void initWithBinary(const char* file, gx::Ref* root, CocoLoader* cocoLoader, stExpCocoNode* pCocoNode);

  ActionObject* getActionByName(const char* jsonName, const char* actionName);
  ActionObject* playActionByName(const char* jsonName, const char* actionName);
  ActionObject* playActionByName(const char* jsonName, const char* actionName, gx::CallFunc* func);
  ActionObject* stopActionByName(const char* jsonName, const char* actionName);

  // Stops every action and empties the registry.
  void releaseActions();

  ~ActionManagerEx() override;

 protected:
  ActionManagerEx() = default;

 private:
  void replaceEntry(const char* fileName, gx::Vector<ActionObject*>&& actions);

  std::unordered_map<std::string, gx::Vector<ActionObject*>> _actionDic;
};

}  // namespace studio
