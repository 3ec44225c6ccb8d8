/*
 * Creates engine nodes for .ccbi records and sets their properties, with one handler for each kind
 * of property value. The value arrives already read; a handler picks the setter from the
 * property's name and writes to the node, so loaders keep nothing between calls. Where a setter
 * belongs to a concrete class, the node is cast with static_cast, which checks nothing at run
 * time: a handler must be given a node of the class its loader's createNode makes, or one derived
 * from it. A name that no branch takes goes to the base loader with its arguments unchanged.
 */
#include "editor-support/ccb/NodeLoaders.h"

#include <cstring>

#include "2d/Label.h"
#include "2d/Layer.h"
#include "2d/Menu.h"
#include "2d/MenuItem.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "editor-support/ccb/CCBReader.h"
#include "extensions/ControlButton.h"
#include "extensions/ScrollView.h"
#include "ui/Scale9Sprite.h"

namespace ccb {

using gx::Node;

namespace {

// Compares whole names, with case, so "enabled" and "isEnabled" are different properties. Both
// pointers must be non-null, because strcmp reads through them at once.
bool named(const char* name, const char* expected) {
  return std::strcmp(name, expected) == 0;
}

// The control state a ControlButton property name ends in: "|1" normal, "|2" highlighted,
// "|3" disabled; false when the name is `base` with none of them.
bool stateOf(const char* name, const char* base, gx::extension::Control::State* state) {
  // These rows are the full set of accepted endings. Since an ending is compared whole, the order
  // of the rows does not affect the result.
  static const struct {
    const char* suffix;
    gx::extension::Control::State state;
  } kStates[] = {
      {"|1", gx::extension::Control::State::NORMAL},
      {"|2", gx::extension::Control::State::HIGHLIGHTED},
      {"|3", gx::extension::Control::State::DISABLED},
  };
  const size_t baseLength = std::strlen(base);
  // Only the first baseLength characters are compared here, so longer property names get through
  // as well: with the base "title", "titleTTF|1" passes this test and is turned down in the loop.
  if (std::strncmp(name, base, baseLength) != 0) return false;
  for (const auto& entry : kStates) {
    // What is left after the base must be exactly one ending. With the base "title" (length 5),
    // "title|2" leaves "|2" and gives HIGHLIGHTED, while "titleTTF|2" leaves "TTF|2" and matches
    // no row. The pointer stays inside the string because the base has just matched.
    if (std::strcmp(name + baseLength, entry.suffix) == 0) {
      *state = entry.state;
      return true;
    }
  }
  // On this path *state has not been written. The callers leave their variable uninitialised, so
  // they may read it only after a true result.
  return false;
}

}  // namespace

// ---- layers ----

Node* LayerLoader::createNode(Node*, CCBReader*) {
  return gx::Layer::create();
}

// Also runs for colour layers, gradients and menus, whose loaders do not override it, so the nodes
// those loaders make must be gx::Layer objects too for this cast to hold.
void LayerLoader::onHandlePropTypeCheck(Node* node, Node* parent, const char* name, bool value, CCBReader* reader) {
  auto* layer = static_cast<gx::Layer*>(node);
  if (named(name, "isTouchEnabled")) {
    layer->setTouchEnabled(value);
  } else if (named(name, "isAccelerometerEnabled")) {
    layer->setAccelerometerEnabled(value);
  } else if (named(name, "isMouseEnabled") || named(name, "isKeyboardEnabled")) {
    // Read and ignored: there is no mouse or keyboard flag on a layer here.
  } else {
    NodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
  }
}

Node* LayerColorLoader::createNode(Node*, CCBReader*) {
  return gx::LayerColor::create();
}

// The colour is set through gx::Node, so no cast is needed. Gradients do not come this way, as
// their loader derives from LayerLoader and not from this one.
void LayerColorLoader::onHandlePropTypeColor3(Node* node, Node* parent, const char* name, const gx::Color3B& color,
                                              CCBReader* reader) {
  if (named(name, "color")) {
    node->setColor(color);
  } else {
    LayerLoader::onHandlePropTypeColor3(node, parent, name, color, reader);
  }
}

// The byte covers 0 to 255 and is handed on without scaling.
void LayerColorLoader::onHandlePropTypeByte(Node* node, Node* parent, const char* name, unsigned char value,
                                            CCBReader* reader) {
  if (named(name, "opacity")) {
    node->setOpacity(value);
  } else {
    LayerLoader::onHandlePropTypeByte(node, parent, name, value, reader);
  }
}

// Unlike colour and opacity, the blend function is set through the concrete class, so the cast has
// to agree with what createNode returns.
void LayerColorLoader::onHandlePropTypeBlendFunc(Node* node, Node* parent, const char* name,
                                                 const gx::BlendFunc& blendFunc, CCBReader* reader) {
  if (named(name, "blendFunc")) {
    static_cast<gx::LayerColor*>(node)->setBlendFunc(blendFunc);
  } else {
    LayerLoader::onHandlePropTypeBlendFunc(node, parent, name, blendFunc, reader);
  }
}

Node* LayerGradientLoader::createNode(Node*, CCBReader*) {
  return gx::LayerGradient::create();
}

// A gradient takes one colour for each end. A plain "color" is not matched here; it goes to
// LayerLoader, which has no colour handler of its own, and so ends in NodeLoader.
void LayerGradientLoader::onHandlePropTypeColor3(Node* node, Node* parent, const char* name, const gx::Color3B& color,
                                                 CCBReader* reader) {
  auto* gradient = static_cast<gx::LayerGradient*>(node);
  if (named(name, "startColor")) {
    gradient->setStartColor(color);
  } else if (named(name, "endColor")) {
    gradient->setEndColor(color);
  } else {
    LayerLoader::onHandlePropTypeColor3(node, parent, name, color, reader);
  }
}

// The two ends have separate opacities: startOpacity 255 and endOpacity 0 arrive as two properties
// and go to two setters. A plain "opacity" is left to the base loaders.
void LayerGradientLoader::onHandlePropTypeByte(Node* node, Node* parent, const char* name, unsigned char value,
                                               CCBReader* reader) {
  auto* gradient = static_cast<gx::LayerGradient*>(node);
  if (named(name, "startOpacity")) {
    gradient->setStartOpacity(value);
  } else if (named(name, "endOpacity")) {
    gradient->setEndOpacity(value);
  } else {
    LayerLoader::onHandlePropTypeByte(node, parent, name, value, reader);
  }
}

// Repeats the handling of LayerColorLoader because that class is not among this loader's bases;
// without it "blendFunc" would pass through LayerLoader to NodeLoader.
void LayerGradientLoader::onHandlePropTypeBlendFunc(Node* node, Node* parent, const char* name,
                                                    const gx::BlendFunc& blendFunc, CCBReader* reader) {
  if (named(name, "blendFunc")) {
    static_cast<gx::LayerGradient*>(node)->setBlendFunc(blendFunc);
  } else {
    LayerLoader::onHandlePropTypeBlendFunc(node, parent, name, blendFunc, reader);
  }
}

// The gradient's direction arrives as a point property and is passed on as read, with no
// normalising at this level.
void LayerGradientLoader::onHandlePropTypePoint(Node* node, Node* parent, const char* name, const gx::Vec2& point,
                                                CCBReader* reader) {
  if (named(name, "vector")) {
    static_cast<gx::LayerGradient*>(node)->setVector(point);
  } else {
    LayerLoader::onHandlePropTypePoint(node, parent, name, point, reader);
  }
}

// The content size is set to zero at creation, before a handler can see the node. The test covers
// a failed create(), in which case null is returned to the caller.
Node* MenuLoader::createNode(Node*, CCBReader*) {
  gx::Menu* menu = gx::Menu::create();
  if (menu != nullptr) menu->setContentSize(gx::Size::ZERO);
  return menu;
}

// ---- sprites and labels ----

Node* SpriteLoader::createNode(Node*, CCBReader*) {
  return gx::Sprite::create();
}

// A null frame leaves the sprite with the frame it had, but the name still counts as handled and
// is not passed to NodeLoader.
void SpriteLoader::onHandlePropTypeSpriteFrame(Node* node, Node* parent, const char* name, gx::SpriteFrame* frame,
                                               CCBReader* reader) {
  if (named(name, "displayFrame")) {
    if (frame != nullptr) static_cast<gx::Sprite*>(node)->setSpriteFrame(frame);
  } else {
    NodeLoader::onHandlePropTypeSpriteFrame(node, parent, name, frame, reader);
  }
}

// The first flag is for the horizontal flip and the second for the vertical. Both setters run each
// time, so {true, false} turns the X flip on and also turns the Y flip off.
void SpriteLoader::onHandlePropTypeFlip(Node* node, Node* parent, const char* name, const std::pair<bool, bool>& flip,
                                        CCBReader* reader) {
  if (named(name, "flip")) {
    static_cast<gx::Sprite*>(node)->setFlippedX(flip.first);
    static_cast<gx::Sprite*>(node)->setFlippedY(flip.second);
  } else {
    NodeLoader::onHandlePropTypeFlip(node, parent, name, flip, reader);
  }
}

// The loaders for sprites, both kinds of label and nine-slice sprites derive straight from
// NodeLoader, so each has its own copy of this colour handler, as LayerColorLoader does. A change
// in how "color" is applied has to be made in all of them.
void SpriteLoader::onHandlePropTypeColor3(Node* node, Node* parent, const char* name, const gx::Color3B& color,
                                          CCBReader* reader) {
  if (named(name, "color")) {
    node->setColor(color);
  } else {
    NodeLoader::onHandlePropTypeColor3(node, parent, name, color, reader);
  }
}

void SpriteLoader::onHandlePropTypeByte(Node* node, Node* parent, const char* name, unsigned char value,
                                        CCBReader* reader) {
  if (named(name, "opacity")) {
    node->setOpacity(value);
  } else {
    NodeLoader::onHandlePropTypeByte(node, parent, name, value, reader);
  }
}

void SpriteLoader::onHandlePropTypeBlendFunc(Node* node, Node* parent, const char* name, const gx::BlendFunc& blendFunc,
                                             CCBReader* reader) {
  if (named(name, "blendFunc")) {
    static_cast<gx::Sprite*>(node)->setBlendFunc(blendFunc);
  } else {
    NodeLoader::onHandlePropTypeBlendFunc(node, parent, name, blendFunc, reader);
  }
}

// The label starts empty; its font and its text come later, through the "fntFile" and "string"
// properties.
Node* LabelBMFontLoader::createNode(Node*, CCBReader*) {
  return gx::Label::create();
}

void LabelBMFontLoader::onHandlePropTypeColor3(Node* node, Node* parent, const char* name, const gx::Color3B& color,
                                               CCBReader* reader) {
  if (named(name, "color")) {
    node->setColor(color);
  } else {
    NodeLoader::onHandlePropTypeColor3(node, parent, name, color, reader);
  }
}

void LabelBMFontLoader::onHandlePropTypeByte(Node* node, Node* parent, const char* name, unsigned char value,
                                             CCBReader* reader) {
  if (named(name, "opacity")) {
    node->setOpacity(value);
  } else {
    NodeLoader::onHandlePropTypeByte(node, parent, name, value, reader);
  }
}

void LabelBMFontLoader::onHandlePropTypeBlendFunc(Node* node, Node* parent, const char* name,
                                                  const gx::BlendFunc& blendFunc, CCBReader* reader) {
  if (named(name, "blendFunc")) {
    static_cast<gx::Label*>(node)->setBlendFunc(blendFunc);
  } else {
    NodeLoader::onHandlePropTypeBlendFunc(node, parent, name, blendFunc, reader);
  }
}

// This property is what gives the label its bitmap font. The path is passed on as the reader
// delivers it, with a zero offset as the second argument.
void LabelBMFontLoader::onHandlePropTypeFntFile(Node* node, Node* parent, const char* name, const std::string& file,
                                                CCBReader* reader) {
  if (named(name, "fntFile")) {
    static_cast<gx::Label*>(node)->setBMFontFilePath(file, gx::Vec2::ZERO);
  } else {
    NodeLoader::onHandlePropTypeFntFile(node, parent, name, file, reader);
  }
}

// Empty text is not filtered out: it reaches setString like any other value and leaves the label
// showing nothing.
void LabelBMFontLoader::onHandlePropTypeText(Node* node, Node* parent, const char* name, const std::string& text,
                                             CCBReader* reader) {
  if (named(name, "string")) {
    static_cast<gx::Label*>(node)->setString(text);
  } else {
    NodeLoader::onHandlePropTypeText(node, parent, name, text, reader);
  }
}

// Makes the same gx::Label class as the bitmap font loader. The two kinds differ in the properties
// their loaders accept: this one takes a font name, size, alignment and dimensions, the other a
// font file.
Node* LabelTTFLoader::createNode(Node*, CCBReader*) {
  return gx::Label::create();
}

void LabelTTFLoader::onHandlePropTypeColor3(Node* node, Node* parent, const char* name, const gx::Color3B& color,
                                            CCBReader* reader) {
  if (named(name, "color")) {
    node->setColor(color);
  } else {
    NodeLoader::onHandlePropTypeColor3(node, parent, name, color, reader);
  }
}

void LabelTTFLoader::onHandlePropTypeByte(Node* node, Node* parent, const char* name, unsigned char value,
                                          CCBReader* reader) {
  if (named(name, "opacity")) {
    node->setOpacity(value);
  } else {
    NodeLoader::onHandlePropTypeByte(node, parent, name, value, reader);
  }
}

void LabelTTFLoader::onHandlePropTypeBlendFunc(Node* node, Node* parent, const char* name,
                                               const gx::BlendFunc& blendFunc, CCBReader* reader) {
  if (named(name, "blendFunc")) {
    static_cast<gx::Label*>(node)->setBlendFunc(blendFunc);
  } else {
    NodeLoader::onHandlePropTypeBlendFunc(node, parent, name, blendFunc, reader);
  }
}

// Sets the name alone. The size comes as a separate property of another kind, through
// onHandlePropTypeFloatScale, so neither handler needs the other's value.
void LabelTTFLoader::onHandlePropTypeFontTTF(Node* node, Node* parent, const char* name, const std::string& fontName,
                                             CCBReader* reader) {
  if (named(name, "fontName")) {
    static_cast<gx::Label*>(node)->setSystemFontName(fontName);
  } else {
    NodeLoader::onHandlePropTypeFontTTF(node, parent, name, fontName, reader);
  }
}

void LabelTTFLoader::onHandlePropTypeText(Node* node, Node* parent, const char* name, const std::string& text,
                                          CCBReader* reader) {
  if (named(name, "string")) {
    static_cast<gx::Label*>(node)->setString(text);
  } else {
    NodeLoader::onHandlePropTypeText(node, parent, name, text, reader);
  }
}

// The size is used exactly as it is received; a scale that should apply to it must already be in
// the value.
void LabelTTFLoader::onHandlePropTypeFloatScale(Node* node, Node* parent, const char* name, float value,
                                                CCBReader* reader) {
  if (named(name, "fontSize")) {
    static_cast<gx::Label*>(node)->setSystemFontSize(value);
  } else {
    NodeLoader::onHandlePropTypeFloatScale(node, parent, name, value, reader);
  }
}

// setAlignment takes both directions at once, so each branch reads the other direction back from
// the label to keep it. Starting from (0, 0), a horizontal value of 1 gives (1, 0) and a vertical
// value of 2 then gives (1, 2); the opposite order ends the same.
void LabelTTFLoader::onHandlePropTypeIntegerLabeled(Node* node, Node* parent, const char* name, int value,
                                                    CCBReader* reader) {
  auto* label = static_cast<gx::Label*>(node);
  if (named(name, "horizontalAlignment")) {
    // The integer from the document becomes the enumerator directly, without a range check, so the
    // numbering of gx::TextHAlignment must agree with the numbers stored in documents. The
    // vertical case below depends on gx::TextVAlignment in the same way.
    label->setAlignment(static_cast<gx::TextHAlignment>(value), label->getVerticalAlignment());
  } else if (named(name, "verticalAlignment")) {
    label->setAlignment(label->getHorizontalAlignment(), static_cast<gx::TextVAlignment>(value));
  } else {
    NodeLoader::onHandlePropTypeIntegerLabeled(node, parent, name, value, reader);
  }
}

// The size is split into two arguments, width first.
void LabelTTFLoader::onHandlePropTypeSize(Node* node, Node* parent, const char* name, const gx::Size& size,
                                          CCBReader* reader) {
  if (named(name, "dimensions")) {
    static_cast<gx::Label*>(node)->setDimensions(size.width, size.height);
  } else {
    NodeLoader::onHandlePropTypeSize(node, parent, name, size, reader);
  }
}

// ---- nine-slice sprite and scroll view ----

Node* Scale9SpriteLoader::createNode(Node*, CCBReader*) {
  // The zero anchor is set here so that it is in place before any property is applied. A failed
  // create() skips it and the null is returned.
  gx::ui::Scale9Sprite* sprite = gx::ui::Scale9Sprite::create();
  if (sprite != nullptr) sprite->setAnchorPoint(gx::Vec2::ZERO);
  return sprite;
}

// The name here is "spriteFrame", where plain sprites use "displayFrame". The zero rectangle
// carries no slice measurements of its own; those arrive one by one through onHandlePropTypeFloat.
void Scale9SpriteLoader::onHandlePropTypeSpriteFrame(Node* node, Node* parent, const char* name,
                                                     gx::SpriteFrame* frame, CCBReader* reader) {
  if (named(name, "spriteFrame")) {
    if (frame != nullptr) static_cast<gx::ui::Scale9Sprite*>(node)->setSpriteFrame(frame, gx::Rect::ZERO);
  } else {
    NodeLoader::onHandlePropTypeSpriteFrame(node, parent, name, frame, reader);
  }
}

void Scale9SpriteLoader::onHandlePropTypeColor3(Node* node, Node* parent, const char* name, const gx::Color3B& color,
                                                CCBReader* reader) {
  if (named(name, "color")) {
    node->setColor(color);
  } else {
    NodeLoader::onHandlePropTypeColor3(node, parent, name, color, reader);
  }
}

void Scale9SpriteLoader::onHandlePropTypeByte(Node* node, Node* parent, const char* name, unsigned char value,
                                              CCBReader* reader) {
  if (named(name, "opacity")) {
    node->setOpacity(value);
  } else {
    NodeLoader::onHandlePropTypeByte(node, parent, name, value, reader);
  }
}

void Scale9SpriteLoader::onHandlePropTypeBlendFunc(Node* node, Node* parent, const char* name,
                                                   const gx::BlendFunc& blendFunc, CCBReader* reader) {
  // A nine-slice sprite keeps the blending of its slices: the property is read and ignored.
  if (!named(name, "blendFunc")) NodeLoader::onHandlePropTypeBlendFunc(node, parent, name, blendFunc, reader);
}

void Scale9SpriteLoader::onHandlePropTypeSize(Node* node, Node* parent, const char* name, const gx::Size& size,
                                              CCBReader* reader) {
  // The empty branch is needed: without it the name would fall through to the last branch and
  // NodeLoader would be given the content size.
  if (named(name, "contentSize")) {
    // The preferred size decides the sprite's size; the content size is read and ignored.
  } else if (named(name, "preferedSize")) {
    // The spelling "preferedSize" is part of the match. Changing it here would send the property
    // to NodeLoader and the preferred size would not be set.
    static_cast<gx::ui::Scale9Sprite*>(node)->setPreferredSize(size);
  } else {
    NodeLoader::onHandlePropTypeSize(node, parent, name, size, reader);
  }
}

void Scale9SpriteLoader::onHandlePropTypeFloat(Node* node, Node* parent, const char* name, float value,
                                               CCBReader* reader) {
  // Pairs each property name with the setter it drives, so one loop serves the four edges and
  // another edge-like float needs only a new row.
  static const struct {
    const char* name;
    void (gx::ui::Scale9Sprite::*set)(float);
  } kInsets[] = {
      {"insetLeft", &gx::ui::Scale9Sprite::setInsetLeft},
      {"insetTop", &gx::ui::Scale9Sprite::setInsetTop},
      {"insetRight", &gx::ui::Scale9Sprite::setInsetRight},
      {"insetBottom", &gx::ui::Scale9Sprite::setInsetBottom},
  };
  for (const auto& inset : kInsets) {
    // Here inset.name is the name in the table row and name is the property being applied. With
    // "insetTop" and 12, the second row matches and setInsetTop(12) is called.
    if (named(name, inset.name)) {
      (static_cast<gx::ui::Scale9Sprite*>(node)->*inset.set)(value);
      // Returning at once keeps a matched inset from also reaching the NodeLoader call after the
      // loop.
      return;
    }
  }
  NodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

Node* ScrollViewLoader::createNode(Node*, CCBReader*) {
  return gx::extension::ScrollView::create();
}

// For a scroll view "contentSize" sets the size of the view, not of the content inside it; the
// content is the node given as "container".
void ScrollViewLoader::onHandlePropTypeSize(Node* node, Node* parent, const char* name, const gx::Size& size,
                                            CCBReader* reader) {
  if (named(name, "contentSize")) {
    static_cast<gx::extension::ScrollView*>(node)->setViewSize(size);
  } else {
    NodeLoader::onHandlePropTypeSize(node, parent, name, size, reader);
  }
}

void ScrollViewLoader::onHandlePropTypeCCBFile(Node* node, Node* parent, const char* name, Node* ccbFileNode,
                                               CCBReader* reader) {
  if (named(name, "container")) {
    auto* scrollView = static_cast<gx::extension::ScrollView*>(node);
    // The container has to be in place before updateInset runs, so that the inset is updated for
    // the new container and not for the one it replaces.
    scrollView->setContainer(ccbFileNode);
    scrollView->updateInset();
  } else {
    NodeLoader::onHandlePropTypeCCBFile(node, parent, name, ccbFileNode, reader);
  }
}

// Both flags are written whether true or false, so a document can turn clipping or bouncing off as
// well as on.
void ScrollViewLoader::onHandlePropTypeCheck(Node* node, Node* parent, const char* name, bool value,
                                             CCBReader* reader) {
  auto* scrollView = static_cast<gx::extension::ScrollView*>(node);
  if (named(name, "clipsToBounds")) {
    scrollView->setClippingToBounds(value);
  } else if (named(name, "bounces")) {
    scrollView->setBounceable(value);
  } else {
    NodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
  }
}

// One float sets a single scale for the whole view. The name is matched here because this "scale"
// arrives as a plain float property.
void ScrollViewLoader::onHandlePropTypeFloat(Node* node, Node* parent, const char* name, float value,
                                             CCBReader* reader) {
  if (named(name, "scale")) {
    node->setScale(value);
  } else {
    NodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
  }
}

void ScrollViewLoader::onHandlePropTypeIntegerLabeled(Node* node, Node* parent, const char* name, int value,
                                                      CCBReader* reader) {
  if (named(name, "direction")) {
    // The stored number is cast straight to Direction with no range check, so renumbering that
    // enum would change what existing documents mean.
    static_cast<gx::extension::ScrollView*>(node)->setDirection(
        static_cast<gx::extension::ScrollView::Direction>(value));
  } else {
    NodeLoader::onHandlePropTypeIntegerLabeled(node, parent, name, value, reader);
  }
}

// ---- sub-documents ----

Node* CCBFileLoader::createNode(Node*, CCBReader*) {
  // The node made here is a holder: the content of the sub-document is attached to it later by the
  // "ccbFile" property.
  return CCBFile::create();
}

// ccbFileNode is a finished node by the time it gets here, so this step only hands it to the
// holder. Scroll views receive their "container" through the same kind of property.
void CCBFileLoader::onHandlePropTypeCCBFile(Node* node, Node* parent, const char* name, Node* ccbFileNode,
                                            CCBReader* reader) {
  if (named(name, "ccbFile")) {
    static_cast<CCBFile*>(node)->setCCBFileNode(ccbFileNode);
  } else {
    NodeLoader::onHandlePropTypeCCBFile(node, parent, name, ccbFileNode, reader);
  }
}

// ---- menu items ----

void MenuItemLoader::onHandlePropTypeBlock(Node* node, Node* parent, const char* name, BlockData* block,
                                           CCBReader* reader) {
  if (!named(name, "block")) {
    NodeLoader::onHandlePropTypeBlock(node, parent, name, block, reader);
    return;
  }
  // A null block leaves the item's callback as it was, and the item itself stays usable as a node.
  // The test must come before the block's fields are read.
  if (block == nullptr) return;
  // The handler and target are copied out first, so the lambda captures these two values and does
  // not need the block after this call returns.
  const MenuItemHandler handler = block->selMenuHandler;
  gx::Ref* target = block->target;
  // The handler is a pointer to a member function, so it is called on the target with ->*. The
  // sender is the object that the menu item passes in.
  static_cast<gx::MenuItem*>(node)->setCallback([target, handler](gx::Ref* sender) { (target->*handler)(sender); });
}

// Menu items use the name "isEnabled", while controls use "enabled"; the two are not
// interchangeable, because names are matched whole.
void MenuItemLoader::onHandlePropTypeCheck(Node* node, Node* parent, const char* name, bool value, CCBReader* reader) {
  if (named(name, "isEnabled")) {
    static_cast<gx::MenuItem*>(node)->setEnabled(value);
  } else {
    NodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
  }
}

Node* MenuItemImageLoader::createNode(Node*, CCBReader*) {
  return gx::MenuItemImage::create();
}

void MenuItemImageLoader::onHandlePropTypeSpriteFrame(Node* node, Node* parent, const char* name,
                                                      gx::SpriteFrame* frame, CCBReader* reader) {
  auto* item = static_cast<gx::MenuItemImage*>(node);
  // Ties each visual state of the item to its own setter. All three setters must keep the same
  // signature to fit in one table.
  static const struct {
    const char* name;
    void (gx::MenuItemImage::*set)(gx::SpriteFrame*);
  } kFrames[] = {
      {"normalSpriteFrame", &gx::MenuItemImage::setNormalSpriteFrame},
      {"selectedSpriteFrame", &gx::MenuItemImage::setSelectedSpriteFrame},
      {"disabledSpriteFrame", &gx::MenuItemImage::setDisabledSpriteFrame},
  };
  for (const auto& entry : kFrames) {
    if (named(name, entry.name)) {
      // A null frame leaves this state's image unchanged. The return that follows runs either way,
      // so a known name does not go on to the base loader.
      if (frame != nullptr) (item->*entry.set)(frame);
      return;
    }
  }
  // The call names the direct base, MenuItemLoader, although that class does not override this
  // handler and NodeLoader's runs. A handler added to MenuItemLoader later would then take effect
  // without a change here.
  MenuItemLoader::onHandlePropTypeSpriteFrame(node, parent, name, frame, reader);
}

// ---- controls ----

void ControlLoader::onHandlePropTypeBlockControl(Node* node, Node* parent, const char* name, BlockControlData* block,
                                                 CCBReader* reader) {
  // Besides the target and handler, a control's block carries the events that should trigger them,
  // so all three are registered in one call. Menu items have no such choice of events and use the
  // simpler block property.
  if (named(name, "ccControl")) {
    static_cast<gx::extension::Control*>(node)->addTargetWithActionForControlEvents(
        block->target, block->selControlHandler, block->controlEvents);
  } else {
    NodeLoader::onHandlePropTypeBlockControl(node, parent, name, block, reader);
  }
}

// These two flags apply to any control. Button loading reaches them through the fallback in
// ControlButtonLoader::onHandlePropTypeCheck.
void ControlLoader::onHandlePropTypeCheck(Node* node, Node* parent, const char* name, bool value, CCBReader* reader) {
  auto* control = static_cast<gx::extension::Control*>(node);
  if (named(name, "enabled")) {
    control->setEnabled(value);
  } else if (named(name, "selected")) {
    control->setSelected(value);
  } else {
    NodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
  }
}

Node* ControlButtonLoader::createNode(Node*, CCBReader*) {
  return gx::extension::ControlButton::create();
}

// Shows the full chain of loaders: "zoomOnTouchDown" stops here, "enabled" is passed on and
// matched in ControlLoader, and an unknown flag travels one step further to NodeLoader.
void ControlButtonLoader::onHandlePropTypeCheck(Node* node, Node* parent, const char* name, bool value,
                                                CCBReader* reader) {
  if (named(name, "zoomOnTouchDown")) {
    static_cast<gx::extension::ControlButton*>(node)->setZoomOnTouchDown(value);
  } else {
    ControlLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
  }
}

// The text belongs to one state only: "title|1" sets the normal title and leaves the other two
// alone. A bare "title" has no ending, so it goes to the base loader.
void ControlButtonLoader::onHandlePropTypeString(Node* node, Node* parent, const char* name, const std::string& text,
                                                 CCBReader* reader) {
  gx::extension::Control::State state;
  if (stateOf(name, "title", &state)) {
    static_cast<gx::extension::ControlButton*>(node)->setTitleForState(text, state);
  } else {
    ControlLoader::onHandlePropTypeString(node, parent, name, text, reader);
  }
}

// The font name is stored per state, so a button whose states share a font needs the property once
// for each ending.
void ControlButtonLoader::onHandlePropTypeFontTTF(Node* node, Node* parent, const char* name,
                                                  const std::string& fontName, CCBReader* reader) {
  gx::extension::Control::State state;
  if (stateOf(name, "titleTTF", &state)) {
    static_cast<gx::extension::ControlButton*>(node)->setTitleTTFForState(fontName, state);
  } else {
    ControlLoader::onHandlePropTypeFontTTF(node, parent, name, fontName, reader);
  }
}

// The base "titleTTFSize" is compared whole, so "titleTTFSize|3" sets the disabled size, while
// "titleTTF|3" fails on the first comparison inside stateOf.
void ControlButtonLoader::onHandlePropTypeFloatScale(Node* node, Node* parent, const char* name, float value,
                                                     CCBReader* reader) {
  gx::extension::Control::State state;
  if (stateOf(name, "titleTTFSize", &state)) {
    static_cast<gx::extension::ControlButton*>(node)->setTitleTTFSizeForState(value, state);
  } else {
    ControlLoader::onHandlePropTypeFloatScale(node, parent, name, value, reader);
  }
}

// The anchor has no state ending: one point serves the label in all states, so the plain name
// comparison is used.
void ControlButtonLoader::onHandlePropTypePoint(Node* node, Node* parent, const char* name, const gx::Vec2& point,
                                                CCBReader* reader) {
  if (named(name, "labelAnchorPoint")) {
    static_cast<gx::extension::ControlButton*>(node)->setLabelAnchorPoint(point);
  } else {
    ControlLoader::onHandlePropTypePoint(node, parent, name, point, reader);
  }
}

// Only the preferred size is taken here. "contentSize" is not swallowed as it is for nine-slice
// sprites; it passes through ControlLoader to NodeLoader.
void ControlButtonLoader::onHandlePropTypeSize(Node* node, Node* parent, const char* name, const gx::Size& size,
                                               CCBReader* reader) {
  if (named(name, "preferedSize")) {
    static_cast<gx::extension::ControlButton*>(node)->setPreferredSize(size);
  } else {
    ControlLoader::onHandlePropTypeSize(node, parent, name, size, reader);
  }
}

void ControlButtonLoader::onHandlePropTypeSpriteFrame(Node* node, Node* parent, const char* name,
                                                      gx::SpriteFrame* frame, CCBReader* reader) {
  gx::extension::Control::State state;
  // "backgroundSpriteFrame|2" with a frame changes the highlighted background only. With a null
  // frame the name is still taken and that state's background stays as it was.
  if (stateOf(name, "backgroundSpriteFrame", &state)) {
    if (frame != nullptr) static_cast<gx::extension::ControlButton*>(node)->setBackgroundSpriteFrameForState(frame, state);
  } else {
    ControlLoader::onHandlePropTypeSpriteFrame(node, parent, name, frame, reader);
  }
}

// The plain name "color" does not match the base "titleColor" and is passed on, so it cannot
// change the title of a state by accident.
void ControlButtonLoader::onHandlePropTypeColor3(Node* node, Node* parent, const char* name, const gx::Color3B& color,
                                                 CCBReader* reader) {
  gx::extension::Control::State state;
  if (stateOf(name, "titleColor", &state)) {
    static_cast<gx::extension::ControlButton*>(node)->setTitleColorForState(color, state);
  } else {
    ControlLoader::onHandlePropTypeColor3(node, parent, name, color, reader);
  }
}

// ---- particles ----

Node* ParticleSystemQuadLoader::createNode(Node*, CCBReader*) {
  return gx::ParticleSystemQuad::create();
}

// The mode number is cast without a check, so documents depend on the numbering of
// ParticleSystem::Mode.
void ParticleSystemQuadLoader::onHandlePropTypeIntegerLabeled(Node* node, Node* parent, const char* name, int value,
                                                              CCBReader* reader) {
  if (named(name, "emitterMode")) {
    static_cast<gx::ParticleSystem*>(node)->setEmitterMode(static_cast<gx::ParticleSystem::Mode>(value));
  } else {
    NodeLoader::onHandlePropTypeIntegerLabeled(node, parent, name, value, reader);
  }
}

// "posVar" is the spread around the emitter's position. The position itself is not matched here
// and would go to NodeLoader.
void ParticleSystemQuadLoader::onHandlePropTypePoint(Node* node, Node* parent, const char* name, const gx::Vec2& point,
                                                     CCBReader* reader) {
  auto* particles = static_cast<gx::ParticleSystem*>(node);
  if (named(name, "posVar")) {
    particles->setPosVar(point);
  } else if (named(name, "gravity")) {
    particles->setGravity(point);
  } else {
    NodeLoader::onHandlePropTypePoint(node, parent, name, point, reader);
  }
}

// Holds the floats that come without a variance. Values that have one, such as "life" or "speed",
// arrive as pairs in onHandlePropTypeFloatVar.
void ParticleSystemQuadLoader::onHandlePropTypeFloat(Node* node, Node* parent, const char* name, float value,
                                                     CCBReader* reader) {
  auto* particles = static_cast<gx::ParticleSystem*>(node);
  if (named(name, "emissionRate")) {
    particles->setEmissionRate(value);
  } else if (named(name, "duration")) {
    particles->setDuration(value);
  } else {
    NodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
  }
}

// The count is passed on as it is, with no limit or sign check at this level.
void ParticleSystemQuadLoader::onHandlePropTypeInteger(Node* node, Node* parent, const char* name, int value,
                                                       CCBReader* reader) {
  if (named(name, "totalParticles")) {
    static_cast<gx::ParticleSystemQuad*>(node)->setTotalParticles(value);
  } else {
    NodeLoader::onHandlePropTypeInteger(node, parent, name, value, reader);
  }
}

void ParticleSystemQuadLoader::onHandlePropTypeFloatVar(Node* node, Node* parent, const char* name,
                                                        const gx::Vec2& value, CCBReader* reader) {
  using System = gx::ParticleSystem;
  // Each row joins a property name to two setters, the value first and the variance second.
  // Swapping them in a row would still compile, since both have the same type, so the order needs
  // care when a row is added.
  static const struct {
    const char* name;
    void (System::*setValue)(float);
    void (System::*setVariance)(float);
  } kPairs[] = {
      {"life", &System::setLife, &System::setLifeVar},
      {"startSize", &System::setStartSize, &System::setStartSizeVar},
      {"endSize", &System::setEndSize, &System::setEndSizeVar},
      {"startSpin", &System::setStartSpin, &System::setStartSpinVar},
      {"endSpin", &System::setEndSpin, &System::setEndSpinVar},
      {"angle", &System::setAngle, &System::setAngleVar},
      {"speed", &System::setSpeed, &System::setSpeedVar},
      {"tangentialAccel", &System::setTangentialAccel, &System::setTangentialAccelVar},
      {"radialAccel", &System::setRadialAccel, &System::setRadialAccelVar},
      {"startRadius", &System::setStartRadius, &System::setStartRadiusVar},
      {"endRadius", &System::setEndRadius, &System::setEndRadiusVar},
      {"rotatePerSecond", &System::setRotatePerSecond, &System::setRotatePerSecondVar},
  };
  auto* particles = static_cast<System*>(node);
  for (const auto& pair : kPairs) {
    // The pair travels as a Vec2: x is the value and y the variance. For "life" with (2, 0.5) the
    // calls are setLife(2) and setLifeVar(0.5), and the return then skips the base handler.
    if (named(name, pair.name)) {
      (particles->*pair.setValue)(value.x);
      (particles->*pair.setVariance)(value.y);
      return;
    }
  }
  NodeLoader::onHandlePropTypeFloatVar(node, parent, name, value, reader);
}

// The first colour of the pair is the value and the second its variance, the same order as in the
// float pairs.
void ParticleSystemQuadLoader::onHandlePropTypeColor4FVar(Node* node, Node* parent, const char* name,
                                                          const std::pair<gx::Color4F, gx::Color4F>& colors,
                                                          CCBReader* reader) {
  auto* particles = static_cast<gx::ParticleSystem*>(node);
  if (named(name, "startColor")) {
    particles->setStartColor(colors.first);
    particles->setStartColorVar(colors.second);
  } else if (named(name, "endColor")) {
    particles->setEndColor(colors.first);
    particles->setEndColorVar(colors.second);
  } else {
    NodeLoader::onHandlePropTypeColor4FVar(node, parent, name, colors, reader);
  }
}

void ParticleSystemQuadLoader::onHandlePropTypeBlendFunc(Node* node, Node* parent, const char* name,
                                                         const gx::BlendFunc& blendFunc, CCBReader* reader) {
  if (named(name, "blendFunc")) {
    static_cast<gx::ParticleSystem*>(node)->setBlendFunc(blendFunc);
  } else {
    NodeLoader::onHandlePropTypeBlendFunc(node, parent, name, blendFunc, reader);
  }
}

void ParticleSystemQuadLoader::onHandlePropTypeTexture(Node* node, Node* parent, const char* name,
                                                       gx::Texture2D* texture, CCBReader* reader) {
  // Other names are sent on before the null test below, so the base handler also gets to see null
  // textures for them.
  if (!named(name, "texture")) {
    NodeLoader::onHandlePropTypeTexture(node, parent, name, texture, reader);
    return;
  }
  // Without a texture neither call below is made, so the blending is left alone along with the
  // texture.
  if (texture == nullptr) return;
  static_cast<gx::ParticleSystemQuad*>(node)->setTexture(texture);
  static_cast<gx::ParticleSystem*>(node)->setBlendAdditive(true);
}

}  // namespace ccb
