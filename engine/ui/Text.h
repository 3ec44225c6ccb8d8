// Three widgets that show text through one label each: Text (a system font or a TrueType
// file, with a wrapping area, alignments, colour and effects, growing while pressed when
// asked), TextAtlas (cells of a character-map image) and TextBMFont (a bitmap font). They
// take the size of their text, or scale the label to the size they are given.
#pragma once

#include <string>

#include "2d/NodeLink.h"
#include "base/ObjectFactory.h"
#include "base/FontDefinition.h"
#include "base/Types.h"
#include "ui/Widget.h"

namespace gx {
class Label;
}

namespace gx::ui {

class Text : public Widget {
 public:
  enum class Type { SYSTEM = 0, TTF = 1 };

  Text();
  ~Text() override;

  static Text* create();
  static Text* create(const std::string& textContent, const std::string& fontName, int fontSize);
  static Ref* createInstance();

  std::string getDescription() const override;
  bool init() override;
  virtual bool init(const std::string& textContent, const std::string& fontName, int fontSize);

  void setString(const std::string& text);
  const std::string& getString() const;
  int getStringLength() const;
  void setFontName(const std::string& name);
  const std::string& getFontName() const { return _fontName; }
  void setFontSize(int size);
  int getFontSize() const { return _fontSize; }
  Type getType() const { return _type; }

  void setTextAreaSize(const Size& size);
  const Size& getTextAreaSize() const;
  void setTextHorizontalAlignment(TextHAlignment alignment);
  TextHAlignment getTextHorizontalAlignment() const;
  void setTextVerticalAlignment(TextVAlignment alignment);
  TextVAlignment getTextVerticalAlignment() const;
  void setTextColor(const Color4B& color);
  const Color4B& getTextColor() const;
  void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
  bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }

  void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                    int blurRadius = 0);
  void enableOutline(const Color4B& outlineColor, int outlineSize = 1);
  // TrueType fonts only; ignored for a system font.
  void enableGlow(const Color4B& glowColor);
  void disableEffect();

  // The size of the text without a wrapping box.
  virtual Size getAutoRenderSize();
  Node* getVirtualRenderer() override;
  Size getVirtualRendererSize() const override;
  Label* getLabelRenderer() const { return _labelRenderer; }

  // The renderers: links (see NodeLink.h), kept while a script takes them out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  void onSizeChanged() override;
  void initRenderer() override;
  void onPressStateChangedToNormal() override;
  void onPressStateChangedToPressed() override;
  void onPressStateChangedToDisabled() override {}
  void adaptRenderers() override;
  Widget* createCloneInstance() override;
  void copySpecialProperties(Widget* model) override;
  void labelScaleChangedWithSize();
  // After a change of the label: the widget follows its size and refits it.
  void labelChanged();

  bool _touchScaleChangeEnabled = false;
  float _normalScaleValueX = 1.0f;  // the label scale that fits the widget, restored on release
  float _normalScaleValueY = 1.0f;
  std::string _fontName = "Thonburi";
  int _fontSize = 10;
  float _onSelectedScaleOffset = 0.5f;  // added to the normal scale while pressed
  NodeLink<Label> _labelRenderer{this};  // protected child
  bool _labelRendererAdaptDirty = true;
  Type _type = Type::SYSTEM;

 private:
  static ObjectFactory::TInfo __Type;
};

class TextAtlas : public Widget {
 public:
  TextAtlas();
  ~TextAtlas() override;

  static TextAtlas* create();
  static TextAtlas* create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                           int itemHeight, const std::string& startCharMap);
  static Ref* createInstance();

  std::string getDescription() const override;
  // The label's first character code is the start string's first byte read as a signed
  // 8-bit value (0 for an empty string), as editor files have always been read.
  void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                   int itemHeight, const std::string& startCharMap);
  void setString(const std::string& value);
  const std::string& getString() const;
  int getStringLength() const;
  void adaptRenderers() override;

  Node* getVirtualRenderer() override;
  Size getVirtualRendererSize() const override;
  Label* getLabelRenderer() const { return _labelAtlasRenderer; }

  // The renderers: links (see NodeLink.h), kept while a script takes them out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  void onSizeChanged() override;
  void initRenderer() override;
  Widget* createCloneInstance() override;
  void copySpecialProperties(Widget* model) override;

  NodeLink<Label> _labelAtlasRenderer{this};  // protected child
  std::string _stringValue;
  std::string _charMapFileName;
  int _itemWidth = 0;
  int _itemHeight = 0;
  std::string _startCharMap;  // only its first byte is used
  bool _labelAtlasRendererAdaptDirty = true;

 private:
  static ObjectFactory::TInfo __Type;
};

class TextBMFont : public Widget {
 public:
  TextBMFont();
  ~TextBMFont() override;

  static TextBMFont* create();
  static TextBMFont* create(const std::string& text, const std::string& filename);
  static Ref* createInstance();

  std::string getDescription() const override;
  void setFntFile(const std::string& fileName);
  void setString(const std::string& value);
  const std::string& getString() const { return _stringValue; }
  int getStringLength() const;

  Node* getVirtualRenderer() override;
  Size getVirtualRendererSize() const override;
  Label* getLabelRenderer() const { return _labelBMFontRenderer; }

  // The renderers: links (see NodeLink.h), kept while a script takes them out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  void onSizeChanged() override;
  void initRenderer() override;
  void adaptRenderers() override;
  Widget* createCloneInstance() override;
  void copySpecialProperties(Widget* model) override;

  NodeLink<Label> _labelBMFontRenderer{this};  // protected child
  bool _fntFileHasInit = false;           // a font file has been set (whether it loaded or not)
  std::string _fntFileName;
  std::string _stringValue;
  bool _labelBMFontRendererAdaptDirty = true;

 private:
  static ObjectFactory::TInfo __Type;
};

}  // namespace gx::ui
