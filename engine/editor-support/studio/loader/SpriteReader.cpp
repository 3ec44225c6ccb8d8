#include "editor-support/studio/loader/SpriteReader.h"

#include "CSParseBinary_generated.h"
#include "2d/Label.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "base/Value.h"
#include "editor-support/studio/loader/NodeReader.h"
#include "platform/FileUtils.h"

namespace studio {

gx::ObjectFactory::TInfo SpriteReader::__Type("SpriteReader", &SpriteReader::createInstance);

namespace {

// Whether the XML project converter is converting for the simulator, where frames marked in a
// sheet are still separate files. Without that converter no conversion is the simulator's.
bool simulatorConversion() {
  return false;
}

// The name of a sheet's image, from its "metadata" "textureFileName"; empty when absent.
std::string sheetImageName(const std::string& plistFile) {
  gx::ValueMap sheet = gx::FileUtils::getInstance()->getValueMapFromFile(plistFile);
  auto metadata = sheet.find("metadata");
  if (metadata == sheet.end() || metadata->second.getType() != gx::Value::Type::MAP) return std::string();
  const gx::ValueMap& values = metadata->second.asValueMap();
  auto name = values.find("textureFileName");
  if (name == values.end() || name->second.getType() != gx::Value::Type::STRING) return std::string();
  return name->second.asString();
}

// Shows the image the resource names on the sprite. Returns whether it was found; when not,
// `missing` says what was missing (possibly nothing, for a sheet whose image exists but lacks
// the frame).
bool loadImage(gx::Sprite* sprite, const csb::ResourceData* resource, std::string& missing) {
  int type = resource != nullptr ? resource->resourceType() : 0;
  std::string path = resource != nullptr && resource->path() != nullptr ? resource->path()->str() : std::string();
  std::string plistFile =
      resource != nullptr && resource->plistFile() != nullptr ? resource->plistFile()->str() : std::string();
  gx::FileUtils* files = gx::FileUtils::getInstance();
  if (type == 0) {
    if (files->isFileExist(path)) {
      sprite->setTexture(path);
      return true;
    }
    missing = path;
    return false;
  }
  if (type == 1) {
    if (gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(path)) {
      sprite->setSpriteFrame(frame);
      return true;
    }
    if (files->isFileExist(plistFile)) {
      std::string image = sheetImageName(plistFile);
      if (!files->isFileExist(image)) missing = image;
    } else {
      missing = plistFile;
    }
  }
  return false;
}

}  // namespace

SpriteReader* SpriteReader::getInstance() {
  static SpriteReader* instance = new SpriteReader();
  return instance;
}

gx::Ref* SpriteReader::createInstance() {
  return getInstance();
}

int SpriteReader::getResourceType(const std::string& key) {
  if (key == "Normal" || key == "Default") return 0;
  if (key == "MarkedSubImage") return simulatorConversion() ? 0 : 1;
  return 1;
}

flatbuffers::Offset<flatbuffers::Table> SpriteReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
  NodeReader::FileDataAttributes file = NodeReader::readFileData(objectData);
  auto resource = csb::CreateResourceData(*builder, builder->CreateString(file.path),
                                          builder->CreateString(file.plist), getResourceType(file.type));
  auto options =
      csb::CreateSpriteOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o), resource);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void SpriteReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* spriteOptions) {
  auto* sprite = dynamic_cast<gx::Sprite*>(node);
  if (sprite == nullptr || spriteOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::SpriteOptions*>(spriteOptions);

  std::string missing;
  if (!loadImage(sprite, options->fileNameData(), missing)) {
    // The path is text of the file: it is joined to the message, never used as a format.
    gx::Label* label = gx::Label::create();
    if (label != nullptr) {
      label->setString(missing + " missed");
      sprite->addChild(label);
    }
  }

  const csb::WidgetOptions* nodeOptions = options->nodeOptions();
  NodeReader::getInstance()->setPropsWithFlatBuffers(sprite, reinterpret_cast<const flatbuffers::Table*>(nodeOptions));
  if (nodeOptions == nullptr) return;
  // On a sprite the colour struct's alpha byte is its opacity, over the alpha field.
  if (const csb::Color* color = nodeOptions->color()) {
    if (color->a() != 255) sprite->setOpacity(color->a());
    if (color->r() != 255 || color->g() != 255 || color->b() != 255) {
      sprite->setColor(gx::Color3B(color->r(), color->g(), color->b()));
    }
  }
  if (nodeOptions->flipX()) sprite->setFlippedX(true);
  if (nodeOptions->flipY()) sprite->setFlippedY(true);
}

gx::Node* SpriteReader::createNodeWithFlatBuffers(const flatbuffers::Table* spriteOptions) {
  gx::Sprite* sprite = gx::Sprite::create();
  setPropsWithFlatBuffers(sprite, spriteOptions);
  return sprite;
}

bool SpriteReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::SpriteOptions>(verifier, options);
}

}  // namespace studio
