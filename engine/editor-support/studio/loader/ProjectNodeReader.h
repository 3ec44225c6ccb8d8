// The reader of nodes that embed another .csb file (class "ProjectNode"). The loader builds
// such a node itself (the embedded file's tree, or a plain node when it cannot), then lets
// this reader apply the embedding node's own common properties over it.
#pragma once

#include "base/Ref.h"
#include "editor-support/studio/loader/NodeReaderProtocol.h"

namespace studio {

class ProjectNodeReader : public gx::Ref, public NodeReaderProtocol {
 public:
  ProjectNodeReader() = default;
  ~ProjectNodeReader() override = default;

  static ProjectNodeReader* getInstance();

  // createNodeWithFlatBuffers gives null: the loader builds project nodes.
  GX_NODE_READER_PROTOCOL_OVERRIDES
};

}  // namespace studio
