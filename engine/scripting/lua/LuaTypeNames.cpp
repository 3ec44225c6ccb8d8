#include "scripting/lua/LuaTypeNames.h"

LuaTypeMap g_luaType;
std::unordered_map<std::string, std::string> g_typeCast;

const char* luaTypeNameForTypeInfo(const std::type_info& type, const char* defaultName) {
  // Every push asks this, often twice: answers are remembered by the type's address, which
  // costs no hash of its name, until the map changes. Null stands for "not registered".
  static std::unordered_map<const std::type_info*, const char*> answers;
  static unsigned long answeredGeneration = 0;
  if (answeredGeneration != g_luaType.generation()) {
    answers.clear();
    answeredGeneration = g_luaType.generation();
  }
  auto [answer, isNew] = answers.try_emplace(&type, nullptr);
  if (isNew) {
    // One buffer reused for the key: the lookup allocates nothing once it has grown.
    static std::string key;
    key.assign(type.name());
    auto found = g_luaType.find(key);
    if (found != g_luaType.end()) answer->second = found->second.c_str();
  }
  return answer->second != nullptr ? answer->second : defaultName;
}
