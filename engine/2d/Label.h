// The engine's general text node. It shows UTF-8 text in one of four font kinds: a TrueType
// font rendered glyph by glyph into a shared atlas, a bitmap font, a character map, or a
// system font that the platform draws into one texture. For the atlas kinds every letter is a
// quad cut from an atlas page; the quads of page 0 live in the label's own texture atlas (the
// label is a sprite batch node) and those of later pages in batch nodes that are the label's
// children, all drawn with one command and the shader of the font and effect. The system font
// is shown as one sprite. Setters only record values and mark the label dirty: the letters are
// rebuilt once, when the label is next drawn or asked for its size, lines or a letter.
//
// This header holds the class and the layout's formatter; Label.cpp the creation, fonts, text
// and lazy update, LabelLayout.cpp the layout, LabelRendering.cpp the shaders, effects and
// drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "2d/FontAtlas.h"
#include "2d/FontAtlasCache.h"
#include "2d/LabelProtocol.h"
#include "2d/SpriteBatchNode.h"
#include "base/FontDefinition.h"
#include "base/Types.h"
#include "math/Geometry.h"
#include "math/Mat4.h"
#include "renderer/CustomCommand.h"

namespace gx {

class EventListenerCustom;
class Sprite;
class Texture2D;

// Shader effects of a label; the shadow is a flag of its own.
enum class TextEffect : int32_t { NORMAL = 0, OUTLINE = 1, GLOW = 2 };

class Label : public SpriteBatchNode, public LabelProtocol {
 public:
  // Where the letters come from: an atlas kind, or one platform-drawn texture.
  enum class FontKind : int32_t { TTF = 0, BMFONT = 1, CHARMAP = 2, SYSTEM_FONT = 3 };

  // The pixel size at which distance-field glyphs are made.
  static const int DistanceFieldFontSize;

  // One laid-out letter.
  struct LetterInfo {
    FontLetterDefinition def;
    Vec2 position;       // points, top-left corner of the glyph box in label space
    Size contentSize;    // points
    int atlasIndex = 0;  // index of its quad in its page's texture atlas
  };

  // --- creation ---------------------------------------------------------------------------
  static Label* create();
  static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                     const Size& dimensions = Size::ZERO,
                                     TextHAlignment hAlignment = TextHAlignment::LEFT,
                                     TextVAlignment vAlignment = TextVAlignment::TOP);
  static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                              const Size& dimensions = Size::ZERO,
                              TextHAlignment hAlignment = TextHAlignment::LEFT,
                              TextVAlignment vAlignment = TextVAlignment::TOP);
  static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                              TextHAlignment alignment = TextHAlignment::LEFT, int maxLineWidth = 0);
  static Label* createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                                 TextHAlignment alignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                 const Vec2& imageOffset = Vec2::ZERO);
  static Label* createWithCharMap(const std::string& plistFile);
  static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
  static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                  int startCharMap);

  // --- fonts ------------------------------------------------------------------------------
  virtual bool setTTFConfig(const TTFConfig& ttfConfig);
  virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
  virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
  const std::string& getBMFontFilePath() const { return _bmFontPath; }
  virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
  virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
  virtual bool setCharMap(const std::string& plistFile);
  virtual void setSystemFontName(const std::string& systemFont);
  virtual const std::string& getSystemFontName() const { return _systemFont; }
  virtual void setSystemFontSize(float fontSize);
  virtual float getSystemFontSize() const { return _systemFontSize; }
  // Rebuilds the system-font texture at the next update without a change of font.
  virtual void requestSystemFontRefresh() { _systemFontDirty = true; }
  // Installs an atlas that carries one reference for the label (the setters above use it).
  virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
  FontAtlas* getFontAtlas() const { return _fontAtlas; }
  FontKind getFontKind() const { return _currentLabelType; }

  // --- text -------------------------------------------------------------------------------
  void setString(const std::string& text) override;
  const std::string& getString() const override { return _originalUTF8String; }
  // UTF-16 units of the text as laid out (line breaks from wrapping included).
  int getStringLength() const { return static_cast<int>(_currentUTF16String.length()); }
  int getStringNumLines() const;

  // --- layout -----------------------------------------------------------------------------
  void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
  void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
  TextHAlignment getTextAlignment() const { return _hAlignment; }
  void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
  TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
  void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
  TextVAlignment getVerticalAlignment() const { return _vAlignment; }
  void setLineBreakWithoutSpace(bool breakWithoutSpace);
  // Points; 0 means no wrapping. Ignored while the label has a width.
  void setMaxLineWidth(float maxLineWidth);
  float getMaxLineWidth() const { return _maxLineWidth; }
  void setWidth(float width) { setDimensions(width, _labelHeight); }
  float getWidth() const { return _labelWidth; }
  void setHeight(float height) { setDimensions(_labelWidth, height); }
  float getHeight() const { return _labelHeight; }
  // Points; 0 means not fixed. The width also becomes the maximum line width.
  void setDimensions(float width, float height);
  const Size& getDimensions() const { return _labelDimensions; }
  // Pixels between baselines; 0 while the system-font sprite is shown.
  void setLineHeight(float height);
  float getLineHeight() const;
  // Pixels after every letter.
  void setAdditionalKerning(float space);
  float getAdditionalKerning() const { return _additionalKerning; }
  // TrueType: trims the empty margin above the first and below the last line.
  void setClipMarginEnabled(bool clipEnabled) { _clipEnabled = clipEnabled; }
  bool isClipMarginEnabled() const { return _clipEnabled; }

  // --- update and letters -----------------------------------------------------------------
  virtual void updateContent();
  // The sprite of one letter, made on demand; moving or colouring it changes that letter.
  virtual Sprite* getLetter(int letterIndex);
  virtual void alignText();

  // --- effects, colours, drawing (LabelRendering.cpp) -------------------------------------
  virtual void setTextColor(const Color4B& color);
  const Color4B& getTextColor() const { return _textColor; }
  virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                            int blurRadius = 0);
  virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
  virtual void enableGlow(const Color4B& glowColor);
  virtual void disableEffect();
  TextEffect getTextEffect() const { return _currTextEffect; }
  const Color4B& getEffectColor() const { return _effectColor; }
  bool isShadowEnabled() const { return _shadowEnabled; }
  virtual void setFontDefinition(const FontDefinition& textDefinition);
  const FontDefinition& getFontDefinition() const { return _fontDefinition; }
  virtual void updateShaderProgram();

  void setBlendFunc(const BlendFunc& blendFunc) override;
  void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
  bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
  void updateDisplayedColor(const Color3B& parentColor) override;
  void updateDisplayedOpacity(uint8_t parentOpacity) override;

  // --- node overrides ---------------------------------------------------------------------
  std::string getDescription() const override;
  const Size& getContentSize() const override;
  Rect getBoundingBox() const override;
  void setScale(float scale) override;
  using SpriteBatchNode::setScale;
  void setScaleX(float scaleX) override;
  void setScaleY(float scaleY) override;
  float getScaleX() const override;
  float getScaleY() const override;
  // Labels add their own children; others are refused.
  using SpriteBatchNode::addChild;
  // Both forms refuse: a label's children are its own (pages, letters, the system-font
  // sprite), added through the node base class's form.
  void addChild(Node* child, int zOrder, int tag) override;
  void addChild(Node* child, int zOrder, const std::string& name) override;
  SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int tag) override;
  // The label's own parts (the system-font sprite, its shadow, the pages of letters after the
  // first) are refused, logged: they leave only with the label. Letter sprites leave.
  void removeChild(Node* child, bool cleanup = true) override;
  void removeAllChildrenWithCleanup(bool cleanup) override;
  void sortAllChildren() override {}
  Texture2D* getTexture() const override;
  void setTexture(Texture2D* texture) override;
  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

  // --- inspection, for tools and tests ----------------------------------------------------
  const std::vector<LetterInfo>& getLettersInfo() const { return _lettersInfo; }
  int getLimitShowCount() const { return _limitShowCount; }
  const std::u16string& getUTF16String() const { return _currentUTF16String; }
  const std::vector<SpriteBatchNode*>& getBatchNodes() const { return _batchNodes; }
  Sprite* getTextSprite() const { return _textSprite; }
  Sprite* getShadowNode() const { return _shadowNode; }
  GLint getTextColorUniform() const { return _uniformTextColor; }
  GLint getEffectColorUniform() const { return _uniformEffectColor; }

 protected:
  friend class LabelTextFormatter;

  Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
        TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false,
        bool useA8Shader = false);
  ~Label() override;

  void updateColor() override;
  // Whether `child` is one of the parts the label draws through (see removeChild).
  bool isOwnPart(const Node* child) const;
  // Back to a system-font label without an atlas, keeping the text and the layout settings.
  void reset();
  // Drops the atlas after a system-font change, so the next update draws the platform's text.
  void updateFont();
  void computeStringNumLines();
  bool computeHorizontalKernings(const std::u16string& stringToRender);
  // Converts UTF-8 text into the current text; false (the current text kept) when it is not
  // well-formed.
  bool convertToCurrentText(const std::string& utf8);
  // Kerning (pixels) before unit i of the current text.
  int kerningAt(size_t index) const;
  bool recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex);
  bool recordPlaceholderInfo(int spriteIndex);
  void updateQuads();
  void onDraw(const Mat4& transform, bool transformUpdated);
  void drawShadowWithoutBlur();
  void drawTextSprite(Renderer* renderer, uint32_t parentFlags);
  void createSpriteWithFontDefinition();
  // Installs an atlas of a bitmap or character-map font; without one, back to reset.
  bool installAtlas(FontAtlas* atlas, FontKind kind);
  // Keeps the configuration with a copy of its custom glyph text.
  void storeTTFConfig(const TTFConfig& ttfConfig);
  // A letter sprite made by getLetter for the unit `index`, on any page, or null.
  Sprite* findLetterSprite(int index) const;
  // Brings the letter sprites of every page in line with the new layout; drops those past the
  // text.
  void refreshLetterSprites();
  // Writes the quads of the letter sprites of every page.
  void updateLetterSpriteTransforms();
  void drawAllBatches();
  void setFontScale(float fontScale);
  // The purge and reset events of an atlas this label may use.
  void onPurgeFontAtlas(void* atlas);
  void onResetFontAtlas(void* atlas);

  // --- settings and state -----------------------------------------------------------------
  std::string _bmFontPath;
  bool _isOpacityModifyRGB = false;
  bool _contentDirty = false;
  bool _systemFontDirty = false;
  std::string _systemFont = "Helvetica";
  float _systemFontSize = 12;
  FontKind _currentLabelType = FontKind::SYSTEM_FONT;
  std::vector<SpriteBatchNode*> _batchNodes;  // page n's batch; entry 0 is the label, the others children
  FontAtlas* _fontAtlas = nullptr;            // one reference from the cache
  // The atlas a purge event took away, until its reset event: compared, never dereferenced.
  const void* _purgedFontAtlas = nullptr;
  std::vector<LetterInfo> _lettersInfo;  // grows, never shrinks
  TTFConfig _fontConfig;
  std::string _customGlyphs;      // the configuration's custom glyph text, owned here
  Sprite* _textSprite = nullptr;  // the system-font sprite, a child
  FontDefinition _fontDefinition;
  bool _compatibleMode = false;     // the font definition is used as set, not filled from settings
  // Retained; every letter quad is computed through it. No link: it is never handed out, so
  // nothing can become its child or be linked from it, and it cannot lead back to the label.
  Sprite* _reusedLetter = nullptr;
  Rect _reusedRect;
  int _limitShowCount = 0;  // entries of _lettersInfo the last layout filled
  float _additionalKerning = 0;
  float _commonLineHeight = 0;  // pixels
  bool _lineBreakWithoutSpaces = false;
  std::vector<int> _horizontalKernings;  // pixels, one per unit of the current text
  std::u16string _utf16Scratch;          // conversions land here first, so they keep their memory
  float _maxLineWidth = 0;               // points
  Size _labelDimensions;
  float _labelWidth = 0;   // points
  float _labelHeight = 0;  // points
  TextHAlignment _hAlignment;
  TextVAlignment _vAlignment;
  int _currNumLines = -1;
  std::u16string _currentUTF16String;
  std::string _originalUTF8String;
  float _fontScale = 1;
  bool _useDistanceField;
  bool _useA8Shader;
  TextEffect _currTextEffect = TextEffect::NORMAL;
  Color4B _effectColor;
  Color4F _effectColorF = Color4F(0, 0, 0, 1);
  // Uniform locations: -1 (ignored by GL) until a program that has them is chosen.
  GLint _uniformEffectColor = -1;
  GLint _uniformTextColor = -1;
  CustomCommand _customCommand;  // calls onDraw with the two fields below
  Mat4 _drawTransform;
  bool _drawTransformUpdated = false;
  bool _shadowDirty = false;
  bool _shadowEnabled = false;
  Size _shadowOffset;  // pixels
  int _shadowBlurRadius = 0;
  Mat4 _shadowTransform;
  Color3B _shadowColor3B = Color3B::BLACK;
  float _shadowOpacity = 0;
  Sprite* _shadowNode = nullptr;  // the system-font shadow sprite, a child
  int _outlineSize = 0;
  Color4B _textColor = Color4B::WHITE;
  Color4F _textColorF = Color4F::WHITE;
  bool _clipEnabled = false;
  bool _blendFuncDirty = false;
  bool _insideBounds = true;

 private:
  // Constructs a label, lets `configure` set it up and autoreleases it; null (the label
  // deleted) when configuring fails.
  template <class Configure>
  static Label* makeLabel(TextHAlignment hAlignment, TextVAlignment vAlignment, Configure configure);

  Label(const Label&) = delete;
  Label& operator=(const Label&) = delete;
};

// The layout steps of atlas labels, each over one label.
class LabelTextFormatter {
 public:
  // Places every letter and sizes the label; false only for an empty text.
  static bool createStringSprites(Label* theLabel);
  // Inserts line breaks so that lines fit the maximum line width.
  static bool multilineText(Label* theLabel);
  // Shifts lines for centred and right alignment.
  static bool alignText(Label* theLabel);

 private:
  LabelTextFormatter() = delete;
};

}  // namespace gx
