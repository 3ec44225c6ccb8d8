/*
 * Converts the XML attributes of an armature node into an options table and, when a tree is
 * loaded, builds the armature from such a table. Building runs in two steps: the data file, the
 * armature and its movement come first, then NodeReader applies the common properties from the
 * nested node options. The options arrive as an untyped table and are cast to their real type, so
 * they have to pass verifyOptionsWithFlatBuffers before they are read.
 */
#include "editor-support/studio/loader/ArmatureNodeReader.h"

#include <cstring>

#include <tinyxml2.h>

#include "CSParseBinary_generated.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/loader/NodeReader.h"
#include "platform/FileUtils.h"

GX_DEFINE_READER_SINGLETON(ArmatureNodeReader)

flatbuffers::Offset<flatbuffers::Table> ArmatureNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  // FlatBuffers cannot nest one table's construction inside another's, so the common options, the
  // file entry and the strings are finished before the armature table that refers to them.
  auto nodeOptions = studio::NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
  // The XML source writes absent flags as false, unlike the table's defaults.
  bool isLoop = false, isAutoPlay = false;
  std::string currentAnimationName;
  for (const tinyxml2::XMLAttribute* a = objectData->FirstAttribute(); a != nullptr; a = a->Next()) {
    if (std::strcmp(a->Name(), "IsLoop") == 0) isLoop = studio::textIsTrue(a->Value());
    else if (std::strcmp(a->Name(), "IsAutoPlay") == 0) isAutoPlay = studio::textIsTrue(a->Value());
    else if (std::strcmp(a->Name(), "CurrentAnimationName") == 0) currentAnimationName = a->Value();
  }
  const std::string path = studio::NodeReader::readFileData(objectData).path;
  auto fileData = studio::csb::CreateResourceItemData(*builder, 0, builder->CreateString(path));
  auto options = studio::csb::CreateCSArmatureNodeOption(
      *builder, flatbuffers::Offset<studio::csb::WidgetOptions>(nodeOptions.o), fileData, isLoop, isAutoPlay,
      builder->CreateString(currentAnimationName));
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Cuts between the last separator and the last dot: "hero/knight.ExportJson" has start 5 and dot
// 11, which gives "knight". A dot inside a folder name lies before start and is ignored, so
// "v1.2/knight" also gives "knight".
std::string ArmatureNodeReader::getArmatureName(const std::string& exportJsonPath) {
  const size_t separator = exportJsonPath.find_last_of("/\\");
  const size_t start = separator == std::string::npos ? 0 : separator + 1;
  const size_t dot = exportJsonPath.find_last_of('.');
  if (dot != std::string::npos && dot >= start) return exportJsonPath.substr(start, dot - start);
  return exportJsonPath.substr(start);
}

void ArmatureNodeReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* armatureOptions) {
  auto* armature = dynamic_cast<studio::Armature*>(node);
  if (armature == nullptr) return;
  const auto* options = reinterpret_cast<const studio::csb::CSArmatureNodeOption*>(armatureOptions);
  const auto* fileData = options != nullptr ? options->fileData() : nullptr;
  const std::string path = fileData != nullptr && fileData->path() != nullptr ? fileData->path()->str() : "";

  gx::FileUtils* files = gx::FileUtils::getInstance();
  const std::string fullPath = files->fullPathForFilename(path);
  const size_t slash = fullPath.find_last_of('/');
  files->addSearchPath(slash == std::string::npos ? fullPath : fullPath.substr(0, slash), false);
  // The data file is loaded before init, because init is given only the armature's name and needs
  // the data behind it.
  studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(fullPath);
  armature->init(getArmatureName(path));

  // Without an options table both flags count as true, whereas the XML conversion starts them at
  // false.
  const bool isAutoPlay = options == nullptr || options->isAutoPlay();
  const bool isLoop = options == nullptr || options->isLoop();
  const std::string movement =
      options != nullptr && options->currentAnimationName() != nullptr ? options->currentAnimationName()->str() : "";
  studio::ArmatureAnimation* animation = armature->getAnimation();
  if (animation == nullptr) return;
  if (isAutoPlay) {
    animation->play(movement, -1, isLoop ? 1 : 0);
  } else {
    // The movement has to be started before it can be held at frame 0, so the armature shows its
    // first pose.
    animation->play(movement, -1, -1);
    animation->gotoAndPause(0);
  }
}

gx::Node* ArmatureNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* armatureOptions) {
  studio::Armature* armature = studio::Armature::create();
  if (armature == nullptr) return nullptr;
  // The common properties are applied last, to an armature that is already set up; without options
  // NodeReader is handed a null table.
  setPropsWithFlatBuffers(armature, armatureOptions);
  const auto* options = reinterpret_cast<const studio::csb::CSArmatureNodeOption*>(armatureOptions);
  studio::NodeReader::getInstance()->setPropsWithFlatBuffers(
      armature, reinterpret_cast<const flatbuffers::Table*>(options != nullptr ? options->nodeOptions() : nullptr));
  return armature;
}

bool ArmatureNodeReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                      const flatbuffers::Table* options) const {
  return studio::verifyOptionsTable<studio::csb::CSArmatureNodeOption>(verifier, options);
}
