// The reader of particle nodes of a .csb tree (class "Particle"): a quad particle system from
// a particle property list, kept in its parent's space (GROUPED) and carrying the node's
// common properties. A list that is missing shows as a plain node with a "<path> missed"
// label; one that exists but does not load leaves the node out.
#pragma once

#include "base/ObjectFactory.h"
#include "base/Ref.h"
#include "editor-support/studio/loader/NodeReaderProtocol.h"

namespace studio {

class ParticleReader : public gx::Ref, public NodeReaderProtocol {
 public:
  ParticleReader() = default;
  ~ParticleReader() override = default;

  static ParticleReader* getInstance();
  static gx::Ref* createInstance();

  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  // The common properties only.
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* particleOptions) override;
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* particleOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
