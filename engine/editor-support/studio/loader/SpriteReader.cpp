/*
 * Carries a sprite's image reference and common properties from XML to a table and from the table
 * onto a sprite. Exporting also touches shared state: the sheet of a frame is added to the
 * FlatBuffersSerialize instance. On loading, createNodeWithFlatBuffers makes an empty sprite and
 * setPropsWithFlatBuffers does the rest in a fixed order: image, common properties, then colour
 * and flips, with later steps overriding earlier ones.
 */
#include "editor-support/studio/loader/SpriteReader.h"

#include "CSParseBinary_generated.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "editor-support/studio/loader/FlatBuffersSerialize.h"
#include "editor-support/studio/loader/NodeReader.h"
#include "editor-support/studio/widget-readers/ImageResource.h"

namespace studio {

// The text is the key the factory knows this reader by; it is written by hand here, so it does not
// follow a rename of the class.
gx::ObjectFactory::TInfo SpriteReader::__Type("SpriteReader", &SpriteReader::createInstance);

SpriteReader* SpriteReader::getInstance() {
  static SpriteReader* instance = new SpriteReader();
  return instance;
}

gx::Ref* SpriteReader::createInstance() {
  return getInstance();
}

int SpriteReader::getResourceType(const std::string& key) {
  return resourceTypeOfText(key);
}

flatbuffers::Offset<flatbuffers::Table> SpriteReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
  NodeReader::FileDataAttributes file = NodeReader::readFileData(objectData);
  const int resourceType = getResourceType(file.type);
  // A frame's sheet joins the buffer's textures, so the loader loads it before the tree.
  if (resourceType == 1) FlatBuffersSerialize::getInstance()->addTexture(file.plist);
  auto resource = csb::CreateResourceData(*builder, builder->CreateString(file.path),
                                          builder->CreateString(file.plist), resourceType);
  auto options =
      csb::CreateSpriteOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o), resource);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void SpriteReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* spriteOptions) {
  // A null node or one that is not a sprite gets nothing at all, not even the common properties.
  auto* sprite = dynamic_cast<gx::Sprite*>(node);
  if (sprite == nullptr || spriteOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::SpriteOptions*>(spriteOptions);

  // Type 0 takes the path as a texture file; every other type takes it as a frame name to look up
  // in the sprite frame cache.
  loadImageResource(sprite, options->fileNameData(), [sprite](const std::string& path, int type) {
    if (type == 0) {
      sprite->setTexture(path);
    } else {
      sprite->setSpriteFrame(gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(path));
    }
  });

  const csb::WidgetOptions* nodeOptions = options->nodeOptions();
  NodeReader::getInstance()->setPropsWithFlatBuffers(sprite, reinterpret_cast<const flatbuffers::Table*>(nodeOptions));
  if (nodeOptions == nullptr) return;
  // On a sprite the colour struct's alpha byte is its opacity, over the alpha field.
  if (const csb::Color* color = nodeOptions->color()) {
    // Has to follow the common properties to override them. An alpha of 128 sets the opacity to
    // 128, while 255 leaves the opacity they gave. Colour works alike: pure white is skipped, but
    // one differing channel, as in (255, 0, 255), sets all three.
    if (color->a() != 255) sprite->setOpacity(color->a());
    if (color->r() != 255 || color->g() != 255 || color->b() != 255) {
      sprite->setColor(gx::Color3B(color->r(), color->g(), color->b()));
    }
  }
  // A flag that is false leaves the sprite's flip as it was and does not clear it.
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
