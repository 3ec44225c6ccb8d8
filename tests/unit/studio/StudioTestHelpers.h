// Small helpers several of the studio tests use.
#pragma once

#include <string>
#include <vector>

#include "2d/Node.h"
#include "support/TestData.h"
#include "ui/Widget.h"

namespace gxtest {

// A fixture of tests/data/studio/armature/.
inline std::string armaturePath(const std::string& name) {
  return dataPath("studio/armature/" + name);
}

// The names of a node's children, in their order.
inline std::vector<std::string> childNames(gx::Node* node) {
  std::vector<std::string> names;
  for (gx::Node* child : node->getChildren()) names.push_back(child->getName());
  return names;
}

// The factory of a custom class that makes a plain widget.
inline gx::Ref* createPlainWidget() {
  return gx::ui::Widget::create();
}

}  // namespace gxtest
