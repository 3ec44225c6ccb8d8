// What every node reader of the .csb road does: turn a node element of the editor's XML
// source into its options table, apply such a table to a node, and create the node. The
// options of a node arrive untyped (the container does not say their table), so each reader
// also verifies a table as its own before the loader lets it read one.
#pragma once

#include <flatbuffers/flatbuffers.h>

namespace tinyxml2 {
class XMLElement;
}

namespace gx {
class Node;
}

namespace studio {

class NodeReaderProtocol {
 public:
  NodeReaderProtocol() = default;
  virtual ~NodeReaderProtocol() = default;

  virtual flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) = 0;
  virtual void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) = 0;
  virtual gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) = 0;

  // Whether `options`, a table of the buffer the verifier covers, is a sound table of this
  // reader's options type (an absent table is: the reader takes its defaults).
  virtual bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                            const flatbuffers::Table* options) const = 0;
};

// The verifier of one options table type, generated from the schema.
template <typename OptionsTable>
bool verifyOptionsTable(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
  return options == nullptr || reinterpret_cast<const OptionsTable*>(options)->Verify(verifier);
}

}  // namespace studio
