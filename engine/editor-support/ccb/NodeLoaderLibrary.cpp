/*
 * Maps class names to the node loaders that build nodes of those classes. One shared library is
 * filled with the standard loaders on first use, while separately created ones start without them.
 * The library holds one reference on each loader it has accepted, and purging or destruction
 * empties the map.
 */
#include "editor-support/ccb/NodeLoaderLibrary.h"

#include "editor-support/ccb/NodeLoader.h"
#include "editor-support/ccb/NodeLoaders.h"

namespace ccb {

NodeLoaderLibrary* NodeLoaderLibrary::getInstance() {
  // Kept for the life of the process.
  static NodeLoaderLibrary* const instance = [] {
    auto* library = new NodeLoaderLibrary();
    library->registerDefaultNodeLoaders();
    return library;
  }();
  return instance;
}

// Autoreleased, so a caller that keeps the library must retain it.
NodeLoaderLibrary* NodeLoaderLibrary::library() {
  auto* library = new NodeLoaderLibrary();
  library->autorelease();
  return library;
}

NodeLoaderLibrary::~NodeLoaderLibrary() {
  purge(true);
}

void NodeLoaderLibrary::registerDefaultNodeLoaders() {
  struct Entry {
    const char* className;
    // The lambdas below name their return type so that loaders of derived classes still convert to
    // this one pointer type.
    NodeLoader* (*make)();
  };
  static const Entry kStandard[] = {
      {"CCNode", [] { return NodeLoader::loader(); }},
      {"CCLayer", []() -> NodeLoader* { return LayerLoader::loader(); }},
      {"CCLayerColor", []() -> NodeLoader* { return LayerColorLoader::loader(); }},
      {"CCLayerGradient", []() -> NodeLoader* { return LayerGradientLoader::loader(); }},
      {"CCSprite", []() -> NodeLoader* { return SpriteLoader::loader(); }},
      {"CCLabelBMFont", []() -> NodeLoader* { return LabelBMFontLoader::loader(); }},
      {"CCLabelTTF", []() -> NodeLoader* { return LabelTTFLoader::loader(); }},
      {"CCScale9Sprite", []() -> NodeLoader* { return Scale9SpriteLoader::loader(); }},
      {"CCScrollView", []() -> NodeLoader* { return ScrollViewLoader::loader(); }},
      {"CCBFile", []() -> NodeLoader* { return CCBFileLoader::loader(); }},
      {"CCMenu", []() -> NodeLoader* { return MenuLoader::loader(); }},
      {"CCMenuItemImage", []() -> NodeLoader* { return MenuItemImageLoader::loader(); }},
      {"CCControlButton", []() -> NodeLoader* { return ControlButtonLoader::loader(); }},
      {"CCParticleSystemQuad", []() -> NodeLoader* { return ParticleSystemQuadLoader::loader(); }},
  };
  for (const Entry& entry : kStandard) registerNodeLoader(entry.className, entry.make());
}

void NodeLoaderLibrary::registerNodeLoader(const char* className, NodeLoader* loader) {
  if (className == nullptr || loader == nullptr) return;
  // The first registration of a name wins: a custom "CCSprite" loader added before the defaults
  // stays, one added after them is ignored. Only an inserted loader is retained, which keeps the
  // count matched to the map.
  if (_nodeLoaders.emplace(className, loader).second) loader->retain();
}

NodeLoader* NodeLoaderLibrary::getNodeLoader(const char* className) const {
  if (className == nullptr) return nullptr;
  auto found = _nodeLoaders.find(className);
  return found == _nodeLoaders.end() ? nullptr : found->second;
}

// Passing false empties the map but leaves the library's references on the loaders in place.
void NodeLoaderLibrary::purge(bool releaseNodeLoaders) {
  if (releaseNodeLoaders) {
    for (auto& entry : _nodeLoaders) entry.second->release();
  }
  _nodeLoaders.clear();
}

}  // namespace ccb
