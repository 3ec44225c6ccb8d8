/*
 * Wraps NodeReader's common table in an options table of its own and unwraps it again on loading,
 * leaving all the property work to NodeReader.
 */
#include "editor-support/studio/loader/SingleNodeReader.h"

#include "CSParseBinary_generated.h"
#include "2d/Node.h"
#include "editor-support/studio/loader/NodeReader.h"

namespace studio {

// The macro turns the class name into the factory key "SingleNodeReader", so renaming the class
// changes the name it is found under.
GX_DEFINE_READER_SINGLETON(SingleNodeReader)

flatbuffers::Offset<flatbuffers::Table> SingleNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  // Finished before the wrapping table is begun, because FlatBuffers does not allow one table to
  // be built inside another.
  auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
  auto options = csb::CreateSingleNodeOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o));
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void SingleNodeReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* singleNodeOptions) {
  if (singleNodeOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::SingleNodeOptions*>(singleNodeOptions);
  NodeReader::getInstance()->setPropsWithFlatBuffers(
      node, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
}

gx::Node* SingleNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* singleNodeOptions) {
  gx::Node* node = gx::Node::create();
  // With null options this returns at once, and the caller gets the node just as create made it.
  setPropsWithFlatBuffers(node, singleNodeOptions);
  return node;
}

bool SingleNodeReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                    const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::SingleNodeOptions>(verifier, options);
}

}  // namespace studio
