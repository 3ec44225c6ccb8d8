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

  // setPropsWithFlatBuffers applies the common properties only; createNodeWithFlatBuffers gives
  // null, as the loader builds audio nodes itself.
  GX_NODE_READER_PROTOCOL_OVERRIDES

  // A new component with the options' file, loop flag and name; the volume is not applied.
  ComAudio* createComAudioWithFlatBuffers(const flatbuffers::Table* comAudioOptions);
};

}  // namespace studio
