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

  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* singleNodeOptions) override;
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* singleNodeOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
