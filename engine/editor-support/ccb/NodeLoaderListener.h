// Told about each node of a .ccbi document once the node, its properties and all its
// children have been read.
#pragma once

namespace gx {
class Node;
}

namespace ccb {

class NodeLoader;

class NodeLoaderListener {
 public:
  virtual ~NodeLoaderListener() = default;
  virtual void nodeLoaded(gx::Node* node, NodeLoader* nodeLoader) = 0;
};

}  // namespace ccb
