/*
 * Shows a string either as quads cut from font atlas pages or, without an atlas, as a sprite made
 * from a system font. Setters store their value and mark the content or the system font dirty;
 * getters such as getContentSize and getLetter run a pending updateContent before answering. The
 * font setters obtain an atlas reference from FontAtlasCache and hand it to setFontAtlas; the
 * label then holds it until a font change, a purge or its destruction. The label is itself the
 * batch node of page 0 and refuses to let callers remove the nodes it draws through.
 */
#include "2d/Label.h"

#include <algorithm>
#include <limits>
#include <new>

#include "2d/Sprite.h"
#include "base/ConsoleLog.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/Event.h"
#include "base/RefPtr.h"
#include "base/StringUtils.h"
#include "math/NumberCasts.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace gx {

const int Label::DistanceFieldFontSize = 50;

namespace {

// Page 0's batch holds 30 quads to start with; later pages 29.
constexpr ssize_t kLabelQuadCapacity = 30;

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

template <class Configure>
Label* Label::makeLabel(TextHAlignment hAlignment, TextVAlignment vAlignment, Configure configure) {
  // The create functions differ only in alignment and in configure, which returns false to refuse
  // the label. The label starts without an atlas; the font setters install one.
  return createFrom(new (std::nothrow) Label(nullptr, hAlignment, vAlignment), configure);
}

Label* Label::create() {
  return makeLabel(TextHAlignment::LEFT, TextVAlignment::TOP, [](Label*) { return true; });
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment) {
  return makeLabel(hAlignment, vAlignment, [&](Label* label) {
    if (!isSizeWithin(fontSize, std::numeric_limits<float>::max())) {
      log("Label: no text of font size %g", static_cast<double>(fontSize));
      return false;
    }
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    return true;
  });
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
  return makeLabel(hAlignment, vAlignment, [&](Label* label) {
    if (!FileUtils::getInstance()->isFileExist(fontFile)) return false;
    TTFConfig config(fontFile.c_str(), saturatingCast<int>(fontSize), GlyphCollection::DYNAMIC);
    if (!label->setTTFConfig(config)) return false;
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    return true;
  });
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment alignment,
                            int maxLineWidth) {
  return makeLabel(alignment, TextVAlignment::TOP, [&](Label* label) {
    if (!FileUtils::getInstance()->isFileExist(ttfConfig.fontFilePath)) return false;
    if (!label->setTTFConfig(ttfConfig)) return false;
    label->setMaxLineWidth(static_cast<float>(maxLineWidth));
    label->setString(text);
    return true;
  });
}

Label* Label::createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                               TextHAlignment alignment, int maxLineWidth, const Vec2& imageOffset) {
  return makeLabel(alignment, TextVAlignment::TOP, [&](Label* label) {
    if (!label->setBMFontFilePath(bmfontFilePath, imageOffset)) return false;
    label->setMaxLineWidth(static_cast<float>(maxLineWidth));
    label->setString(text);
    return true;
  });
}

Label* Label::createWithCharMap(const std::string& plistFile) {
  return makeLabel(TextHAlignment::LEFT, TextVAlignment::TOP,
                   [&](Label* label) { return label->setCharMap(plistFile); });
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
  return makeLabel(TextHAlignment::LEFT, TextVAlignment::TOP, [&](Label* label) {
    return label->setCharMap(texture, itemWidth, itemHeight, startCharMap);
  });
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                int startCharMap) {
  return makeLabel(TextHAlignment::LEFT, TextVAlignment::TOP, [&](Label* label) {
    return label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
  });
}

Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
             bool useA8Shader)
    : _fontAtlas(atlas),
      _hAlignment(hAlignment),
      _vAlignment(vAlignment),
      _useDistanceField(useDistanceField),
      _useA8Shader(useA8Shader) {
  // Page 0 is drawn by the label itself, so entry 0 of _batchNodes is this; isOwnPart skips that
  // entry and getLetter looks pages up by index.
  _batchNodes.push_back(this);
  setAnchorPoint(Vec2::ANCHOR_MIDDLE);
  reset();

  // Bound to the label: they fire only while it runs, and go with it.
  auto purge = EventListenerCustom::create(
      FontAtlas::CMD_PURGE_FONTATLAS, [this](EventCustom* event) { onPurgeFontAtlas(event->getUserData()); });
  _eventDispatcher->addEventListenerWithSceneGraphPriority(purge, this);
  auto resetAtlas = EventListenerCustom::create(
      FontAtlas::CMD_RESET_FONTATLAS, [this](EventCustom* event) { onResetFontAtlas(event->getUserData()); });
  _eventDispatcher->addEventListenerWithSceneGraphPriority(resetAtlas, this);
}

Label::~Label() {
  if (_fontAtlas != nullptr) FontAtlasCache::releaseFontAtlas(_fontAtlas);
  GX_SAFE_RELEASE_NULL(_reusedLetter);
}

void Label::onPurgeFontAtlas(void* atlas) {
  // The event is not addressed to one label, so the atlas address decides whether it concerns this
  // one. Labels of other kinds ignore it, since onResetFontAtlas rebuilds from the TTF
  // configuration.
  if (_fontAtlas == nullptr || _currentLabelType != FontKind::TTF || atlas != _fontAtlas) return;
  removeAllChildrenWithCleanup(true);
  _batchNodes.assign(1, this);
  FontAtlasCache::releaseFontAtlas(_fontAtlas);
  // The atlas may be gone now: only its address is kept, to recognise its reset event.
  _purgedFontAtlas = _fontAtlas;
  _fontAtlas = nullptr;
}

// Completes a purge, and acts only if this label gave up that very atlas. The address is cleared
// first, so the event is answered once, and setTTFConfig then fetches an atlas for the kept
// configuration.
void Label::onResetFontAtlas(void* atlas) {
  if (_purgedFontAtlas == nullptr || _currentLabelType != FontKind::TTF || atlas != _purgedFontAtlas) return;
  _purgedFontAtlas = nullptr;
  setTTFConfig(_fontConfig);
}

// Puts font, effect and colour state back to the defaults of a system-font label; the constructor
// and the failure paths of the font setters use it. Text, dimensions and alignment are kept, so a
// failed font change costs the label its font but not its string.
void Label::reset() {
  storeTTFConfig(TTFConfig("", 12, GlyphCollection::DYNAMIC));
  _systemFontDirty = false;
  _systemFont = "Helvetica";
  _systemFontSize = 12;
  _batchNodes.assign(1, this);
  if (_fontAtlas != nullptr) {
    FontAtlasCache::releaseFontAtlas(_fontAtlas);
    _fontAtlas = nullptr;
  }
  _purgedFontAtlas = nullptr;
  _currentLabelType = FontKind::SYSTEM_FONT;
  _currTextEffect = TextEffect::NORMAL;
  _shadowBlurRadius = 0;

  removeAllChildrenWithCleanup(true);
  _textSprite = nullptr;
  _shadowNode = nullptr;
  GX_SAFE_RELEASE_NULL(_reusedLetter);

  _textColor = Color4B::WHITE;
  _textColorF = Color4F::WHITE;
  setColor(Color3B::WHITE);

  _shadowEnabled = false;
  _clipEnabled = false;
  _blendFuncDirty = false;
}

// customGlyphs is a raw pointer to memory the label may not own, so the label copies the
// characters and points the stored configuration at its copy. Whatever changes _customGlyphs must
// refresh that pointer too.
void Label::storeTTFConfig(const TTFConfig& ttfConfig) {
  // The text may be this label's own copy: copy it before the configuration is replaced.
  const bool hasCustomGlyphs = ttfConfig.customGlyphs != nullptr;
  // Null and empty text are told apart: building a std::string from null is undefined, and a null
  // pointer must come out as null again.
  std::string customGlyphs = hasCustomGlyphs ? ttfConfig.customGlyphs : "";
  _fontConfig = ttfConfig;
  _customGlyphs = std::move(customGlyphs);
  _fontConfig.customGlyphs = hasCustomGlyphs ? _customGlyphs.c_str() : nullptr;
}

// ---------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------

void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
  // Takes over one reference to atlas from the caller. A different atlas releases the old one,
  // cancels a pending purge, brings its own line height and marks the text for layout; a null
  // atlas changes nothing.
  if (atlas == nullptr) return;
  if (atlas == _fontAtlas) {
    // The caller got one more reference for the atlas already installed.
    FontAtlasCache::releaseFontAtlas(atlas);
    return;
  }
  if (_fontAtlas != nullptr) FontAtlasCache::releaseFontAtlas(_fontAtlas);
  _fontAtlas = atlas;
  _purgedFontAtlas = nullptr;

  Texture2D* pageTexture = _fontAtlas->getTexture(0);
  if (_textureAtlas != nullptr) {
    _textureAtlas->setTexture(pageTexture);
  } else {
    // Only this first initialisation chooses the blend function from the page.
    SpriteBatchNode::initWithTexture(pageTexture, kLabelQuadCapacity);
  }

  if (_reusedLetter == nullptr) {
    _reusedLetter = Sprite::create();
    _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
    _reusedLetter->retain();
    _reusedLetter->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
  }
  _reusedLetter->setBatchNode(this);

  // Replaces a height set by setLineHeight, so a custom height has to be set after the font.
  _commonLineHeight = _fontAtlas->getCommonLineHeight();
  _contentDirty = true;
  _useDistanceField = distanceFieldEnabled;
  _useA8Shader = useA8Shader;
  // The TrueType setter chooses its shader itself.
  if (_currentLabelType != FontKind::TTF) {
    _currTextEffect = TextEffect::NORMAL;
    updateShaderProgram();
  }
}

// The type must be TTF before setFontAtlas runs, which would otherwise reset the effect and update
// the shader itself. The configuration is stored next, and the outline and distance-field choices
// below read that stored copy. If no atlas can be had, the whole label is reset and loses its
// previous font.
bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
  FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(ttfConfig);
  if (atlas == nullptr) {
    reset();
    return false;
  }
  _systemFontDirty = false;
  _currentLabelType = FontKind::TTF;
  setFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);
  storeTTFConfig(ttfConfig);

  if (_fontConfig.outlineSize > 0) {
    // An outline switches distance fields off.
    _fontConfig.distanceFieldEnabled = false;
    _useDistanceField = false;
    _useA8Shader = false;
    _currTextEffect = TextEffect::OUTLINE;
    updateShaderProgram();
  } else {
    _currTextEffect = TextEffect::NORMAL;
    updateShaderProgram();
    if (_fontConfig.distanceFieldEnabled) {
      // The cast makes this a float division: size 30 at a content scale factor of 2 gives 30 / 50
      // * 2 = 1.2, where integer division would give 0.
      setFontScale(static_cast<float>(_fontConfig.fontSize) / DistanceFieldFontSize *
                   Director::getInstance()->getContentScaleFactor());
    }
  }
  return true;
}

void Label::setFontScale(float fontScale) {
  _fontScale = fontScale;
  // Goes to Node directly: Label::setScale would multiply by _fontScale a second time when
  // distance fields are on.
  Node::setScale(_fontScale);
}

// Shared end of the bitmap-font and character-map setters. The kind is stored before setFontAtlas
// runs, so that a label that was TTF until now is not taken for one and left without its shader
// update.
bool Label::installAtlas(FontAtlas* atlas, FontKind kind) {
  if (atlas == nullptr) {
    reset();
    return false;
  }
  _currentLabelType = kind;
  setFontAtlas(atlas);
  return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset) {
  if (!installAtlas(FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset), FontKind::BMFONT))
    return false;
  _bmFontPath = bmfontFilePath;
  return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
  return installAtlas(FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap),
                      FontKind::CHARMAP);
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
  return installAtlas(FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap),
                      FontKind::CHARMAP);
}

bool Label::setCharMap(const std::string& plistFile) {
  return installAtlas(FontAtlasCache::getFontAtlasCharMap(plistFile), FontKind::CHARMAP);
}

void Label::setSystemFontName(const std::string& systemFont) {
  if (systemFont == _systemFont) return;
  _systemFont = systemFont;
  _systemFontDirty = true;
}

void Label::setSystemFontSize(float fontSize) {
  if (fontSize == _systemFontSize) return;
  _systemFontSize = fontSize;
  _systemFontDirty = true;
}

void Label::updateFont() {
  // Giving up the atlas is what makes updateContent take the system-font branch. The content is
  // marked dirty because a new font changes the layout even when the text does not.
  if (_fontAtlas != nullptr) {
    _batchNodes.assign(1, this);
    FontAtlasCache::releaseFontAtlas(_fontAtlas);
    _fontAtlas = nullptr;
  }
  _contentDirty = true;
  _systemFontDirty = false;
}

// ---------------------------------------------------------------------------
// Text and layout settings
// ---------------------------------------------------------------------------

void Label::setString(const std::string& text) {
  // Setting the same text again costs no new layout. Otherwise the layout is only marked here and
  // runs when a getter or another caller needs it.
  if (text == _originalUTF8String) return;
  _originalUTF8String = text;
  _contentDirty = true;
  // Text that is not UTF-8 is kept as set; the letters keep the last text that converted.
  convertToCurrentText(_originalUTF8String);
}

bool Label::convertToCurrentText(const std::string& utf8) {
  // Converts into a scratch string and swaps on success, so a failure leaves the current text
  // untouched.
  if (!StringUtils::UTF8ToUTF16(utf8, _utf16Scratch)) return false;
  _currentUTF16String.swap(_utf16Scratch);
  return true;
}

int Label::getStringNumLines() const {
  if (_contentDirty) const_cast<Label*>(this)->updateContent();
  return _currNumLines;
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
  if (hAlignment == _hAlignment && vAlignment == _vAlignment) return;
  _hAlignment = hAlignment;
  _vAlignment = vAlignment;
  _contentDirty = true;
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
  if (breakWithoutSpace == _lineBreakWithoutSpaces) return;
  _lineBreakWithoutSpaces = breakWithoutSpace;
  _contentDirty = true;
}

void Label::setMaxLineWidth(float maxLineWidth) {
  // With a fixed label width the value is ignored, not stored for later; setDimensions has to put
  // the width back to 0 before a line width is accepted.
  if (_labelWidth == 0 && _maxLineWidth != maxLineWidth) {
    _maxLineWidth = maxLineWidth;
    _contentDirty = true;
  }
}

void Label::setDimensions(float width, float height) {
  if (width == _labelWidth && height == _labelHeight) return;
  _labelWidth = width;
  _labelHeight = height;
  _labelDimensions = Size(width, height);
  // The label width doubles as the line limit and replaces an earlier setMaxLineWidth: after
  // setDimensions(200, 0) both are 200. Going back to 0 clears both, so a separate line width must
  // then be set again.
  _maxLineWidth = width;
  _contentDirty = true;
}

void Label::setLineHeight(float height) {
  if (_commonLineHeight == height) return;
  _commonLineHeight = height;
  _contentDirty = true;
}

float Label::getLineHeight() const {
  return _textSprite != nullptr ? 0.0f : _commonLineHeight;
}

void Label::setAdditionalKerning(float space) {
  if (_additionalKerning == space) return;
  _additionalKerning = space;
  _contentDirty = true;
}

// ---------------------------------------------------------------------------
// Lazy update and letters
// ---------------------------------------------------------------------------

void Label::updateContent() {
  convertToCurrentText(_originalUTF8String);
  computeStringNumLines();
  if (_fontAtlas != nullptr) computeHorizontalKernings(_currentUTF16String);

  if (_textSprite != nullptr) {
    // Node::removeChild is called by name because the label's own removeChild refuses these parts.
    // The pointer is cleared at once, as the removal may free the sprite.
    Node::removeChild(_textSprite, true);
    _textSprite = nullptr;
  }
  if (_shadowNode != nullptr) {
    Node::removeChild(_shadowNode, true);
    _shadowNode = nullptr;
  }

  if (_fontAtlas != nullptr) {
    alignText();
  } else {
    // Outside compatible mode the definition is filled from the label's settings at each layout;
    // in compatible mode it is used as it stands.
    if (!_compatibleMode) {
      _fontDefinition._fontName = _systemFont;
      _fontDefinition._fontSize = saturatingCast<int32_t>(_systemFontSize);
      _fontDefinition._alignment = _hAlignment;
      _fontDefinition._vertAlignment = _vAlignment;
      _fontDefinition._dimensions = Size(_labelWidth, _labelHeight);
      _fontDefinition._fontFillColor = Color3B(_textColor);
      _fontDefinition._fontAlpha = _textColor.a;
      _fontDefinition._shadow._shadowEnabled = false;
      FontStroke& stroke = _fontDefinition._stroke;
      stroke._strokeEnabled = _currTextEffect == TextEffect::OUTLINE && _outlineSize >= 1;
      if (stroke._strokeEnabled) {
        stroke._strokeSize = static_cast<float>(_outlineSize);
        stroke._strokeColor = Color3B(_effectColor);
        stroke._strokeAlpha = _effectColor.a;
      }
    }
    createSpriteWithFontDefinition();
  }
  _contentDirty = false;
}

Sprite* Label::findLetterSprite(int index) const {
  // Letter sprites are tagged with their letter index and sit in the batch node of their page, so
  // the pages are searched in turn. The cast passes over a child that has the same tag but is no
  // sprite.
  for (SpriteBatchNode* batch : _batchNodes) {
    if (auto* sprite = dynamic_cast<Sprite*>(batch->getChildByTag(index))) return sprite;
  }
  return nullptr;
}

// Returns the sprite of one letter, made on the first request and found again by its tag
// afterwards. Null stands for a system font, an index outside the shown letters, an invalid glyph,
// a page without a batch node or a sprite that could not be made. A pending layout runs before the
// index is checked, so the check uses the current letters.
Sprite* Label::getLetter(int letterIndex) {
  if (_systemFontDirty || _currentLabelType == FontKind::SYSTEM_FONT) return nullptr;
  if (_contentDirty) updateContent();
  if (_textSprite != nullptr || _fontAtlas == nullptr || letterIndex < 0 || letterIndex >= _limitShowCount) {
    return nullptr;
  }
  const LetterInfo& letter = _lettersInfo[static_cast<size_t>(letterIndex)];
  if (!letter.def.valid) return nullptr;
  if (Sprite* existing = findLetterSprite(letterIndex)) return existing;

  // Letters of later pages live in their page's batch node.
  const auto page = static_cast<size_t>(letter.def.pageIndex);
  // The cast turns a negative page into a huge number, so this one test covers both ends.
  if (page >= _batchNodes.size()) return nullptr;
  SpriteBatchNode* batch = _batchNodes[page];
  const Rect rect(letter.def.atlasX, letter.def.atlasY, letter.def.width, letter.def.height);
  Sprite* sprite = Sprite::createWithTexture(_fontAtlas->getTexture(letter.def.pageIndex), rect, false);
  if (sprite == nullptr) return nullptr;
  sprite->setBatchNode(batch);
  // letter.position is the top-left corner while the sprite is placed by its centre: a 20 x 30
  // glyph at (10, 40) goes to (20, 25).
  sprite->setPosition(letter.position.x + rect.size.width / 2, letter.position.y - rect.size.height / 2);
  sprite->setOpacity(_realOpacity);
  // The label's own page takes its letter through the batch node's form, which scripts reach
  // only refused (see addSpriteWithoutQuad).
  batch->SpriteBatchNode::addSpriteWithoutQuad(sprite, letter.atlasIndex, letterIndex);
  return sprite;
}

// ---------------------------------------------------------------------------
// Node overrides
// ---------------------------------------------------------------------------

std::string Label::getDescription() const {
  return StringUtils::format("<Label | Tag = %d, Label = '%s'>", _tag, _originalUTF8String.c_str());
}

const Size& Label::getContentSize() const {
  auto* self = const_cast<Label*>(this);
  // The font comes first, because updateFont marks the content dirty and so makes the next line
  // lay out with the new font. In the other order the size returned would belong to the old one.
  if (_systemFontDirty) self->updateFont();
  if (_contentDirty) self->updateContent();
  return Node::getContentSize();
}

Rect Label::getBoundingBox() const {
  // Called for its effect, not its value: it brings the size up to date before Node computes the
  // box from it.
  getContentSize();
  return Node::getBoundingBox();
}

// With distance fields the font scale is folded into the node scale, and the getters divide it out
// again: with a _fontScale of 0.6, setScaleX(2) stores 1.2 and getScaleX returns 2.
void Label::setScale(float scale) {
  Node::setScale(_useDistanceField ? scale * _fontScale : scale);
}

void Label::setScaleX(float scaleX) {
  Node::setScaleX(_useDistanceField ? scaleX * _fontScale : scaleX);
}

void Label::setScaleY(float scaleY) {
  Node::setScaleY(_useDistanceField ? scaleY * _fontScale : scaleY);
}

float Label::getScaleX() const {
  return _useDistanceField ? _scaleX / _fontScale : _scaleX;
}

float Label::getScaleY() const {
  return _useDistanceField ? _scaleY / _fontScale : _scaleY;
}

void Label::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {
  log("Label::addChild: a label takes no children");
}

void Label::addChild(Node* /*child*/, int /*zOrder*/, const std::string& /*name*/) {
  log("Label::addChild: a label takes no children");
}

bool Label::isOwnPart(const Node* child) const {
  if (child == nullptr) return false;
  if (child == _textSprite || child == _shadowNode) return true;
  // Entry 0 is the label itself, not a child, so the search starts at 1; _batchNodes must
  // therefore hold at least that entry whenever this runs.
  return std::find(_batchNodes.begin() + 1, _batchNodes.end(), child) != _batchNodes.end();
}

SpriteBatchNode* Label::addSpriteWithoutQuad(Sprite* /*child*/, int /*z*/, int /*tag*/) {
  log("Label::addSpriteWithoutQuad: a label takes no children");
  return this;
}

void Label::removeChild(Node* child, bool cleanup) {
  // The label draws through its own parts until it lays its text out again; one taken out
  // would be freed under the label's pointer.
  if (isOwnPart(child)) {
    log("Label::removeChild: the label's text sprite, shadow and letter pages leave only with it");
    return;
  }
  // Letter sprites give their quad back to the page (when the label has one) and leave the
  // list of sprites it draws, which does not keep them; other children are plain nodes.
  if (std::find(_descendants.begin(), _descendants.end(), child) != _descendants.end()) {
    SpriteBatchNode::removeChild(child, cleanup);
    return;
  }
  Node::removeChild(child, cleanup);
}

void Label::removeAllChildrenWithCleanup(bool cleanup) {
  // The letter sprites made by getLetter leave; the label's own parts stay (see removeChild).
  std::vector<Node*> leaving;
  // Collected first, since removeChild changes _children and would upset a loop running over it.
  for (Node* child : _children) {
    if (!isOwnPart(child)) leaving.push_back(child);
  }
  for (Node* child : leaving) removeChild(child, cleanup);
}

Texture2D* Label::getTexture() const {
  // Null until a first atlas has been installed, as in a label that has only used a system font;
  // setTexture does nothing in that state.
  return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void Label::setTexture(Texture2D* texture) {
  if (_textureAtlas != nullptr) SpriteBatchNode::setTexture(texture);
}

}  // namespace gx
