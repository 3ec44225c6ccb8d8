// Label layout on the fixed-width bitmap font (letters 10 wide, ideographs 20, lines 20): line
// breaks, word, CJK and no-space wrapping, alignments and the height clip, drawn as a picture
// of the letters' cells; then kerning, wide last letters, missing letters and letter sprites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "2d/Label.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "renderer/TextureAtlas.h"
#include "base/StringUtils.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "unit/text/TextFixtures.h"

using gx::Label;
using gx::TextHAlignment;
using gx::TextVAlignment;

namespace {

// The laid-out letters as text: one row per line from the top, each letter at column x / 10
// (an ideograph, two columns wide, leaves the second empty).
std::string picture(Label* label) {
  label->getContentSize();  // brings the layout up to date
  std::map<float, std::u16string, std::greater<float>> rows;
  float top = -1e9f;
  for (int i = 0; i < label->getLimitShowCount(); ++i) {
    const Label::LetterInfo& letter = label->getLettersInfo()[static_cast<size_t>(i)];
    if (letter.def.valid) top = std::max(top, letter.position.y);
  }
  std::vector<std::u16string> lines;
  for (int i = 0; i < label->getLimitShowCount(); ++i) {
    const Label::LetterInfo& letter = label->getLettersInfo()[static_cast<size_t>(i)];
    if (!letter.def.valid) continue;
    const auto row = static_cast<size_t>(std::lround((top - letter.position.y) / 20));
    const auto column = static_cast<size_t>(std::lround(letter.position.x / 10));
    if (lines.size() <= row) lines.resize(row + 1);
    if (lines[row].size() <= column) lines[row].resize(column + 1, u' ');
    lines[row][column] = letter.def.utf16Char;
  }
  std::u16string joined;
  for (size_t i = 0; i < lines.size(); ++i) joined += (i == 0 ? u"" : u"\n") + lines[i];
  std::string utf8;
  gx::StringUtils::UTF16ToUTF8(joined, utf8);
  return utf8;
}

class LabelLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.ok()); }
  Label* mono(const std::string& text) {
    Label* label = Label::createWithBMFont(textfix::monoFnt(), text);
    EXPECT_NE(label, nullptr);
    return label;
  }
  gxtest::SceneHarness engine_{32, 32, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(LabelLayoutTest, TheLayoutTable) {
  const TextHAlignment L = TextHAlignment::LEFT, C = TextHAlignment::CENTER, R = TextHAlignment::RIGHT;
  const struct {
    const char* name;
    const char* text;
    float maxLineWidth;
    float width, height;
    TextHAlignment h;
    bool breakWithoutSpace;
    const char* picture;
    int lines;
    float contentWidth, contentHeight;
  } cases[] = {
      {"line break", "ab\ncd", 0, 0, 0, L, false, "ab\ncd", 2, 20, 40},
      {"empty line", "ab\n\ncd", 0, 0, 0, L, false, "ab\n\ncd", 3, 20, 60},
      {"trailing newline starts no line", "ab\n", 0, 0, 0, L, false, "ab", 1, 20, 20},
      {"missing last letter", "ab\xc2\xa7", 0, 0, 0, L, false, "ab", 1, 20, 20},
      {"word wrap drops the space", "hello world", 70, 0, 0, L, false, "hello\nworld", 2, 50, 40},
      {"a long word stays whole", "abcdefgh ij", 30, 0, 0, L, false, "abcdefgh\nij", 2, 80, 40},
      {"break without space", "abcdef", 30, 0, 0, L, true, "abc\ndef", 2, 30, 40},
      {"narrower than a letter", "abc", 5, 0, 0, L, true, "a\nb\nc", 3, 10, 60},
      {"CJK breaks anywhere", "你好世界中文", 60, 0, 0, L, false, "你 好 世\n界 中 文", 2, 60, 40},
      {"Latin after CJK moves whole", "你好abcd", 50, 0, 0, L, false, "你 好\nabcd", 2, 40, 40},
      {"left in a width", "ab\ncdef", 0, 100, 0, L, false, "ab\ncdef", 2, 100, 40},
      {"centre in a width", "ab\ncdef", 0, 100, 0, C, false, "    ab\n   cdef", 2, 100, 40},
      {"right in a width", "ab\ncdef", 0, 100, 0, R, false, "        ab\n      cdef", 2, 100, 40},
      {"right against the longest line", "ab\ncdef", 0, 0, 0, R, false, "  ab\ncdef", 2, 40, 40},
      {"centre against the longest line", "ab\ncdef", 0, 0, 0, C, false, " ab\ncdef", 2, 40, 40},
      {"height cuts at a line", "a\nb\nc\nd", 0, 0, 50, L, false, "a\nb", 4, 10, 50},
  };
  for (const auto& c : cases) {
    Label* label = mono(c.text);
    ASSERT_NE(label, nullptr);
    if (c.width > 0 || c.height > 0) label->setDimensions(c.width, c.height);
    if (c.maxLineWidth > 0) label->setMaxLineWidth(c.maxLineWidth);
    label->setAlignment(c.h);
    label->setLineBreakWithoutSpace(c.breakWithoutSpace);
    EXPECT_EQ(picture(label), c.picture) << c.name;
    EXPECT_EQ(label->getStringNumLines(), c.lines) << c.name;
    EXPECT_FLOAT_EQ(label->getContentSize().width, c.contentWidth) << c.name;
    EXPECT_FLOAT_EQ(label->getContentSize().height, c.contentHeight) << c.name;
  }
}

TEST_F(LabelLayoutTest, VerticalAlignmentPlacesTheFirstLineInTheHeight) {
  const struct {
    TextVAlignment v;
    float firstTop;
  } cases[] = {{TextVAlignment::TOP, 50}, {TextVAlignment::CENTER, 45}, {TextVAlignment::BOTTOM, 40}};
  for (const auto& c : cases) {
    Label* label = mono("a\nb\nc\nd");
    label->setDimensions(0, 50);
    label->setVerticalAlignment(c.v);
    label->getContentSize();
    ASSERT_EQ(label->getLimitShowCount(), 4);  // a, newline, b, newline: the rest is cut
    EXPECT_FLOAT_EQ(label->getLettersInfo()[0].position.y, c.firstTop) << static_cast<int>(c.v);
    // "b" is shown, at the top of the second line; "c" is cut.
    gx::Sprite* b = label->getLetter(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(label->getLetter(2), b);
    EXPECT_FLOAT_EQ(label->getLettersInfo()[2].position.y, c.firstTop - 20) << static_cast<int>(c.v);
    EXPECT_FLOAT_EQ(b->getPosition().y, c.firstTop - 20 - 10) << static_cast<int>(c.v);
    EXPECT_EQ(label->getLetter(4), nullptr);
  }
}

TEST_F(LabelLayoutTest, KerningMovesTheLetterItSitsAt) {
  Label* label = mono("AV");
  label->getContentSize();
  // The bitmap font's (A, V) kerning sits at A.
  EXPECT_FLOAT_EQ(label->getLettersInfo()[0].position.x, -2);
  EXPECT_FLOAT_EQ(label->getLettersInfo()[1].position.x, 8);
  EXPECT_FLOAT_EQ(label->getContentSize().width, 18);
  label->setAdditionalKerning(5);
  label->getContentSize();
  EXPECT_FLOAT_EQ(label->getLettersInfo()[1].position.x, 13);
}

TEST_F(LabelLayoutTest, ALastLetterWiderThanItsAdvanceWidensTheLabel) {
  const std::string dir = gxtest::scratchDir("label_wide");
  std::filesystem::copy_file(textfix::textData("mono.png"), dir + "/mono.png");
  std::ofstream(dir + "/wide.fnt")
      << "common lineHeight=20\npage id=0 file=\"mono.png\"\n"
         "char id=97 x=0 y=0 width=10 height=20 xoffset=0 yoffset=0 xadvance=10\n"
         "char id=87 x=0 y=0 width=30 height=20 xoffset=0 yoffset=0 xadvance=10\n";
  Label* label = Label::createWithBMFont(dir + "/wide.fnt", "aW");
  ASSERT_NE(label, nullptr);
  EXPECT_FLOAT_EQ(label->getContentSize().width, 20 - 10 + 30);
}

TEST_F(LabelLayoutTest, AMissingLetterIsLoggedAndTakesNoRoom) {
  gxtest::LogCapture log;
  Label* label = mono(
      "a\xc2\xa7"
      "b");  // U+00A7 is not in the font
  EXPECT_EQ(picture(label), "ab");
  EXPECT_TRUE(log.contains("WARNING: can't find letter definition in font file for letter:"));
  EXPECT_EQ(label->getLetter(1), nullptr);
}

TEST_F(LabelLayoutTest, LetterSpritesShareTheQuadsOfTheirLetters) {
  Label* label = mono("ab\ncd");
  engine_.scene()->addChild(label);
  gx::Sprite* c = label->getLetter(3);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(label->getLetter(3), c);
  EXPECT_EQ(label->getLetter(2), nullptr);  // the newline
  EXPECT_EQ(label->getLetter(9), nullptr);
  // At the glyph's centre: its top-left corner is (0, 20).
  EXPECT_FLOAT_EQ(c->getPosition().x, 5);
  EXPECT_FLOAT_EQ(c->getPosition().y, 10);
  c->setPosition(100, 10);
  engine_.drawFrame();
  const gx::V3F_C4B_T2F_Quad& quad =
      label->getTextureAtlas()->getQuads()[label->getLettersInfo()[3].atlasIndex];
  EXPECT_FLOAT_EQ(quad.bl.vertices.x, 95);

  // A shorter text drops every letter sprite past its end.
  ASSERT_NE(label->getLetter(4), nullptr);
  label->setString("ab");
  engine_.drawFrame();
  EXPECT_EQ(label->getChildByTag(3), nullptr);
  EXPECT_EQ(label->getChildByTag(4), nullptr);
}

TEST_F(LabelLayoutTest, SettingsKeepTheirRules) {
  Label* label = mono("abc");
  label->setDimensions(40, 0);
  EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 40);
  label->setMaxLineWidth(90);  // ignored while the label has a width
  EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 40);
  label->setWidth(0);
  label->setMaxLineWidth(90);
  EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 90);

  // Text that is not UTF-8 is kept, and the letters keep the last text that was.
  label->setString("x\xff");
  EXPECT_EQ(label->getString(), "x\xff");
  EXPECT_EQ(label->getStringLength(), 3);
  EXPECT_EQ(picture(label), "abc");
  EXPECT_EQ(Label::createWithBMFont(textfix::monoFnt(), "")->getContentSize().width, 0);
}

TEST_F(LabelLayoutTest, ALineHeightOfZeroOrBelowDoesNotBreakTheLayout) {
  for (float lineHeight : {0.0f, -20.0f, 1e-30f}) {
    Label* label = mono("a\nb\nc");
    label->setDimensions(0, 50);
    label->setLineHeight(lineHeight);
    label->getContentSize();
    // Nothing is cut: the three letters and the two line breaks between them.
    EXPECT_EQ(label->getLimitShowCount(), 5) << lineHeight;
  }
}

}  // namespace
