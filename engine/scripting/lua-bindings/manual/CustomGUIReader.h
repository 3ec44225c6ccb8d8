// A reader of a widget class that only a script knows. The script gives the class name and
// two functions: one creating the widget, one applying the widget's custom properties (the
// layout's "customProperty", handed over as compact JSON text). The reader registers the
// class with the object factory and with the UI layout reader's custom classes.
//
// Both registrations hold a reference to the reader, so a script that releases it cannot
// leave them pointing at a freed object; a registered reader lives as long as the registries.
#pragma once

#include <string>

#include <rapidjson/document.h>

#include "base/Ref.h"

namespace studio {

class CustomGUIReader : public gx::Ref {
 public:
  // A reader with the one reference of its maker, registered under `classType`.
  static CustomGUIReader* create(const std::string& classType, int createFunc, int setPropsFunc);

  // The factory's creator: the widget the script's create function returns, or null when it
  // returns no live engine object (or the call fails).
  gx::Ref* createInstance();
  // The layout reader's property function: the class name, the widget and the options as
  // compact JSON go to the script's property function.
  void setCustomProps(const std::string& classType, gx::Ref* widget, const rapidjson::Value& customOptions);

  ~CustomGUIReader() override;

 protected:
  CustomGUIReader() = default;
  void init(const std::string& classType, int createFunc, int setPropsFunc);

 private:
  std::string _className;
  int _createFunc = 0;    // script function id of the creator; 0 for none
  int _setPropsFunc = 0;  // script function id of the property function; 0 for none
};

}  // namespace studio

struct lua_State;

// ccs.CustomGUIReader:create(className, createFunction, propertyFunction): the reader. Any
// other count, or a class name that does not convert, is the wrong-count error naming 3.
int lua_gx_studio_CustomGUIReader_create(lua_State* L);
