// Maps the class names of .ccbi node records ("CCSprite", "CCLabelTTF" ...) to the loaders
// that make and configure such nodes. The process-wide library holds the fourteen standard
// loaders; code can make further libraries and register loaders of its own.
#pragma once

#include <map>
#include <string>

#include "base/Ref.h"

namespace ccb {

class NodeLoader;

class NodeLoaderLibrary : public gx::Ref {
 public:
  // The process-wide library, made and filled with the standard loaders on the first call.
  static NodeLoaderLibrary* getInstance();
  static NodeLoaderLibrary* library();

  ~NodeLoaderLibrary() override;

  void registerDefaultNodeLoaders();
  // A name already registered keeps its first loader; the new one is then not kept.
  void registerNodeLoader(const char* className, NodeLoader* loader);
  // Null when the name is not registered.
  NodeLoader* getNodeLoader(const char* className) const;
  // Releases every loader when asked, then forgets them all.
  void purge(bool releaseNodeLoaders);
  const std::map<std::string, NodeLoader*>& getNodeLoaders() const { return _nodeLoaders; }

 private:
  std::map<std::string, NodeLoader*> _nodeLoaders;  // one reference held on each loader
};

}  // namespace ccb
