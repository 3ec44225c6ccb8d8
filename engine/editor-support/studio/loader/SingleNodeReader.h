// The reader of plain child nodes of a .csb tree (class "SingleNode"): a node with the common
// properties and nothing else.
#pragma once

#include "base/ObjectFactory.h"
#include "base/Ref.h"
#include "editor-support/studio/loader/NodeReaderProtocol.h"

namespace studio {

class SingleNodeReader : public gx::Ref, public NodeReaderProtocol {
 public:
  SingleNodeReader() = default;
  ~SingleNodeReader() override = default;

  static SingleNodeReader* getInstance();
  static gx::Ref* createInstance();

  GX_NODE_READER_PROTOCOL_OVERRIDES

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
