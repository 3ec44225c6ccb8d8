/*
 * Each widget here passes its text and font settings to a single label child and measures that
 * label again after a change. The measured size goes to updateContentSizeWithTextureSize and a
 * dirty flag is raised; adaptRenderers later uses the flag to fit the label to the content size.
 * The setters use the label without a null check, so initRenderer must have made it first. Text
 * wraps and scales its label itself, while TextAtlas and TextBMFont share fitLabel.
 */
#include "ui/Text.h"

#include <cstdint>

#include "2d/Label.h"
#include "platform/FileUtils.h"
#include "ui/WidgetSupport.h"

namespace gx::ui {

// These strings are the names under which the factory knows the creators. For Text the name
// differs from getDescription, which returns "Label", so the two are not interchangeable.
ObjectFactory::TInfo Text::__Type("Text", &Text::createInstance);
ObjectFactory::TInfo TextAtlas::__Type("TextAtlas", &TextAtlas::createInstance);
ObjectFactory::TInfo TextBMFont::__Type("TextBMFont", &TextBMFont::createInstance);

namespace {

constexpr int kTextRendererZOrder = -1;
constexpr int kTextRendererTag = -1;

// The fitting of the character-map and bitmap-font texts: natural scale while ignoring the
// content size, else stretched over it; a label without a size stays at scale 1 where it is.
void fitLabel(Label* label, const Size& contentSize, bool ignoreSize) {
  float scaleX = 1.0f, scaleY = 1.0f;
  // While the size is ignored, the short circuit skips fitScale, both factors stay at 1, and the
  // label is still centred below.
  if (!ignoreSize && !fitScale(contentSize, label->getContentSize(), &scaleX, &scaleY)) {
    label->setScale(1.0f);
    return;
  }
  label->setScaleX(scaleX);
  label->setScaleY(scaleY);
  // Half the content size in each direction: content of 200 by 60 puts the label at (100, 30).
  label->setPosition(Vec2(contentSize.width / 2.0f, contentSize.height / 2.0f));
}

}  // namespace

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

Text::Text() = default;

Text::~Text() = default;

Text* Text::create() {
  return gx::create<Text>([](Text* made) { return made->init(); });
}

Text* Text::create(const std::string& textContent, const std::string& fontName, int fontSize) {
  return gx::create<Text>([&](Text* text) { return text->init(textContent, fontName, fontSize); });
}

Ref* Text::createInstance() {
  return create();
}

bool Text::init() {
  return Widget::init();
}

// Widget::init has to succeed before the setters touch the label. The font name is applied while
// _fontSize still has its default of 10, and setFontSize then brings in the requested size. The
// text comes last, so the final measurement uses the final font; if it equals the label's current
// string, the measurement made by setFontSize stands.
bool Text::init(const std::string& textContent, const std::string& fontName, int fontSize) {
  if (!Widget::init()) return false;
  setFontName(fontName);
  setFontSize(fontSize);
  setString(textContent);
  return true;
}

std::string Text::getDescription() const {
  return "Label";
}

void Text::initRenderer() {
  _labelRenderer = Label::create();
  addProtectedChild(_labelRenderer, kTextRendererZOrder, kTextRendererTag);
}

// Call this after the label has changed, since it reads the new size at once. The refit itself
// waits for adaptRenderers, so several changes in a row share one. Raising the flag here, and not
// only in onSizeChanged, gives a refit even when the content size comes out the same.
void Text::labelChanged() {
  updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
  _labelRendererAdaptDirty = true;
}

void Text::setString(const std::string& text) {
  // An unchanged string returns early and costs neither a measurement nor a refit.
  if (text == _labelRenderer->getString()) return;
  _labelRenderer->setString(text);
  labelChanged();
}

const std::string& Text::getString() const {
  return _labelRenderer->getString();
}

int Text::getStringLength() const {
  return _labelRenderer->getStringLength();
}

// A name that matches an existing file is taken as a TrueType path, and any other name as a system
// font. _type records the outcome and decides which label call setFontSize uses from then on.
void Text::setFontName(const std::string& name) {
  if (FileUtils::getInstance()->isFileExist(name)) {
    // Starting from the label's current configuration keeps its other settings. The size is
    // written too, because a size chosen in system font mode went only to setSystemFontSize and
    // never into this configuration.
    TTFConfig config = _labelRenderer->getTTFConfig();
    config.fontFilePath = name;
    config.fontSize = _fontSize;
    _labelRenderer->setTTFConfig(config);
    _type = Type::TTF;
  } else {
    _labelRenderer->setSystemFontName(name);
    // This tests the previous type, so it has to run before _type is overwritten on the next line.
    if (_type == Type::TTF) _labelRenderer->requestSystemFontRefresh();
    _type = Type::SYSTEM;
  }
  _fontName = name;
  labelChanged();
}

void Text::setFontSize(int size) {
  if (_type == Type::TTF) {
    TTFConfig config = _labelRenderer->getTTFConfig();
    config.fontSize = size;
    _labelRenderer->setTTFConfig(config);
  } else {
    _labelRenderer->setSystemFontSize(static_cast<float>(size));
  }
  // Remembered in both modes, because setFontName puts it into the configuration when it switches
  // to a TrueType file.
  _fontSize = size;
  labelChanged();
}

void Text::setTextAreaSize(const Size& size) {
  _labelRenderer->setDimensions(size.width, size.height);
  // The custom size follows the area only while the widget keeps its own size; with the size
  // ignored it is left alone.
  if (!_ignoreSize) _customSize = size;
  labelChanged();
}

const Size& Text::getTextAreaSize() const {
  return _labelRenderer->getDimensions();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
  _labelRenderer->setHorizontalAlignment(alignment);
}

TextHAlignment Text::getTextHorizontalAlignment() const {
  return _labelRenderer->getHorizontalAlignment();
}

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
  _labelRenderer->setVerticalAlignment(alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const {
  return _labelRenderer->getVerticalAlignment();
}

void Text::setTextColor(const Color4B& color) {
  _labelRenderer->setTextColor(color);
}

const Color4B& Text::getTextColor() const {
  return _labelRenderer->getTextColor();
}

void Text::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
  _labelRenderer->enableShadow(shadowColor, offset, blurRadius);
}

void Text::enableOutline(const Color4B& outlineColor, int outlineSize) {
  _labelRenderer->enableOutline(outlineColor, outlineSize);
}

void Text::enableGlow(const Color4B& glowColor) {
  if (_type == Type::TTF) _labelRenderer->enableGlow(glowColor);
}

void Text::disableEffect() {
  _labelRenderer->disableEffect();
}

// With a fixed size the wrapping box is lifted for a moment, the label is measured, and the box is
// put back from the content size. The result is held by value so that restoring the box cannot
// alter it.
Size Text::getAutoRenderSize() {
  if (_ignoreSize) return _labelRenderer->getContentSize();
  _labelRenderer->setDimensions(0, 0);
  const Size natural = _labelRenderer->getContentSize();
  _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
  return natural;
}

Node* Text::getVirtualRenderer() {
  return _labelRenderer;
}

Size Text::getVirtualRendererSize() const {
  // Before initRenderer has run there is no label, and the size is reported as zero.
  return _labelRenderer != nullptr ? _labelRenderer->getContentSize() : Size::ZERO;
}

void Text::onSizeChanged() {
  Widget::onSizeChanged();
  _labelRendererAdaptDirty = true;
}

// The flag is cleared even if the label had no size to fit, so another attempt waits for the next
// change of text, font or size.
void Text::adaptRenderers() {
  if (!_labelRendererAdaptDirty) return;
  labelScaleChangedWithSize();
  _labelRendererAdaptDirty = false;
}

// Fits the label and stores the resulting scale as the base for the press effect. With the size
// ignored, the box is lifted and the scale is 1. Otherwise the label wraps inside the content size
// first and is scaled afterwards; the order matters because wrapping changes the label size that
// fitScale compares with the content.
void Text::labelScaleChangedWithSize() {
  if (_ignoreSize) {
    _labelRenderer->setDimensions(0, 0);
    _labelRenderer->setScale(1.0f);
    _normalScaleValueX = _normalScaleValueY = 1.0f;
  } else {
    _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    float scaleX = 1.0f, scaleY = 1.0f;
    if (!fitScale(_contentSize, _labelRenderer->getContentSize(), &scaleX, &scaleY)) {
      _labelRenderer->setScale(1.0f);
      return;
    }
    _labelRenderer->setScaleX(scaleX);
    _labelRenderer->setScaleY(scaleY);
    _normalScaleValueX = scaleX;
    _normalScaleValueY = scaleY;
  }
  _labelRenderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

void Text::onPressStateChangedToNormal() {
  if (!_touchScaleChangeEnabled) return;
  _labelRenderer->setScaleX(_normalScaleValueX);
  _labelRenderer->setScaleY(_normalScaleValueY);
}

// The offset is added to the stored fitting scale, not to the current one, so repeated presses do
// not build up. With the default offset of 0.5, a fitted scale of 0.8 becomes 1.3 while pressed,
// and release restores 0.8.
void Text::onPressStateChangedToPressed() {
  if (!_touchScaleChangeEnabled) return;
  _labelRenderer->setScaleX(_normalScaleValueX + _onSelectedScaleOffset);
  _labelRenderer->setScaleY(_normalScaleValueY + _onSelectedScaleOffset);
}

Widget* Text::createCloneInstance() {
  return create();
}

// A widget of another type is ignored. The font name goes first so that _type is settled when
// setFontSize picks its branch. The content size goes last because the font, string and area
// setters may each change it through labelChanged.
void Text::copySpecialProperties(Widget* widget) {
  auto* text = dynamic_cast<Text*>(widget);
  if (text == nullptr) return;
  setFontName(text->_fontName);
  setFontSize(text->_fontSize);
  setString(text->getString());
  setTouchScaleChangeEnabled(text->_touchScaleChangeEnabled);
  setTextHorizontalAlignment(text->getTextHorizontalAlignment());
  setTextVerticalAlignment(text->getTextVerticalAlignment());
  setTextAreaSize(text->getTextAreaSize());
  setContentSize(text->getContentSize());
}

// ---------------------------------------------------------------------------
// TextAtlas
// ---------------------------------------------------------------------------

TextAtlas::TextAtlas() = default;

TextAtlas::~TextAtlas() = default;

TextAtlas* TextAtlas::create() {
  return gx::create<TextAtlas>([](TextAtlas* made) { return made->init(); });
}

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap) {
  TextAtlas* atlas = create();
  // The properties can be set only now, since setProperty writes to the label made during init.
  if (atlas != nullptr) atlas->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
  return atlas;
}

Ref* TextAtlas::createInstance() {
  return create();
}

std::string TextAtlas::getDescription() const {
  return "TextAtlas";
}

void TextAtlas::initRenderer() {
  _labelAtlasRenderer = Label::create();
  // The centre anchor makes the midpoint position set by fitLabel centre the label in the widget.
  _labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
  addProtectedChild(_labelAtlasRenderer, kTextRendererZOrder, kTextRendererTag);
}

// Keeps the raw arguments as well as applying them, so that copySpecialProperties can replay the
// same call on a clone. The character map and string are both in place before the label is
// measured.
void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap) {
  _stringValue = stringValue;
  _charMapFileName = charMapFile;
  _itemWidth = itemWidth;
  _itemHeight = itemHeight;
  _startCharMap = startCharMap;
  // The cast to int8_t fixes the sign whatever the platform's plain char is. A start string of "0"
  // gives 48, while a first byte of 0xE0 gives -32.
  const int startCode = startCharMap.empty() ? 0 : static_cast<int>(static_cast<int8_t>(startCharMap[0]));
  _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, startCode);
  _labelAtlasRenderer->setString(stringValue);
  updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
  _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::setString(const std::string& value) {
  if (value == _labelAtlasRenderer->getString()) return;
  _stringValue = value;
  _labelAtlasRenderer->setString(value);
  updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
  _labelAtlasRendererAdaptDirty = true;
}

const std::string& TextAtlas::getString() const {
  return _labelAtlasRenderer->getString();
}

int TextAtlas::getStringLength() const {
  return _labelAtlasRenderer->getStringLength();
}

Node* TextAtlas::getVirtualRenderer() {
  return _labelAtlasRenderer;
}

Size TextAtlas::getVirtualRendererSize() const {
  return _labelAtlasRenderer != nullptr ? _labelAtlasRenderer->getContentSize() : Size::ZERO;
}

void TextAtlas::onSizeChanged() {
  Widget::onSizeChanged();
  _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers() {
  if (!_labelAtlasRendererAdaptDirty) return;
  fitLabel(_labelAtlasRenderer, _contentSize, _ignoreSize);
  _labelAtlasRendererAdaptDirty = false;
}

Widget* TextAtlas::createCloneInstance() {
  return create();
}

void TextAtlas::copySpecialProperties(Widget* widget) {
  auto* atlas = dynamic_cast<TextAtlas*>(widget);
  if (atlas == nullptr) return;
  setProperty(atlas->_stringValue, atlas->_charMapFileName, atlas->_itemWidth, atlas->_itemHeight,
              atlas->_startCharMap);
}

// ---------------------------------------------------------------------------
// TextBMFont
// ---------------------------------------------------------------------------

TextBMFont::TextBMFont() = default;

TextBMFont::~TextBMFont() = default;

TextBMFont* TextBMFont::create() {
  return gx::create<TextBMFont>([](TextBMFont* made) { return made->init(); });
}

// The font is set before the text because setString measures the label only once a font has been
// set.
TextBMFont* TextBMFont::create(const std::string& text, const std::string& filename) {
  return gx::create<TextBMFont>([&](TextBMFont* font) {
    if (!font->init()) return false;
    font->setFntFile(filename);
    font->setString(text);
    return true;
  });
}

Ref* TextBMFont::createInstance() {
  return create();
}

std::string TextBMFont::getDescription() const {
  return "TextBMFont";
}

void TextBMFont::initRenderer() {
  _labelBMFontRenderer = Label::create();
  addProtectedChild(_labelBMFontRenderer, kTextRendererZOrder, kTextRendererTag);
}

void TextBMFont::setFntFile(const std::string& fileName) {
  // An empty name keeps the current font and leaves _fntFileHasInit as it was.
  if (fileName.empty()) return;
  _fntFileName = fileName;
  _labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO);
  _fntFileHasInit = true;
  // This also catches up on text that was set before the first font and has not been measured yet.
  updateContentSizeWithTextureSize(_labelBMFontRenderer->getContentSize());
  _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::setString(const std::string& value) {
  if (value == _labelBMFontRenderer->getString()) return;
  _stringValue = value;
  _labelBMFontRenderer->setString(value);
  // Without a font the text is stored and handed to the label, but the widget's size does not
  // follow it until setFntFile runs.
  if (!_fntFileHasInit) return;
  updateContentSizeWithTextureSize(_labelBMFontRenderer->getContentSize());
  _labelBMFontRendererAdaptDirty = true;
}

int TextBMFont::getStringLength() const {
  return _labelBMFontRenderer->getStringLength();
}

Node* TextBMFont::getVirtualRenderer() {
  return _labelBMFontRenderer;
}

Size TextBMFont::getVirtualRendererSize() const {
  return _labelBMFontRenderer != nullptr ? _labelBMFontRenderer->getContentSize() : Size::ZERO;
}

void TextBMFont::onSizeChanged() {
  Widget::onSizeChanged();
  _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers() {
  if (!_labelBMFontRendererAdaptDirty) return;
  fitLabel(_labelBMFontRenderer, _contentSize, _ignoreSize);
  _labelBMFontRendererAdaptDirty = false;
}

Widget* TextBMFont::createCloneInstance() {
  return create();
}

void TextBMFont::copySpecialProperties(Widget* widget) {
  auto* font = dynamic_cast<TextBMFont*>(widget);
  if (font == nullptr) return;
  // Font before text, as in create; if the source has no font yet, this call does nothing and the
  // text is only stored.
  setFntFile(font->_fntFileName);
  setString(font->_stringValue);
}

// The base class adds its own links first, and the label is appended to the same list.
void Text::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Widget::appendLinkedNodes(nodes);
  appendLinks(nodes, {_labelRenderer});
}

void TextAtlas::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Widget::appendLinkedNodes(nodes);
  appendLinks(nodes, {_labelAtlasRenderer});
}

void TextBMFont::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Widget::appendLinkedNodes(nodes);
  appendLinks(nodes, {_labelBMFontRenderer});
}

}  // namespace gx::ui
