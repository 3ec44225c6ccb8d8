// The reader of plain child nodes of a .csb tree (class "SingleNode"): a node with the common
// properties and nothing else.
#pragma once

#include "base/ObjectFactory.h"
#include "base/Ref.h"
#include "editor-support/studio/loader/NodeReaderProtocol.h"

namespace studio {

class SingleNodeReader : public gx::Ref, public NodeReaderProtocol {
  GX_READER_SINGLETON(SingleNodeReader)

  GX_NODE_READER_PROTOCOL_OVERRIDES
};

}  // namespace studio
