// Bitmap-font descriptions in both forms, their cache, the atlas a bitmap font builds from
// one, and descriptions that are cut, oversized or damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "2d/FontAtlas.h"
#include "2d/FontAtlasCache.h"
#include "2d/FontFNT.h"
#include "2d/Label.h"
#include "base/Director.h"
#include "support/SceneHarness.h"
#include "unit/text/TextFixtures.h"

using gx::BMFontConfiguration;
using gx::FontAtlas;
using gx::FontAtlasCache;
using gx::FontLetterDefinition;

namespace {

// One block of the binary form: type, little-endian size, content.
std::string block(uint8_t type, const std::string& content) {
  std::string out(1, static_cast<char>(type));
  const auto size = static_cast<uint32_t>(content.size());
  // The size goes out low byte first and counts the content alone, not the five bytes in front of
  // it. For example, block(2, le16(20)) is seven bytes: 02, then 02 00 00 00, then 14 00.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((size >> (8 * i)) & 0xFF);
  return out + content;
}

// Masking keeps the two's complement bits of a negative value, so le16(-1) gives FF FF and signed
// offsets and kerning amounts can go through the same helper.
std::string le16(int value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// The low half comes first: 65601 is 0x10041 and gives 41 00 01 00.
std::string le32(uint32_t value) {
  return le16(static_cast<int>(value & 0xFFFF)) + le16(static_cast<int>(value >> 16));
}

// Gives each test a running engine and a scratch directory. Tests either write a description there
// and load it by path, which goes through the caches, or hand its bytes straight to the parser
// with parse().
class BMFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    dir_ = gxtest::scratchDir("bmfont");
    // A page name is looked up beside its description, so the image has to lie in the directory
    // that write() uses.
    std::filesystem::copy_file(textfix::textData("mono.png"), dir_ + "/mono.png");
  }
  // Configurations are cached by file name. Without the purge, one left by a test could be handed
  // to a later test that loads the same path.
  void TearDown() override { gx::FontFNT::purgeCachedData(); }

  // Binary mode keeps zero bytes and line feeds exactly as given. The stream is a temporary that
  // closes at the end of its statement, so the file is complete before its path is returned.
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // Parses from memory, without a file: no test writes font.fnt, the path only tells the parser
  // where the description is supposed to lie. The size is passed along because binary content may
  // hold zero bytes.
  BMFontConfiguration* parse(const std::string& content) {
    return BMFontConfiguration::createWithData(reinterpret_cast<const unsigned char*>(content.data()),
                                               content.size(), dir_ + "/font.fnt");
  }

  gxtest::SceneHarness engine_{32, 32, gxtest::SceneHarness::View::Flat2D};
  std::string dir_;
};

// The smallest start that the text tests add their char lines to. Each line ends in a line feed,
// which it needs in order to be read.
const char* const kHeader =
    "info face=\"x\" padding=1,2,3,4\n"
    "common lineHeight=20 base=15\n"
    "page id=0 file=\"mono.png\"\n";

TEST_F(BMFontTest, TheTextAndBinaryFormsGiveTheSameConfiguration) {
  BMFontConfiguration* text = gx::FNTConfigLoadFile(textfix::monoFnt());
  BMFontConfiguration* binary = gx::FNTConfigLoadFile(textfix::monoBinaryFnt());
  ASSERT_TRUE(text && binary);
  EXPECT_EQ(text->getCommonHeight(), 20);
  EXPECT_EQ(binary->getCommonHeight(), text->getCommonHeight());
  EXPECT_EQ(binary->getAtlasName(), text->getAtlasName());
  // The stored name is the full path, made from the description's directory and the bare page
  // name.
  EXPECT_EQ(text->getAtlasName(), textfix::textData("mono.png"));
  const gx::_BMFontPadding& padding = binary->getPadding();
  // The four padding values run clockwise from the top, so 1,2,3,4 means top 1, right 2, bottom 3,
  // left 4.
  EXPECT_EQ(padding.top, 1);
  EXPECT_EQ(padding.right, 2);
  EXPECT_EQ(padding.bottom, 3);
  EXPECT_EQ(padding.left, 4);
  EXPECT_EQ(text->getPadding().left, 4);
  EXPECT_EQ(text->getPadding().top, 1);

  const auto& a = text->getFontDefinitions();
  const auto& b = binary->getFontDefinitions();
  // The fixed count keeps the loop below from passing on two empty lists, which would also be
  // equal to each other.
  ASSERT_EQ(a.size(), 102u);
  ASSERT_EQ(b.size(), a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].charID, b[i].charID) << i;
    EXPECT_TRUE(a[i].rect.equals(b[i].rect)) << i;
    EXPECT_EQ(a[i].xOffset, b[i].xOffset) << i;
    EXPECT_EQ(a[i].yOffset, b[i].yOffset) << i;
    EXPECT_EQ(a[i].xAdvance, b[i].xAdvance) << i;
  }
  // Both sides are dereferenced so that the characters are compared and not the two pointers.
  EXPECT_EQ(*text->getCharacterSet(), *binary->getCharacterSet());
  EXPECT_EQ(text->getKerningPairs(), binary->getKerningPairs());
  EXPECT_EQ(text->getKerningPairs().at(BMFontConfiguration::kerningKey('A', 'V')), -2);
}

TEST_F(BMFontTest, ConfigurationsAreCachedByNameUntilPurged) {
  BMFontConfiguration* first = gx::FNTConfigLoadFile(textfix::monoFnt());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(gx::FNTConfigLoadFile(textfix::monoFnt()), first);
  // The extra reference keeps the first object alive across the purge. If it were freed, the
  // second load could be given the same address and the comparison below would mean nothing.
  first->retain();
  gx::FontFNT::purgeCachedData();
  BMFontConfiguration* again = gx::FNTConfigLoadFile(textfix::monoFnt());
  EXPECT_NE(again, first);
  first->release();
}

TEST_F(BMFontTest, TextLinesAreReadKeyByKeyWithinTheirLine) {
  const std::string longName(300, 'n');
  // The second page line comes after the one in kHeader and its name wins. The second char line
  // gives only an id and an x, so a line need not carry every key.
  BMFontConfiguration* config = parse(std::string(kHeader) +
                                      "char id=65 x=1 y=2 width=3 height=4 xoffset=-5 yoffset=6 xadvance=7\n"
                                      "char id=65601 x=9\n"
                                      "kerning first=65 second=86 amount=-2\n"
                                      "kerning first=66 second=65622 amount=3\n"
                                      "page id=0 file=\"" +
                                      longName +
                                      "\"\n"
                                      "char id=90 x=1 y=1 width=1 height=1 xoffset=0 yoffset=0 xadvance=1");
  ASSERT_NE(config, nullptr);
  const auto& defs = config->getFontDefinitions();
  // The last line has no line feed: it is not read.
  ASSERT_EQ(defs.size(), 2u);
  EXPECT_EQ(defs[0].charID, 65u);
  EXPECT_TRUE(defs[0].rect.equals(gx::Rect(1, 2, 3, 4)));
  EXPECT_EQ(defs[0].xOffset, -5);
  EXPECT_EQ(defs[0].yOffset, 6);
  EXPECT_EQ(defs[0].xAdvance, 7);
  EXPECT_EQ(defs[1].charID, 65601u);
  EXPECT_FLOAT_EQ(defs[1].rect.origin.x, 9);
  const auto& pairs = config->getKerningPairs();
  // A pair's key holds the first character in the high 16 bits and the second in the low 16. The
  // other pair's second character, 65622, is 65536 + 86, so it ends up under 66 and 86.
  EXPECT_EQ(pairs.at((65u << 16) | 86u), -2);
  // Only the low 16 bits of the second character count.
  EXPECT_EQ(pairs.at((66u << 16) | (65622u & 0xFFFF)), 3);
  // A page name is cut to 254 characters.
  EXPECT_EQ(std::filesystem::path(config->getAtlasName()).filename().string(), longName.substr(0, 254));
}

TEST_F(BMFontTest, BinaryBlocksHoldWholeRecordsOnly) {
  // A character record takes 20 bytes: four for the id, fourteen for seven 16-bit fields and two
  // single bytes. With the five stray bytes added below, the block holds 45 bytes, which is two
  // whole records.
  std::string chars;
  for (uint32_t id : {65u, 66u}) {
    // The explicit length is needed because the first of the two bytes is zero, which would
    // otherwise end the string at once.
    chars += le32(id) + le16(1) + le16(2) + le16(3) + le16(4) + le16(-1) + le16(2) + le16(5) +
             std::string("\x00\x0f", 2);
  }
  chars += std::string(5, '\x7f');  // a partial record: ignored
  std::string kerning;
  // A kerning record takes ten bytes. The second character and the amount change together, so the
  // pair 65 and 72 comes from i = 2 and has the amount -2.
  for (int i = 0; i < 3; ++i) kerning += le32(65) + le32(70 + i) + le16(-i);
  // The block of type 9 is skipped by its size, and the last two bytes are too few for another
  // block's type and size. Neither keeps the rest from loading.
  BMFontConfiguration* config =
      parse("BMF\x03" + block(2, le16(20)) + block(3, std::string("mono.png\0", 9)) + block(4, chars) +
            block(5, kerning) + block(9, "ignored") + "\x01\x02");
  ASSERT_NE(config, nullptr);
  ASSERT_EQ(config->getFontDefinitions().size(), 2u);
  EXPECT_EQ(config->getFontDefinitions()[1].charID, 66u);
  EXPECT_EQ(config->getFontDefinitions()[1].xOffset, -1);
  EXPECT_EQ(config->getKerningPairs().size(), 3u);
  EXPECT_EQ(config->getKerningPairs().at((65u << 16) | 72u), -2);
  EXPECT_EQ(config->getCommonHeight(), 20);
}

TEST_F(BMFontTest, TheAtlasTakesDefinitionsInOrderWithTheOffsetInPoints) {
  // At scale 2 the atlas turns pixel positions and sizes into points by halving them, which shows
  // which values are converted and which are not.
  engine_.director()->setContentScaleFactor(2);
  const std::string path =
      write("offset.fnt", std::string(kHeader) +
                              "char id=65 x=0 y=0 width=2 height=2 xoffset=0 yoffset=0 xadvance=2\n"
                              "char id=66 x=64 y=32 width=16 height=20 xoffset=3 yoffset=4 xadvance=18\n"
                              "char id=65601 x=64 y=32 width=16 height=20 xoffset=0 yoffset=0 xadvance=9\n");
  FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(path, gx::Vec2(10, 20));
  ASSERT_NE(atlas, nullptr);
  FontLetterDefinition b;
  ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'B', b));
  // The offset is added in pixels before halving: (64 + 10) / 2 = 37 across and (32 + 20) / 2 = 26
  // down. Width and height become 16 / 2 = 8 and 20 / 2 = 10, while the letter's own offsets and
  // advance stay in pixels.
  EXPECT_FLOAT_EQ(b.atlasX, 37);
  EXPECT_FLOAT_EQ(b.atlasY, 26);
  EXPECT_FLOAT_EQ(b.width, 8);
  EXPECT_FLOAT_EQ(b.height, 10);
  EXPECT_FLOAT_EQ(b.offsetX, 3);
  EXPECT_FLOAT_EQ(b.offsetY, 4);
  EXPECT_EQ(b.xAdvance, 18);
  // 65601 is stored as 'A' and, coming later, replaces it.
  FontLetterDefinition a;
  // 65601 - 65536 = 65, so the advance is 9 from the third line and not 2 from the first.
  ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
  EXPECT_EQ(a.xAdvance, 9);
  EXPECT_FLOAT_EQ(atlas->getCommonLineHeight(), 20);
  FontAtlasCache::releaseFontAtlas(atlas);
  engine_.director()->setContentScaleFactor(1);
}

TEST_F(BMFontTest, KerningSitsAtTheFirstLetterOfAPair) {
  FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(textfix::monoFnt());
  ASSERT_NE(atlas, nullptr);
  int count = 0;
  // The caller owns the returned array, which has one entry per character. The amount for A and V
  // sits at index 0, and the last letter has no follower, so its entry is 0. TrueType fonts put it
  // at the second letter instead.
  std::unique_ptr<int[]> pair(atlas->getFont()->getHorizontalKerningForTextUTF16(u"AV", count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(pair[0], -2);
  EXPECT_EQ(pair[1], 0);
  std::unique_ptr<int[]> single(atlas->getFont()->getHorizontalKerningForTextUTF16(u"A", count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(single[0], 0);
  FontAtlasCache::releaseFontAtlas(atlas);
}

// Each description is broken in one way; none may give a label, and none may read outside its
// bytes (the test build runs under AddressSanitizer).
TEST_F(BMFontTest, MalformedDescriptionsLoadNothing) {
  const std::string longLine =
      "char id=65 x=" + std::string(5000, '1') + " y=0 width=10 height=20 xadvance=10\n";
  // In the binary cases the sizes disagree with the bytes that follow. One block promises two
  // bytes and has one; another promises 0xFFFFFFFF and has twenty. The unterminated page name runs
  // straight into the type byte of the next block.
  const struct {
    const char* name;
    // Held as a std::string because several cases contain zero bytes.
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"starts with a zero byte", std::string("\0common lineHeight=20\n", 22)},
      {"header cut short", "BMF"},
      {"header alone", "BMF\x03"},
      {"block longer than the file", "BMF\x03" + block(2, le16(20)).substr(0, 5) + "\x10"},
      {"block size past the end", "BMF\x03" + std::string("\x04\xff\xff\xff\xff", 5) + std::string(20, 'x')},
      {"binary without characters", "BMF\x03" + block(2, le16(20)) + block(3, std::string("mono.png\0", 9))},
      {"page name not terminated",
       "BMF\x03" + block(3, "mono.png") + block(2, le16(20)) + block(4, le32(65) + std::string(16, '\0'))},
      {"no common line", "page id=0 file=\"mono.png\"\nchar id=65 x=0 y=0 width=10 height=20 xadvance=10\n"},
      {"no line feed at all", std::string(kHeader).substr(0, 20)},
      {"oversized line and no page", "common lineHeight=20\n" + longLine},
      {"page name oversized", "common lineHeight=20\npage id=0 file=\"" + std::string(600, 'p') +
                                  "\"\nchar id=65 x=0 y=0 width=10 height=20 xadvance=10\n"},
      {"duplicate ids without a page", "common lineHeight=20\nchar id=65 x=0\nchar id=65 x=10\n"},
      {"keys missing from every line", "info face\ncommon lineHeight\npage id\nchar\nkerning first\n"},
  };
  int index = 0;
  for (const auto& c : cases) {
    // Each case gets a file name of its own, so nothing cached under an earlier name can answer
    // for it.
    const std::string path = write("broken" + std::to_string(index++) + ".fnt", c.content);
    EXPECT_EQ(gx::Label::createWithBMFont(path, "AB"), nullptr) << c.name;
  }
  // A refused description must not leave an atlas behind in the cache either.
  EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 0u);
}

// Inputs that once broke a description reader stay refused.
TEST_F(BMFontTest, FuzzRegressionsAreRefused) {
  const std::filesystem::path dir = std::filesystem::path(GX_SOURCE_DIR) / "fuzz/regressions/bmfont_config";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream file(entry.path(), std::ios::binary);
    // The parentheses around the first argument are needed: without them the line would declare a
    // function instead of reading the file.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(parse(bytes), nullptr) << entry.path();
    ++replayed;
  }
  // An empty directory would let the loop pass without testing anything, so at least one input
  // must have been replayed.
  EXPECT_GT(replayed, 0);
}

}  // namespace
