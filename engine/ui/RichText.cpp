#include "ui/RichText.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "2d/FontAtlas.h"
#include "2d/FontAtlasCache.h"
#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "base/StringUtils.h"
#include "host/TextDrawing.h"
#include "platform/Device.h"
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

// The width a one-line label of each suffix of a text would have, computed from the font's
// advances and kernings the way the label lays its letters out, so that cutting a long text
// into lines makes no label (and, for a system font, no texture) just to measure what is left.
// Texts with a line feed, or that are not UTF-8, are not measured so (the caller makes labels).
class SuffixWidths {
 public:
  SuffixWidths() = default;
  SuffixWidths(const SuffixWidths&) = delete;
  SuffixWidths& operator=(const SuffixWidths&) = delete;
  ~SuffixWidths() {
    if (_atlas != nullptr) FontAtlasCache::releaseFontAtlas(_atlas);
  }

  bool init(const std::string& text, const std::string& fontName, float fontSize) {
    if (text.find('\n') != std::string::npos || !StringUtils::UTF8ToUTF16(text, _units)) return false;
    _scale = Director::getInstance()->getContentScaleFactor();
    if (FileUtils::getInstance()->isFileExist(fontName)) return initTrueType(fontName, fontSize);
    return initSystem(fontName, fontSize);
  }

  // The width of the text from its character `first` (UTF-8 characters) to its end.
  float widthFrom(int first) const {
    return _atlas != nullptr ? trueTypeWidthFrom(_unitOfCharacter[static_cast<size_t>(first)]) : systemWidthFrom(first);
  }

 private:
  bool initTrueType(const std::string& fontName, float fontSize) {
    // The configuration a label made with this font file and size uses.
    _atlas = FontAtlasCache::getFontAtlasTTF(TTFConfig(fontName.c_str(), static_cast<int>(fontSize)));
    if (_atlas == nullptr) return false;
    _atlas->prepareLetterDefinitions(_units);
    _kernings.assign(_units.size(), 0);
    if (!_units.empty()) _atlas->getFont()->fillHorizontalKerning(_units, _kernings.data());
    for (size_t unit = 0; unit < _units.size(); ++unit) {
      // A surrogate pair is one character in two units.
      if (unit > 0 && _units[unit] >= 0xDC00 && _units[unit] <= 0xDFFF) continue;
      _unitOfCharacter.push_back(unit);
    }
    _unitOfCharacter.push_back(_units.size());
    return true;
  }

  bool initSystem(const std::string& fontName, float fontSize) {
    // The font a system-font label asks the device for: the name without folder or extension,
    // at the whole size.
    const float size = static_cast<float>(static_cast<int32_t>(fontSize));
    _font = host::Font::named(std::filesystem::path(fontName).filename().replace_extension().string(), size);
    if (!_font) _font = host::Font::system(size);
    if (!_font) return false;
    // The code points of the UTF-16 units (a surrogate pair is one).
    for (size_t unit = 0; unit < _units.size(); ++unit) {
      char32_t codePoint = _units[unit];
      if (codePoint >= 0xD800 && codePoint <= 0xDBFF && unit + 1 < _units.size()) {
        codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (_units[unit + 1] - 0xDC00);
        unit += 1;
      }
      _codePoints.push_back(codePoint);
    }
    _glyphs.reserve(_codePoints.size());
    for (char32_t codePoint : _codePoints) _glyphs.push_back(_font->glyphFor(codePoint));
    return true;
  }

  // As the label's letter layout: letters without a glyph take no room, each other letter
  // ends at the pen plus its kerning and advance, and a last letter wider than its advance
  // widens the line.
  float trueTypeWidthFrom(size_t first) const {
    float pen = 0.0f;
    float longest = 0.0f;
    int lastAdvance = 0;
    float lastWidth = 0.0f;
    FontLetterDefinition letter;
    for (size_t unit = first; unit < _units.size(); ++unit) {
      if (!_atlas->getLetterDefinitionForChar(_units[unit], letter) || !letter.valid) continue;
      const int kerning = unit == first ? 0 : _kernings[unit];
      const float end = pen + static_cast<float>(kerning + letter.xAdvance);
      longest = std::max(longest, end);
      pen = end;
      lastAdvance = letter.xAdvance;
      lastWidth = letter.width * _scale;
    }
    float width = longest;
    if (static_cast<float>(lastAdvance) < lastWidth) width = longest - static_cast<float>(lastAdvance) + lastWidth;
    return width / _scale;
  }

  // As the device's text layout: advances and kernings from the first character, trailing
  // blanks not counted, rounded up to whole pixels and no wider than a text bitmap can be.
  float systemWidthFrom(int first) const {
    size_t end = _codePoints.size();
    const auto begin = static_cast<size_t>(first);
    while (end > begin && _codePoints[end - 1] == U' ') --end;
    float width = 0.0f;
    for (size_t i = begin; i < end; ++i) {
      width += _font->advance(_glyphs[i]);
      if (i > begin) width += _font->kerning(_glyphs[i - 1], _glyphs[i]);
    }
    const int pixels = static_cast<int>(std::min(std::ceil(width), static_cast<float>(Device::kMaxTextBitmapSide)));
    return static_cast<float>(pixels) / _scale;
  }

  float _scale = 1.0f;
  // TrueType: the atlas (one reference held), the text's UTF-16 units, the kerning before each
  // unit, and the unit where each character starts (one past the end last).
  FontAtlas* _atlas = nullptr;
  std::u16string _units;
  std::vector<int> _kernings;
  std::vector<size_t> _unitOfCharacter;
  // System font: the font, and the text's code points and glyphs.
  std::unique_ptr<host::Font> _font;
  std::u32string _codePoints;
  std::vector<uint32_t> _glyphs;
};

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
  Label* whole = makeTextLabel(text, fontName, fontSize);
  if (whole == nullptr) return;
  const int count = StringUtils::getCharacterCountInUTF8String(text);
  // What is left of the text, from character `first` on, is cut again on each new line; its
  // width comes from the font's advances (or, for a text they cannot measure, from a label).
  SuffixWidths suffixes;
  bool measured = false;
  int first = 0;
  for (;;) {
    const int left = count - first;
    const std::string rest = first == 0 ? text
                                        : Helper::getSubStringOfUTF8String(text, static_cast<std::string::size_type>(first),
                                                                           static_cast<std::string::size_type>(left));
    float width = 0.0f;
    if (first == 0) {
      width = whole->getContentSize().width;
    } else if (measured) {
      width = suffixes.widthFrom(first);
    } else {
      whole = makeTextLabel(rest, fontName, fontSize);
      if (whole == nullptr) return;
      width = whole->getContentSize().width;
    }
    _leftSpaceWidth -= width;
    if (_leftSpaceWidth >= 0.0f) {
      Label* label = first == 0 || !measured ? whole : makeTextLabel(rest, fontName, fontSize);
      if (label == nullptr) return;
      tint(label, color, opacity);
      pushToContainer(label);
      return;
    }
    // Cut by character count, as if every character were as wide as the average.
    int fit = charactersThatFit(left, _leftSpaceWidth, width);
    // Nothing fits on a line that is still empty (no width, or a character wider than the
    // line): one character goes there all the same, so every pass places something.
    if (fit == 0 && _elementRenders.back().empty()) fit = std::min(1, left);
    if (fit > 0) {
      const std::string head = Helper::getSubStringOfUTF8String(rest, 0, static_cast<std::string::size_type>(fit));
      if (Label* piece = makeTextLabel(head, fontName, fontSize)) {
        tint(piece, color, opacity);
        pushToContainer(piece);
      }
    }
    if (fit == left) return;
    addNewLine();
    if (first == 0) measured = suffixes.init(text, fontName, fontSize);
    first += fit;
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
