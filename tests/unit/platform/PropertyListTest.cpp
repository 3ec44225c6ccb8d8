/*
 * Checks that property lists, XML or binary, become the expected ValueMap or ValueVector, that
 * written maps read back, and that broken or oversized lists yield an empty result instead of a
 * crash or a hang. Good input comes from fixture files that the bundle path makes findable by bare
 * name. Bad input is cut from those fixtures, read from saved regressions or built by the small
 * helpers in the middle, and goes through fromBytes. One test builds its sheet with libplist and
 * loads it through SpriteFrameCache, so the size limits are tried on a realistic asset.
 */
#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include "2d/SpriteFrameCache.h"
#include "host/Bundle.h"
#include "host/PropertyList.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

namespace {

namespace fs = std::filesystem;
using gx::FileUtils;
using gx::Value;
using gx::ValueMap;
using gx::ValueVector;

std::string fixture(const std::string& name) {
  return gxtest::dataPath("files/" + name);
}

class PropertyListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bundle is the shared fixture folder itself, so names such as "sheet.plist" resolve
    // there. Tests that write must use scratch_ and leave the fixtures alone.
    host::setBundlePath(gxtest::dataPath("files"));
    scratch_ = gxtest::scratchDir("plist");
    FileUtils::destroyInstance();
    files_ = FileUtils::getInstance();
  }
  void TearDown() override {
    FileUtils::destroyInstance();
    host::setBundlePath("");
  }

  ValueMap fromBytes(const std::string& bytes) {
    // The length is passed along because binary lists contain zero bytes; the parameter is an int,
    // hence the cast.
    return files_->getValueMapFromData(bytes.data(), static_cast<int>(bytes.size()));
  }

  std::string scratch_;
  FileUtils* files_ = nullptr;
};

// The sheet both fixtures hold, as the mapping to values must give it: booleans as INTEGER,
// reals as DOUBLE, integers as their low 32 bits, dates and data left out.
ValueMap expectedSheet() {
  ValueMap hero{{"frame", Value("{{2,2},{30,40}}")},
                {"offset", Value("{0,0}")},
                {"rotated", Value(1)},
                {"sourceSize", Value("{30,40}")}};
  ValueMap coin{{"frame", Value("{{34,2},{16,16}}")},
                {"offset", Value("{1,-1}")},
                {"rotated", Value(0)},
                {"sourceSize", Value("{18,18}")}};
  ValueMap frames{{"hero.png", Value(hero)}, {"coin.png", Value(coin)}};
  ValueMap metadata{
      {"format", Value(2)}, {"size", Value("{64,64}")}, {"textureFileName", Value("sheet.png")}};
  ValueVector list{Value(1),
                   Value("two"),
                   Value(3.25),
                   Value(0),
                   Value(ValueVector{Value(4)}),
                   Value(ValueMap{{"five", Value(5)}})};
  // Entries are compared as a whole map, so an extra key in the parsed sheet fails the test just
  // as a missing one does.
  return ValueMap{{"frames", Value(frames)},
                  {"metadata", Value(metadata)},
                  {"scale", Value(1.5)},
                  {"count", Value(7)},
                  {"big", Value(5)},  // 2^33 + 5: its low 32 bits
                  {"negative", Value(-42)},
                  {"list", Value(list)},
                  {"unicode", Value("h\u00e9llo \u4e16\u754c")}};
}

TEST_F(PropertyListTest, TheSameSheetReadsTheSameAsXmlAndBinary) {
  ValueMap fromXml = files_->getValueMapFromFile("sheet.plist");
  ValueMap fromBinary = files_->getValueMapFromFile("sheet.bplist");
  EXPECT_EQ(fromXml, expectedSheet());
  EXPECT_EQ(fromBinary, expectedSheet());
  EXPECT_EQ(fromXml.at("scale").getType(), Value::Type::DOUBLE);
  EXPECT_EQ(fromXml.at("frames").asValueMap().at("hero.png").asValueMap().at("rotated").getType(),
            Value::Type::INTEGER);
  // These two are the date and the data entry of the sheet. They have no matching Value type and
  // are dropped without the rest of the list being refused.
  EXPECT_EQ(fromXml.count("when"), 0u);
  EXPECT_EQ(fromXml.count("blob"), 0u);
  // From memory, the format is detected the same way.
  EXPECT_EQ(fromBytes(gxtest::readFile(fixture("sheet.plist"))), expectedSheet());
  EXPECT_EQ(fromBytes(gxtest::readFile(fixture("sheet.bplist"))), expectedSheet());
}

TEST_F(PropertyListTest, RootsMustBeOfTheKindAsked) {
  // A root of the wrong kind gives the same empty container as a missing file, so callers cannot
  // tell the two apart by the result.
  EXPECT_TRUE(files_->getValueMapFromFile("array_root.plist").empty());
  EXPECT_TRUE(files_->getValueMapFromFile("array_root.bplist").empty());
  EXPECT_TRUE(fromBytes(gxtest::readFile(fixture("array_root.bplist"))).empty());
  EXPECT_TRUE(files_->getValueVectorFromFile("sheet.plist").empty());
  EXPECT_TRUE(files_->getValueMapFromFile("missing.plist").empty());
  EXPECT_EQ(files_->getValueVectorFromFile("array_root.plist"), (ValueVector{Value("a"), Value(1)}));
  EXPECT_EQ(files_->getValueVectorFromFile("array_root.bplist"), (ValueVector{Value("a"), Value(1)}));
}

TEST_F(PropertyListTest, WritesMapsThatReadBackByTheMapping) {
  ValueMap nested{{"inner", Value(3)}};
  gx::ValueMapIntKey intKeys{{1, Value(2)}};
  // The map mixes values that survive with some that do not. The null, the unsigned char and the
  // map with integer keys are left out of the file, and the null inside the list goes too, which
  // moves "x" from index 2 to index 1.
  ValueMap written{{"flag", Value(true)},
                   {"half", Value(1.5f)},
                   {"third", Value(1.0 / 3.0)},
                   {"count", Value(-7)},
                   {"name", Value("gx \u00e9")},
                   {"nested", Value(nested)},
                   {"list", Value(ValueVector{Value(1), Value(), Value("x")})},
                   {"nothing", Value()},
                   {"byte", Value(static_cast<unsigned char>(9))},
                   {"intKeys", Value(intKeys)}};
  const std::string path = scratch_ + "/saved.plist";
  ASSERT_TRUE(files_->writeToFile(written, path));
  ValueMap read = files_->getValueMapFromFile(path);
  // The boolean comes back as the integer 1 and the float as a double. 1.5 is exact in both types,
  // and 1.0 / 3.0 shows that a double keeps its full precision through the text.
  ValueMap expected{{"flag", Value(1)},
                    {"half", Value(1.5)},
                    {"third", Value(1.0 / 3.0)},
                    {"count", Value(-7)},
                    {"name", Value("gx \u00e9")},
                    {"nested", Value(nested)},
                    {"list", Value(ValueVector{Value(1), Value("x")})}};
  EXPECT_EQ(read, expected);
  // Written through a temporary file that was renamed: nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch_), fs::directory_iterator()), 1);
  // The capture starts after the successful write, so any line in it comes from the failed one.
  gxtest::LogCapture log;
  // writeToFile does not create missing folders; it returns false.
  EXPECT_FALSE(files_->writeToFile(written, scratch_ + "/no/such/folder/saved.plist"));
  EXPECT_FALSE(log.lines().empty()) << "the failed write is logged";
}

// A binary list of the given encoded objects, offsets and references one byte wide, object 0
// at the top.
std::string binaryList(const std::vector<std::string>& objects) {
  // The layout is the 8-byte magic, the objects, the table of their offsets and a 32-byte trailer.
  // For the two 2-byte objects of the cyclic list, the objects start at 8 and 10, the table at 12,
  // and the whole takes 46 bytes.
  std::string bytes = "bplist00";
  std::string offsets;
  for (const std::string& object : objects) {
    // The offset is taken before the object is appended, so the first one is 8. It is stored in a
    // single byte, so each object must start below 256.
    offsets += char(bytes.size());
    bytes += object;
  }
  // Has to be read before the offsets are appended, because the trailer must point at the start of
  // the table.
  const uint64_t table = bytes.size();
  // The trailer opens with six zero bytes and two width bytes, both 1. The three 8-byte fields
  // that follow bring it to 32.
  bytes += offsets + std::string(6, '\0') + std::string("\x01\x01", 2);
  for (uint64_t field : {uint64_t(objects.size()), uint64_t(0), table}) {
    // Shifting from 56 down to 0 writes the most significant byte first, the order the format
    // requires on any machine.
    for (int shift = 56; shift >= 0; shift -= 8) bytes += char((field >> shift) & 0xFF);
  }
  return bytes;
}

// Two arrays that hold each other.
std::string cyclicBinaryList() {
  // The explicit lengths keep the zero byte of the second object, which a string built from the
  // bare literal would lose.
  return binaryList({std::string("\xA1\x01", 2), std::string("\xA1\x00", 2)});
}

// A dictionary of one entry whose key and value are the given encoded objects.
std::string oneEntryBinaryList(const std::string& key, const std::string& value) {
  // The dictionary is object 0 and names its key and value by position, so the key must stay
  // second in this list and the value third.
  return binaryList({std::string("\xD1\x01\x02", 3), key, value});
}

std::string regression(const std::string& name) {
  return gxtest::readFile(GX_SOURCE_DIR "/fuzz/regressions/" + name);
}

std::string repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

std::string xmlList(const std::string& body) {
  // The body becomes the value of the single key "k", so it has to be one complete element if the
  // list is meant to parse.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>k</key>" + body +
         "</dict></plist>";
}

std::string nestedXml(int depth) {
  return xmlList(repeated("<array>", depth) + repeated("</array>", depth));
}

// 600 levels, with closing tags hidden in the middle where a naive count would take them.
std::string nestedXmlHiding(const std::string& open, const std::string& close) {
  // A count that believes the hidden tags goes up to 300, back to 0 and up to 300 again, so it
  // sees half of the real depth. The 600 closing tags at the end match the two real runs of 300.
  return xmlList(repeated("<array>", 300) + open + repeated("</array>", 300) + close +
                 repeated("<array>", 300) + repeated("</array>", 600));
}

TEST_F(PropertyListTest, BrokenAndHostileListsFailCleanly) {
  const std::string xml = gxtest::readFile(fixture("sheet.plist"));
  const std::string binary = gxtest::readFile(fixture("sheet.bplist"));
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;  // the reason logged, where one is
  };
  // A null message marks lists that parse but have the wrong root, for which only the empty result
  // is required. The cuts start from good fixtures; taking 32 bytes off the binary one removes
  // exactly its trailer.
  const Case cases[] = {
      {"XML cut in half", xml.substr(0, xml.size() / 2), "does not parse"},
      {"binary cut in half", binary.substr(0, binary.size() / 2), "malformed"},
      {"binary without its trailer", binary.substr(0, binary.size() - 32), "malformed"},
      {"binary magic only", "bplist00", "malformed"},
      {"not a property list", "just some text", "does not parse"},
      {"array root", gxtest::readFile(fixture("array_root.plist")), nullptr},
      {"string root", "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>x</string></plist>", nullptr},
      {"cyclic references", cyclicBinaryList(), "refers to itself"},
      {"shared references expanding to 2^40 nodes", gxtest::readFile(fixture("expanding.bplist")),
       "node budget"},
      {"binary nested 2000 deep", gxtest::readFile(fixture("deep.bplist")), "nested too deeply"},
      {"XML nested 100000 deep", nestedXml(100000), "nested too deeply"},
      {"XML opened 200000 deep and never closed", regression("plist_xml/nested-200000.plist"),
       "nested too deeply"},
      {"XML depth behind closing tags in a comment", nestedXmlHiding("<!--", "-->"), "nested too deeply"},
      {"XML depth behind closing tags in CDATA", nestedXmlHiding("<string><![CDATA[", "]]></string>"),
       "nested too deeply"},
      {"XML depth behind closing tags in an attribute", nestedXmlHiding("<array a=\"", "\">"),
       "nested too deeply"},
      {"shared references expanding to 2^21 - 1 nodes",
       regression("plist_binary/shared-2097151-nodes.bplist"), "node budget"},
      {"UTF-16 key holding U+0000", regression("plist_binary/nul-in-utf16-key.bplist"), "zero character"},
      {"UTF-16 key of U+0000 alone", oneEntryBinaryList(std::string("\x61\0\0", 3), "\x10\x07"),
       "zero character"},
      {"ASCII key holding a zero byte", oneEntryBinaryList(std::string("\x52\x61\0", 3), "\x10\x07"),
       "zero character"},
      {"string value holding a zero byte", oneEntryBinaryList("\x51\x61", std::string("\x52\x61\0", 3)),
       "zero character"},
      {"string running past the objects", oneEntryBinaryList("\x5F\x10\x40\x61", "\x10\x07"), "malformed"},
  };
  for (const Case& c : cases) {
    gxtest::LogCapture log;
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(fromBytes(c.bytes).empty()) << c.name;
    // The limit is generous on purpose. It catches a reader that first expands shared references,
    // up to 2^40 nodes from a small file, and only then refuses them.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
    if (c.message != nullptr) {
      EXPECT_TRUE(log.contains(c.message)) << c.name;
    }
  }
  // A null pointer, a zero length and a negative length all count as no data. The -5 must be
  // caught while it is still signed, as it would turn into a huge size otherwise.
  EXPECT_TRUE(files_->getValueMapFromData(nullptr, 10).empty());
  EXPECT_TRUE(files_->getValueMapFromData(xml.data(), 0).empty());
  EXPECT_TRUE(files_->getValueMapFromData(xml.data(), -5).empty());
  // Nesting up to the limit is fine, and so are any number of siblings, empty or not.
  EXPECT_FALSE(fromBytes(nestedXml(int(host::kPlistMaxDepth) - 2)).empty());
  // 60,000 empty containers sit side by side here. A self-closing tag or an end tag that failed to
  // bring the depth back down would push the count over the limit.
  EXPECT_FALSE(
      fromBytes(xmlList("<array>" + repeated("<array/><dict/><array></array>", 20000) + "</array>")).empty());
  // The same builder makes a list that loads, so the refusals above are due to the objects passed
  // in and not to a badly built file.
  EXPECT_EQ(fromBytes(oneEntryBinaryList("\x51\x61", "\x52\x62\x63")), (ValueMap{{"a", Value("bc")}}));
}

// The node budget is sized for game assets: a sheet of 10,000 frames with an alias each, in
// binary form with every shared key and value expanded, still loads whole.
TEST_F(PropertyListTest, ASheetOfTenThousandFramesFitsTheNodeBudget) {
  plist_t frames = plist_new_dict();
  // With keys counted, each frame comes to 15 nodes: its name, its dictionary, six keys, six
  // values and the alias string. The sheet therefore expands to a little over 150,000 nodes.
  for (int i = 0; i < 10000; ++i) {
    plist_t frame = plist_new_dict();
    plist_t aliases = plist_new_array();
    plist_array_append_item(aliases, plist_new_string(("alias_" + std::to_string(i)).c_str()));
    // Adding an item hands it to its container, so only the top node is freed later; freeing a
    // child as well would release it twice.
    plist_dict_set_item(frame, "aliases", aliases);
    plist_dict_set_item(frame, "spriteOffset", plist_new_string("{0,0}"));
    plist_dict_set_item(frame, "spriteSize", plist_new_string("{16,16}"));
    plist_dict_set_item(frame, "spriteSourceSize", plist_new_string("{16,16}"));
    plist_dict_set_item(frame, "textureRect", plist_new_string("{{0,0},{16,16}}"));
    plist_dict_set_item(frame, "textureRotated", plist_new_bool(0));
    plist_dict_set_item(frames, ("frame_" + std::to_string(i) + ".png").c_str(), frame);
  }
  plist_t metadata = plist_new_dict();
  plist_dict_set_item(metadata, "format", plist_new_uint(3));
  plist_t sheet = plist_new_dict();
  plist_dict_set_item(sheet, "frames", frames);
  plist_dict_set_item(sheet, "metadata", metadata);
  char* binary = nullptr;
  uint32_t length = 0;
  plist_to_bin(sheet, &binary, &length);
  plist_free(sheet);
  ASSERT_NE(binary, nullptr);
  // Copied out with its length, since the buffer belongs to libplist and is released on the next
  // line.
  const std::string bytes(binary, length);
  plist_to_bin_free(binary);

  // A refused list would add no frame at all.
  gx::Texture2D* texture = new gx::Texture2D();
  gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFileContent(bytes, texture);
  EXPECT_NE(gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("frame_9999.png"), nullptr);
  EXPECT_NE(gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("alias_9999"), nullptr);
  // The cache is a singleton, so it is destroyed to keep these 10,000 frames out of other tests.
  // The test then gives up its own reference to the texture.
  gx::SpriteFrameCache::destroyInstance();
  texture->release();
}

TEST_F(PropertyListTest, EveryOneByteDamageToABinaryListIsSurvived) {
  const std::string binary = gxtest::readFile(fixture("sheet.bplist"));
  gxtest::LogCapture log;
  size_t refused = 0;
  for (size_t i = 0; i < binary.size(); ++i) {
    for (unsigned char replacement : {0x00, 0x0F, 0x7F, 0xFF}) {
      // Each round starts again from the intact bytes, so exactly one position is touched at a
      // time.
      std::string damaged = binary;
      damaged[i] = char(replacement);
      // Any result will do, as long as it comes back; some damage must be refused outright.
      if (fromBytes(damaged).empty()) ++refused;
    }
  }
  // Only some refusals can be demanded: a replacement may equal the byte already there or merely
  // change a character in a string, and such a list still loads.
  EXPECT_GT(refused, 0u);
  EXPECT_FALSE(log.lines().empty()) << "the refusals are logged";
}

}  // namespace
