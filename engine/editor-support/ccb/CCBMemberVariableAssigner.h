// Implemented by a document's owner or root node (or given to the reader as a fallback) to
// take the nodes a .ccbi document hands over by outlet name, and the custom properties of the
// nodes that implement it. Each answers true when it took what it was given.
#pragma once

#include "base/Value.h"

namespace gx {
class Node;
class Ref;
}  // namespace gx

namespace ccb {

class CCBMemberVariableAssigner {
 public:
  virtual ~CCBMemberVariableAssigner() = default;
  virtual bool assignMemberVariable(gx::Ref* target, const char* memberVariableName, gx::Node* node) = 0;
  virtual bool assignCustomProperty(gx::Ref*, const char*, const gx::Value&) { return false; }
};

}  // namespace ccb
