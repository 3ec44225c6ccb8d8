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

  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* spriteOptions) override;
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* spriteOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

  // The XML source's resource kind: 0 for a file of its own, 1 for a frame of a sprite sheet.
  int getResourceType(const std::string& key);

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
