/*
 * Wraps one inner Label that does the text work: text, font, alignment and effect settings go
 * straight to it and getters read them back, so the wrapper stores no copy. What it keeps is its
 * own node size, which can lag behind the label's. Calls that may alter the measured text set
 * _contentDirty, and the size is copied in visit() or on a size or bounding box query. The
 * factories allocate through create() and then run one of the init methods.
 */
#include "2d/LabelTTF.h"

#include <new>

#include "2d/Label.h"
#include "base/StringUtils.h"

namespace gx {

// If memory runs out, the nothrow new gives null, which the other factories check for and pass on.
// A finished label goes to the autorelease pool, so a caller that wants to keep it must retain it
// or add it to a parent.
LabelTTF* LabelTTF::create() {
  auto* label = new (std::nothrow) LabelTTF();
  if (label != nullptr) label->autorelease();
  return label;
}

LabelTTF* LabelTTF::create(const std::string& string, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
  LabelTTF* label = create();
  if (label != nullptr) label->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
  return label;
}

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& string,
                                             const FontDefinition& textDefinition) {
  LabelTTF* label = create();
  if (label != nullptr) label->initWithStringAndTextDefinition(string, textDefinition);
  return label;
}

void LabelTTF::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  appendLinks(nodes, {_renderLabel});
}

LabelTTF::LabelTTF() {
  _renderLabel = Label::create();
  // Anchored by its bottom left corner, the label covers the wrapper's box from (0, 0) once the
  // sizes match. The wrapper itself is placed by its centre.
  _renderLabel->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
  addChild(_renderLabel);
  setAnchorPoint(Vec2::ANCHOR_MIDDLE);
  // The text is drawn by a child, so colour and opacity set on the wrapper must cascade to show in
  // it.
  _cascadeColorEnabled = true;
  _cascadeOpacityEnabled = true;
}

void LabelTTF::copyInnerSize() {
  Node::setContentSize(_renderLabel->getContentSize());
}

bool LabelTTF::initWithString(const std::string& string, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
  _renderLabel->setString(string);
  _renderLabel->setSystemFontSize(fontSize);
  _renderLabel->setDimensions(dimensions.width, dimensions.height);
  _renderLabel->setAlignment(hAlignment, vAlignment);
  _renderLabel->setSystemFontName(fontName);
  // The size is only marked stale here; the wrapper takes it over at the next visit or query.
  _contentDirty = true;
  return true;
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& string,
                                               const FontDefinition& textDefinition) {
  _renderLabel->setFontDefinition(textDefinition);
  _renderLabel->setString(string);
  _contentDirty = true;
  return true;
}

void LabelTTF::setString(const std::string& label) {
  _renderLabel->setString(label);
  _contentDirty = true;
}

const std::string& LabelTTF::getString() const {
  return _renderLabel->getString();
}

void LabelTTF::setTextDefinition(const FontDefinition& theDefinition) {
  _renderLabel->setFontDefinition(theDefinition);
  _contentDirty = true;
}

const FontDefinition& LabelTTF::getTextDefinition() const {
  return _renderLabel->getFontDefinition();
}

void LabelTTF::enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur,
                            bool /*mustUpdateTexture*/) {
  // The opacity is scaled and cut to a whole byte: 0.5 gives 127.5, stored as 127. The blur loses
  // its fraction too, so 2.9 becomes 2.
  _renderLabel->enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(shadowOpacity * 255)), shadowOffset,
                             static_cast<int>(shadowBlur));
  _contentDirty = true;
}

void LabelTTF::disableShadow(bool /*mustUpdateTexture*/) {
  _renderLabel->disableEffect();
  _contentDirty = true;
}

void LabelTTF::enableStroke(const Color3B& strokeColor, float strokeSize, bool /*mustUpdateTexture*/) {
  // The cast drops the fraction: a size of 1.8 gives an outline of 1.
  _renderLabel->enableOutline(Color4B(strokeColor), static_cast<int>(strokeSize));
  _contentDirty = true;
}

void LabelTTF::disableStroke(bool /*mustUpdateTexture*/) {
  _renderLabel->disableEffect();
  _contentDirty = true;
}

void LabelTTF::setFontFillColor(const Color3B& tintColor, bool /*mustUpdateTexture*/) {
  // The inner label redraws its texture when the fill differs; the size does not change.
  _renderLabel->setTextColor(Color4B(tintColor));
}

TextHAlignment LabelTTF::getHorizontalAlignment() const {
  return _renderLabel->getHorizontalAlignment();
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment) {
  _renderLabel->setHorizontalAlignment(alignment);
  _contentDirty = true;
}

TextVAlignment LabelTTF::getVerticalAlignment() const {
  return _renderLabel->getVerticalAlignment();
}

void LabelTTF::setVerticalAlignment(TextVAlignment verticalAlignment) {
  _renderLabel->setVerticalAlignment(verticalAlignment);
  _contentDirty = true;
}

const Size& LabelTTF::getDimensions() const {
  return _renderLabel->getDimensions();
}

void LabelTTF::setDimensions(const Size& dim) {
  _renderLabel->setDimensions(dim.width, dim.height);
  _contentDirty = true;
}

float LabelTTF::getFontSize() const {
  return _renderLabel->getSystemFontSize();
}

void LabelTTF::setFontSize(float fontSize) {
  _renderLabel->setSystemFontSize(fontSize);
  _contentDirty = true;
}

const std::string& LabelTTF::getFontName() const {
  return _renderLabel->getSystemFontName();
}

void LabelTTF::setFontName(const std::string& fontName) {
  _renderLabel->setSystemFontName(fontName);
  _contentDirty = true;
}

void LabelTTF::setBlendFunc(const BlendFunc& blendFunc) {
  _renderLabel->setBlendFunc(blendFunc);
}

const BlendFunc& LabelTTF::getBlendFunc() const {
  return _renderLabel->getBlendFunc();
}

void LabelTTF::setFlippedX(bool flippedX) {
  _renderLabel->setScaleX(flippedX ? -1.0f : 1.0f);
}

void LabelTTF::setFlippedY(bool flippedY) {
  _renderLabel->setScaleY(flippedY ? -1.0f : 1.0f);
}

void LabelTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  if (_contentDirty) {
    // The size must be current before the base visit, because the centre anchor becomes an offset
    // worked out from it: at 100 by 20 the anchor lies at (50, 10).
    copyInnerSize();
    _contentDirty = false;
  }
  Node::visit(renderer, parentTransform, parentFlags);
}

// Copies on every call, whatever the flag says, and leaves the flag for visit() to clear. The cast
// is needed because the copy writes the node's size inside a const method. The base getter is
// named in full, since a plain call would come back here.
const Size& LabelTTF::getContentSize() const {
  const_cast<LabelTTF*>(this)->copyInnerSize();
  return Node::getContentSize();
}

Rect LabelTTF::getBoundingBox() const {
  const_cast<LabelTTF*>(this)->copyInnerSize();
  return Node::getBoundingBox();
}

std::string LabelTTF::getDescription() const {
  return StringUtils::format(
      "<LabelTTF | FontName = %s, FontSize = %f, Label = '%s'>", _renderLabel->getSystemFontName().c_str(),
      static_cast<double>(_renderLabel->getSystemFontSize()), _renderLabel->getString().c_str());
}

}  // namespace gx
