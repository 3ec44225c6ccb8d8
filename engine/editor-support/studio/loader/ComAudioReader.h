// The reader of audio nodes of a .csb tree (class "SimpleAudio"): their options become an
// audio component, which the loader attaches to a plain node carrying the common properties.
// The reader makes no node itself and is not in the object factory: the loader calls it.
#pragma once

#include "base/Ref.h"
#include "editor-support/studio/loader/NodeReaderProtocol.h"

namespace studio {

class ComAudio;

class ComAudioReader : public gx::Ref, public NodeReaderProtocol {
 public:
  ComAudioReader() = default;
  ~ComAudioReader() override = default;

  static ComAudioReader* getInstance();

  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  // The common properties only.
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* comAudioOptions) override;
  // Null: the loader builds audio nodes.
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* comAudioOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

  // A new component with the options' file, loop flag and name; the volume is not applied.
  ComAudio* createComAudioWithFlatBuffers(const flatbuffers::Table* comAudioOptions);
};

}  // namespace studio
