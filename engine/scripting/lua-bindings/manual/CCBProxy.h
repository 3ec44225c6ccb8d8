// What scripts load .ccbi documents through: a layer class with the functions that make a
// reader over the standard loaders, read a document with the proxy as its owner, name the
// script class of an outlet node, and bind a script function to a menu item or a control.
#pragma once

#include "2d/Layer.h"

namespace gx {
class Node;
}
namespace ccb {
class CCBReader;
}

class CCBProxy : public gx::Layer {
 public:
  static CCBProxy* create();

  // A new autoreleased reader over the process-wide loader library.
  ccb::CCBReader* createCCBReader();
  // Null for a null reader or an empty name; the proxy owns the document when `setOwner`.
  gx::Node* readCCBFromFile(const char* fileName, ccb::CCBReader* reader, bool setOwner = false);
  // The script class name of the node's most specific listed class, "No Support" for others,
  // null for a null node.
  const char* getNodeTypeName(gx::Node* node);
  // Registers the script function id for a menu item's activation (the mask is ignored) or for
  // each of the nine control events set in the mask; other nodes get nothing.
  void setCallback(gx::Node* node, int handler, int controlEvents = 1);
};
