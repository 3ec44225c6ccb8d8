#include "ui/RichText.h"

#include <algorithm>
#include <cmath>

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/StringUtils.h"
#include "platform/FileUtils.h"
#include "ui/Helper.h"
#include "ui/WidgetSupport.h"

namespace gx::ui {

namespace {

constexpr int kRendererZOrder = 1;

// A font name that names a file is a TrueType font; any other a system font. Null when the
// font file does not load.
Label* makeTextLabel(const std::string& text, const std::string& fontName, float fontSize) {
  if (FileUtils::getInstance()->isFileExist(fontName)) {
    return Label::createWithTTF(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
  }
  return Label::createWithSystemFont(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT,
                                     TextVAlignment::TOP);
}

void tint(Node* renderer, const Color3B& color, uint8_t opacity) {
  renderer->setColor(color);
  renderer->setOpacity(opacity);
}

// How many of `count` equal-width characters fit in the width that was free before a text of
// width `width` overflowed it by -leftSpace: evaluated in single precision in this order, as
// stored layouts have always been cut.
int charactersThatFit(int count, float leftSpace, float width) {
  const float share = (leftSpace / width + 1.0f) * static_cast<float>(count);
  if (!(share > 0.0f)) return 0;  // also NaN
  return std::min(static_cast<int>(share), count);
}

}  // namespace

// ---------------------------------------------------------------------------
// Elements
// ---------------------------------------------------------------------------

bool RichElement::init(int tag, const Color3B& color, uint8_t opacity) {
  _tag = tag;
  _color = color;
  _opacity = opacity;
  return true;
}

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                         const std::string& fontName, float fontSize) {
  return createInitialised<RichElementText>([&](RichElementText* element) {
    return element->init(tag, color, opacity, text, fontName, fontSize);
  });
}

bool RichElementText::init(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                           const std::string& fontName, float fontSize) {
  if (!RichElement::init(tag, color, opacity)) return false;
  _text = text;
  _fontName = fontName;
  _fontSize = fontSize;
  return true;
}

RichElementImage* RichElementImage::create(int tag, const Color3B& color, uint8_t opacity,
                                           const std::string& filePath) {
  return createInitialised<RichElementImage>(
      [&](RichElementImage* element) { return element->init(tag, color, opacity, filePath); });
}

bool RichElementImage::init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath) {
  if (!RichElement::init(tag, color, opacity)) return false;
  _filePath = filePath;
  return true;
}

RichElementCustomNode::~RichElementCustomNode() {
  if (_customNode != nullptr) _customNode->release();
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, uint8_t opacity,
                                                     Node* customNode) {
  return createInitialised<RichElementCustomNode>(
      [&](RichElementCustomNode* element) { return element->init(tag, color, opacity, customNode); });
}

bool RichElementCustomNode::init(int tag, const Color3B& color, uint8_t opacity, Node* customNode) {
  if (customNode == nullptr || !RichElement::init(tag, color, opacity)) return false;
  customNode->retain();
  if (_customNode != nullptr) _customNode->release();
  _customNode = customNode;
  return true;
}

// ---------------------------------------------------------------------------
// The widget
// ---------------------------------------------------------------------------

RichText::RichText() = default;

RichText::~RichText() = default;

RichText* RichText::create() {
  return createInitialised<RichText>();
}

bool RichText::init() {
  return Widget::init();
}

std::string RichText::getDescription() const {
  return "RichText";
}

void RichText::initRenderer() {
  _elementRenderersContainer = Node::create();
  _elementRenderersContainer->setAnchorPoint(Vec2(0.5f, 0.5f));
  addProtectedChild(_elementRenderersContainer, 0, -1);
}

void RichText::insertElement(RichElement* element, int index) {
  if (element == nullptr || index < 0 || index > static_cast<int>(_richElements.size())) return;
  _richElements.insert(index, element);
  _formatTextDirty = true;
}

void RichText::pushBackElement(RichElement* element) {
  if (element == nullptr) return;
  _richElements.pushBack(element);
  _formatTextDirty = true;
}

void RichText::removeElement(int index) {
  if (index < 0 || index >= static_cast<int>(_richElements.size())) return;
  _richElements.erase(index);
  _formatTextDirty = true;
}

void RichText::removeElement(RichElement* element) {
  _richElements.eraseObject(element);
  _formatTextDirty = true;
}

void RichText::setAnchorPoint(const Vec2& point) {
  Widget::setAnchorPoint(point);
  if (_elementRenderersContainer != nullptr) _elementRenderersContainer->setAnchorPoint(point);
}

Size RichText::getVirtualRendererSize() const {
  return _elementRenderersContainer != nullptr ? _elementRenderersContainer->getContentSize() : Size::ZERO;
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
  if (_ignoreSize == ignore) return;
  _formatTextDirty = true;
  Widget::ignoreContentAdaptWithSize(ignore);
}

void RichText::adaptRenderers() {
  formatText();
}

// ---------------------------------------------------------------------------
// The rebuild
// ---------------------------------------------------------------------------

void RichText::formatText() {
  if (!_formatTextDirty) return;
  _elementRenderersContainer->removeAllChildren();
  _elementRenders.clear();
  addNewLine();
  for (RichElement* element : _richElements) {
    switch (element->_type) {
      case RichElement::Type::TEXT: {
        auto* text = static_cast<RichElementText*>(element);
        if (_ignoreSize) {
          if (Label* label = makeTextLabel(text->_text, text->_fontName, text->_fontSize)) {
            tint(label, element->_color, element->_opacity);
            pushToContainer(label);
          }
        } else {
          handleTextRenderer(text->_text, text->_fontName, text->_fontSize, element->_color, element->_opacity);
        }
        break;
      }
      case RichElement::Type::IMAGE:
        handleImageRenderer(static_cast<RichElementImage*>(element)->_filePath, element->_color, element->_opacity);
        break;
      case RichElement::Type::CUSTOM: {
        Node* node = static_cast<RichElementCustomNode*>(element)->_customNode;
        if (node == nullptr) break;
        if (_ignoreSize) {
          tint(node, element->_color, element->_opacity);
          pushToContainer(node);
        } else {
          handleCustomRenderer(node);
        }
        break;
      }
    }
  }
  formarRenderers();
  _formatTextDirty = false;
}

void RichText::addNewLine() {
  _leftSpaceWidth = _customSize.width;
  _elementRenders.emplace_back();
}

void RichText::pushToContainer(Node* renderer) {
  if (_elementRenders.empty()) return;
  _elementRenders.back().pushBack(renderer);
}

void RichText::handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                                  const Color3B& color, uint8_t opacity) {
  std::string rest = text;
  for (;;) {
    Label* whole = makeTextLabel(rest, fontName, fontSize);
    if (whole == nullptr) return;
    const float width = whole->getContentSize().width;
    _leftSpaceWidth -= width;
    if (_leftSpaceWidth >= 0.0f) {
      tint(whole, color, opacity);
      pushToContainer(whole);
      return;
    }
    // Cut by character count, as if every character were as wide as the average.
    const int count = StringUtils::getCharacterCountInUTF8String(rest);
    int fit = charactersThatFit(count, _leftSpaceWidth, width);
    // Nothing fits on a line that is still empty (no width, or a character wider than the
    // line): one character goes there all the same, so every pass places something.
    if (fit == 0 && _elementRenders.back().empty()) fit = std::min(1, count);
    const std::string head = Helper::getSubStringOfUTF8String(rest, 0, static_cast<std::string::size_type>(fit));
    std::string tail = Helper::getSubStringOfUTF8String(rest, static_cast<std::string::size_type>(fit),
                                                        static_cast<std::string::size_type>(count - fit));
    if (fit > 0) {
      if (Label* piece = makeTextLabel(head, fontName, fontSize)) {
        tint(piece, color, opacity);
        pushToContainer(piece);
      }
    }
    if (tail.empty()) return;
    addNewLine();
    rest = std::move(tail);
  }
}

void RichText::handleImageRenderer(const std::string& filePath, const Color3B& color, uint8_t opacity) {
  Sprite* sprite = Sprite::create(filePath);
  if (sprite == nullptr) return;
  if (_ignoreSize) {
    tint(sprite, color, opacity);
    pushToContainer(sprite);
  } else {
    handleCustomRenderer(sprite);
  }
}

void RichText::handleCustomRenderer(Node* renderer) {
  const float width = renderer->getContentSize().width;
  _leftSpaceWidth -= width;
  if (_leftSpaceWidth < 0.0f) {
    addNewLine();
    pushToContainer(renderer);
    _leftSpaceWidth -= width;
  } else {
    pushToContainer(renderer);
  }
}

void RichText::formarRenderers() {
  if (_ignoreSize) {
    float x = 0.0f;
    float height = 0.0f;
    for (Node* renderer : _elementRenders.front()) {
      renderer->setAnchorPoint(Vec2::ZERO);
      renderer->setPosition(Vec2(x, 0.0f));
      _elementRenderersContainer->addChild(renderer, kRendererZOrder);
      const Size& size = renderer->getContentSize();
      x += size.width;
      height = std::max(height, size.height);
    }
    _elementRenderersContainer->setContentSize(Size(x, height));
  } else {
    std::vector<float> lineHeights;
    lineHeights.reserve(_elementRenders.size());
    for (const Vector<Node*>& line : _elementRenders) {
      float height = 0.0f;
      for (Node* renderer : line) height = std::max(height, renderer->getContentSize().height);
      lineHeights.push_back(height);
    }
    float y = _customSize.height;
    for (size_t i = 0; i < _elementRenders.size(); ++i) {
      y -= _verticalSpace + lineHeights[i];
      float x = 0.0f;
      for (Node* renderer : _elementRenders[i]) {
        renderer->setAnchorPoint(Vec2::ZERO);
        renderer->setPosition(Vec2(x, y));
        _elementRenderersContainer->addChild(renderer, kRendererZOrder);
        x += renderer->getContentSize().width;
      }
    }
    _elementRenderersContainer->setContentSize(_contentSize);
  }
  _elementRenders.clear();

  setContentSize(_ignoreSize ? _elementRenderersContainer->getContentSize() : _customSize);
  updateContentSizeWithTextureSize(_contentSize);
  _elementRenderersContainer->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
}

}  // namespace gx::ui
