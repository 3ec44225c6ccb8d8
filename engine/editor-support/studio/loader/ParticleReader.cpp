/*
 * Converts between a particle node's XML element, its options table and a live particle system.
 * The table holds two parts, the WidgetOptions that NodeReader builds and a file reference, and
 * both are finished before the table that points at them is begun. On loading,
 * createNodeWithFlatBuffers picks the kind of node and applies the common properties itself
 * through setPropsWithFlatBuffers. The casts there check nothing, so verifyOptionsWithFlatBuffers
 * has to accept a table first.
 */
#include "editor-support/studio/loader/ParticleReader.h"

#include <string>

#include "CSParseBinary_generated.h"
#include "2d/ParticleSystemQuad.h"
#include "editor-support/studio/loader/NodeReader.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "platform/FileUtils.h"

namespace studio {

GX_DEFINE_READER_SINGLETON(ParticleReader)

flatbuffers::Offset<flatbuffers::Table> ParticleReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
  // Written with type 0, so an exported node takes the file branch of createNodeWithFlatBuffers.
  auto file = NodeReader::createFileResource(objectData, *builder);
  auto options =
      csb::CreateParticleSystemOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o), file);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ParticleReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* particleOptions) {
  if (particleOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::ParticleSystemOptions*>(particleOptions);
  NodeReader::getInstance()->setPropsWithFlatBuffers(
      node, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
}

gx::Node* ParticleReader::createNodeWithFlatBuffers(const flatbuffers::Table* particleOptions) {
  const auto* options = reinterpret_cast<const csb::ParticleSystemOptions*>(particleOptions);
  const csb::ResourceData* file = options != nullptr ? options->fileNameData() : nullptr;
  const std::string path = resourcePath(file);
  // Filled only when a type 0 file is not found: "fx/fire.plist" gives the label "fx/fire.plist
  // missed", while any other type leaves the label as " missed".
  std::string missing;
  if (resourceType(file) == 0) {
    if (gx::FileUtils::getInstance()->isFileExist(path)) {
      gx::ParticleSystemQuad* particles = gx::ParticleSystemQuad::create(path);
      if (particles == nullptr) return nullptr;
      setPropsWithFlatBuffers(particles, particleOptions);
      // Set last, so it stands over whatever the list or the common properties left.
      particles->setPositionType(gx::ParticleSystem::PositionType::GROUPED);
      return particles;
    }
    missing = path;
  }
  const auto* nodeOptions = options != nullptr ? options->nodeOptions() : nullptr;
  return NodeReader::createErrorNode(reinterpret_cast<const flatbuffers::Table*>(nodeOptions), missing + " missed");
}

bool ParticleReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                  const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::ParticleSystemOptions>(verifier, options);
}

}  // namespace studio
