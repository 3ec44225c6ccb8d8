/*
 * Reads .ccbi node graphs for scripts and ties script functions to the nodes in them. A script
 * makes the proxy, takes a reader from it and hands that reader back together with a file name.
 * For a node of the result it can then ask the script class name, found by testing the node
 * against an ordered table, and register a function id. The ids go to the shared ScriptHandlerMgr;
 * the proxy itself keeps neither readers nor handlers.
 */
#include "scripting/lua-bindings/manual/CCBProxy.h"

#include <new>
#include <typeinfo>

#include "2d/Label.h"
#include "2d/Menu.h"
#include "2d/MenuItem.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "editor-support/ccb/CCBReader.h"
#include "editor-support/ccb/NodeLoaderLibrary.h"
#include "extensions/ControlButton.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "ui/Scale9Sprite.h"

namespace {

// True for classes derived from T as well, which is why the order of the table below decides the
// name a node gets.
template <class T>
bool isA(gx::Node* node) {
  return dynamic_cast<T*>(node) != nullptr;
}

// Derived classes before their bases: the first match is the most specific listed class.
const struct {
  bool (*test)(gx::Node*);
  const char* name;
} kNodeTypes[] = {
    {isA<gx::Label>, "cc.Label"},
    {isA<gx::Sprite>, "cc.Sprite"},
    {isA<gx::extension::ControlButton>, "cc.ControlButton"},
    {isA<gx::LayerGradient>, "cc.LayerGradient"},
    {isA<gx::LayerColor>, "cc.LayerColor"},
    {isA<gx::ui::Scale9Sprite>, "ccui.Scale9Sprite"},
    {isA<gx::Menu>, "cc.Menu"},
    {isA<gx::MenuItemAtlasFont>, "cc.MenuItemAtlasFont"},
    {isA<gx::MenuItemFont>, "cc.MenuItemFont"},
    {isA<gx::MenuItemLabel>, "cc.MenuItemLabel"},
    {isA<gx::MenuItemImage>, "cc.MenuItemImage"},
    {isA<gx::MenuItemToggle>, "cc.MenuItemToggle"},
    {isA<gx::MenuItemSprite>, "cc.MenuItemSprite"},
    {isA<gx::MenuItem>, "cc.MenuItem"},
    {isA<gx::Layer>, "cc.Layer"},
    {isA<gx::ParticleSystemQuad>, "cc.ParticleSystemQuad"},
};

}  // namespace

CCBProxy* CCBProxy::create() {
  auto* proxy = new (std::nothrow) CCBProxy();
  if (proxy == nullptr) return nullptr;
  // A proxy whose init fails is not yet in the autorelease pool, so it is deleted directly here.
  if (!proxy->init()) {
    delete proxy;
    return nullptr;
  }
  proxy->autorelease();
  return proxy;
}

ccb::CCBReader* CCBProxy::createCCBReader() {
  auto* reader = new ccb::CCBReader(ccb::NodeLoaderLibrary::getInstance());
  reader->autorelease();
  return reader;
}

gx::Node* CCBProxy::readCCBFromFile(const char* fileName, ccb::CCBReader* reader, bool setOwner) {
  if (reader == nullptr || fileName == nullptr || fileName[0] == '\0') return nullptr;
  return setOwner ? reader->readNodeGraphFromFile(fileName, this) : reader->readNodeGraphFromFile(fileName);
}

const char* CCBProxy::getNodeTypeName(gx::Node* node) {
  if (node == nullptr) return nullptr;
  for (const auto& entry : kNodeTypes) {
    if (entry.test(node)) return entry.name;
  }
  return "No Support";
}

void CCBProxy::setCallback(gx::Node* node, int handler, int controlEvents) {
  if (node == nullptr) return;
  gx::ScriptHandlerMgr* handlers = gx::ScriptHandlerMgr::getInstance();
  // Menu items return before the mask is looked at, so even a mask of 0 registers their handler.
  if (isA<gx::MenuItem>(node)) {
    handlers->addObjectHandler(node, handler, gx::ScriptHandlerMgr::HandlerType::MENU_ITEM_TAP);
    return;
  }
  if (!isA<gx::extension::Control>(node)) return;
  // The handler manager stores the same function id under a second type as an id of its own,
  // so replacing the handler of one event type never releases another type's function.
  const int firstType = static_cast<int>(gx::ScriptHandlerMgr::HandlerType::CONTROL_EVENT_BIT_0);
  // Bit n of the mask selects the handler type firstType + n, so the nine control event types must
  // stay consecutive in the enum. A mask of 5 (bits 0 and 2) registers the handler under firstType
  // and firstType + 2; bits above 8 are ignored.
  for (int bit = 0; bit <= 8; ++bit) {
    if ((controlEvents & (1 << bit)) == 0) continue;
    handlers->addObjectHandler(node, handler, static_cast<gx::ScriptHandlerMgr::HandlerType>(firstType + bit));
  }
}
