/*
 * Exports a reference to another tree as a common part plus a file name, and on loading applies
 * only the common part. The name is stored as a bare string, not as a ResourceData, and
 * setPropsWithFlatBuffers does not read it. Both the common table and the string are finished
 * before the options table is begun, since FlatBuffers cannot nest them.
 */
#include "editor-support/studio/loader/ProjectNodeReader.h"

#include <string>

#include "CSParseBinary_generated.h"
#include "editor-support/studio/loader/NodeReader.h"

namespace studio {

ProjectNodeReader* ProjectNodeReader::getInstance() {
  static ProjectNodeReader* instance = new ProjectNodeReader();
  return instance;
}

flatbuffers::Offset<flatbuffers::Table> ProjectNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
  // The source document (scene/Hero.csd) is exported beside it as scene/Hero.csb.
  std::string fileName = NodeReader::readFileData(objectData).path;
  // An empty path stays empty instead of becoming ".csb". Only the last extension is replaced:
  // "Hero.v2.csd" gives "Hero.v2.csb", and "Hero" without a dot gives "Hero.csb".
  if (!fileName.empty()) {
    size_t dot = fileName.find_last_of('.');
    fileName = (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + ".csb";
  }
  auto options = csb::CreateProjectNodeOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o),
                                               builder->CreateString(fileName));
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ProjectNodeReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* projectNodeOptions) {
  if (projectNodeOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::ProjectNodeOptions*>(projectNodeOptions);
  NodeReader::getInstance()->setPropsWithFlatBuffers(
      node, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
}

// The options are not looked at, so null comes back for a sound table too and says nothing about
// the data.
gx::Node* ProjectNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table*) {
  return nullptr;
}

bool ProjectNodeReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                     const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::ProjectNodeOptions>(verifier, options);
}

}  // namespace studio
