// Rich text laid out and drawn: the cut by character count in single precision, images that
// overflow a line, the common bottom edge and vertical space of each line, the single line of
// ignore-size mode, progress when nothing fits on an empty line, the element list's limits,
// and the pixels of a wrapped run of coloured texts inside the rectangles of the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RenderTestHelpers.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/StringUtils.h"
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "ui/Helper.h"
#include "ui/RichText.h"

using gx::Color3B;
using gx::Size;
using gx::Vec2;
using gx::ui::RichElementCustomNode;
using gx::ui::RichElementImage;
using gx::ui::RichElementText;
using gx::ui::RichText;
using gxtest::Pixel;

namespace {

// Monospaced, which lets the tests predict widths as whole multiples of one letter's width. The
// file must exist at this path.
const char* const kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const Color3B kWhiteText(255, 255, 255);

using gxtest::uiFixture;

// What a rebuild placed: per renderer its text ("<image>" for others) and its rectangle.
struct Placed {
  std::string text;
  float x, y, width, height;
};

// Rebuilds first, then lists the renderers in the container's child order, which the tests index
// as the order of the elements. The rebuild moves nothing if the elements have not changed since
// the last one.
std::vector<Placed> placed(RichText* rich) {
  rich->formatText();
  std::vector<Placed> out;
  for (gx::Node* child : rich->getRenderersContainer()->getChildren()) {
    auto* label = dynamic_cast<gx::Label*>(child);
    const Size size = child->getContentSize();
    out.push_back({label != nullptr ? label->getString() : "<image>", child->getPosition().x,
                   child->getPosition().y, size.width, size.height});
  }
  return out;
}

// The texts of each line, top line first: every line starts at x = 0.
std::vector<std::string> lines(RichText* rich) {
  std::vector<std::string> out;
  for (const Placed& p : placed(rich)) {
    // x is compared exactly, as a line's first renderer is placed at 0 itself, not at a sum. A
    // line that holds no renderer gives no entry, so the empty line above an image would not show
    // up here.
    if (out.empty() || p.x == 0.0f) out.emplace_back();
    out.back() += p.text;
  }
  return out;
}

float widthOf(const std::string& text, float size = 20) {
  return gx::Label::createWithTTF(text, kMono, size)->getContentSize().width;
}

RichText* wrapping(float width, float height = 200) {
  RichText* rich = RichText::create();
  // Without this the text stays in ignore-size mode, on one line, and the width set next would
  // wrap nothing.
  rich->ignoreContentAdaptWithSize(false);
  rich->setContentSize(Size(width, height));
  return rich;
}

RichElementText* text(const std::string& content, const Color3B& colour = kWhiteText, float size = 20) {
  return RichElementText::create(0, colour, 255, content, kMono, size);
}

class UiRichTextTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }
  gxtest::SceneHarness harness{320, 240, gxtest::SceneHarness::View::Flat2D};
};

}  // namespace

TEST_F(UiRichTextTest, TextIsCutByCharacterCountInSinglePrecision) {
  const float letter = widthOf("M");
  ASSERT_GT(letter, 0.0f);
  ASSERT_FLOAT_EQ(widthOf(std::string(30, 'M')), 30 * letter) << "equal advances";
  struct Case {
    int characters;
    std::vector<size_t> firstLines;  // characters on the first lines
  };
  const Case cases[] = {
      {20, {10, 10}},  // the second piece fits exactly: no space left is no overflow
      {30, {9}},       // (-2/3 + 1) × 30 is 9.999999 in floats
      {5, {5}},
  };
  for (const Case& c : cases) {
    RichText* rich = wrapping(10 * letter);
    rich->pushBackElement(text(std::string(static_cast<size_t>(c.characters), 'M')));
    const std::vector<std::string> got = lines(rich);
    ASSERT_GE(got.size(), c.firstLines.size()) << c.characters;
    for (size_t i = 0; i < c.firstLines.size(); ++i)
      EXPECT_EQ(got[i].size(), c.firstLines[i]) << c.characters;
    size_t total = 0;
    for (const std::string& line : got) total += line.size();
    EXPECT_EQ(total, static_cast<size_t>(c.characters)) << "nothing lost";
  }
}

TEST_F(UiRichTextTest, AnImageWiderThanTheLineSitsAloneOnTheNextLineAndTextFollowsBelowIt) {
  const float verticalSpace = 5;
  RichText* rich = wrapping(100, 200);
  rich->setVerticalSpace(verticalSpace);
  rich->pushBackElement(
      RichElementImage::create(0, kWhiteText, 255, uiFixture("rich_image.png")));  // 150 × 40
  rich->pushBackElement(text("MM"));
  const std::vector<Placed> got = placed(rich);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "<image>");
  EXPECT_EQ(got[0].x, 0.0f);
  EXPECT_EQ(got[0].y, 200 - verticalSpace - (40 + verticalSpace)) << "line 1 stays empty";
  EXPECT_EQ(got[1].text, "MM");
  EXPECT_EQ(got[1].x, 0.0f) << "the next text starts the next line";
  EXPECT_LT(got[1].y, got[0].y);
  EXPECT_EQ(rich->getContentSize(), Size(100, 200));
}

TEST_F(UiRichTextTest, RenderersOfALineStandOnACommonBottomEdge) {
  RichText* rich = wrapping(300, 200);
  rich->pushBackElement(text("ab", kWhiteText, 10));
  rich->pushBackElement(RichElementImage::create(0, kWhiteText, 255, uiFixture("rich_tall.png")));  // 30 × 50
  rich->pushBackElement(text("cd", kWhiteText, 30));
  const std::vector<Placed> got = placed(rich);
  ASSERT_EQ(got.size(), 3u);
  // The 50 high image sets the line's height, so even the small text stands at 200 - 50 = 150 and
  // not at the line's top.
  EXPECT_EQ(got[0].y, 150.0f) << "200 less the tallest of the line";
  EXPECT_EQ(got[1].y, 150.0f);
  EXPECT_EQ(got[2].y, 150.0f);
  EXPECT_EQ(got[1].x, got[0].width);
  EXPECT_EQ(got[2].x, got[0].width + 30);
}

TEST_F(UiRichTextTest, IgnoreSizePutsEverythingOnOneLine) {
  RichText* rich = RichText::create();
  // A new rich text is in ignore-size mode by default. This call also runs the rebuild that the
  // size on the next line depends on.
  EXPECT_EQ(lines(rich).size(), 0u);
  EXPECT_EQ(rich->getContentSize(), Size(0, 0)) << "no elements";
  RichElementText* words = text("abcd");
  rich->pushBackElement(words);
  rich->pushBackElement(RichElementImage::create(0, kWhiteText, 255, uiFixture("rich_tall.png")));
  const std::vector<Placed> got = placed(rich);
  ASSERT_EQ(got.size(), 2u);
  const float textWidth = widthOf("abcd");
  EXPECT_EQ(got[0].y, 0.0f);
  EXPECT_EQ(got[1].y, 0.0f);
  EXPECT_EQ(got[1].x, textWidth);
  EXPECT_EQ(rich->getContentSize(), Size(textWidth + 30, 50));
  EXPECT_EQ(rich->getVirtualRendererSize(), Size(textWidth + 30, 50));
}

TEST_F(UiRichTextTest, VerticalSpaceWaitsForTheNextRebuild) {
  RichText* rich = wrapping(300, 200);
  rich->pushBackElement(text("a"));
  const float before = placed(rich)[0].y;
  rich->setVerticalSpace(10);
  // The new space alone does not mark the layout as changed, so this rebuild leaves everything
  // where it was; the element pushed below does.
  EXPECT_EQ(placed(rich)[0].y, before);
  rich->pushBackElement(text("b"));
  EXPECT_EQ(placed(rich)[0].y, before - 10);
}

TEST_F(UiRichTextTest, SomethingIsPlacedOnEveryLineWhenNothingFits) {
  const float letter = widthOf("M");
  struct Case {
    float lineWidth;
    std::vector<std::string> lines;
  };
  // One character goes on an empty line even if the cut gives none, or wrapping would never end.
  // At half a letter the cut is (-2.5/3 + 1) × 3 = 0.5, so 0, raised to 1. At one and a half it is
  // 1.5, so 1, then (-0.5/2 + 1) × 2 = 1.5, again 1.
  const Case cases[] = {
      {0, {"M", "M", "M"}},              // a line without width
      {letter / 2, {"M", "M", "M"}},     // a character wider than the line
      {letter * 1.5f, {"M", "M", "M"}},  // one fits, the cut gives 1 and then 1
  };
  for (const Case& c : cases) {
    RichText* rich = wrapping(c.lineWidth);
    rich->pushBackElement(text("MMM"));
    EXPECT_EQ(lines(rich), c.lines) << c.lineWidth;
  }
}

TEST_F(UiRichTextTest, TheElementListKeepsItsLimits) {
  RichText* rich = RichText::create();
  RichElementText* first = text("a");
  RichElementText* second = text("b");
  rich->pushBackElement(first);
  rich->pushBackElement(second);
  rich->pushBackElement(nullptr);
  rich->insertElement(nullptr, 0);
  // With two elements, 3 and -1 are outside for an insertion, and 2 and -1 for a removal. Index 2
  // is still valid for an insertion below, where it appends.
  rich->insertElement(text("x"), 3);
  rich->insertElement(text("x"), -1);
  rich->removeElement(2);
  rich->removeElement(-1);
  EXPECT_EQ(rich->getElements().size(), 2u);
  rich->insertElement(text("c"), 2);
  rich->insertElement(text("0"), 0);
  EXPECT_EQ(lines(rich), std::vector<std::string>{"0abc"});
  rich->removeElement(first);
  rich->removeElement(0);
  EXPECT_EQ(lines(rich), std::vector<std::string>{"bc"});

  // Renderers that cannot be made add nothing.
  EXPECT_EQ(RichElementCustomNode::create(0, kWhiteText, 255, nullptr), nullptr);
  rich->pushBackElement(RichElementImage::create(0, kWhiteText, 255, uiFixture("no-such-image.png")));
  rich->pushBackElement(
      RichElementText::create(0, kWhiteText, 255, "z", uiFixture("red.png"), 20));  // not a font
  auto* node = gx::Node::create();
  node->setContentSize(Size(7, 7));
  rich->pushBackElement(RichElementCustomNode::create(0, kWhiteText, 255, node));
  const std::vector<Placed> got = placed(rich);
  // Left are "b", "c" and the node; the image and the text that failed take up no entry.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].width, 7.0f) << "the custom node itself";
}

TEST_F(UiRichTextTest, TheColouredRunsAreDrawnInsideTheirRectangles) {
  // Full blocks fill their cells, so each run's pixels are its rectangle.
  const std::string block = "\u2588";
  const float cell = widthOf(block);
  // Four cells hold the red run but not all three green blocks as well, so the green run is broken
  // over two lines.
  RichText* rich = wrapping(4 * cell, 100);
  // Centred (the anchor the container shares): the lower-left corner at (20, 20).
  rich->setPosition(Vec2(20 + 2 * cell, 20 + 50));
  rich->pushBackElement(text(block + block + block, Color3B(255, 0, 0)));
  rich->pushBackElement(text(block + block + block, Color3B(0, 255, 0)));
  harness.scene()->addChild(rich);
  harness.drawFrame();
  // No element has changed since the frame, so the rebuild in here keeps the positions that were
  // drawn.
  const std::vector<Placed> got = placed(rich);
  ASSERT_EQ(got.size(), 3u) << "red, green, and the rest of the green on line 2";
  for (const Placed& p : got) {
    // The rest of the green also starts at x = 0, so the line's y is needed to tell it from the
    // red.
    const bool red = p.x == 0 && p.y == got[0].y;
    const int x0 = 20 + static_cast<int>(p.x), y0 = 20 + static_cast<int>(p.y);
    const int x1 = x0 + static_cast<int>(p.width), y1 = y0 + static_cast<int>(p.height);
    const int inside = harness.countPixels(x0 + 1, y0 + 1, x1 - 1, y1 - 1, [red](const Pixel& px) {
      return red ? (px.r > 200 && px.g < 50) : (px.g > 200 && px.r < 50);
    });
    EXPECT_GT(inside, 0) << p.text;
  }
  // Nothing coloured lies outside the rectangles.
  auto insideAny = [&](int x, int y) {
    for (const Placed& p : got) {
      // Grown by a pixel on each side, so that a partly covered edge pixel is not counted as
      // stray.
      if (x >= 20 + p.x - 1 && x < 20 + p.x + p.width + 1 && y >= 20 + p.y - 1 &&
          y < 20 + p.y + p.height + 1) {
        return true;
      }
    }
    return false;
  };
  int stray = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const Pixel px = harness.pixelAt(x, y);
      if ((px.r > 60 || px.g > 60) && !insideAny(x, y)) stray += 1;
    }
  }
  EXPECT_EQ(stray, 0);
}

namespace {

// The cut as stated, measuring what is left of the text with a label each time.
std::vector<std::string> cutWithLabels(const std::string& text, const std::string& font, float size,
                                       float lineWidth) {
  // A font that is not found as a file is taken as a system font name, as with the cases given by
  // name below.
  auto label = [&](const std::string& s) {
    return gx::FileUtils::getInstance()->isFileExist(font) ? gx::Label::createWithTTF(s, font, size)
                                                           : gx::Label::createWithSystemFont(s, font, size);
  };
  std::vector<std::string> lines{""};
  float left = lineWidth;
  std::string rest = text;
  for (;;) {
    const float width = label(rest)->getContentSize().width;
    left -= width;
    if (left >= 0) {
      lines.back() += rest;
      return lines;
    }
    const int count = gx::StringUtils::getCharacterCountInUTF8String(rest);
    // A line of 100 and a text of 250 with 20 characters leave -150: (-0.6 + 1) × 20 = 8 stay.
    // This assumes equal widths, so the piece kept may be narrower or wider than the line. The
    // division comes first and in floats, since another order could round to another count.
    const float share = (left / width + 1.0f) * static_cast<float>(count);
    int fit = share > 0 ? std::min(static_cast<int>(share), count) : 0;
    // Keeps the loop finite: each pass starts with an empty line, so each takes at least one
    // character.
    if (fit == 0 && lines.back().empty()) fit = 1;
    lines.back() += gx::ui::Helper::getSubStringOfUTF8String(rest, 0, static_cast<size_t>(fit));
    if (fit == count) return lines;
    rest = gx::ui::Helper::getSubStringOfUTF8String(rest, static_cast<size_t>(fit),
                                                    static_cast<size_t>(count - fit));
    lines.emplace_back();
    left = lineWidth;
  }
}

}  // namespace

TEST_F(UiRichTextTest, WhatIsLeftIsMeasuredAsALabelWouldMeasureIt) {
  // Kerning pairs and characters of two and four bytes, so that widths do not simply add up and
  // bytes differ from characters. The literal is split after \xBC and \xB6 because the b and c
  // that follow would be read as more hex digits.
  const std::string text =
      "AVATAR Wave To: Yes, \xC3\x84rger \xC3\xBC"
      "ber L\xC3\xB6"
      "cher - fjord quiz, WAVE AT TAV! "
      "Tomorrow we travel; VA, AY, LT, P. \xF0\x9F\x98\x80 outside the BMP. Kerning pairs again: AV AW Ta Te "
      "To Yo.  ";
  struct Case {
    const char* font;
    float size;
    float lineWidth;
  };
  const Case cases[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 17, 97},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 23.5f, 161},
      {"DejaVu Sans", 15.5f, 120},
      {"Arial", 14, 77},
  };
  for (const Case& c : cases) {
    RichText* rich = wrapping(c.lineWidth, 1000);
    rich->pushBackElement(RichElementText::create(0, kWhiteText, 255, text, c.font, c.size));
    const std::vector<std::string> expected = cutWithLabels(text, c.font, c.size, c.lineWidth);
    EXPECT_GT(expected.size(), 3u) << c.font;
    EXPECT_EQ(lines(rich), expected) << c.font << " " << c.size;
  }
}

// A zero byte ends a label's text: such a text is cut with labels, not by the measured suffix
// widths, whose characters past the zero byte have no letters to be measured by.
TEST_F(UiRichTextTest, ATextWithAZeroByteIsCutAsLabelsCutIt) {
  // An array, so that sizeof counts past the zero byte; the 1 taken off is the closing zero. Built
  // from a plain pointer, the string would end at "Yes".
  const char words[] = "Wave To: Yes\0 and more words after the zero byte, enough for a few lines";
  const std::string text(words, sizeof(words) - 1);
  RichText* rich = wrapping(60, 1000);
  rich->pushBackElement(RichElementText::create(0, kWhiteText, 255, text, kMono, 17));
  const std::vector<std::string> expected = cutWithLabels(text, kMono, 17, 60);
  EXPECT_GT(expected.size(), 1u);
  EXPECT_EQ(lines(rich), expected);
}
