// Implemented by a document's owner, root node or any other object that resolves the handler
// names a .ccbi document gives its menu items, controls and timeline callbacks. Each answer is
// a member function of the target, or null when the name is unknown to the resolver.
#pragma once

#include "2d/ActionInstant.h"
#include "2d/MenuItem.h"
#include "extensions/Control.h"

namespace ccb {

// A menu item's handler: called on its target with the item as sender.
using MenuItemHandler = void (gx::Ref::*)(gx::Ref*);

class CCBSelectorResolver {
 public:
  virtual ~CCBSelectorResolver() = default;
  virtual MenuItemHandler resolveMenuItemHandler(gx::Ref* target, const char* handlerName) = 0;
  virtual gx::SEL_CallFuncN resolveCallFuncHandler(gx::Ref*, const char*) { return nullptr; }
  virtual gx::extension::Control::Handler resolveControlHandler(gx::Ref* target, const char* handlerName) = 0;
};

}  // namespace ccb
