// Checked positional access to the members of a node of the binary JSON form: the readers of
// 1.x scenes find their structural members by position, and a file may hold fewer members, or
// members of another kind, than the editor writes.
#pragma once

#include <cstring>

#include "editor-support/studio/CocoLoader.h"

namespace studio {

struct CocoMembers {
  stExpCocoNode* first = nullptr;  // the first member record, null for none
  int count = 0;

  // The members of an object or array node (none for a scalar or a null node).
  static CocoMembers of(const CocoLoader* loader, const stExpCocoNode* node) {
    CocoMembers members;
    if (node == nullptr) return members;
    members.first = node->GetChildArray(loader);
    members.count = members.first != nullptr ? node->GetChildNum() : 0;
    return members;
  }

  // Member `index`, or null when there are not that many.
  stExpCocoNode* at(int index) const { return index >= 0 && index < count ? first + index : nullptr; }
};

// Whether the member bears that key.
inline bool cocoNamed(const CocoLoader* loader, const stExpCocoNode& node, const char* name) {
  const char* key = node.GetName(loader);
  return key != nullptr && std::strcmp(key, name) == 0;
}

// Whether the node is an array (an object when `object`).
inline bool cocoIsKind(const CocoLoader* loader, const stExpCocoNode* node, int kind) {
  return node != nullptr && node->GetType(loader) == kind;
}

}  // namespace studio
