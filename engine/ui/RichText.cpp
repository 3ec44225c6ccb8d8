#include "ui/RichText.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include <utf8.h>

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

constexpr int kRichTextRendererZOrder = 1;

// The font of a text element. A font name that names a file is a TrueType font, any other a
// system font; the file is looked for once per element, not once per label.
struct TextFont {
  TextFont(const std::string& fontName, float fontSize)
      : name(fontName), size(fontSize), trueType(FileUtils::getInstance()->isFileExist(fontName)) {}

  // A one-line label of the text; null when the font file does not load.
  Label* label(const std::string& text) const {
    if (trueType) {
      return Label::createWithTTF(text, name, size, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
    }
    return Label::createWithSystemFont(text, name, size, Size::ZERO, TextHAlignment::LEFT,
                                       TextVAlignment::TOP);
  }

  const std::string& name;
  float size;
  bool trueType;
};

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
// into lines makes no label (and, for a system font, no texture) just to measure it. Texts
// with a line feed or a zero byte (where a label's text ends), or that are not UTF-8, are not
// measured so (the caller makes labels).
class SuffixWidths {
 public:
  SuffixWidths() = default;
  SuffixWidths(const SuffixWidths&) = delete;
  SuffixWidths& operator=(const SuffixWidths&) = delete;
  ~SuffixWidths() {
    if (_atlas != nullptr) FontAtlasCache::releaseFontAtlas(_atlas);
  }

  bool init(const std::string& text, const TextFont& font) {
    if (text.find_first_of(std::string("\n\0", 2)) != std::string::npos ||
        !StringUtils::UTF8ToUTF16(text, _units)) {
      return false;
    }
    _text = text;
    // Well-formed from here on: each character's first byte, first UTF-16 unit and code point.
    size_t unit = 0;
    for (auto byte = text.begin(); byte != text.end();) {
      _characterByte.push_back(static_cast<size_t>(byte - text.begin()));
      _unitOfCharacter.push_back(unit);
      const char32_t codePoint = utf8::unchecked::next(byte);
      _codePoints.push_back(codePoint);
      unit += codePoint > 0xFFFF ? 2 : 1;  // beyond U+FFFF: a surrogate pair
    }
    _characterByte.push_back(text.size());
    _unitOfCharacter.push_back(unit);
    _scale = Director::getInstance()->getContentScaleFactor();
    return font.trueType ? initTrueType(font.name, font.size) : initSystem(font.name, font.size);
  }

  int characterCount() const { return static_cast<int>(_characterByte.size()) - 1; }

  // Characters first .. first + count - 1 of the text.
  std::string characters(int first, int count) const {
    const size_t begin = _characterByte[static_cast<size_t>(first)];
    return _text.substr(begin, _characterByte[static_cast<size_t>(first + count)] - begin);
  }

  // The width of the text from its character `first` to its end.
  float widthFrom(int first) const {
    return _atlas != nullptr ? trueTypeWidthFrom(_unitOfCharacter[static_cast<size_t>(first)])
                             : systemWidthFrom(static_cast<size_t>(first));
  }

 private:
  // One UTF-16 unit as the label's letter layout sees it.
  struct Letter {
    bool valid = false;  // has a glyph: letters without one take no room
    int kerning = 0;     // against the unit before
    int advance = 0;
    float width = 0.0f;    // of its glyph, pixels
    int64_t end = 0;       // where it ends with the whole text laid out from 0 (exact in integers)
    int64_t furthest = 0;  // the furthest end of the valid letters from this one on
    bool anyValidFromHere = false;
    size_t lastValid = 0;  // the last valid letter from this one on
  };

  bool initTrueType(const std::string& fontName, float fontSize) {
    // The configuration a label made with this font file and size uses.
    _atlas = FontAtlasCache::getFontAtlasTTF(TTFConfig(fontName.c_str(), static_cast<int>(fontSize)));
    if (_atlas == nullptr) return false;
    _atlas->prepareLetterDefinitions(_units);
    std::vector<int> kernings(_units.size(), 0);
    if (!_units.empty()) _atlas->getFont()->fillHorizontalKerning(_units, kernings.data());
    _letters.resize(_units.size());
    int64_t pen = 0;
    FontLetterDefinition definition;
    for (size_t unit = 0; unit < _units.size(); ++unit) {
      Letter& letter = _letters[unit];
      letter.valid = _atlas->getLetterDefinitionForChar(_units[unit], definition) && definition.valid;
      letter.kerning = kernings[unit];
      letter.advance = definition.xAdvance;
      letter.width = definition.width * _scale;
      if (letter.valid) pen += letter.kerning + letter.advance;
      letter.end = pen;
    }
    for (size_t unit = _units.size(); unit-- > 0;) {
      Letter& letter = _letters[unit];
      const Letter* next = unit + 1 < _units.size() ? &_letters[unit + 1] : nullptr;
      letter.anyValidFromHere = letter.valid || (next != nullptr && next->anyValidFromHere);
      letter.furthest = next != nullptr && next->anyValidFromHere ? next->furthest : letter.end;
      if (letter.valid) letter.furthest = std::max(letter.furthest, letter.end);
      letter.lastValid = next != nullptr && next->anyValidFromHere ? next->lastValid : unit;
    }
    return true;
  }

  bool initSystem(const std::string& fontName, float fontSize) {
    // The font a system-font label asks the device for: the name without folder or extension,
    // at the whole size.
    const float size = static_cast<float>(static_cast<int32_t>(fontSize));
    _font = host::Font::named(std::filesystem::path(fontName).filename().replace_extension().string(), size);
    if (!_font) _font = host::Font::system(size);
    if (!_font) return false;
    uint32_t previous = 0;
    for (const char32_t codePoint : _codePoints) {
      const uint32_t glyph = _font->glyphFor(codePoint);
      _blank.push_back(codePoint == U' ');
      _advances.push_back(_font->advance(glyph));
      _kerningsBefore.push_back(_advances.size() > 1 ? _font->kerning(previous, glyph) : 0.0f);
      previous = glyph;
    }
    return true;
  }

  // As the label lays a suffix out from pen 0: each valid letter ends at the pen plus its
  // kerning (none for the suffix's first unit) and advance; the line is as long as the
  // furthest end, and a last letter wider than its advance widens it. Integer pens are exact.
  float trueTypeWidthFrom(size_t first) const {
    if (first >= _letters.size() || !_letters[first].anyValidFromHere) return 0.0f;
    const Letter& head = _letters[first];
    const int64_t before = first > 0 ? _letters[first - 1].end : 0;
    const int64_t dropped = head.valid ? head.kerning : 0;
    const auto longest = static_cast<float>(std::max<int64_t>(0, head.furthest - before - dropped));
    const Letter& last = _letters[head.lastValid];
    if (static_cast<float>(last.advance) < last.width) {
      return (longest - static_cast<float>(last.advance) + last.width) / _scale;
    }
    return longest / _scale;
  }

  // As the device's text layout: advances and kernings from the first character, in that
  // order, blanks at the end not counted, rounded up to whole pixels and no wider than a text
  // bitmap can be.
  float systemWidthFrom(size_t first) const {
    size_t end = _advances.size();
    while (end > first && _blank[end - 1]) --end;
    float width = 0.0f;
    for (size_t i = first; i < end; ++i) {
      width += _advances[i];
      if (i > first) width += _kerningsBefore[i];
    }
    const int pixels =
        static_cast<int>(std::min(std::ceil(width), static_cast<float>(Device::kMaxTextBitmapSide)));
    return static_cast<float>(pixels) / _scale;
  }

  std::string _text;
  std::u16string _units;
  // Per character: where its bytes and its units start (one past the end last), its code point.
  std::vector<size_t> _characterByte;
  std::vector<size_t> _unitOfCharacter;
  std::vector<char32_t> _codePoints;
  float _scale = 1.0f;
  // TrueType: the atlas (one reference held), the letters.
  FontAtlas* _atlas = nullptr;
  std::vector<Letter> _letters;
  // System font: per character, its advance, the kerning before it and whether it is a blank.
  std::unique_ptr<host::Font> _font;
  std::vector<float> _advances;
  std::vector<float> _kerningsBefore;
  std::vector<bool> _blank;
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

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity,
                                         const std::string& text, const std::string& fontName,
                                         float fontSize) {
  return gx::create<RichElementText>(
      [&](RichElementText* element) { return element->init(tag, color, opacity, text, fontName, fontSize); });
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
  return gx::create<RichElementImage>(
      [&](RichElementImage* element) { return element->init(tag, color, opacity, filePath); });
}

bool RichElementImage::init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath) {
  if (!RichElement::init(tag, color, opacity)) return false;
  _filePath = filePath;
  return true;
}

RichElementCustomNode::~RichElementCustomNode() = default;

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, uint8_t opacity,
                                                     Node* customNode) {
  return gx::create<RichElementCustomNode>(
      [&](RichElementCustomNode* element) { return element->init(tag, color, opacity, customNode); });
}

bool RichElementCustomNode::init(int tag, const Color3B& color, uint8_t opacity, Node* customNode) {
  if (customNode == nullptr || !RichElement::init(tag, color, opacity)) return false;
  _customNode = customNode;
  return true;
}

// ---------------------------------------------------------------------------
// The widget
// ---------------------------------------------------------------------------

RichText::RichText() = default;

RichText::~RichText() = default;

RichText* RichText::create() {
  return gx::create<RichText>([](RichText* made) { return made->init(); });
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

bool RichText::canListElement(RichElement* element, const char* what) const {
  if (element == nullptr) return false;
  if (element->_type != RichElement::Type::CUSTOM) return true;
  // The element holds its node and this widget the element: a node that holds this widget would
  // make a circle of references.
  return canLink(static_cast<RichElementCustomNode*>(element)->_customNode, what);
}

void RichText::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Widget::appendLinkedNodes(nodes);
  appendLinks(nodes, {_elementRenderersContainer});
  _customNodes.appendTo(nodes);
}

void RichText::elementsChanged() {
  std::vector<Node*> nodes;
  for (RichElement* element : _richElements) {
    if (element->_type != RichElement::Type::CUSTOM) continue;
    if (Node* node = static_cast<RichElementCustomNode*>(element)->_customNode) nodes.push_back(node);
  }
  _customNodes.assign(nodes);
  _formatTextDirty = true;
}

void RichText::insertElement(RichElement* element, int index) {
  if (index < 0 || index > static_cast<int>(_richElements.size())) return;
  if (!canListElement(element, "RichText::insertElement: the custom node")) return;
  _richElements.insert(index, element);
  elementsChanged();
}

void RichText::pushBackElement(RichElement* element) {
  if (!canListElement(element, "RichText::pushBackElement: the custom node")) return;
  _richElements.pushBack(element);
  elementsChanged();
}

void RichText::removeElement(int index) {
  if (index < 0 || index >= static_cast<int>(_richElements.size())) return;
  _richElements.erase(index);
  elementsChanged();
}

void RichText::removeElement(RichElement* element) {
  _richElements.eraseObject(element);
  elementsChanged();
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
  // An element is placed by its class; a bare element (a script may make one) is of no kind
  // and places nothing, whatever its type field says.
  for (RichElement* element : _richElements) {
    switch (element->_type) {
      case RichElement::Type::TEXT: {
        auto* text = dynamic_cast<RichElementText*>(element);
        if (text == nullptr) break;
        if (_ignoreSize) {
          if (Label* label = TextFont(text->_fontName, text->_fontSize).label(text->_text)) {
            tint(label, element->_color, element->_opacity);
            pushToContainer(label);
          }
        } else {
          handleTextRenderer(text->_text, text->_fontName, text->_fontSize, element->_color,
                             element->_opacity);
        }
        break;
      }
      case RichElement::Type::IMAGE:
        if (auto* image = dynamic_cast<RichElementImage*>(element)) {
          handleImageRenderer(image->_filePath, element->_color, element->_opacity);
        }
        break;
      case RichElement::Type::CUSTOM: {
        auto* custom = dynamic_cast<RichElementCustomNode*>(element);
        Node* node = custom != nullptr ? custom->_customNode.get() : nullptr;
        if (node == nullptr || !canPlaceCustomNode(node)) break;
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

bool RichText::canPlaceCustomNode(Node* node) const {
  const bool placed = std::any_of(_elementRenders.begin(), _elementRenders.end(),
                                  [node](const Vector<Node*>& line) { return line.getIndex(node) != -1; });
  if (node->getParent() != nullptr || placed) {
    log("RichText: a custom node with a parent elsewhere, or shown by an earlier element, is left out");
    return false;
  }
  return _elementRenderersContainer->canLink(node, "RichText: the custom node");
}

void RichText::pushToContainer(Node* renderer) {
  if (_elementRenders.empty()) return;
  _elementRenders.back().pushBack(renderer);
}

void RichText::handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                                  const Color3B& color, uint8_t opacity) {
  // What is left of the text is cut again on each new line. Its width comes from the font's
  // advances, or, for a text they cannot measure, from a label of it.
  const TextFont font(fontName, fontSize);
  SuffixWidths suffixes;
  const bool measured = suffixes.init(text, font);
  const int count = measured ? suffixes.characterCount() : StringUtils::getCharacterCountInUTF8String(text);
  auto characters = [&](const std::string& rest, int first, int length) {
    return measured ? suffixes.characters(first, length)
                    : Helper::getSubStringOfUTF8String(rest, 0, static_cast<std::string::size_type>(length));
  };
  int first = 0;
  for (;;) {
    const int left = count - first;
    std::string rest;  // what is left, made when a label needs it
    Label* label = nullptr;
    float width = 0.0f;
    if (measured) {
      width = suffixes.widthFrom(first);
    } else {
      rest = first == 0 ? text
                        : Helper::getSubStringOfUTF8String(text, static_cast<std::string::size_type>(first),
                                                           static_cast<std::string::size_type>(left));
      label = font.label(rest);
      if (label == nullptr) return;
      width = label->getContentSize().width;
    }
    _leftSpaceWidth -= width;
    if (_leftSpaceWidth >= 0.0f) {
      if (label == nullptr) label = font.label(characters(rest, first, left));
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
      Label* piece = font.label(characters(rest, first, fit));
      if (piece == nullptr) return;
      tint(piece, color, opacity);
      pushToContainer(piece);
    }
    if (fit == left) return;
    addNewLine();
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
      _elementRenderersContainer->addChild(renderer, kRichTextRendererZOrder);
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
        _elementRenderersContainer->addChild(renderer, kRichTextRendererZOrder);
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
