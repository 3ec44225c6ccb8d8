// Sprite sheets into the sprite-frame cache: the four formats, aliases, the loaded-list
// memory, removal, point and pixel geometry, and sheets of the wrong shape, which must add
// nothing and say why.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "base/Data.h"
#include "base/Director.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

using gx::Rect;
using gx::Size;
using gx::SpriteFrame;
using gx::SpriteFrameCache;
using gx::Vec2;

namespace {

// A property list around the given "frames" body and "metadata" body.
std::string sheetText(const std::string& frames, const std::string& metadata) {
  // The operands after the first literal are joined to a std::string, so both bodies go in
  // verbatim. They must already be well-formed key and value elements, since nothing is escaped
  // here.
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>frames</key><dict>" +
      frames + "</dict>";
  // An empty body leaves the metadata key out altogether instead of writing an empty dictionary.
  // The case with format -1 needs this to reach the reader without any metadata.
  if (!metadata.empty()) text += "<key>metadata</key><dict>" + metadata + "</dict>";
  return text + "</dict></plist>";
}

// Gives a metadata body for sheetText. The number is not checked, so the malformed cases can pass
// 4 and -1 through it.
std::string formatKey(int format) {
  return "<key>format</key><integer>" + std::to_string(format) + "</integer>";
}

// Each test gets a fresh fixture and with it a fresh engine, while the frame cache is reached
// through its singleton. Several tests expect a name to be absent, so they rely on no frames being
// left from an earlier test.
class SpriteFrameCacheTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes the test framework skip the test body, so no test touches the
  // caches with an engine that did not start.
  void SetUp() override { ASSERT_TRUE(engine_.ok()); }
  SpriteFrameCache* cache() { return SpriteFrameCache::getInstance(); }
  // Goes through the same texture cache as the sheets do, so a frame's texture can be compared by
  // pointer: the same path has to give the same object.
  gx::Texture2D* sheetTexture() {
    return engine_.director()->getTextureCache()->addImage(gxtest::dataPath("sprite/sheet.png"));
  }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(SpriteFrameCacheTest, Format3SheetGivesTrimmedRotatedFramesAndAliases) {
  cache()->addSpriteFramesWithFile(gxtest::dataPath("sprite/sheet.plist"));

  for (int i = 0; i < 8; ++i) {
    EXPECT_NE(cache()->getSpriteFrameByName("hero_" + std::to_string(i) + ".png"), nullptr) << i;
  }
  // hero_1: margins left 2, right 1, top 3, bottom 0 of 20 x 16; stored rotated at (22, 1).
  SpriteFrame* frame = cache()->getSpriteFrameByName("hero_1.png");
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isRotated());
  // Trimming leaves 20 - 2 - 1 = 17 by 16 - 3 - 0 = 13. The rectangle keeps this upright size even
  // though the frame is stored rotated, so width and height are not swapped.
  EXPECT_TRUE(frame->getRectInPixels().equals(Rect(22, 1, 17, 13)));
  // The offset runs from the centre of the untrimmed image to the centre of the trimmed one, with
  // y upwards: 2 + 17/2 - 10 = 0.5 and 0 + 13/2 - 8 = -1.5.
  EXPECT_TRUE(frame->getOffsetInPixels().equals(Vec2(0.5f, -1.5f)));
  EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(Size(20, 16)));
  EXPECT_EQ(frame->getTexture(), sheetTexture());

  EXPECT_FALSE(cache()->getSpriteFrameByName("hero_0.png")->isRotated());
  // Compares pointers: an alias leads to the very frame stored under the real name, not to an
  // equal copy.
  EXPECT_EQ(cache()->getSpriteFrameByName("hero_idle"), cache()->getSpriteFrameByName("hero_0.png"));
  EXPECT_EQ(cache()->getSpriteFrameByName("nobody"), nullptr);
}

// One row per sheet format. The expected rectangle, offset and size are in pixels, because the
// test reads the pixel getters and no scale factor comes into it.
struct FormatCase {
  const char* name;
  int format;  // -1: no metadata at all
  // Only the inside of the frame's dictionary; the test adds the enclosing dict element and the
  // name "f".
  const char* frame;
  Rect rect;
  bool rotated;
  Vec2 offset;
  Size originalSize;
};

// The fixture base brings the engine and the cache helpers, the second base brings GetParam().
// TEST_P needs both in one class.
class SheetFormatTest : public SpriteFrameCacheTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SheetFormatTest, ReadsTheFormatsKeys) {
  const FormatCase& c = GetParam();
  // A negative format becomes an empty body, which sheetText turns into a sheet without metadata.
  // The reader then has to fall back to the keys of format 0.
  const std::string metadata = c.format < 0 ? "" : formatKey(c.format);
  // The texture argument may be null here, since the test looks at geometry alone.
  cache()->addSpriteFramesWithFileContent(
      sheetText("<key>f</key><dict>" + std::string(c.frame) + "</dict>", metadata), nullptr);
  SpriteFrame* frame = cache()->getSpriteFrameByName("f");
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->getRectInPixels().equals(c.rect));
  EXPECT_EQ(frame->isRotated(), c.rotated);
  EXPECT_TRUE(frame->getOffsetInPixels().equals(c.offset));
  EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(c.originalSize));
}

// The rows pin down what differs between formats. In format 0 a negative original size loses its
// sign, so -40 is read as 40. Formats 0 and 1 have no rotation key and give an unrotated frame. In
// format 3 the size comes from spriteSize and only the origin from textureRect: {{20,30},{99,99}}
// with {11,12} gives (20, 30, 11, 12). The lambda at the end turns the row's name into the test's
// name, so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, SheetFormatTest,
    ::testing::Values(
        FormatCase{
            "format0_without_metadata", -1,
            "<key>x</key><integer>3</integer><key>y</key><real>4.5</real>"
            "<key>width</key><integer>10</integer><key>height</key><integer>12</integer>"
            "<key>offsetX</key><real>1</real><key>offsetY</key><real>-2</real>"
            "<key>originalWidth</key><integer>-40</integer><key>originalHeight</key><integer>30</integer>",
            Rect(3, 4.5f, 10, 12), false, Vec2(1, -2), Size(40, 30)},
        FormatCase{"format1", 1,
                   "<key>frame</key><string>{{1,2},{30,40}}</string><key>offset</key><string>{3,-4}</string>"
                   "<key>sourceSize</key><string>{36,48}</string>",
                   Rect(1, 2, 30, 40), false, Vec2(3, -4), Size(36, 48)},
        FormatCase{"format2", 2,
                   "<key>frame</key><string>{{5,6},{7,8}}</string><key>offset</key><string>{0,0}</string>"
                   "<key>rotated</key><true/><key>sourceSize</key><string>{9,10}</string>",
                   Rect(5, 6, 7, 8), true, Vec2::ZERO, Size(9, 10)},
        FormatCase{
            "format3_without_aliases", 3,
            "<key>spriteSize</key><string>{11,12}</string><key>spriteOffset</key><string>{1,1}</string>"
            "<key>spriteSourceSize</key><string>{13,14}</string>"
            "<key>textureRect</key><string>{{20,30},{99,99}}</string><key>textureRotated</key><false/>",
            Rect(20, 30, 11, 12), false, Vec2(1, 1), Size(13, 14)}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

struct MalformedCase {
  const char* name;
  // A std::string and not a literal, because most sheets are put together by the helpers when the
  // rows are built.
  std::string text;
  const char* logged;  // part of the message that must be logged
};

// Each sheet holds one sound frame "good" besides the fault, so "nothing added" is visible.
const char* GOOD_FRAME_3 =
    "<key>good</key><dict><key>spriteSize</key><string>{4,4}</string>"
    "<key>spriteSourceSize</key><string>{4,4}</string><key>textureRect</key><string>{{0,0},{4,4}}</string></"
    "dict>";

// The argument is the whole value element of "bad", not just a dictionary body, so that a case can
// put something other than a dictionary there, such as a plain string.
std::string format3Sheet(const std::string& badFrame) {
  return sheetText(std::string(GOOD_FRAME_3) + "<key>bad</key>" + badFrame, formatKey(3));
}

class MalformedSheetTest : public SpriteFrameCacheTest,
                           public ::testing::WithParamInterface<MalformedCase> {};

// The capture has to exist before the load, or the message would be missed. Looking up "good"
// shows that one faulty frame refuses the whole sheet and not just itself. Some sheets hold only
// one of the two names or neither, and there the log check carries the case.
TEST_P(MalformedSheetTest, AddsNothingAndLogsWhy) {
  gxtest::LogCapture logs;
  cache()->addSpriteFramesWithFileContent(GetParam().text, nullptr);
  EXPECT_EQ(cache()->getSpriteFrameByName("good"), nullptr);
  EXPECT_EQ(cache()->getSpriteFrameByName("bad"), nullptr);
  // On failure the last captured line is printed, so a changed message can be told from a missing
  // one. The empty check guards back(), which must not be called on an empty list.
  EXPECT_TRUE(logs.contains(GetParam().logged))
      << (logs.lines().empty() ? "nothing logged" : logs.lines().back());
}

// The cases go from a fault inside one frame, through the format number, to the outer structure.
// Formats 4 and -1 lie just outside the accepted range 0 to 3 on either side. Text that is no
// property list at all is reported in the same way as a list without a frames key.
INSTANTIATE_TEST_SUITE_P(
    Sheets, MalformedSheetTest,
    ::testing::Values(
        MalformedCase{"missing_texture_rect",
                      format3Sheet("<dict><key>spriteSize</key><string>{4,4}</string>"
                                   "<key>spriteSourceSize</key><string>{4,4}</string></dict>"),
                      "key \"textureRect\" is missing"},
        MalformedCase{"rect_is_a_number",
                      format3Sheet("<dict><key>spriteSize</key><string>{4,4}</string>"
                                   "<key>spriteSourceSize</key><string>{4,4}</string>"
                                   "<key>textureRect</key><integer>7</integer></dict>"),
                      "key \"textureRect\" is not a string"},
        MalformedCase{"rotated_is_a_string",
                      format3Sheet("<dict><key>spriteSize</key><string>{4,4}</string>"
                                   "<key>spriteSourceSize</key><string>{4,4}</string>"
                                   "<key>textureRect</key><string>{{0,0},{4,4}}</string>"
                                   "<key>textureRotated</key><string>yes</string></dict>"),
                      "key \"textureRotated\" is not a boolean"},
        MalformedCase{"aliases_hold_a_number",
                      format3Sheet("<dict><key>spriteSize</key><string>{4,4}</string>"
                                   "<key>spriteSourceSize</key><string>{4,4}</string>"
                                   "<key>textureRect</key><string>{{0,0},{4,4}}</string>"
                                   "<key>aliases</key><array><integer>1</integer></array></dict>"),
                      "key \"aliases\" holds something that is not a string"},
        MalformedCase{"frame_is_not_a_dictionary", format3Sheet("<string>oops</string>"),
                      "is not a dictionary"},
        MalformedCase{
            "format0_width_is_text",
            sheetText("<key>bad</key><dict><key>x</key><integer>0</integer><key>y</key><integer>0</integer>"
                      "<key>width</key><string>4</string><key>height</key><integer>4</integer>"
                      "<key>originalWidth</key><integer>4</integer>"
                      "<key>originalHeight</key><integer>4</integer></dict>",
                      formatKey(0)),
            "key \"width\" is not a number"},
        MalformedCase{"unknown_format", sheetText(GOOD_FRAME_3, formatKey(4)), "unknown sheet format 4"},
        MalformedCase{"negative_format", sheetText(GOOD_FRAME_3, formatKey(-1)), "unknown sheet format -1"},
        MalformedCase{"format_is_text", sheetText(GOOD_FRAME_3, "<key>format</key><string>3</string>"),
                      "key \"format\" is not an integer"},
        MalformedCase{
            "frames_is_an_array",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><array/></dict></plist>",
            "key \"frames\" is not a dictionary"},
        MalformedCase{"no_frames", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>",
                      "key \"frames\" is missing"},
        MalformedCase{"not_a_property_list", "{ this is not a plist", "key \"frames\" is missing"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST_F(SpriteFrameCacheTest, ReadsAListOnceUntilAFrameIsRemoved) {
  const std::string plist = gxtest::dataPath("sprite/sheet.plist");
  cache()->addSpriteFramesWithFile(plist);
  // Kept as a bare pointer without a reference. It is used further down only to show that the
  // reload left this very object in the cache.
  SpriteFrame* kept = cache()->getSpriteFrameByName("hero_2.png");
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(cache()->isPlistLoaded(plist));

  // A second load by name reads nothing: a frame removed behind its back stays removed.
  cache()->addSpriteFrame(SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1, 1)), "hero_3.png");
  cache()->addSpriteFramesWithFile(plist);
  // The stand-alone frame has no texture while the sheet's frame has one, so a null texture proves
  // that the second load did not put the sheet's frame back.
  EXPECT_EQ(cache()->getSpriteFrameByName("hero_3.png")->getTexture(), nullptr);

  // Removing by name forgets every list; the next load re-reads it but keeps stored frames.
  cache()->removeSpriteFrameByName("hero_4.png");
  // Only hero_4.png was removed, yet the whole list must count as not loaded. Otherwise the next
  // load would be skipped and the frame could not come back.
  EXPECT_FALSE(cache()->isPlistLoaded(plist));
  EXPECT_EQ(cache()->getSpriteFrameByName("hero_4.png"), nullptr);
  cache()->addSpriteFramesWithFile(plist);
  EXPECT_NE(cache()->getSpriteFrameByName("hero_4.png"), nullptr);
  EXPECT_EQ(cache()->getSpriteFrameByName("hero_2.png"), kept);
  // The null texture shows again that the frame added by hand won over the one in the list, even
  // though this time the file was read.
  EXPECT_EQ(cache()->getSpriteFrameByName("hero_3.png")->getTexture(), nullptr);
}

TEST_F(SpriteFrameCacheTest, RemovesByAliasListTextureAndUse) {
  const std::string plist = gxtest::dataPath("sprite/sheet.plist");
  cache()->addSpriteFramesWithFile(plist);

  // Removal through an alias takes the frame itself, so both the real name and the alias must then
  // find nothing.
  cache()->removeSpriteFrameByName("hero_idle");
  EXPECT_EQ(cache()->getSpriteFrameByName("hero_0.png"), nullptr);
  EXPECT_EQ(cache()->getSpriteFrameByName("hero_idle"), nullptr);

  // A frame someone else holds survives the unused purge.
  SpriteFrame* held = cache()->getSpriteFrameByName("hero_5.png");
  // This reference, on top of the one the cache holds, is what marks the frame as used. It is
  // given back by the release() below, after the purge.
  held->retain();
  cache()->addSpriteFrame(SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 2, 2)), "other");
  // As at the end of a frame: the pool gives up the creation references.
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  // Goes by reference count, so it has to follow the clearing of the pool: a creation reference
  // still pending there would make every new frame look used.
  cache()->removeUnusedSpriteFrames();
  EXPECT_EQ(cache()->getSpriteFrameByName("hero_5.png"), held);
  EXPECT_EQ(cache()->getSpriteFrameByName("hero_6.png"), nullptr);
  EXPECT_EQ(cache()->getSpriteFrameByName("other"), nullptr);
  held->release();

  cache()->addSpriteFramesWithFile(plist);
  // Put back because the purge has just taken it. With its null texture it is the control for the
  // next two removals.
  cache()->addSpriteFrame(SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 2, 2)), "other");
  // Frames are picked by their texture, so "other", which has none, stays while the sheet's frames
  // go.
  cache()->removeSpriteFramesFromTexture(sheetTexture());
  EXPECT_EQ(cache()->getSpriteFrameByName("hero_5.png"), nullptr);
  EXPECT_NE(cache()->getSpriteFrameByName("other"), nullptr);

  cache()->addSpriteFramesWithFile(plist);
  // Takes out the frames named in the list. "other" is not among them and stays, and the list
  // itself is forgotten, so it could be loaded again.
  cache()->removeSpriteFramesFromFile(plist);
  EXPECT_EQ(cache()->getSpriteFrameByName("hero_7.png"), nullptr);
  EXPECT_NE(cache()->getSpriteFrameByName("other"), nullptr);
  EXPECT_FALSE(cache()->isPlistLoaded(plist));
}

TEST_F(SpriteFrameCacheTest, TextureComesFromMetadataOrTheListName) {
  const std::string folder = gxtest::scratchDir("sprite_texture_paths");
  const std::string sheetPng = gxtest::dataPath("sprite/sheet.png");
  // Copies through the engine's own file reading and writes in binary mode, so that no platform
  // alters the bytes. A failed assertion inside the lambda leaves only the lambda, not the test.
  auto copy = [](const std::string& from, const std::string& to) {
    const gx::Data data = gx::FileUtils::getInstance()->getDataFromFile(from);
    FILE* out = std::fopen(to.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(data.getBytes(), 1, static_cast<size_t>(data.getSize()), out);
    std::fclose(out);
  };
  auto writeText = [](const std::string& path, const std::string& text) {
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  };
  // Must come before the copies, because fopen does not create folders.
  gx::FileUtils::getInstance()->createDirectory(folder + "/img");
  copy(sheetPng, folder + "/named.png");
  copy(sheetPng, folder + "/img/a.png");
  // This list names no texture, so the reader has to derive named.png from named.plist in the same
  // folder.
  writeText(folder + "/named.plist", sheetText(GOOD_FRAME_3, formatKey(3)));
  // Here the metadata names the texture by a relative path. It is resolved against the folder of
  // the list, so img/a.png becomes a path below the scratch folder.
  writeText(folder + "/meta.plist",
            sheetText("<key>meta</key><dict><key>spriteSize</key><string>{4,4}</string>"
                      "<key>spriteSourceSize</key><string>{4,4}</string>"
                      "<key>textureRect</key><string>{{0,0},{4,4}}</string></dict>",
                      formatKey(3) + "<key>textureFileName</key><string>img/a.png</string>"));

  cache()->addSpriteFramesWithFile(folder + "/named.plist");
  gx::TextureCache* textures = engine_.director()->getTextureCache();
  // Asserted first, because the next statement dereferences the frame. The same guard stands
  // before the check of "meta".
  ASSERT_NE(cache()->getSpriteFrameByName("good"), nullptr);
  EXPECT_EQ(cache()->getSpriteFrameByName("good")->getTexture(),
            textures->getTextureForKey(folder + "/named.png"));

  cache()->addSpriteFramesWithFile(folder + "/meta.plist");
  ASSERT_NE(cache()->getSpriteFrameByName("meta"), nullptr);
  EXPECT_EQ(cache()->getSpriteFrameByName("meta")->getTexture(),
            textures->getTextureForKey(folder + "/img/a.png"));
}

TEST_F(SpriteFrameCacheTest, MissingListOrTextureAddsNothing) {
  gxtest::LogCapture logs;
  cache()->addSpriteFramesWithFile("no_such_sheet.plist");
  EXPECT_TRUE(logs.contains("cannot find sprite sheet \"no_such_sheet.plist\""));
  // An absolute name is taken as found; reading it gives nothing.
  cache()->addSpriteFramesWithFile(gxtest::dataPath("sprite/no_such_sheet.plist"));
  // A list that could not be read must not be remembered as loaded, or a later attempt would be
  // skipped.
  EXPECT_FALSE(cache()->isPlistLoaded(gxtest::dataPath("sprite/no_such_sheet.plist")));
  // The sheet itself is sound and only the texture named by the caller is missing. That alone must
  // keep out all frames and leave the list unmarked.
  cache()->addSpriteFramesWithFile(gxtest::dataPath("sprite/sheet.plist"),
                                   std::string("no_such_texture.png"));
  EXPECT_EQ(cache()->getSpriteFrameByName("hero_0.png"), nullptr);
  EXPECT_FALSE(cache()->isPlistLoaded(gxtest::dataPath("sprite/sheet.plist")));
}

TEST_F(SpriteFrameCacheTest, FramesKeepPointsAndPixelsByTheContentScaleFactor) {
  // With a factor of 2 every length in points is half the length in pixels. The rectangle (10, 20,
  // 30, 40) is (5, 10, 15, 20) in points, and the offset (4, -6) is (2, -3).
  engine_.director()->setContentScaleFactor(2.0f);
  SpriteFrame* frame =
      SpriteFrame::createWithTexture(nullptr, Rect(10, 20, 30, 40), true, Vec2(4, -6), Size(50, 60));
  EXPECT_TRUE(frame->getRect().equals(Rect(5, 10, 15, 20)));
  EXPECT_TRUE(frame->getOffset().equals(Vec2(2, -3)));
  EXPECT_TRUE(frame->getOriginalSize().equals(Size(25, 30)));

  // The plain setter takes points and the InPixels setter takes pixels. Each one has to update the
  // other view: 1 point gives 2 pixels here, and 8 pixels give 4 points below.
  frame->setRect(Rect(1, 1, 2, 2));
  EXPECT_TRUE(frame->getRectInPixels().equals(Rect(2, 2, 4, 4)));
  frame->setOffsetInPixels(Vec2(8, 8));
  EXPECT_TRUE(frame->getOffset().equals(Vec2(4, 4)));

  // The points form: the rect is also the untrimmed size.
  SpriteFrame* points = SpriteFrame::create("whatever.png", Rect(1, 2, 3, 4));
  EXPECT_TRUE(points->getRectInPixels().equals(Rect(2, 4, 6, 8)));
  EXPECT_TRUE(points->getOriginalSizeInPixels().equals(Size(6, 8)));
  // Sets the director's factor back to 1. The checks above are not fatal, except that a crash
  // would end the test, so this line is reached even when one of them fails.
  engine_.director()->setContentScaleFactor(1.0f);
}

TEST_F(SpriteFrameCacheTest, AFrameOfAFileNameAsksTheTextureCacheEachTime) {
  SpriteFrame* frame = SpriteFrame::create(gxtest::dataPath("sprite/sheet.png"), Rect(0, 0, 8, 8));
  // The frame knows just a file name, so this call has to load the texture or find it in the
  // texture cache.
  gx::Texture2D* texture = frame->getTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture, sheetTexture());
  // Not held: only the texture cache keeps it.
  EXPECT_EQ(texture->getReferenceCount(), 1u);

  // The copy must carry the file name too, since it has no texture of its own to hand on.
  SpriteFrame* copy = frame->clone();
  EXPECT_EQ(copy->getTextureFilename(), frame->getTextureFilename());
  EXPECT_TRUE(copy->getRectInPixels().equals(frame->getRectInPixels()));
}

}  // namespace

// Frames outlive the director (a cache purged after it): building one must not bring a new
// director to life for its scale factor.
TEST(SpriteFrame, BuildingAFrameWithoutADirectorCreatesNone) {
  // Asks without creating, as getInstance() could itself bring a director to life. An existing one
  // is ended, given one more loop and followed by a clearing of the pool.
  if (gx::Director* director = gx::Director::getInstanceIfCreated()) {
    director->end();
    director->mainLoop();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }
  // The precondition of the test: with a director still there, the check after the creation would
  // say nothing.
  ASSERT_EQ(gx::Director::getInstanceIfCreated(), nullptr);
  SpriteFrame* frame = SpriteFrame::create("anything.png", Rect(2, 4, 8, 6));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(gx::Director::getInstanceIfCreated(), nullptr);
  // With no director to ask, the scale factor counts as 1, so the points come out as the same
  // number of pixels.
  EXPECT_TRUE(frame->getRectInPixels().equals(Rect(2, 4, 8, 6)));
  // This test has no fixture, so it empties the pool itself to let go of the frame it made.
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
