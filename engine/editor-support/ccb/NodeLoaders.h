// The standard node loaders: each makes one engine node class and applies the properties its
// class has, by exact property name, passing every other name down to its base loader and in
// the end to the handlers every node has (NodeLoader).
#pragma once

#include "editor-support/ccb/NodeLoader.h"

namespace ccb {

// Every concrete loader is made the same way: new, then autoreleased.
#define GX_CCB_LOADER(Class)      \
 public:                          \
  static Class* loader() {        \
    auto* made = new Class();     \
    made->autorelease();          \
    return made;                  \
  }

// Root of the layer loaders: colour layers, gradients and menus derive from it and share its flag
// handling, so a change here reaches all four kinds of node.
class LayerLoader : public NodeLoader {
  // The macro adds a public static loader() and leaves the class in a public section, so the
  // protected label after it is needed to keep the handlers out of the public interface. The
  // loader it returns is autoreleased; code that wants to keep it must hold a reference, as the
  // library does.
  GX_CCB_LOADER(LayerLoader)
 protected:
  gx::Node* createNode(gx::Node* parent, CCBReader* reader) override;
  void onHandlePropTypeCheck(gx::Node* node, gx::Node* parent, const char* name, bool value,
                             CCBReader* reader) override;
};

// The class needs its own loader(). Without the macro line, LayerColorLoader::loader() would find
// the inherited function and build a plain LayerLoader.
class LayerColorLoader : public LayerLoader {
  GX_CCB_LOADER(LayerColorLoader)
 protected:
  gx::Node* createNode(gx::Node* parent, CCBReader* reader) override;
  void onHandlePropTypeColor3(gx::Node* node, gx::Node* parent, const char* name, const gx::Color3B& color,
                              CCBReader* reader) override;
  void onHandlePropTypeByte(gx::Node* node, gx::Node* parent, const char* name, unsigned char value,
                            CCBReader* reader) override;
  void onHandlePropTypeBlendFunc(gx::Node* node, gx::Node* parent, const char* name, const gx::BlendFunc& blendFunc,
                                 CCBReader* reader) override;
};

// Derives from LayerLoader and not from LayerColorLoader, so "color" and "opacity" are not applied
// the way they are for a colour layer; a gradient has start and end values in their place.
class LayerGradientLoader : public LayerLoader {
  GX_CCB_LOADER(LayerGradientLoader)
 protected:
  gx::Node* createNode(gx::Node* parent, CCBReader* reader) override;
  void onHandlePropTypeColor3(gx::Node* node, gx::Node* parent, const char* name, const gx::Color3B& color,
                              CCBReader* reader) override;
  void onHandlePropTypeByte(gx::Node* node, gx::Node* parent, const char* name, unsigned char value,
                            CCBReader* reader) override;
  void onHandlePropTypeBlendFunc(gx::Node* node, gx::Node* parent, const char* name, const gx::BlendFunc& blendFunc,
                                 CCBReader* reader) override;
  // The only point property a layer loader takes for itself; positions and other points carry on
  // to NodeLoader.
  void onHandlePropTypePoint(gx::Node* node, gx::Node* parent, const char* name, const gx::Vec2& point,
                             CCBReader* reader) override;
};

// Differs from a layer loader only in the node it makes. Touch and accelerometer flags are handled
// by the inherited check handler, which treats the menu as a layer.
class MenuLoader : public LayerLoader {
  GX_CCB_LOADER(MenuLoader)
 protected:
  gx::Node* createNode(gx::Node* parent, CCBReader* reader) override;
};

// The handlers cover what a sprite adds to a plain node: its frame, flips, colour, opacity and
// blending.
class SpriteLoader : public NodeLoader {
  GX_CCB_LOADER(SpriteLoader)
 protected:
  gx::Node* createNode(gx::Node* parent, CCBReader* reader) override;
  void onHandlePropTypeSpriteFrame(gx::Node* node, gx::Node* parent, const char* name, gx::SpriteFrame* frame,
                                   CCBReader* reader) override;
  // Takes both flips in one pair, since the document stores them as a single property.
  void onHandlePropTypeFlip(gx::Node* node, gx::Node* parent, const char* name, const std::pair<bool, bool>& flip,
                            CCBReader* reader) override;
  void onHandlePropTypeColor3(gx::Node* node, gx::Node* parent, const char* name, const gx::Color3B& color,
                              CCBReader* reader) override;
  void onHandlePropTypeByte(gx::Node* node, gx::Node* parent, const char* name, unsigned char value,
                            CCBReader* reader) override;
  void onHandlePropTypeBlendFunc(gx::Node* node, gx::Node* parent, const char* name, const gx::BlendFunc& blendFunc,
                                 CCBReader* reader) override;
};

// For labels drawn with a bitmap font. It has no handler for font name, size or alignment, so such
// properties fall through to NodeLoader.
class LabelBMFontLoader : public NodeLoader {
  GX_CCB_LOADER(LabelBMFontLoader)
 protected:
  gx::Node* createNode(gx::Node* parent, CCBReader* reader) override;
  void onHandlePropTypeColor3(gx::Node* node, gx::Node* parent, const char* name, const gx::Color3B& color,
                              CCBReader* reader) override;
  void onHandlePropTypeByte(gx::Node* node, gx::Node* parent, const char* name, unsigned char value,
                            CCBReader* reader) override;
  void onHandlePropTypeBlendFunc(gx::Node* node, gx::Node* parent, const char* name, const gx::BlendFunc& blendFunc,
                                 CCBReader* reader) override;
  // Paired with onHandlePropTypeText: one supplies the font and the other the characters, as two
  // independent properties.
  void onHandlePropTypeFntFile(gx::Node* node, gx::Node* parent, const char* name, const std::string& file,
                               CCBReader* reader) override;
  void onHandlePropTypeText(gx::Node* node, gx::Node* parent, const char* name, const std::string& text,
                            CCBReader* reader) override;
};

// For labels that use a system font. It shares no base with the bitmap font loader apart from
// NodeLoader, so the colour, opacity, blending and text handlers exist in both classes and must be
// changed together.
class LabelTTFLoader : public NodeLoader {
  GX_CCB_LOADER(LabelTTFLoader)
 protected:
  gx::Node* createNode(gx::Node* parent, CCBReader* reader) override;
  void onHandlePropTypeColor3(gx::Node* node, gx::Node* parent, const char* name, const gx::Color3B& color,
                              CCBReader* reader) override;
  void onHandlePropTypeByte(gx::Node* node, gx::Node* parent, const char* name, unsigned char value,
                            CCBReader* reader) override;
  void onHandlePropTypeBlendFunc(gx::Node* node, gx::Node* parent, const char* name, const gx::BlendFunc& blendFunc,
                                 CCBReader* reader) override;
  void onHandlePropTypeFontTTF(gx::Node* node, gx::Node* parent, const char* name, const std::string& fontName,
                               CCBReader* reader) override;
  void onHandlePropTypeText(gx::Node* node, gx::Node* parent, const char* name, const std::string& text,
                            CCBReader* reader) override;
  void onHandlePropTypeFloatScale(gx::Node* node, gx::Node* parent, const char* name, float value,
                                  CCBReader* reader) override;
  // Serves both alignments. The property's name decides which one changes, and the other keeps its
  // current setting.
  void onHandlePropTypeIntegerLabeled(gx::Node* node, gx::Node* parent, const char* name, int value,
                                      CCBReader* reader) override;
  void onHandlePropTypeSize(gx::Node* node, gx::Node* parent, const char* name, const gx::Size& size,
                            CCBReader* reader) override;
};

// Some properties that a plain sprite applies are accepted here and dropped on purpose: the blend
// function and the content size.
class Scale9SpriteLoader : public NodeLoader {
  GX_CCB_LOADER(Scale9SpriteLoader)
 protected:
  gx::Node* createNode(gx::Node* parent, CCBReader* reader) override;
  void onHandlePropTypeSpriteFrame(gx::Node* node, gx::Node* parent, const char* name, gx::SpriteFrame* frame,
                                   CCBReader* reader) override;
  void onHandlePropTypeColor3(gx::Node* node, gx::Node* parent, const char* name, const gx::Color3B& color,
                              CCBReader* reader) override;
  void onHandlePropTypeByte(gx::Node* node, gx::Node* parent, const char* name, unsigned char value,
                            CCBReader* reader) override;
  void onHandlePropTypeBlendFunc(gx::Node* node, gx::Node* parent, const char* name, const gx::BlendFunc& blendFunc,
                                 CCBReader* reader) override;
  // Tells two sizes apart: the preferred one is applied, the content size is consumed without
  // effect.
  void onHandlePropTypeSize(gx::Node* node, gx::Node* parent, const char* name, const gx::Size& size,
                            CCBReader* reader) override;
  // Receives the four edge insets as separate floats, so a document may set some of them and leave
  // the rest at their defaults.
  void onHandlePropTypeFloat(gx::Node* node, gx::Node* parent, const char* name, float value,
                             CCBReader* reader) override;
};

// Several familiar names have a special meaning for this node, above all "contentSize", so check
// the handlers here before relying on what NodeLoader does with a name.
class ScrollViewLoader : public NodeLoader {
  GX_CCB_LOADER(ScrollViewLoader)
 protected:
  gx::Node* createNode(gx::Node* parent, CCBReader* reader) override;
  void onHandlePropTypeSize(gx::Node* node, gx::Node* parent, const char* name, const gx::Size& size,
                            CCBReader* reader) override;
  // Takes the scrolled content, which the document refers to as a nested document and the reader
  // hands over as a ready node.
  void onHandlePropTypeCCBFile(gx::Node* node, gx::Node* parent, const char* name, gx::Node* ccbFileNode,
                               CCBReader* reader) override;
  void onHandlePropTypeCheck(gx::Node* node, gx::Node* parent, const char* name, bool value,
                             CCBReader* reader) override;
  void onHandlePropTypeFloat(gx::Node* node, gx::Node* parent, const char* name, float value,
                             CCBReader* reader) override;
  void onHandlePropTypeIntegerLabeled(gx::Node* node, gx::Node* parent, const char* name, int value,
                                      CCBReader* reader) override;
};

// Stands for a document nested in another. The loader makes an outer node that takes its place in
// the tree and then receives the nested root.
class CCBFileLoader : public NodeLoader {
  GX_CCB_LOADER(CCBFileLoader)
 protected:
  gx::Node* createNode(gx::Node* parent, CCBReader* reader) override;
  void onHandlePropTypeCCBFile(gx::Node* node, gx::Node* parent, const char* name, gx::Node* ccbFileNode,
                               CCBReader* reader) override;
};

// Abstract: the items' own loaders make the nodes.
class MenuItemLoader : public NodeLoader {
 protected:
  // Connects the item to its callback. It sits in this shared base so that loaders for other kinds
  // of menu item would get it by deriving from here.
  void onHandlePropTypeBlock(gx::Node* node, gx::Node* parent, const char* name, BlockData* block,
                             CCBReader* reader) override;
  void onHandlePropTypeCheck(gx::Node* node, gx::Node* parent, const char* name, bool value,
                             CCBReader* reader) override;
};

// Adds only the node and its three state images; the callback and the enabled flag come from
// MenuItemLoader.
class MenuItemImageLoader : public MenuItemLoader {
  GX_CCB_LOADER(MenuItemImageLoader)
 protected:
  gx::Node* createNode(gx::Node* parent, CCBReader* reader) override;
  void onHandlePropTypeSpriteFrame(gx::Node* node, gx::Node* parent, const char* name, gx::SpriteFrame* frame,
                                   CCBReader* reader) override;
};

// Abstract: the controls' own loaders make the nodes.
class ControlLoader : public NodeLoader {
 protected:
  // The counterpart of the menu item's block handler, with a different data type because a
  // control's callback is bound to particular events.
  void onHandlePropTypeBlockControl(gx::Node* node, gx::Node* parent, const char* name, BlockControlData* block,
                                    CCBReader* reader) override;
  void onHandlePropTypeCheck(gx::Node* node, gx::Node* parent, const char* name, bool value,
                             CCBReader* reader) override;
};

// Most handlers here take names with a state ending, such as "title|1", and set one state of the
// button each time. Names that do not match go to ControlLoader first, so the flags common to
// controls still work.
class ControlButtonLoader : public ControlLoader {
  GX_CCB_LOADER(ControlButtonLoader)
 protected:
  gx::Node* createNode(gx::Node* parent, CCBReader* reader) override;
  void onHandlePropTypeCheck(gx::Node* node, gx::Node* parent, const char* name, bool value,
                             CCBReader* reader) override;
  void onHandlePropTypeString(gx::Node* node, gx::Node* parent, const char* name, const std::string& text,
                              CCBReader* reader) override;
  void onHandlePropTypeFontTTF(gx::Node* node, gx::Node* parent, const char* name, const std::string& fontName,
                               CCBReader* reader) override;
  void onHandlePropTypeFloatScale(gx::Node* node, gx::Node* parent, const char* name, float value,
                                  CCBReader* reader) override;
  // The label's anchor, the preferred size and the zoom flag are the properties here that apply to
  // the button as a whole and carry no state ending.
  void onHandlePropTypePoint(gx::Node* node, gx::Node* parent, const char* name, const gx::Vec2& point,
                             CCBReader* reader) override;
  void onHandlePropTypeSize(gx::Node* node, gx::Node* parent, const char* name, const gx::Size& size,
                            CCBReader* reader) override;
  void onHandlePropTypeSpriteFrame(gx::Node* node, gx::Node* parent, const char* name, gx::SpriteFrame* frame,
                                   CCBReader* reader) override;
  void onHandlePropTypeColor3(gx::Node* node, gx::Node* parent, const char* name, const gx::Color3B& color,
                              CCBReader* reader) override;
};

// Emitter settings fall into two groups: single values, handled by the integer, float and point
// handlers, and values with a random spread, handled by the two Var handlers. When adding a
// setting, choose the handler by how the document stores it.
class ParticleSystemQuadLoader : public NodeLoader {
  GX_CCB_LOADER(ParticleSystemQuadLoader)
 protected:
  gx::Node* createNode(gx::Node* parent, CCBReader* reader) override;
  void onHandlePropTypeIntegerLabeled(gx::Node* node, gx::Node* parent, const char* name, int value,
                                      CCBReader* reader) override;
  void onHandlePropTypePoint(gx::Node* node, gx::Node* parent, const char* name, const gx::Vec2& point,
                             CCBReader* reader) override;
  void onHandlePropTypeFloat(gx::Node* node, gx::Node* parent, const char* name, float value,
                             CCBReader* reader) override;
  void onHandlePropTypeInteger(gx::Node* node, gx::Node* parent, const char* name, int value,
                               CCBReader* reader) override;
  // The Vec2 is not a position here: it carries a value and its variance.
  void onHandlePropTypeFloatVar(gx::Node* node, gx::Node* parent, const char* name, const gx::Vec2& value,
                                CCBReader* reader) override;
  // The pair holds a colour and its variance, not the start and end colours; those are two
  // separate properties.
  void onHandlePropTypeColor4FVar(gx::Node* node, gx::Node* parent, const char* name,
                                  const std::pair<gx::Color4F, gx::Color4F>& colors, CCBReader* reader) override;
  void onHandlePropTypeBlendFunc(gx::Node* node, gx::Node* parent, const char* name, const gx::BlendFunc& blendFunc,
                                 CCBReader* reader) override;
  // Does more than set the image: a non-null texture also switches the system to additive
  // blending.
  void onHandlePropTypeTexture(gx::Node* node, gx::Node* parent, const char* name, gx::Texture2D* texture,
                               CCBReader* reader) override;
};

#undef GX_CCB_LOADER

}  // namespace ccb
