/*
 * Reads the property list of one node record of a .ccbi document and applies it to the node.
 * loadNode makes the node; parseProperties then walks the list and hands each entry to
 * parseProperty, which pairs an operation that takes the value off the reader's stream with one
 * that matches the property name and sets the node. A value is read even when it is not to be set,
 * because the next entry starts right behind it. For several types the value of an animated
 * property also goes to the animation manager. Floats, integers, flags and strings with names
 * unknown here collect in _customProperties, which loadNode empties, so it has to run before
 * parseProperties for each node. Bad data shows in reader->failed(), not in a return value.
 */
#include "editor-support/ccb/NodeLoader.h"

#include <cmath>
#include <cstring>

#include "2d/AnimationCache.h"
#include "base/Array.h"
#include "base/ConsoleLog.h"
#include "base/Director.h"
#include "base/String.h"
#include "editor-support/ccb/CCBAnimationManager.h"
#include "editor-support/ccb/CCBReader.h"
#include "renderer/TextureCache.h"

namespace ccb {

using gx::Node;
using gx::Vec2;
using PropertyType = CCBReader::PropertyType;

// ---- positioning ----

namespace {

// Percent of a container side, formed in single precision and cut toward zero.
float percentOf(float side, float percent) {
  // A side of 333 at 50 percent gives 166.5 and so 166; at -50 percent it gives -166, not -167,
  // since the cut is toward zero and not down.
  return std::trunc(side * percent / 100.0f);
}

}  // namespace

// Turns a point measured from a corner, or given in percent, into one measured from the
// container's bottom left. In a 480 x 320 container the point (10, 20) becomes (10, 300) from the
// top left, (470, 300) from the top right and (470, 20) from the bottom right; as PERCENT, (50,
// 25) becomes (240, 80).
Vec2 getAbsolutePosition(const Vec2& point, int positionType, const gx::Size& containerSize) {
  const float width = containerSize.width;
  const float height = containerSize.height;
  switch (static_cast<CCBReader::PositionType>(positionType)) {
    case CCBReader::PositionType::RELATIVE_BOTTOM_LEFT:
      return point;
    case CCBReader::PositionType::RELATIVE_TOP_LEFT:
      return Vec2(point.x, height - point.y);
    case CCBReader::PositionType::RELATIVE_TOP_RIGHT:
      return Vec2(width - point.x, height - point.y);
    case CCBReader::PositionType::RELATIVE_BOTTOM_RIGHT:
      return Vec2(width - point.x, point.y);
    case CCBReader::PositionType::PERCENT:
      return Vec2(percentOf(width, point.x), percentOf(height, point.y));
    case CCBReader::PositionType::MULTIPLY_RESOLUTION:
      return point * CCBReader::getResolutionScale();
  }
  // Reached when the number from the file matches no PositionType. The point is then dropped for
  // the origin, without a message and without ending the read.
  return Vec2::ZERO;
}

// Scale types other than MULTIPLY_RESOLUTION, unknown ones included, leave the factors as given.
// The parameters are copies, so the caller still holds the unscaled factors afterwards;
// parsePropTypeScaleLock relies on that.
void setRelativeScale(Node* node, float scaleX, float scaleY, int scaleType) {
  if (scaleType == static_cast<int>(CCBReader::ScaleType::MULTIPLY_RESOLUTION)) {
    scaleX *= CCBReader::getResolutionScale();
    scaleY *= CCBReader::getResolutionScale();
  }
  node->setScaleX(scaleX);
  node->setScaleY(scaleY);
}

// ---- loading ----

NodeLoader* NodeLoader::loader() {
  // The loader is handed to the autorelease pool, so a caller that wants to keep it has to retain
  // it.
  auto* loader = new NodeLoader();
  loader->autorelease();
  return loader;
}

// One loader serves many nodes of its class, so the custom properties of the node before are
// dropped here. Without this they would be taken for properties of the new node.
Node* NodeLoader::loadNode(Node* parent, CCBReader* reader) {
  Node* node = createNode(parent, reader);
  _customProperties.clear();
  return node;
}

Node* NodeLoader::createNode(Node*, CCBReader*) {
  return Node::create();
}

// Only logs. The value has already been taken off the stream when a handler gets here, so the read
// can go on with the next property.
void NodeLoader::unexpectedProperty(const char* name) {
  gx::log("Unexpected property: '%s'!\n", name);
}

// The list is the user object of the embedded document's root, filled by parseProperties while
// that document was read. A root with no user object, or with one that is not an array, offers
// nothing, so every name is refused.
bool NodeLoader::isListedExtraProperty(Node* embedded, const std::string& name) {
  auto* names = dynamic_cast<gx::__Array*>(embedded->getUserObject());
  if (names == nullptr) return false;
  for (ssize_t i = 0; i < names->count(); ++i) {
    auto* listed = dynamic_cast<gx::__String*>(names->getObjectAtIndex(i));
    if (listed != nullptr && listed->compare(name.c_str()) == 0) return true;
  }
  return false;
}

// The record holds two counts, the regular properties and then the extra ones, followed by the
// entries in that order. Each entry is a type, a cached name, a platform byte and a value whose
// coding depends on the type. On bad data the method returns early and the properties set so far
// stay set, so the caller has to ask reader->failed().
void NodeLoader::parseProperties(Node* node, Node* parent, CCBReader* reader) {
  const int regularCount = reader->readInt(false);
  const int extraCount = reader->readInt(false);
  // An entry takes at least three bytes before its value: type, name and platform. Both counts are
  // checked singly before they are added, so that the sum is formed from numbers already limited
  // by the bytes left.
  if (extraCount < 0 || !reader->checkCount(regularCount, 3) || !reader->checkCount(extraCount, 3)) return;
  const int total = regularCount + extraCount;
  // Each count can fit alone while the two together do not. With 90 bytes left, 20 regular and 20
  // extra entries pass singly at 60 bytes each, but the 40 together need 120 and end the read.
  if (!reader->checkCount(total, 3)) return;
  CCBAnimationManager* manager = reader->getAnimationManager();

  for (int i = 0; i < total; ++i) {
    const bool isExtra = i >= regularCount;
    const int type = reader->readInt(false);
    const std::string name = reader->readCachedString();
    const unsigned char platform = reader->readByte();
    // Reads after a failure give 0 and empty strings instead of stopping. Without this check a
    // broken entry would look like type 0, POSITION, for platform 0, every platform, and would
    // move the node.
    if (reader->failed()) return;
    // 0 is every platform, 1 this one; the others' properties are read and not set.
    bool set = platform == 0 || platform == 1;

    // Chosen anew for each entry, because only the extra properties of a placeholder are
    // redirected. As the extras come last, a sub-document that a regular property gives the
    // placeholder is in place before the first of them.
    Node* target = node;
    auto* placeholder = dynamic_cast<CCBFile*>(node);
    if (isExtra && placeholder != nullptr && placeholder->getCCBFileNode() != nullptr) {
      // The embedding document overrides only what the embedded document offered.
      target = placeholder->getCCBFileNode();
      // A name that is not listed only clears the flag. The entry still goes through parseProperty
      // so that its value is consumed.
      set = set && isListedExtraProperty(target, name);
    } else if (isExtra && node == manager->getRootNode()) {
      // The document's own root collects the names of its extra properties in its user object,
      // which is where isListedExtraProperty looks when another document embeds this one. The
      // comparison above works only if the manager was given the root node before the root's
      // properties are read.
      auto* names = dynamic_cast<gx::__Array*>(node->getUserObject());
      if (names == nullptr) {
        names = gx::__Array::create();
        node->setUserObject(names);
      }
      names->addObject(gx::__String::create(name));
    }

    // The bounds are the first and last enumerators, 0 and 27. A new type added behind FLOAT_XY
    // needs this bound moved as well as a case in parseProperty, which has no default and would
    // leave the value unread.
    if (type < static_cast<int>(PropertyType::POSITION) || type > static_cast<int>(PropertyType::FLOAT_XY)) {
      // The value's coding is unknown, so nothing after it can be read in step.
      gx::log("Unexpected property type: '%d'!\n", type);
      reader->fail("a property type is unknown");
      return;
    }
    parseProperty(type, target, parent, name.c_str(), set, reader);
    // A sub-document or a value cut short can end the read inside the call; going on would apply
    // zeros to the remaining properties.
    if (reader->failed()) return;
  }
}

// Each case parses first and looks at `set` afterwards, so that the stream moves on by the same
// number of bytes either way. The type must already be in range; parseProperties sees to that.
// `name` points into a string of the caller's loop and is valid only during the call, so a handler
// that keeps it has to copy it.
void NodeLoader::parseProperty(int type, Node* node, Node* parent, const char* name, bool set, CCBReader* reader) {
  switch (static_cast<PropertyType>(type)) {
    case PropertyType::POSITION: {
      const Vec2 value = parsePropTypePosition(node, parent, reader, name);
      if (set) onHandlePropTypePosition(node, parent, name, value, reader);
      break;
    }
    case PropertyType::POINT: {
      const Vec2 value = parsePropTypePoint(node, parent, reader);
      if (set) onHandlePropTypePoint(node, parent, name, value, reader);
      break;
    }
    case PropertyType::POINT_LOCK: {
      const Vec2 value = parsePropTypePointLock(node, parent, reader);
      if (set) onHandlePropTypePointLock(node, parent, name, value, reader);
      break;
    }
    case PropertyType::SIZE: {
      const gx::Size value = parsePropTypeSize(node, parent, reader);
      if (set) onHandlePropTypeSize(node, parent, name, value, reader);
      break;
    }
    case PropertyType::SCALE_LOCK: {
      const Vec2 value = parsePropTypeScaleLock(node, parent, reader, name);
      if (set) onHandlePropTypeScaleLock(node, parent, name, value, reader);
      break;
    }
    case PropertyType::FLOAT: {
      const float value = parsePropTypeFloat(node, parent, reader);
      if (set) onHandlePropTypeFloat(node, parent, name, value, reader);
      break;
    }
    case PropertyType::FLOAT_XY: {
      const Vec2 value = parsePropTypeFloatXY(node, parent, reader);
      if (set) onHandlePropTypeFloatXY(node, parent, name, value, reader);
      break;
    }
    case PropertyType::DEGREES: {
      const float value = parsePropTypeDegrees(node, parent, reader, name);
      if (set) onHandlePropTypeDegrees(node, parent, name, value, reader);
      break;
    }
    case PropertyType::FLOAT_SCALE: {
      const float value = parsePropTypeFloatScale(node, parent, reader);
      if (set) onHandlePropTypeFloatScale(node, parent, name, value, reader);
      break;
    }
    case PropertyType::INTEGER: {
      const int value = parsePropTypeInteger(node, parent, reader);
      if (set) onHandlePropTypeInteger(node, parent, name, value, reader);
      break;
    }
    case PropertyType::INTEGER_LABELED: {
      const int value = parsePropTypeIntegerLabeled(node, parent, reader);
      if (set) onHandlePropTypeIntegerLabeled(node, parent, name, value, reader);
      break;
    }
    case PropertyType::FLOAT_VAR: {
      const Vec2 value = parsePropTypeFloatVar(node, parent, reader);
      if (set) onHandlePropTypeFloatVar(node, parent, name, value, reader);
      break;
    }
    case PropertyType::CHECK: {
      const bool value = parsePropTypeCheck(node, parent, reader, name);
      if (set) onHandlePropTypeCheck(node, parent, name, value, reader);
      break;
    }
    case PropertyType::SPRITEFRAME: {
      gx::SpriteFrame* value = parsePropTypeSpriteFrame(node, parent, reader, name);
      if (set) onHandlePropTypeSpriteFrame(node, parent, name, value, reader);
      break;
    }
    case PropertyType::ANIMATION: {
      gx::Animation* value = parsePropTypeAnimation(node, parent, reader);
      if (set) onHandlePropTypeAnimation(node, parent, name, value, reader);
      break;
    }
    case PropertyType::TEXTURE: {
      gx::Texture2D* value = parsePropTypeTexture(node, parent, reader);
      if (set) onHandlePropTypeTexture(node, parent, name, value, reader);
      break;
    }
    case PropertyType::BYTE: {
      const unsigned char value = parsePropTypeByte(node, parent, reader, name);
      if (set) onHandlePropTypeByte(node, parent, name, value, reader);
      break;
    }
    case PropertyType::COLOR3: {
      const gx::Color3B value = parsePropTypeColor3(node, parent, reader, name);
      if (set) onHandlePropTypeColor3(node, parent, name, value, reader);
      break;
    }
    case PropertyType::COLOR4F_VAR: {
      const auto value = parsePropTypeColor4FVar(node, parent, reader);
      if (set) onHandlePropTypeColor4FVar(node, parent, name, value, reader);
      break;
    }
    case PropertyType::FLIP: {
      const auto value = parsePropTypeFlip(node, parent, reader);
      if (set) onHandlePropTypeFlip(node, parent, name, value, reader);
      break;
    }
    case PropertyType::BLEND_MODE: {
      const gx::BlendFunc value = parsePropTypeBlendFunc(node, parent, reader);
      if (set) onHandlePropTypeBlendFunc(node, parent, name, value, reader);
      break;
    }
    case PropertyType::FNT_FILE: {
      const std::string value = parsePropTypeFntFile(node, parent, reader);
      // The root path is added here and not while parsing, so the handler gets the full path and
      // must not add it again. The font name of FONT_TTF below is passed on as read.
      if (set) onHandlePropTypeFntFile(node, parent, name, reader->getCCBRootPath() + value, reader);
      break;
    }
    case PropertyType::FONT_TTF: {
      const std::string value = parsePropTypeFontTTF(node, parent, reader);
      if (set) onHandlePropTypeFontTTF(node, parent, name, value, reader);
      break;
    }
    case PropertyType::STRING: {
      const std::string value = parsePropTypeString(node, parent, reader);
      if (set) onHandlePropTypeString(node, parent, name, value, reader);
      break;
    }
    case PropertyType::TEXT: {
      const std::string value = parsePropTypeText(node, parent, reader);
      if (set) onHandlePropTypeText(node, parent, name, value, reader);
      break;
    }
    case PropertyType::BLOCK: {
      std::unique_ptr<BlockData> value = parsePropTypeBlock(node, parent, reader);
      // The value is null when there is no handler to call, for instance in a script-controlled
      // document, and the handler is still called, so it has to accept null. The block is freed at
      // the end of this case; what is needed later has to be copied out of it.
      if (set) onHandlePropTypeBlock(node, parent, name, value.get(), reader);
      break;
    }
    case PropertyType::BLOCK_CONTROL: {
      std::unique_ptr<BlockControlData> value = parsePropTypeBlockControl(node, parent, reader);
      // Unlike BLOCK, a missing value skips the handler, which can therefore count on a block. It
      // too is freed when the case ends.
      if (set && value) onHandlePropTypeBlockControl(node, parent, name, value.get(), reader);
      break;
    }
    case PropertyType::CCB_FILE: {
      Node* value = parsePropTypeCCBFile(node, parent, reader);
      // The value is null when the sub-document did not load, and the handler is called all the
      // same.
      if (set) onHandlePropTypeCCBFile(node, parent, name, value, reader);
      break;
    }
  }
}

// ---- parsing ----

namespace {

// Tells whether a parse operation has to give its value to the animation manager as well. The set
// exists only while a node record is read, so a null set counts as nothing animated.
bool isAnimated(CCBReader* reader, const char* name) {
  const std::set<std::string>* animated = reader->getAnimatedProperties();
  return animated != nullptr && animated->count(name) != 0;
}

}  // namespace

// Works out the position from the container size the manager reports for the parent. The base
// value keeps the three numbers as read, not the result: (50, 50) with type PERCENT in a 480 x 320
// container returns (240, 160) but is stored as 50, 50, 4. Whoever reads the base value has to
// convert it.
Vec2 NodeLoader::parsePropTypePosition(Node* node, Node* parent, CCBReader* reader, const char* name) {
  const float x = reader->readFloat();
  const float y = reader->readFloat();
  const int type = reader->readInt(false);
  const gx::Size& container = reader->getAnimationManager()->getContainerSize(parent);
  const Vec2 position = getAbsolutePosition(Vec2(x, y), type, container);
  node->setPosition(position);
  if (isAnimated(reader, name)) {
    reader->getAnimationManager()->setBaseValue(
        gx::Value(gx::ValueVector{gx::Value(x), gx::Value(y), gx::Value(type)}), node, name);
  }
  return position;
}

Vec2 NodeLoader::parsePropTypePoint(Node*, Node*, CCBReader* reader) {
  // The two reads are separate statements because C++ does not fix the order in which function
  // arguments are evaluated; as arguments of Vec2, x and y could be read in the wrong order.
  const float x = reader->readFloat();
  const float y = reader->readFloat();
  return Vec2(x, y);
}

Vec2 NodeLoader::parsePropTypePointLock(Node* node, Node* parent, CCBReader* reader) {
  return parsePropTypePoint(node, parent, reader);
}

// Resolves the size against the parent's container. In a 480 x 320 container, 50 and 40 give 240 x
// 128 as PERCENT, 430 x 280 as RELATIVE_CONTAINER, 240 x 40 as HORIZONTAL_PERCENT and 50 x 128 as
// VERTICAL_PERCENT. In the last two the other side is taken as absolute.
gx::Size NodeLoader::parsePropTypeSize(Node*, Node* parent, CCBReader* reader) {
  float width = reader->readFloat();
  float height = reader->readFloat();
  const int type = reader->readInt(false);
  const gx::Size& container = reader->getAnimationManager()->getContainerSize(parent);
  switch (type) {
    case static_cast<int>(CCBReader::SizeType::ABSOLUTE):
      break;
    case static_cast<int>(CCBReader::SizeType::PERCENT):
      width = percentOf(container.width, width);
      height = percentOf(container.height, height);
      break;
    case static_cast<int>(CCBReader::SizeType::RELATIVE_CONTAINER):
      width = container.width - width;
      height = container.height - height;
      break;
    case static_cast<int>(CCBReader::SizeType::HORIZONTAL_PERCENT):
      width = percentOf(container.width, width);
      break;
    case static_cast<int>(CCBReader::SizeType::VERTICAL_PERCENT):
      height = percentOf(container.height, height);
      break;
    case static_cast<int>(CCBReader::SizeType::MULTIPLY_RESOLUTION):
      width *= CCBReader::getResolutionScale();
      height *= CCBReader::getResolutionScale();
      break;
    default:
      // The type has been consumed by now, so the stream is still in step; the numbers are used as
      // absolute sizes and the read goes on.
      gx::log("Unknown CCB type.");
      break;
  }
  return gx::Size(width, height);
}

// The factors are needed both unscaled and scaled, so the order of steps matters. With a
// resolution scale of 2, a factor of 1.5 and MULTIPLY_RESOLUTION, the node gets 3, the base value
// keeps 1.5 with the type, and 3 is returned for the handler.
Vec2 NodeLoader::parsePropTypeScaleLock(Node* node, Node*, CCBReader* reader, const char* name) {
  float x = reader->readFloat();
  float y = reader->readFloat();
  const int type = reader->readInt(false);
  setRelativeScale(node, x, y, type);
  if (isAnimated(reader, name)) {
    reader->getAnimationManager()->setBaseValue(
        gx::Value(gx::ValueVector{gx::Value(x), gx::Value(y), gx::Value(type)}), node, name);
  }
  // Has to stay behind the two uses above. Multiplied earlier, the 1.5 would reach
  // setRelativeScale as 3 and the node would be scaled by 6, and the stored factors would no
  // longer match the type stored with them.
  if (type == static_cast<int>(CCBReader::ScaleType::MULTIPLY_RESOLUTION)) {
    x *= CCBReader::getResolutionScale();
    y *= CCBReader::getResolutionScale();
  }
  return Vec2(x, y);
}

float NodeLoader::parsePropTypeFloat(Node*, Node*, CCBReader* reader) {
  return reader->readFloat();
}

float NodeLoader::parsePropTypeDegrees(Node* node, Node*, CCBReader* reader, const char* name) {
  const float degrees = reader->readFloat();
  if (isAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(gx::Value(degrees), node, name);
  return degrees;
}

// The type follows the value in the stream and has to be read even when it leaves the value
// unchanged.
float NodeLoader::parsePropTypeFloatScale(Node*, Node*, CCBReader* reader) {
  const float value = reader->readFloat();
  const int type = reader->readInt(false);
  return type == static_cast<int>(CCBReader::ScaleType::MULTIPLY_RESOLUTION) ? value * CCBReader::getResolutionScale()
                                                                             : value;
}

// Property values are read as signed integers, while counts, type codes and targets are read as
// unsigned. The flag has to match the way the number was written, or it decodes to another number.
int NodeLoader::parsePropTypeInteger(Node*, Node*, CCBReader* reader) {
  return reader->readInt(true);
}

int NodeLoader::parsePropTypeIntegerLabeled(Node*, Node*, CCBReader* reader) {
  return reader->readInt(true);
}

// Carries the value in x and its variance in y, so handlers must not take the result for a point.
Vec2 NodeLoader::parsePropTypeFloatVar(Node*, Node*, CCBReader* reader) {
  const float value = reader->readFloat();
  const float variance = reader->readFloat();
  return Vec2(value, variance);
}

bool NodeLoader::parsePropTypeCheck(Node* node, Node*, CCBReader* reader, const char* name) {
  const bool value = reader->readBool();
  if (isAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(gx::Value(value), node, name);
  return value;
}

// Both strings are read before any return, to keep the stream in step. An empty file name means no
// frame: nothing is loaded, and the manager gets no base object even for an animated property. A
// frame goes to the manager through setObject, not setBaseValue, as it is an object and not a
// plain value.
gx::SpriteFrame* NodeLoader::parsePropTypeSpriteFrame(Node* node, Node*, CCBReader* reader, const char* name) {
  const std::string sheet = reader->readCachedString();
  const std::string file = reader->readCachedString();
  if (reader->failed() || file.empty()) return nullptr;
  gx::SpriteFrame* frame = reader->readSpriteFrame(sheet, file);
  if (isAnimated(reader, name)) reader->getAnimationManager()->setObject(frame, node, name);
  return frame;
}

// Both strings are cut to their last path component. The file has to go into the shared animation
// cache before the lookup, which finds animations by name alone. With an empty name nothing is
// loaded.
gx::Animation* NodeLoader::parsePropTypeAnimation(Node*, Node*, CCBReader* reader) {
  const std::string file = CCBReader::lastPathComponent(reader->getCCBRootPath() + reader->readCachedString());
  const std::string name = CCBReader::lastPathComponent(reader->readCachedString());
  if (reader->failed() || name.empty()) return nullptr;
  gx::AnimationCache* cache = gx::AnimationCache::getInstance();
  cache->addAnimationsWithFile(file);
  return cache->getAnimation(name);
}

gx::Texture2D* NodeLoader::parsePropTypeTexture(Node*, Node*, CCBReader* reader) {
  const std::string path = reader->getCCBRootPath() + reader->readCachedString();
  if (reader->failed() || path.empty()) return nullptr;
  return gx::Director::getInstance()->getTextureCache()->addImage(path);
}

unsigned char NodeLoader::parsePropTypeByte(Node* node, Node*, CCBReader* reader, const char* name) {
  const unsigned char value = reader->readByte();
  if (isAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(gx::Value(value), node, name);
  return value;
}

gx::Color3B NodeLoader::parsePropTypeColor3(Node* node, Node*, CCBReader* reader, const char* name) {
  const unsigned char r = reader->readByte();
  const unsigned char g = reader->readByte();
  const unsigned char b = reader->readByte();
  if (isAnimated(reader, name)) {
    // The base value is a map with the keys r, g and b, so code that reads it back has to use the
    // same keys.
    reader->getAnimationManager()->setBaseValue(
        gx::Value(gx::ValueMap{{"r", gx::Value(r)}, {"g", gx::Value(g)}, {"b", gx::Value(b)}}), node, name);
  }
  return gx::Color3B(r, g, b);
}

// Eight floats in a row: the first four make the first colour of the pair, the last four the
// second. The array and the loop fix the order of the reads.
std::pair<gx::Color4F, gx::Color4F> NodeLoader::parsePropTypeColor4FVar(Node*, Node*, CCBReader* reader) {
  float channels[8];
  for (float& channel : channels) channel = reader->readFloat();
  return {gx::Color4F(channels[0], channels[1], channels[2], channels[3]),
          gx::Color4F(channels[4], channels[5], channels[6], channels[7])};
}

std::pair<bool, bool> NodeLoader::parsePropTypeFlip(Node*, Node*, CCBReader* reader) {
  const bool flipX = reader->readBool();
  const bool flipY = reader->readBool();
  return {flipX, flipY};
}

// The file holds the blend factors as GL constants, source first, and they are taken over without
// any mapping.
gx::BlendFunc NodeLoader::parsePropTypeBlendFunc(Node*, Node*, CCBReader* reader) {
  const int source = reader->readInt(false);
  const int destination = reader->readInt(false);
  return gx::BlendFunc{static_cast<GLenum>(source), static_cast<GLenum>(destination)};
}

std::string NodeLoader::parsePropTypeFntFile(Node*, Node*, CCBReader* reader) {
  return reader->readCachedString();
}

std::string NodeLoader::parsePropTypeString(Node*, Node*, CCBReader* reader) {
  return reader->readCachedString();
}

std::string NodeLoader::parsePropTypeText(Node*, Node*, CCBReader* reader) {
  return reader->readCachedString();
}

std::string NodeLoader::parsePropTypeFontTTF(Node*, Node*, CCBReader* reader) {
  return reader->readCachedString();
}

namespace {

using TargetType = CCBReader::TargetType;

// The target of a handler of a document that is not script-controlled: the document root or
// the owner; null for any other type.
gx::Ref* handlerTarget(CCBReader* reader, int targetType) {
  // The root comes from the animation manager, so it has to be set there before a handler property
  // is read. Without an owner the OWNER case gives null, which the callers treat as no handler.
  if (targetType == static_cast<int>(TargetType::DOCUMENT_ROOT)) return reader->getAnimationManager()->getRootNode();
  if (targetType == static_cast<int>(TargetType::OWNER)) return reader->getOwner();
  return nullptr;
}

// Asks the target, then the reader's own resolver, through `resolve`.
template <class Handler, class Resolve>
Handler resolveHandler(CCBReader* reader, gx::Ref* target, Resolve resolve) {
  // The reader's resolver is asked only when the target is no resolver itself or does not know the
  // name. `resolve` has captured the target, which stays the same for both, so an answer from the
  // reader's resolver must also be a member function of the target.
  Handler handler = nullptr;
  if (auto* resolver = dynamic_cast<CCBSelectorResolver*>(target)) handler = resolve(resolver);
  if (handler == nullptr && reader->getCCBSelectorResolver() != nullptr) handler = resolve(reader->getCCBSelectorResolver());
  return handler;
}

}  // namespace

// Returns a block only when a target exists, the name is not empty and a resolver knows it;
// otherwise null, which does not end the read. A script-controlled document takes another path:
// nothing is resolved, and the node, name and event are recorded for the script.
std::unique_ptr<BlockData> NodeLoader::parsePropTypeBlock(Node* node, Node*, CCBReader* reader) {
  const std::string name = reader->readCachedString();
  const int targetType = reader->readInt(false);
  if (reader->failed() || targetType == static_cast<int>(TargetType::NONE)) return nullptr;
  if (reader->isJSControlled()) {
    // The file stores no event for this property type, so PRESSED is recorded, which gives the
    // event list an entry for this node too. The three calls in each branch belong together: the
    // lists correspond by position, and leaving one out would shift later entries.
    const auto pressed = gx::extension::Control::EventType::PRESSED;
    if (targetType == static_cast<int>(TargetType::DOCUMENT_ROOT)) {
      reader->addDocumentCallbackNode(node);
      reader->addDocumentCallbackName(name);
      reader->addDocumentCallbackControlEvents(pressed);
    } else if (targetType == static_cast<int>(TargetType::OWNER)) {
      reader->addOwnerCallbackNode(node);
      reader->addOwnerCallbackName(name);
      reader->addOwnerCallbackControlEvents(pressed);
    }
    return nullptr;
  }
  gx::Ref* target = handlerTarget(reader, targetType);
  if (target == nullptr || name.empty()) return nullptr;
  const MenuItemHandler handler = resolveHandler<MenuItemHandler>(reader, target, [&](CCBSelectorResolver* resolver) {
    return resolver->resolveMenuItemHandler(target, name.c_str());
  });
  if (handler == nullptr) return nullptr;
  auto block = std::make_unique<BlockData>();
  block->selMenuHandler = handler;
  block->target = target;
  return block;
}

// Works like parsePropTypeBlock, with a third number for the control events. That number has to be
// read before the first return, even for a target of NONE, or the next property would start at the
// wrong place.
std::unique_ptr<BlockControlData> NodeLoader::parsePropTypeBlockControl(Node* node, Node*, CCBReader* reader) {
  const std::string name = reader->readCachedString();
  const int targetType = reader->readInt(false);
  const auto events = static_cast<gx::extension::Control::EventType>(reader->readInt(false));
  if (reader->failed() || targetType == static_cast<int>(TargetType::NONE)) return nullptr;
  if (reader->isJSControlled()) {
    if (targetType == static_cast<int>(TargetType::DOCUMENT_ROOT)) {
      reader->addDocumentCallbackNode(node);
      reader->addDocumentCallbackName(name);
      reader->addDocumentCallbackControlEvents(events);
    } else {
      reader->addOwnerCallbackNode(node);
      reader->addOwnerCallbackName(name);
      reader->addOwnerCallbackControlEvents(events);
    }
    return nullptr;
  }
  // From here on the document is not script-controlled, so the handler must be found now, while
  // the name is at hand; the block carries only the resolved member function, its target and the
  // events.
  gx::Ref* target = handlerTarget(reader, targetType);
  if (target == nullptr || name.empty()) return nullptr;
  using Handler = gx::extension::Control::Handler;
  const Handler handler = resolveHandler<Handler>(reader, target, [&](CCBSelectorResolver* resolver) {
    return resolver->resolveControlHandler(target, name.c_str());
  });
  if (handler == nullptr) return nullptr;
  auto block = std::make_unique<BlockControlData>();
  block->selControlHandler = handler;
  block->target = target;
  block->controlEvents = events;
  return block;
}

// The property is just a file name, but parsing it reads the whole sub-document. That document
// gets the placeholder's parent and not the placeholder, because its root ends up in the
// placeholder's place.
Node* NodeLoader::parsePropTypeCCBFile(Node* node, Node*, CCBReader* reader) {
  const std::string file = reader->readCachedString();
  if (reader->failed()) return nullptr;
  return reader->readSubDocument(reader->getCCBRootPath() + file, node->getParent());
}

Vec2 NodeLoader::parsePropTypeFloatXY(Node*, Node*, CCBReader* reader) {
  const float x = reader->readFloat();
  const float y = reader->readFloat();
  return Vec2(x, y);
}

// ---- handling: what every node has ----

void NodeLoader::onHandlePropTypePosition(Node* node, Node*, const char* name, const Vec2& position, CCBReader*) {
  if (std::strcmp(name, "position") == 0) {
    node->setPosition(position);
  } else {
    unexpectedProperty(name);
  }
}

void NodeLoader::onHandlePropTypePoint(Node* node, Node*, const char* name, const Vec2& point, CCBReader*) {
  if (std::strcmp(name, "anchorPoint") == 0) {
    node->setAnchorPoint(point);
  } else {
    unexpectedProperty(name);
  }
}

void NodeLoader::onHandlePropTypePointLock(Node*, Node*, const char* name, const Vec2&, CCBReader*) {
  unexpectedProperty(name);
}

void NodeLoader::onHandlePropTypeSize(Node* node, Node*, const char* name, const gx::Size& size, CCBReader*) {
  if (std::strcmp(name, "contentSize") == 0) {
    node->setContentSize(size);
  } else {
    unexpectedProperty(name);
  }
}

void NodeLoader::onHandlePropTypeScaleLock(Node* node, Node*, const char* name, const Vec2& scale, CCBReader*) {
  if (std::strcmp(name, "scale") == 0) {
    node->setScaleX(scale.x);
    node->setScaleY(scale.y);
  } else {
    unexpectedProperty(name);
  }
}

// No float name is known here, so each one is kept under its name; a second value of the same name
// replaces the first.
void NodeLoader::onHandlePropTypeFloat(Node*, Node*, const char* name, float value, CCBReader*) {
  _customProperties[name] = gx::Value(value);
}

// The name decides between one angle for the whole node and an angle for a single axis. For an
// animated property the manager already has the angle from parsePropTypeDegrees.
void NodeLoader::onHandlePropTypeDegrees(Node* node, Node*, const char* name, float degrees, CCBReader*) {
  if (std::strcmp(name, "rotation") == 0) {
    node->setRotation(degrees);
  } else if (std::strcmp(name, "rotationX") == 0) {
    node->setRotationSkewX(degrees);
  } else if (std::strcmp(name, "rotationY") == 0) {
    node->setRotationSkewY(degrees);
  } else {
    unexpectedProperty(name);
  }
}

void NodeLoader::onHandlePropTypeFloatScale(Node*, Node*, const char* name, float, CCBReader*) {
  unexpectedProperty(name);
}

// Only "tag" belongs to the node itself; other integers become custom properties. INTEGER_LABELED
// is coded the same way, but its handler below refuses every name.
void NodeLoader::onHandlePropTypeInteger(Node* node, Node*, const char* name, int value, CCBReader*) {
  if (std::strcmp(name, "tag") == 0) {
    node->setTag(value);
  } else {
    _customProperties[name] = gx::Value(value);
  }
}

void NodeLoader::onHandlePropTypeIntegerLabeled(Node*, Node*, const char* name, int, CCBReader*) {
  unexpectedProperty(name);
}

void NodeLoader::onHandlePropTypeFloatVar(Node*, Node*, const char* name, const Vec2&, CCBReader*) {
  unexpectedProperty(name);
}

void NodeLoader::onHandlePropTypeFloatXY(Node* node, Node*, const char* name, const Vec2& value, CCBReader*) {
  if (std::strcmp(name, "skew") == 0) {
    node->setSkewX(value.x);
    node->setSkewY(value.y);
  } else {
    unexpectedProperty(name);
  }
}

// Flags under names other than these two are kept as custom properties, so a misspelt name is not
// logged.
void NodeLoader::onHandlePropTypeCheck(Node* node, Node*, const char* name, bool value, CCBReader*) {
  if (std::strcmp(name, "visible") == 0) {
    node->setVisible(value);
  } else if (std::strcmp(name, "ignoreAnchorPointForPosition") == 0) {
    node->ignoreAnchorPointForPosition(value);
  } else {
    _customProperties[name] = gx::Value(value);
  }
}

// Only setting the frame is refused. It has been loaded by now and, for an animated property,
// given to the manager.
void NodeLoader::onHandlePropTypeSpriteFrame(Node*, Node*, const char* name, gx::SpriteFrame*, CCBReader*) {
  unexpectedProperty(name);
}

void NodeLoader::onHandlePropTypeAnimation(Node*, Node*, const char* name, gx::Animation*, CCBReader*) {
  unexpectedProperty(name);
}

void NodeLoader::onHandlePropTypeTexture(Node*, Node*, const char* name, gx::Texture2D*, CCBReader*) {
  unexpectedProperty(name);
}

void NodeLoader::onHandlePropTypeByte(Node*, Node*, const char* name, unsigned char, CCBReader*) {
  unexpectedProperty(name);
}

void NodeLoader::onHandlePropTypeColor3(Node*, Node*, const char* name, const gx::Color3B&, CCBReader*) {
  unexpectedProperty(name);
}

void NodeLoader::onHandlePropTypeColor4FVar(Node*, Node*, const char* name, const std::pair<gx::Color4F, gx::Color4F>&,
                                            CCBReader*) {
  unexpectedProperty(name);
}

void NodeLoader::onHandlePropTypeFlip(Node*, Node*, const char* name, const std::pair<bool, bool>&, CCBReader*) {
  unexpectedProperty(name);
}

void NodeLoader::onHandlePropTypeBlendFunc(Node*, Node*, const char* name, const gx::BlendFunc&, CCBReader*) {
  unexpectedProperty(name);
}

void NodeLoader::onHandlePropTypeFntFile(Node*, Node*, const char* name, const std::string&, CCBReader*) {
  unexpectedProperty(name);
}

// STRING and TEXT are read the same way but end differently: a string is kept as a custom
// property, while a text is logged as unexpected by the next handler.
void NodeLoader::onHandlePropTypeString(Node*, Node*, const char* name, const std::string& text, CCBReader*) {
  _customProperties[name] = gx::Value(text);
}

void NodeLoader::onHandlePropTypeText(Node*, Node*, const char* name, const std::string&, CCBReader*) {
  unexpectedProperty(name);
}

void NodeLoader::onHandlePropTypeFontTTF(Node*, Node*, const char* name, const std::string&, CCBReader*) {
  unexpectedProperty(name);
}

// The block may be null here, unlike in the control handler below.
void NodeLoader::onHandlePropTypeBlock(Node*, Node*, const char* name, BlockData*, CCBReader*) {
  unexpectedProperty(name);
}

void NodeLoader::onHandlePropTypeBlockControl(Node*, Node*, const char* name, BlockControlData*, CCBReader*) {
  unexpectedProperty(name);
}

// The sub-document has been read in full when this is called; here its root is not attached to
// anything and only the name is logged.
void NodeLoader::onHandlePropTypeCCBFile(Node*, Node*, const char* name, Node*, CCBReader*) {
  unexpectedProperty(name);
}

}  // namespace ccb
