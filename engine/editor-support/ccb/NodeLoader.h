// The base of the node loaders. For one node record of a .ccbi document a loader makes the
// node and reads its properties: each property's type code picks a parse operation, which
// reads and converts the value (and records the base value of animated properties with the
// document's animation manager), and a handle operation, which applies the value by property
// name. The base handles what every node has (position, anchor point, size, scale, rotation,
// skew, tag, visibility) and keeps plain values under other names as custom properties; the
// standard loaders override the handle operations their node classes need and pass every
// other name down to here.
#pragma once

#include <memory>
#include <string>

#include "2d/Animation.h"
#include "2d/Node.h"
#include "2d/SpriteFrame.h"
#include "base/Ref.h"
#include "base/Types.h"
#include "base/Value.h"
#include "editor-support/ccb/CCBSelectorResolver.h"
#include "extensions/Control.h"
#include "renderer/Texture2D.h"

namespace ccb {

class CCBReader;

// A resolved menu-item handler and its target (not retained).
struct BlockData {
  MenuItemHandler selMenuHandler = nullptr;
  gx::Ref* target = nullptr;
};

// A resolved control handler, its target (not retained) and the events it is connected for.
struct BlockControlData {
  gx::extension::Control::Handler selControlHandler = nullptr;
  gx::Ref* target = nullptr;
  gx::extension::Control::EventType controlEvents = gx::extension::Control::EventType::PRESSED;
};

// The absolute point of (x, y) of a position type in a container.
gx::Vec2 getAbsolutePosition(const gx::Vec2& point, int positionType, const gx::Size& containerSize);
// Multiplies both scales by the resolution scale for scale type 1, then sets them.
void setRelativeScale(gx::Node* node, float scaleX, float scaleY, int scaleType);

class NodeLoader : public gx::Ref {
 public:
  static NodeLoader* loader();

  virtual gx::Node* loadNode(gx::Node* parent, CCBReader* reader);
  virtual void parseProperties(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual gx::ValueMap& getCustomProperties() { return _customProperties; }

 protected:
  virtual gx::Node* createNode(gx::Node* parent, CCBReader* reader);

  // ---- parsing: read a value from the stream, convert it, record animation data ----
  virtual gx::Vec2 parsePropTypePosition(gx::Node* node, gx::Node* parent, CCBReader* reader, const char* propertyName);
  virtual gx::Vec2 parsePropTypePoint(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual gx::Vec2 parsePropTypePointLock(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual gx::Size parsePropTypeSize(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual gx::Vec2 parsePropTypeScaleLock(gx::Node* node, gx::Node* parent, CCBReader* reader, const char* propertyName);
  virtual float parsePropTypeFloat(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual float parsePropTypeDegrees(gx::Node* node, gx::Node* parent, CCBReader* reader, const char* propertyName);
  virtual float parsePropTypeFloatScale(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual int parsePropTypeInteger(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual int parsePropTypeIntegerLabeled(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual gx::Vec2 parsePropTypeFloatVar(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual bool parsePropTypeCheck(gx::Node* node, gx::Node* parent, CCBReader* reader, const char* propertyName);
  virtual gx::SpriteFrame* parsePropTypeSpriteFrame(gx::Node* node, gx::Node* parent, CCBReader* reader,
                                                    const char* propertyName);
  virtual gx::Animation* parsePropTypeAnimation(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual gx::Texture2D* parsePropTypeTexture(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual unsigned char parsePropTypeByte(gx::Node* node, gx::Node* parent, CCBReader* reader, const char* propertyName);
  virtual gx::Color3B parsePropTypeColor3(gx::Node* node, gx::Node* parent, CCBReader* reader, const char* propertyName);
  virtual std::pair<gx::Color4F, gx::Color4F> parsePropTypeColor4FVar(gx::Node* node, gx::Node* parent,
                                                                      CCBReader* reader);
  virtual std::pair<bool, bool> parsePropTypeFlip(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual gx::BlendFunc parsePropTypeBlendFunc(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual std::string parsePropTypeFntFile(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual std::string parsePropTypeString(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual std::string parsePropTypeText(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual std::string parsePropTypeFontTTF(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual std::unique_ptr<BlockData> parsePropTypeBlock(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual std::unique_ptr<BlockControlData> parsePropTypeBlockControl(gx::Node* node, gx::Node* parent,
                                                                      CCBReader* reader);
  virtual gx::Node* parsePropTypeCCBFile(gx::Node* node, gx::Node* parent, CCBReader* reader);
  virtual gx::Vec2 parsePropTypeFloatXY(gx::Node* node, gx::Node* parent, CCBReader* reader);

  // ---- handling: apply the value by property name ----
  virtual void onHandlePropTypePosition(gx::Node* node, gx::Node* parent, const char* name, const gx::Vec2& position,
                                        CCBReader* reader);
  virtual void onHandlePropTypePoint(gx::Node* node, gx::Node* parent, const char* name, const gx::Vec2& point,
                                     CCBReader* reader);
  virtual void onHandlePropTypePointLock(gx::Node* node, gx::Node* parent, const char* name, const gx::Vec2& point,
                                         CCBReader* reader);
  virtual void onHandlePropTypeSize(gx::Node* node, gx::Node* parent, const char* name, const gx::Size& size,
                                    CCBReader* reader);
  virtual void onHandlePropTypeScaleLock(gx::Node* node, gx::Node* parent, const char* name, const gx::Vec2& scale,
                                         CCBReader* reader);
  virtual void onHandlePropTypeFloat(gx::Node* node, gx::Node* parent, const char* name, float value,
                                     CCBReader* reader);
  virtual void onHandlePropTypeDegrees(gx::Node* node, gx::Node* parent, const char* name, float degrees,
                                       CCBReader* reader);
  virtual void onHandlePropTypeFloatScale(gx::Node* node, gx::Node* parent, const char* name, float value,
                                          CCBReader* reader);
  virtual void onHandlePropTypeInteger(gx::Node* node, gx::Node* parent, const char* name, int value,
                                       CCBReader* reader);
  virtual void onHandlePropTypeIntegerLabeled(gx::Node* node, gx::Node* parent, const char* name, int value,
                                              CCBReader* reader);
  virtual void onHandlePropTypeFloatVar(gx::Node* node, gx::Node* parent, const char* name, const gx::Vec2& value,
                                        CCBReader* reader);
  virtual void onHandlePropTypeFloatXY(gx::Node* node, gx::Node* parent, const char* name, const gx::Vec2& value,
                                       CCBReader* reader);
  virtual void onHandlePropTypeCheck(gx::Node* node, gx::Node* parent, const char* name, bool value,
                                     CCBReader* reader);
  virtual void onHandlePropTypeSpriteFrame(gx::Node* node, gx::Node* parent, const char* name,
                                           gx::SpriteFrame* frame, CCBReader* reader);
  virtual void onHandlePropTypeAnimation(gx::Node* node, gx::Node* parent, const char* name,
                                         gx::Animation* animation, CCBReader* reader);
  virtual void onHandlePropTypeTexture(gx::Node* node, gx::Node* parent, const char* name, gx::Texture2D* texture,
                                       CCBReader* reader);
  virtual void onHandlePropTypeByte(gx::Node* node, gx::Node* parent, const char* name, unsigned char value,
                                    CCBReader* reader);
  virtual void onHandlePropTypeColor3(gx::Node* node, gx::Node* parent, const char* name, const gx::Color3B& color,
                                      CCBReader* reader);
  virtual void onHandlePropTypeColor4FVar(gx::Node* node, gx::Node* parent, const char* name,
                                          const std::pair<gx::Color4F, gx::Color4F>& colors, CCBReader* reader);
  virtual void onHandlePropTypeFlip(gx::Node* node, gx::Node* parent, const char* name,
                                    const std::pair<bool, bool>& flip, CCBReader* reader);
  virtual void onHandlePropTypeBlendFunc(gx::Node* node, gx::Node* parent, const char* name,
                                         const gx::BlendFunc& blendFunc, CCBReader* reader);
  virtual void onHandlePropTypeFntFile(gx::Node* node, gx::Node* parent, const char* name, const std::string& file,
                                       CCBReader* reader);
  virtual void onHandlePropTypeString(gx::Node* node, gx::Node* parent, const char* name, const std::string& text,
                                      CCBReader* reader);
  virtual void onHandlePropTypeText(gx::Node* node, gx::Node* parent, const char* name, const std::string& text,
                                    CCBReader* reader);
  virtual void onHandlePropTypeFontTTF(gx::Node* node, gx::Node* parent, const char* name,
                                       const std::string& fontName, CCBReader* reader);
  virtual void onHandlePropTypeBlock(gx::Node* node, gx::Node* parent, const char* name, BlockData* block,
                                     CCBReader* reader);
  virtual void onHandlePropTypeBlockControl(gx::Node* node, gx::Node* parent, const char* name,
                                            BlockControlData* block, CCBReader* reader);
  virtual void onHandlePropTypeCCBFile(gx::Node* node, gx::Node* parent, const char* name, gx::Node* ccbFileNode,
                                       CCBReader* reader);

  // Logs a property name that no loader in the chain knows.
  static void unexpectedProperty(const char* name);

 private:
  // Reads one property of the given type and, when `set`, hands it to its handler.
  void parseProperty(int type, gx::Node* node, gx::Node* parent, const char* name, bool set, CCBReader* reader);
  // Whether the property read for the placeholder's embedded root may be set on it.
  static bool isListedExtraProperty(gx::Node* embedded, const std::string& name);

  gx::ValueMap _customProperties;  // the current node's plain values under unknown names
};

}  // namespace ccb
