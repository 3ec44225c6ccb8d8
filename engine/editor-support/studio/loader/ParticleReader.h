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
  GX_READER_SINGLETON(ParticleReader)

  // setPropsWithFlatBuffers applies the common properties only.
  GX_NODE_READER_PROTOCOL_OVERRIDES
};

}  // namespace studio
