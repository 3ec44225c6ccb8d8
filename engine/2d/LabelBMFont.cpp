/*
 * Wraps a Label in a plain node and passes text, layout, colour and blending calls on to it. The
 * constructor creates the inner label, so it exists before an initialiser or setter runs. The
 * text, alignment, width and line-break setters end with copyInnerSize, which brings the label's
 * size over to the node, and getContentSize repeats that copy on each read, so changes made
 * directly on the inner label are seen too.
 */
#include "2d/LabelBMFont.h"

#include <new>

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/RefPtr.h"
#include "base/StringUtils.h"

namespace gx {

LabelBMFont* LabelBMFont::create() {
  auto* label = new (std::nothrow) LabelBMFont();
  // No initialiser runs, so the label has no font file yet. The caller must retain it or add it to
  // a parent to keep it.
  if (label != nullptr) label->autorelease();
  return label;
}

LabelBMFont* LabelBMFont::create(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
  return createFrom(new (std::nothrow) LabelBMFont(), [&](LabelBMFont* label) {
    return label->initWithString(str, fntFile, width, alignment, imageOffset);
  });
}

void LabelBMFont::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  appendLinks(nodes, {_label});
}

LabelBMFont::LabelBMFont() {
  _label = Label::create();
  // Puts the inner label's corner on the wrapper's origin, so that with equal sizes both cover the
  // same area.
  _label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
  addChild(_label);
  setAnchorPoint(Vec2::ANCHOR_MIDDLE);
  // No method here forwards opacity; it reaches the inner label through the cascade from parent to
  // child.
  _cascadeOpacityEnabled = true;
}

void LabelBMFont::copyInnerSize() {
  Node::setContentSize(_label->getContentSize());
}

bool LabelBMFont::initWithString(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
  // The font comes first: if it fails, neither the file name nor the text has been touched.
  if (!_label->setBMFontFilePath(fntFile, imageOffset)) return false;
  _fntFile = fntFile;
  _label->setMaxLineWidth(width);
  _label->setAlignment(alignment);
  _label->setString(str);
  // Copied last, once width, alignment and text have all had their effect on the size.
  copyInnerSize();
  return true;
}

void LabelBMFont::setString(const std::string& newString) {
  _label->setString(newString);
  copyInnerSize();
}

const std::string& LabelBMFont::getString() const {
  return _label->getString();
}

void LabelBMFont::setAlignment(TextHAlignment alignment) {
  _label->setAlignment(alignment);
  copyInnerSize();
}

void LabelBMFont::setWidth(float width) {
  _label->setMaxLineWidth(width);
  copyInnerSize();
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
  _label->setLineBreakWithoutSpace(breakWithoutSpace);
  copyInnerSize();
}

void LabelBMFont::setFntFile(const std::string& fntFile, const Vec2& imageOffset) {
  // Only the name is compared, so the same file with another offset returns here.
  if (fntFile == _fntFile) return;
  _fntFile = fntFile;
  _label->setBMFontFilePath(fntFile, imageOffset);
}

Sprite* LabelBMFont::getLetter(int index) {
  return _label->getLetter(index);
}

Node* LabelBMFont::getChildByTag(int tag) const {
  // The tag is read as a letter index, so the inner label itself cannot be found this way.
  return _label->getLetter(tag);
}

void LabelBMFont::setBlendFunc(const BlendFunc& blendFunc) {
  _label->setBlendFunc(blendFunc);
}

const BlendFunc& LabelBMFont::getBlendFunc() const {
  return _label->getBlendFunc();
}

void LabelBMFont::setColor(const Color3B& color) {
  _label->setColor(color);
}

void LabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB) {
  _label->setOpacityModifyRGB(isOpacityModifyRGB);
  // The inner label is usually among the children as well; its second call returns early because
  // the value is already set.
  for (Node* child : _children) child->setOpacityModifyRGB(isOpacityModifyRGB);
}

bool LabelBMFont::isOpacityModifyRGB() const {
  return _label->isOpacityModifyRGB();
}

const Size& LabelBMFont::getContentSize() const {
  // The cast lets a const read refresh the stored size before it is returned.
  const_cast<LabelBMFont*>(this)->copyInnerSize();
  return Node::getContentSize();
}

Rect LabelBMFont::getBoundingBox() const {
  return Node::getBoundingBox();
}

std::string LabelBMFont::getDescription() const {
  return StringUtils::format("<LabelBMFont | Tag = %d, Label = '%s'>", _tag, _label->getString().c_str());
}

}  // namespace gx
