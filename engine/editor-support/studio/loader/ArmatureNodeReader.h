// The reader of armature nodes of a .csb tree (class "ArmatureNode"): a skeletal armature
// loaded from an armature data file, showing or playing one of its movements. The data
// file's folder joins the search paths so that the images it names are found beside it.
// Unlike the other node readers it lives outside the studio namespace.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "base/Ref.h"
#include "editor-support/studio/loader/NodeReaderProtocol.h"

class ArmatureNodeReader : public gx::Ref, public studio::NodeReaderProtocol {
  GX_READER_SINGLETON(ArmatureNodeReader)

  // setPropsWithFlatBuffers loads the data file and sets up the armature and its movement, not
  // the common properties.
  GX_NODE_READER_PROTOCOL_OVERRIDES

  // The armature a data file holds: its last path segment ("/" or "\\") without the suffix.
  std::string getArmatureName(const std::string& exportJsonPath);
};
