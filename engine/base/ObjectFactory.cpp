#include "base/ObjectFactory.h"

namespace gx {

// Constant-initialised, so static initialisers that register before main find it null and
// create the factory on first use.
ObjectFactory* ObjectFactory::s_sharedFactory = nullptr;

ObjectFactory::TInfo::TInfo(const std::string& type, Instance instance) : _class(type), _fun(instance) {
  ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TInfo::TInfo(const std::string& type, const InstanceFunc& instance)
    : _class(type), _func(instance) {
  ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TInfo::~TInfo() {
  _class.clear();
  _fun = nullptr;
  _func = nullptr;
}

ObjectFactory* ObjectFactory::getInstance() {
  if (s_sharedFactory == nullptr) s_sharedFactory = new ObjectFactory();
  return s_sharedFactory;
}

void ObjectFactory::destroyInstance() {
  delete s_sharedFactory;
  s_sharedFactory = nullptr;
}

ObjectFactory::ObjectFactory() {
  _typeMap.max_load_factor(1.0f);
}

ObjectFactory::~ObjectFactory() {
  _typeMap.clear();
}

void ObjectFactory::registerType(const TInfo& type) {
  _typeMap.emplace(type._class, type);
}

Ref* ObjectFactory::createObject(const std::string& name) {
  // find, not operator[]: an empty entry made by a failed look-up would shadow a later
  // registration of the same name.
  auto found = _typeMap.find(name);
  if (found == _typeMap.end()) return nullptr;
  const TInfo& info = found->second;
  if (info._fun != nullptr) return info._fun();
  if (info._func) return info._func();
  return nullptr;
}

}  // namespace gx
