// The reader of sprites of a .csb tree (class "Sprite"): the common properties, the image (a
// file or a frame of a sprite sheet) and the flips. A sprite whose image cannot be found
// shows a "<what> missed" label instead, and keeps every other property.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "base/Ref.h"
#include "editor-support/studio/loader/NodeReaderProtocol.h"

namespace studio {

class SpriteReader : public gx::Ref, public NodeReaderProtocol {
 public:
  SpriteReader() = default;
  ~SpriteReader() override = default;

  static SpriteReader* getInstance();
  static gx::Ref* createInstance();

  GX_NODE_READER_PROTOCOL_OVERRIDES

  // The XML source's resource kind: 0 for a file of its own, 1 for a frame of a sprite sheet.
  int getResourceType(const std::string& key);

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
