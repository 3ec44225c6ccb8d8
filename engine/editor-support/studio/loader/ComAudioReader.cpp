/*
 * Carries audio nodes between the editor's XML, the binary options table and the audio component.
 * On the writing side, createOptionsWithFlatBuffers stores the common node options, loop flag,
 * volume, name and file in one table. On the reading side, createComAudioWithFlatBuffers makes a
 * component from that table, while setPropsWithFlatBuffers hands only the common part to
 * NodeReader.
 */
#include "editor-support/studio/loader/ComAudioReader.h"

#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "CSParseBinary_generated.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/components/ComAudio.h"
#include "editor-support/studio/loader/NodeReader.h"
#include "editor-support/studio/widget-readers/ImageResource.h"

namespace studio {

ComAudioReader* ComAudioReader::getInstance() {
  static ComAudioReader* instance = new ComAudioReader();
  return instance;
}

flatbuffers::Offset<flatbuffers::Table> ComAudioReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  // The common options are finished first, because FlatBuffers does not allow one table to be
  // built inside another.
  auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
  bool loop = false;
  int volume = 0;
  std::string name;
  // Attributes not named here are ignored; an absent one leaves the default of no loop, volume 0
  // and empty name.
  for (const tinyxml2::XMLAttribute* a = objectData->FirstAttribute(); a != nullptr; a = a->Next()) {
    if (std::strcmp(a->Name(), "Loop") == 0) loop = textIsTrue(a->Value());
    else if (std::strcmp(a->Name(), "Volume") == 0) volume = saturatedInt(textToDouble(a->Value()));
    else if (std::strcmp(a->Name(), "Name") == 0) name = a->Value();
  }
  auto file = NodeReader::createFileResource(objectData, *builder);
  auto options = csb::CreateComAudioOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o),
                                            builder->CreateString(name), false, loop, volume, file);
  // Only the offset's type changes; the number is the same, and the reader must cast back to
  // ComAudioOptions.
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ComAudioReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* comAudioOptions) {
  if (comAudioOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::ComAudioOptions*>(comAudioOptions);
  NodeReader::getInstance()->setPropsWithFlatBuffers(
      node, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
}

gx::Node* ComAudioReader::createNodeWithFlatBuffers(const flatbuffers::Table*) {
  return nullptr;
}

ComAudio* ComAudioReader::createComAudioWithFlatBuffers(const flatbuffers::Table* comAudioOptions) {
  ComAudio* audio = ComAudio::create();
  if (audio == nullptr) return nullptr;
  const auto* options = reinterpret_cast<const csb::ComAudioOptions*>(comAudioOptions);
  // Null options still give a component, with its own defaults.
  if (options == nullptr) return audio;
  const csb::ResourceData* file = options->fileNameData();
  // Only resource type 0 sets a file; with another type the component keeps none.
  if (resourceType(file) == 0) audio->setFile(resourcePath(file).c_str());
  audio->setLoop(options->loop());
  // A name field left out of the table reads as null, not as an empty string.
  audio->setName(options->name() != nullptr ? options->name()->str() : std::string());
  return audio;
}

// Checks the table as ComAudioOptions, the type that the unchecked casts above assume.
bool ComAudioReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                  const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::ComAudioOptions>(verifier, options);
}

}  // namespace studio
