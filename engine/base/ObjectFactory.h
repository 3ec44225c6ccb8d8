// ObjectFactory is the process-wide registry from a class name to a function that creates
// an instance. Widgets, editor readers and scene components register from static
// initialisers (a static TInfo of the class's name and creator); the editor loaders then
// create objects by the names found in editor files, and scripts may register further
// creators at run time. The first registration of a name wins.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "base/Ref.h"

namespace gx {

class ObjectFactory {
 public:
  // A plain creator function; the registered ones return autoreleased objects.
  typedef Ref* (*Instance)();
  // A creator object, used when no plain creator is set (script-side creators).
  typedef std::function<Ref*()> InstanceFunc;

  // One registry entry.
  struct TInfo {
    TInfo() = default;
    // Stores the name and creator and registers itself with the factory.
    TInfo(const std::string& type, Instance instance);
    TInfo(const std::string& type, const InstanceFunc& instance);
    TInfo(const TInfo& other) = default;
    TInfo& operator=(const TInfo& other) = default;
    ~TInfo();

    std::string _class;       // the registry key
    Instance _fun = nullptr;  // may be null
    InstanceFunc _func;       // may be empty
  };

  // The factory, created with an empty registry on first use.
  static ObjectFactory* getInstance();
  static void destroyInstance();

  // Adds the entry under its name, unless the name is already registered.
  void registerType(const TInfo& type);
  // A new object of the named class as its creator makes it; null for an unknown name or
  // an entry without a creator. A failed look-up leaves the registry unchanged.
  Ref* createObject(const std::string& name);
  // Whether the name is registered.
  bool isRegistered(const std::string& name) const { return _typeMap.count(name) != 0; }

  virtual ~ObjectFactory();

 protected:
  ObjectFactory();

 private:
  // Class name to entry.
  std::unordered_map<std::string, TInfo> _typeMap;

  static ObjectFactory* s_sharedFactory;
};

}  // namespace gx
