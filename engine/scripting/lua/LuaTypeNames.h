// Which Lua class an engine object is pushed as: the map from each registered engine class
// (by its type-info name) to its Lua class name, which the bindings fill as they register and
// every push reads, and the short names the deprecated cast reads. Both the conversions and
// the object boxes of the script host use it, so it sits below them.
#pragma once

#include <string>
#include <typeinfo>
#include <unordered_map>

// Engine class type-info name ("N2gx6SpriteE") -> Lua class name ("cc.Sprite"). Filled by
// every class registration; LuaStack::init empties it before the registrations run. Every
// change bumps a generation, so lookups may remember their answers per type until the next one.
class LuaTypeMap {
 public:
  using Map = std::unordered_map<std::string, std::string>;
  std::string& operator[](const std::string& typeName) {
    ++_generation;
    return _map[typeName];
  }
  void clear() {
    ++_generation;
    _map.clear();
  }
  Map::const_iterator find(const std::string& typeName) const { return _map.find(typeName); }
  Map::const_iterator end() const { return _map.end(); }
  unsigned long generation() const { return _generation; }

 private:
  Map _map;
  unsigned long _generation = 0;
};
extern LuaTypeMap g_luaType;
// Short class name ("Sprite") -> Lua class name; read by the deprecated cast.
extern std::unordered_map<std::string, std::string> g_typeCast;

// The Lua class name registered for the dynamic class of `object`, else `defaultName`;
// null for a null object. Main thread only (the lookup reuses one key buffer).
const char* luaTypeNameForTypeInfo(const std::type_info& type, const char* defaultName);
template <class T>
const char* getLuaTypeName(T* object, const char* defaultName) {
  if (object == nullptr) return nullptr;
  return luaTypeNameForTypeInfo(typeid(*object), defaultName);
}
