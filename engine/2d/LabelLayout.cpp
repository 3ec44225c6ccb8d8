// Label layout: from the text of an atlas label to positioned letters and their quads. The
// arithmetic runs in pixels and the results are stored in points.
#include <algorithm>
#include <cmath>
#include <climits>

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/StringUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace gx {

namespace {

// Later pages start with room for 29 quads.
constexpr ssize_t kPageQuadCapacity = 29;
// A word is rarely longer than this.
constexpr size_t kWordReserve = 25;

float layoutScaleFactor() {
  return Director::getInstance()->getContentScaleFactor();
}

// Whole lines of `lineHeight` in `height`; 0 for a line height of 0 or below (or one that is
// not a number), never an overflowing conversion.
int wholeLines(float height, float lineHeight) {
  if (!(lineHeight > 0) || !(height > 0)) return 0;
  const double lines = std::floor(static_cast<double>(height) / lineHeight);
  return lines >= INT_MAX ? INT_MAX : static_cast<int>(lines);
}

void appendUnits(std::vector<char16_t>& to, const std::vector<char16_t>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// ---------------------------------------------------------------------------
// Label's steps
// ---------------------------------------------------------------------------

void Label::alignText() {
  if (_fontAtlas == nullptr || _currentUTF16String.empty()) {
    setContentSize(Size::ZERO);
    return;
  }
  for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->removeAllQuads();
  _fontAtlas->prepareLetterDefinitions(_currentUTF16String);

  // One batch node per page the label does not have yet.
  const auto pageCount = static_cast<size_t>(_fontAtlas->getTextures().size());
  for (size_t page = _batchNodes.size(); page < pageCount; ++page) {
    SpriteBatchNode* batch =
        SpriteBatchNode::createWithTexture(_fontAtlas->getTexture(static_cast<int>(page)), kPageQuadCapacity);
    if (batch == nullptr) break;
    batch->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
    batch->setPosition(Vec2::ZERO);
    Node::addChild(batch, 0, Node::INVALID_TAG);
    _batchNodes.push_back(batch);
  }

  LabelTextFormatter::createStringSprites(this);
  if (_maxLineWidth > 0 && _contentSize.width > _maxLineWidth && LabelTextFormatter::multilineText(this)) {
    LabelTextFormatter::createStringSprites(this);
  }
  if (_labelWidth > 0 || (_currNumLines > 1 && _hAlignment != TextHAlignment::LEFT)) {
    LabelTextFormatter::alignText(this);
  }
  refreshLetterSprites();
  updateQuads();
  updateColor();
}

void Label::refreshLetterSprites() {
  const int length = getStringLength();
  for (SpriteBatchNode* batch : _batchNodes) {
    // Removing changes the list being walked: walk a copy.
    const Vector<Node*> children = batch->getChildren();
    for (Node* child : children) {
      const int tag = child->getTag();
      if (tag < 0) continue;
      if (tag >= length) {
        batch->removeChild(child, true);
        continue;
      }
      auto* sprite = dynamic_cast<Sprite*>(child);
      if (sprite == nullptr || static_cast<size_t>(tag) >= _lettersInfo.size()) continue;
      const FontLetterDefinition& def = _lettersInfo[static_cast<size_t>(tag)].def;
      sprite->setTexture(_fontAtlas->getTexture(def.pageIndex));
      sprite->setTextureRect(Rect(def.atlasX, def.atlasY, def.width, def.height));
    }
  }
}

void Label::updateQuads() {
  for (int i = 0; i < _limitShowCount; ++i) {
    LetterInfo& letter = _lettersInfo[static_cast<size_t>(i)];
    if (!letter.def.valid) continue;
    const auto page = static_cast<size_t>(letter.def.pageIndex);
    if (page >= _batchNodes.size()) continue;
    SpriteBatchNode* batch = _batchNodes[page];
    _reusedRect = Rect(letter.def.atlasX, letter.def.atlasY, letter.def.width, letter.def.height);
    // The texture coordinates are taken against the page the quad goes to.
    _reusedLetter->setBatchNode(batch);
    _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
    _reusedLetter->setPosition(letter.position);
    letter.atlasIndex = static_cast<int>(batch->getTextureAtlas()->getTotalQuads());
    batch->insertQuadFromSprite(_reusedLetter, letter.atlasIndex);
  }
}

bool Label::recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex) {
  if (static_cast<size_t>(spriteIndex) >= _lettersInfo.size()) _lettersInfo.emplace_back();
  LetterInfo& letter = _lettersInfo[static_cast<size_t>(spriteIndex)];
  letter.def = letterDef;
  letter.position = point;
  letter.contentSize = Size(letterDef.width, letterDef.height);
  _limitShowCount++;
  return letterDef.valid;
}

bool Label::recordPlaceholderInfo(int spriteIndex) {
  if (static_cast<size_t>(spriteIndex) >= _lettersInfo.size()) _lettersInfo.emplace_back();
  _lettersInfo[static_cast<size_t>(spriteIndex)].def.valid = false;
  _limitShowCount++;
  return false;
}

void Label::computeStringNumLines() {
  if (_currentUTF16String.empty()) {
    _currNumLines = 0;
    return;
  }
  // A newline at the very end starts no line.
  _currNumLines =
      1 + static_cast<int>(std::count(_currentUTF16String.begin(), _currentUTF16String.end() - 1, u'\n'));
}

bool Label::computeHorizontalKernings(const std::u16string& stringToRender) {
  // One buffer for the label's life: a new text reuses its memory.
  _horizontalKernings.assign(stringToRender.size(), 0);
  if (_fontAtlas == nullptr || stringToRender.empty()) return false;
  _fontAtlas->getFont()->fillHorizontalKerning(stringToRender, _horizontalKernings.data());
  return true;
}

int Label::kerningAt(size_t index) const {
  return index < _horizontalKernings.size() ? _horizontalKernings[index] : 0;
}

// ---------------------------------------------------------------------------
// LabelTextFormatter
// ---------------------------------------------------------------------------

bool LabelTextFormatter::createStringSprites(Label* theLabel) {
  Label& label = *theLabel;
  label._limitShowCount = 0;
  const int stringLength = label.getStringLength();
  if (stringLength < 1) return false;

  const float scale = layoutScaleFactor();
  const float lineHeight = label._commonLineHeight;
  float totalHeight = lineHeight * static_cast<float>(label._currNumLines);
  float penY = totalHeight;
  if (label._labelHeight > 0) {
    const float labelHeightPixel = label._labelHeight * scale;
    if (totalHeight > labelHeightPixel) {
      totalHeight = lineHeight * static_cast<float>(wholeLines(labelHeightPixel, lineHeight));
    }
    switch (label._vAlignment) {
      case TextVAlignment::TOP:
        penY = labelHeightPixel;
        break;
      case TextVAlignment::CENTER:
        penY = (labelHeightPixel + totalHeight) / 2;
        break;
      case TextVAlignment::BOTTOM:
        penY = totalHeight;
        break;
    }
  }

  const bool clip = label._currentLabelType == Label::FontKind::TTF && label._clipEnabled;
  FontAtlas* atlas = label._fontAtlas;
  FontLetterDefinition letterDef;
  float penX = 0;
  float longestLine = 0;
  float clipTop = 0;
  float clipBottom = 0;
  int lineIndex = 0;
  bool lineStart = true;
  // The advance and width of the last letter placed: a newline or a letter without a glyph at
  // the end must not widen the label.
  int lastAdvance = 0;
  float lastWidth = 0;
  for (int i = 0; i < stringLength; ++i) {
    const char16_t unit = label._currentUTF16String[static_cast<size_t>(i)];
    float offsetX = -1;
    float offsetY = -1;
    int advance = -1;
    if (atlas->getLetterDefinitionForChar(unit, letterDef)) {
      offsetX = static_cast<float>(static_cast<int>(letterDef.offsetX));
      offsetY = static_cast<float>(static_cast<int>(letterDef.offsetY));
      advance = letterDef.xAdvance;
    }

    if (unit == u'\n') {
      label.recordPlaceholderInfo(i);
      penY -= lineHeight;
      // Lines that would start below the label's bottom are cut.
      if (penY < lineHeight) break;
      lineIndex += 1;
      penX = 0;
      lineStart = true;
      continue;
    }

    if (clip && letterDef.height > 0) {
      if (lineStart) {
        if (lineIndex == 0) clipTop = offsetY;
        clipBottom = static_cast<float>(letterDef.bottomClip);
      } else {
        clipBottom = std::min(clipBottom, static_cast<float>(letterDef.bottomClip));
      }
      lineStart = false;
      if (lineIndex == 0 && offsetY < clipTop) clipTop = offsetY;
    }

    const float kerning = static_cast<float>(label.kerningAt(static_cast<size_t>(i)));
    const Vec2 position((penX + offsetX + kerning) / scale, (penY - offsetY) / scale);
    if (!label.recordLetterInfo(position, letterDef, i)) {
      log("WARNING: can't find letter definition in font file for letter: %c", unit);
      continue;
    }
    const float end = penX + static_cast<float>(label.kerningAt(static_cast<size_t>(i)) + advance);
    longestLine = std::max(longestLine, end);
    penX = end + label._additionalKerning;
    lastAdvance = advance;
    lastWidth = letterDef.width * scale;
  }

  // A last glyph wider than its advance stays inside the label.
  float width = longestLine;
  if (static_cast<float>(lastAdvance) < lastWidth) {
    width = longestLine - static_cast<float>(lastAdvance) + lastWidth;
  }
  float height = label._labelHeight > 0 ? label._labelHeight * scale : totalHeight;

  if (clip) {
    height -= scale * static_cast<float>(static_cast<int>((clipTop + clipBottom) / scale));
    for (int i = 0; i < label._limitShowCount; ++i) {
      label._lettersInfo[static_cast<size_t>(i)].position.y -= clipBottom / scale;
    }
  }
  label.setContentSize(Size(width / scale, height / scale));
  return true;
}

bool LabelTextFormatter::multilineText(Label* theLabel) {
  Label& label = *theLabel;
  const int limit = label._limitShowCount;
  const std::u16string text = label._currentUTF16String;
  const float scaleX = label.getScaleX();
  const float lineWidth = label._maxLineWidth;
  const bool breakWithoutSpace = label._lineBreakWithoutSpaces;

  std::vector<char16_t> multiline;  // the re-broken text
  multiline.reserve(static_cast<size_t>(limit));
  std::vector<char16_t> word;  // the word being collected
  word.reserve(kWordReserve);
  int j = 0;
  int skip = 0;
  bool wordStarted = false;
  bool lineStarted = false;
  float wordStart = -1;
  float lineStart = -1;

  while (j + skip < limit) {
    const int k = j + skip;
    const Label::LetterInfo* info = &label._lettersInfo[static_cast<size_t>(k)];
    int skipped = 0;
    // Letters without a glyph (newlines among them) are passed over; a newline ends the line.
    while (!info->def.valid) {
      if (text[static_cast<size_t>(k + skipped)] == u'\n') {
        StringUtils::trimUTF16Vector(word);
        word.push_back(u'\n');
        appendUnits(multiline, word);
        word.clear();
        wordStart = lineStart = -1;
        wordStarted = lineStarted = false;
      }
      skipped += 1;
      if (k + skipped >= limit) break;
      info = &label._lettersInfo[static_cast<size_t>(k + skipped)];
    }
    skip += skipped;
    const int t = j + skip;
    if (t >= limit) break;
    const char16_t unit = text[static_cast<size_t>(t)];

    if (!wordStarted) wordStart = info->position.x * scaleX;
    if (!lineStarted) lineStart = wordStart;

    // Ends the word: it joins the text, and a unit that is not white space opens the next.
    auto flush = [&]() {
      appendUnits(multiline, word);
      word.clear();
      if (!StringUtils::isUnicodeSpace(unit)) word.push_back(unit);
      wordStart = -1;
      wordStarted = false;
      lineStarted = true;
    };

    const bool cjk = StringUtils::isCJKUnicode(unit);
    if (StringUtils::isUnicodeSpace(unit)) {
      word.push_back(unit);
      flush();
    } else if (!word.empty() && StringUtils::isCJKUnicode(word.back()) && !cjk) {
      flush();
    } else if ((info->position.x + info->contentSize.width) * scaleX - lineStart <= lineWidth) {
      word.push_back(unit);
      wordStarted = lineStarted = true;
    } else if (breakWithoutSpace || cjk) {
      // Break before this unit; a line always takes at least one, so a line narrower than a
      // letter cannot loop.
      StringUtils::trimUTF16Vector(word);
      if (word.empty()) {
        word.push_back(unit);
      } else {
        j -= 1;
      }
      word.push_back(u'\n');
      appendUnits(multiline, word);
      word.clear();
      wordStart = lineStart = -1;
      wordStarted = lineStarted = false;
    } else {
      // Break before the current word, which opens the next line whole.
      word.push_back(unit);
      if (StringUtils::getIndexOfLastNotChar16(multiline, u' ') == -1) {
        multiline.clear();
      } else {
        StringUtils::trimUTF16Vector(multiline);
      }
      if (!multiline.empty()) multiline.push_back(u'\n');
      lineStart = -1;
      lineStarted = false;
    }
    j += 1;
  }
  appendUnits(multiline, word);

  label._currentUTF16String.assign(multiline.begin(), multiline.end());
  label.computeStringNumLines();
  label.computeHorizontalKernings(label._currentUTF16String);
  return true;
}

bool LabelTextFormatter::alignText(Label* theLabel) {
  Label& label = *theLabel;
  if (label._labelWidth > label._contentSize.width) {
    label.setContentSize(Size(label._labelWidth, label._contentSize.height));
  }
  const float contentWidth = label._contentSize.width;
  const std::u16string& text = label._currentUTF16String;
  const int count = label._limitShowCount;
  std::vector<char16_t> line;
  int finished = 0;  // letters of finished lines, newlines not counted
  int lineNumber = 0;
  for (int c = 0; c <= count; ++c) {
    const char16_t unit = static_cast<size_t>(c) < text.size() ? text[static_cast<size_t>(c)] : u'\0';
    if (unit != u'\n' && unit != u'\0') {
      line.push_back(unit);
      continue;
    }
    if (line.empty()) {
      lineNumber += 1;
      continue;
    }
    const int lineLength = static_cast<int>(line.size());
    const int last = finished + lineLength - 1 + lineNumber;
    // A line that ends in a letter without a glyph has no width to align by: it stays where it
    // is, and the counting goes on with the next line.
    if (last < count && label._lettersInfo[static_cast<size_t>(last)].def.valid) {
      const Label::LetterInfo& lastLetter = label._lettersInfo[static_cast<size_t>(last)];
      const float lineWidth = lastLetter.position.x + lastLetter.contentSize.width;
      float shift = 0;
      if (label._hAlignment == TextHAlignment::RIGHT) shift = contentWidth - lineWidth;
      if (label._hAlignment == TextHAlignment::CENTER) shift = contentWidth * 0.5f - lineWidth * 0.5f;
      for (int i = 0; shift != 0 && i < lineLength; ++i) {
        const int index = finished + lineNumber + i;
        if (index < count) label._lettersInfo[static_cast<size_t>(index)].position.x += shift;
      }
    }
    finished += lineLength;
    lineNumber += 1;
    line.clear();
  }
  return true;
}

}  // namespace gx
