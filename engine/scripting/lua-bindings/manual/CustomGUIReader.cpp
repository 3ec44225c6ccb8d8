#include "scripting/lua-bindings/manual/CustomGUIReader.h"

#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "base/ObjectFactory.h"
#include "base/RefPtr.h"
#include "editor-support/studio/GUIReader.h"
#include "scripting/lua-bindings/LuaBindingErrors.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaStack.h"

namespace studio {

namespace {

// Every reader made lives until the program ends: the factory keeps only the first creator of
// a class name and the layout reader may be destroyed and made anew, so neither is what keeps
// a reader. Never destroyed, like the readers it holds.
std::vector<gx::RefPtr<CustomGUIReader>>& madeReaders() {
  static auto* readers = new std::vector<gx::RefPtr<CustomGUIReader>>();
  return *readers;
}

}  // namespace

CustomGUIReader* CustomGUIReader::create(const std::string& classType, int createFunc, int setPropsFunc) {
  auto* reader = new CustomGUIReader();
  madeReaders().emplace_back(reader);
  reader->release();  // the list holds the one reference
  reader->init(classType, createFunc, setPropsFunc);
  return reader;
}

void CustomGUIReader::init(const std::string& classType, int createFunc, int setPropsFunc) {
  _className = classType;
  _createFunc = createFunc;
  _setPropsFunc = setPropsFunc;
  gx::RefPtr<CustomGUIReader> self(this);
  gx::ObjectFactory::getInstance()->registerType(
      gx::ObjectFactory::TInfo(classType, [self]() { return self->createInstance(); }));
  // The UI layout reader registers the creator with the factory again, which keeps the first.
  GUIReader::getInstance()->registerCustomClass(classType, [self]() { return self->createInstance(); }, this,
                                                parseselector(CustomGUIReader::setCustomProps));
}

CustomGUIReader::~CustomGUIReader() {
  gx::lua_manual::releaseFunction(_createFunc);
  gx::lua_manual::releaseFunction(_setPropsFunc);
}

gx::Ref* CustomGUIReader::createInstance() {
  gx::LuaStack* stack = gx::lua_manual::engineStack();
  if (stack == nullptr || _createFunc == 0) return nullptr;
  gx::Ref* result = nullptr;
  auto read = [&result](lua_State* L, int) {
    // Only a live engine object counts; nil, other values and destroyed objects give null.
    result = gx::lua_manual::objectArgument<gx::Ref>(L, -1, "cc.Ref");
  };
  const gx::ScriptRoad road{"custom widget create", _className.c_str()};
  stack->dispatch({road, gx::ScriptCallee::handler(_createFunc), nullptr, 1, read});
  return result;
}

void CustomGUIReader::setCustomProps(const std::string& classType, gx::Ref* widget,
                                     const rapidjson::Value& customOptions) {
  gx::LuaStack* stack = gx::lua_manual::engineStack();
  if (_setPropsFunc == 0 || stack == nullptr) return;
  rapidjson::StringBuffer buffer(nullptr, 256);
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer, nullptr, 256);
  customOptions.Accept(writer);
  // The text is the UI file's, as long as the file made it.
  stack->callHandler(_setPropsFunc, {"custom widget properties", classType.c_str()}, [&](lua_State* L) {
    gx::LuaStack::pushBytes(L, classType.data(), classType.size());
    object_to_luaval<gx::Ref>(L, "cc.Ref", widget);
    gx::LuaStack::pushBytes(L, buffer.GetString(), buffer.GetSize());
    return 3;
  });
}

}  // namespace studio

// Its wrong-count text ends at the expected count, with no blank or line feed after it.
int lua_gx_studio_CustomGUIReader_create(lua_State* L) {
  constexpr const char* kName = "ccs.CustomGUIReader:create";
  using gx::lua::CountEnding;
  const int argc = gx::lua::requireArgumentCount(L, CountEnding::None, kName, {3}, 3);
  std::string className;
  if (!luaval_to_std_string(L, 2, &className, kName)) gx::lua::raiseWrongCount(L, CountEnding::None, kName, argc, 3);
  const int createFunc = gx::lua_manual::storeFunction(L, 3);
  const int setPropsFunc = gx::lua_manual::storeFunction(L, 4);
  object_to_luaval<studio::CustomGUIReader>(L, "ccs.CustomGUIReader",
                                            studio::CustomGUIReader::create(className, createFunc, setPropsFunc));
  return 1;
}
