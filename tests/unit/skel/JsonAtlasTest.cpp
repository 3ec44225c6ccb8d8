// The two text readers of the runtime: the JSON parser (white space, numbers, literals,
// escapes, member lookup without letter case, its depth bound) and the atlas text with its
// positional grammar.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "SkelTestSupport.h"

using namespace skel;
using skeltest::AtlasPtr;
using skeltest::JsonPtr;

namespace {

// Binary mode passes the bytes on as stored, without newline translation. A path that does not
// open gives an empty string rather than an error, so callers see an empty document.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---------------------------------------------------------------------------
// JSON
// ---------------------------------------------------------------------------

TEST(SkelJson, MembersAreFoundWhateverTheirLetterCase) {
  // The two keys differ only in letter case, so both lookups land on the first one in document
  // order and read 1, even when the second matches the asked name exactly. "draw" is a prefix of
  // both and finds nothing, because the whole name has to match.
  JsonPtr root(Json_create("{\"drawOrder\": 1, \"draworder\": 2}"));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Json_getInt(root.get(), "draworder", 0), 1);
  EXPECT_EQ(Json_getInt(root.get(), "DRAWORDER", 0), 1);
  EXPECT_EQ(Json_getItem(root.get(), "draw"), nullptr);
}

TEST(SkelJson, NumbersKeepTheirValueAndTruncateTowardZeroAsIntegers) {
  struct Case {
    const char* text;
    float valueFloat;
    int valueInt;
  };
  // The integer is the number cut toward zero, so 1.9 gives 1 and -1.9 gives -1. Values beyond the
  // range of int stop at its ends: 1e20 gives the largest int and -1e20 the smallest. The smallest
  // is written as a subtraction because 2147483648 is not an int literal.
  const Case cases[] = {{"1.9", 1.9f, 1}, {"-1.9", -1.9f, -1}, {"  7 ", 7, 7}, {"2.5e1", 25, 25},
                        {"1e20", 1e20f, 2147483647}, {"-1e20", -1e20f, -2147483647 - 1}};
  for (const Case& c : cases) {
    JsonPtr number(Json_create(c.text));
    ASSERT_NE(number, nullptr) << c.text;
    EXPECT_EQ(number->type, Json_Number) << c.text;
    EXPECT_FLOAT_EQ(number->valueFloat, c.valueFloat) << c.text;
    EXPECT_EQ(number->valueInt, c.valueInt) << c.text;
  }
}

TEST(SkelJson, EmptyContainersHaveNoChildren) {
  // Blanks, tabs, line feeds and carriage returns between the brackets must not be taken for the
  // start of a first child.
  for (const char* text : {"[]", "[ \n\t ]", "{}", "{\r\n }"}) {
    JsonPtr root(Json_create(text));
    ASSERT_NE(root, nullptr) << text;
    EXPECT_EQ(root->size, 0) << text;
    EXPECT_EQ(root->child, nullptr) << text;
  }
}

TEST(SkelJson, EscapesBecomeTheirCharacters) {
  struct Case {
    const char* text;
    std::string value;
  };
  const Case cases[] = {
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\u00e9")", "\xC3\xA9"},
      {R"("\u0041\u07FF\u0800\uFFFF")", "A\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      // Any other escaped character stands for itself.
      {R"("a\x")", "ax"},
      {R"("\q\'\ \e\u00e9")", "q' e\xC3\xA9"},
      {"\"\\\xC3\xA9\"", "\xC3\xA9"},
      // A lone low surrogate, an unpaired high surrogate and code point 0 give nothing;
      // what follows an unpaired high surrogate is read on its own.
      {R"("x\udc00y")", "xy"},
      {R"("x\ud800")", "x"},
      {R"("x\ud83dy")", "xy"},
      {R"("\ud800\u0041")", "A"},
      {R"("\ud800\ud800\udc00")", "\xF0\x90\x80\x80"},
      {R"("x\u0000y")", "xy"},
      // Raw control characters are taken as they are; the end of the text ends a string.
      {"\"a\tb\nc\x01\"", "a\tb\nc\x01"},
      {"\"a\\\tb\"", "a\tb"},
      {"\"unterminated", "unterminated"},
      {"\"ends in a backslash\\", "ends in a backslash"},
  };
  for (const Case& c : cases) {
    JsonPtr root(Json_create(c.text));
    ASSERT_NE(root, nullptr) << c.text;
    ASSERT_EQ(root->type, Json_String) << c.text;
    // The value is read up to its terminator. A code point 0 stored in the string would cut "xy"
    // to "x", which is why that escape has to give nothing.
    EXPECT_EQ(std::string(root->valueString), c.value) << c.text;
  }
  // Names are strings too.
  JsonPtr object(Json_create(R"({"dr\aw\ud800order": 3})"));
  ASSERT_NE(object, nullptr);
  // The escaped a stands for itself and the unpaired surrogate vanishes, so the stored name is
  // plain "draworder".
  EXPECT_EQ(Json_getInt(object.get(), "draworder", 0), 3);
}

TEST(SkelJson, MalformedUnicodeEscapesAndUnterminatedContainersFail) {
  struct Case {
    const char* text;
    const char* errorAt;
  };
  // The error position is compared as the rest of the text from that point. A bad escape is
  // reported at its own backslash; after a high surrogate that is the second escape, not the
  // first. An unterminated string is accepted by itself, so the last two rows fail only at the end
  // of the text, where the container around the string is still open.
  const Case cases[] = {
      {R"(["\u00"])", R"(\u00"])"},
      {R"(["\u12G4"])", R"(\u12G4"])"},
      {R"(["\ud800\u12"])", R"(\u12"])"},
      {"[\"\\u", "\\u"},
      {"[\"unterminated", ""},
      {"{\"a\\", ""},
  };
  for (const Case& c : cases) {
    // Starting from null shows that the parser itself wrote the position.
    const char* error = nullptr;
    // The temporary handle disposes the tree should a malformed text parse after all.
    EXPECT_EQ(JsonPtr(Json_create(c.text, &error)), nullptr) << c.text;
    ASSERT_NE(error, nullptr) << c.text;
    EXPECT_STREQ(error, c.errorAt) << c.text;
  }
}

TEST(SkelJson, ValuesThatStartWrongFailWhereTheyStart) {
  // Each text breaks one rule: a number must start with a digit or a minus followed by a digit,
  // literals must be complete, elements need a comma and names a colon, a comma must be followed
  // by another member, and an empty text holds no value.
  for (const char* text : {".5", "+1", "tru", "[1 2]", "{\"a\" 1}", "{\"a\": 1,}", "", "-"}) {
    const char* error = nullptr;
    JsonPtr root(Json_create(text, &error));
    EXPECT_EQ(root, nullptr) << text;
    EXPECT_NE(error, nullptr) << text;
    // This compares addresses, not characters: the global error and the out parameter must name
    // the very same position.
    EXPECT_EQ(Json_getError(), error) << text;
  }
  // The failure inside the array is reported at the element, not at the bracket that opened the
  // array.
  const char* text = "[1, +2]";
  const char* error = nullptr;
  EXPECT_EQ(Json_create(text, &error), nullptr);
  EXPECT_STREQ(error, "+2]");
}

TEST(SkelJson, TextAfterTheFirstValueIsNotRead) {
  // The control character in front is skipped like white space. Reading stops at the brace that
  // closes the object, so the stray brackets and words behind it cause no error.
  JsonPtr root(Json_create("\x01 {\"a\": [1, 2]} ]]} not json"));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Json_getItem(root.get(), "a")->size, 2);
}

TEST(SkelJson, NestingIsBoundedSoADeepDocumentFailsInsteadOfExhaustingTheStack) {
  // The bound is inclusive: exactly Json_maxDepth nested arrays parse, and a single level more
  // fails.
  const std::string within = std::string(Json_maxDepth, '[') + std::string(Json_maxDepth, ']');
  EXPECT_NE(JsonPtr(Json_create(within.c_str())), nullptr);
  const std::string beyond = std::string(Json_maxDepth + 1, '[') + std::string(Json_maxDepth + 1, ']');
  EXPECT_EQ(JsonPtr(Json_create(beyond.c_str())), nullptr);
  const std::string deep = readFile(skeltest::fixture("malformed/deep_nesting.json"));
  EXPECT_EQ(JsonPtr(Json_create(deep.c_str())), nullptr);
}

TEST(SkelJson, GetStringOfANumberIsNullNotTheDefault) {
  // The default stands in only for a missing member. "n" is present but has no string, so the
  // caller gets null and must be ready for it. In the same way "t" is present, so its float reads
  // 0 and not the default 5, although its integer is 1.
  JsonPtr root(Json_create(R"({"n": 3, "s": "text", "t": true})"));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Json_getString(root.get(), "n", "default"), nullptr);
  EXPECT_STREQ(Json_getString(root.get(), "s", "default"), "text");
  EXPECT_STREQ(Json_getString(root.get(), "missing", "default"), "default");
  EXPECT_EQ(Json_getInt(root.get(), "t", 0), 1);
  EXPECT_FLOAT_EQ(Json_getFloat(root.get(), "t", 5), 0);
}

// ---------------------------------------------------------------------------
// Atlas
// ---------------------------------------------------------------------------

AtlasPtr parseAtlas(const std::string& text) {
  // The length is passed explicitly, so the reader gets the exact extent of the text. The
  // directory does not exist, so no page image can be found there and the tests depend on the text
  // alone.
  return AtlasPtr(spAtlas_create(text.data(), static_cast<int>(text.size()), "no/such/dir", nullptr));
}

// The lines stand in the order the reader expects. On a page of 100 x 200 the region covers x from
// 10 to 40 and y from 20 to 60. Its original size equals its packed size, so nothing was stripped.
const char* const kRegion = "r\n  rotate: false\n  xy: 10, 20\n  size: 30, 40\n  orig: 30, 40\n  offset: 0, 0\n  index: -1\n";

TEST(SkelAtlas, OneValueAfterThePageNameIsTheFormat) {
  // There is no size line here. The reader tells the two apart by the number of values: two would
  // be a size, a single one is already the format.
  AtlasPtr atlas = parseAtlas(std::string("page.png\nformat: RGB565\nfilter: Nearest,MipMap\nrepeat: none\n") + kRegion);
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->pages->format, SP_ATLAS_RGB565);
  EXPECT_EQ(atlas->pages->minFilter, SP_ATLAS_NEAREST);
  // A value that begins several names selects the last of them.
  EXPECT_EQ(atlas->pages->magFilter, SP_ATLAS_MIPMAP_LINEAR_LINEAR);
  EXPECT_EQ(atlas->pages->wrapU, SP_ATLAS_WRAP_UNSET);
  // Neither a texture nor a size line: the region has no texture coordinates to speak of.
  EXPECT_EQ(atlas->pages->rendererHandle, nullptr);
  EXPECT_FLOAT_EQ(atlas->regions->u2, 0);
  EXPECT_FLOAT_EQ(atlas->regions->v2, 0);
}

TEST(SkelAtlas, RepeatValuesSetTheWrapOfEachAxis) {
  struct Case {
    const char* value;
    int wrapU, wrapV;
  };
  // The page has no regions, which is still a valid atlas. "none" leaves both axes unset, which is
  // a different value from clamped.
  const Case cases[] = {{"xy", SP_ATLAS_REPEAT, SP_ATLAS_CLAMPTOEDGE},
                        {"y", SP_ATLAS_CLAMPTOEDGE, SP_ATLAS_REPEAT},
                        {"x", SP_ATLAS_REPEAT, SP_ATLAS_CLAMPTOEDGE},
                        {"none", SP_ATLAS_WRAP_UNSET, SP_ATLAS_WRAP_UNSET}};
  for (const Case& c : cases) {
    AtlasPtr atlas = parseAtlas(std::string("p.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: ") +
                                c.value + "\n");
    ASSERT_NE(atlas, nullptr) << c.value;
    EXPECT_EQ(atlas->pages->wrapU, c.wrapU) << c.value;
    EXPECT_EQ(atlas->pages->wrapV, c.wrapV) << c.value;
  }
}

TEST(SkelAtlas, RegionsSpanTheirSizeAndARotatedOneItsHeightInU) {
  // The sides differ so that mixing up width and height shows in the coordinates.
  const std::string page = "p.png\nsize: 100,200\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
  AtlasPtr atlas = parseAtlas(page + kRegion +
                              "turned\n  rotate: true\n  xy: 10, 20\n  size: 30, 40\n  split: 1, 2, 3, 4\n"
                              "  orig: 50, 60\n  offset: 5, 6\n  index: 3\n");
  ASSERT_NE(atlas, nullptr);
  const spAtlasRegion* plain = spAtlas_findRegion(atlas.get(), "r");
  const spAtlasRegion* turned = spAtlas_findRegion(atlas.get(), "turned");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(turned, nullptr);
  // The plain region gives u = 10 / 100, v = 20 / 200, u2 = (10 + 30) / 100 = 0.4 and v2 = (20 +
  // 40) / 200 = 0.3. The rotated one has the same numbers in the text but swaps width and height
  // for the far corner.
  EXPECT_FLOAT_EQ(plain->u, 0.1f);
  EXPECT_FLOAT_EQ(plain->v, 0.1f);
  EXPECT_FLOAT_EQ(plain->u2, 0.4f);
  EXPECT_FLOAT_EQ(plain->v2, 0.3f);
  EXPECT_EQ(plain->index, -1);
  EXPECT_FLOAT_EQ(turned->u2, 0.5f);   // (10 + 40) / 100
  EXPECT_FLOAT_EQ(turned->v2, 0.25f);  // (20 + 30) / 200
  // A split line without a pad line: the next line is the unstripped size.
  ASSERT_NE(turned->splits, nullptr);
  EXPECT_EQ(turned->splits[3], 4);
  EXPECT_EQ(turned->pads, nullptr);
  EXPECT_EQ(turned->originalWidth, 50);
  EXPECT_EQ(turned->originalHeight, 60);
  EXPECT_EQ(turned->offsetX, 5);
  EXPECT_EQ(turned->index, 3);
}

TEST(SkelAtlas, AnEmptyLineStartsTheNextPage) {
  // The page name is left out so that each page can put its own in front.
  const std::string page = "size: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
  // The empty line before the first page is skipped and starts no page of its own. A line holding
  // only a carriage return counts as empty too, and the one after "two.png" must not end up in the
  // name.
  AtlasPtr atlas = parseAtlas("\none.png\n" + page + kRegion + "\r\ntwo.png\r\n" + page + kRegion);
  ASSERT_NE(atlas, nullptr);
  ASSERT_NE(atlas->pages->next, nullptr);
  EXPECT_STREQ(atlas->pages->next->name, "two.png");
  EXPECT_EQ(atlas->pages->next->next, nullptr);
  // Regions of all pages form one list in reading order, and each points back to the page it was
  // read under.
  EXPECT_EQ(atlas->regions->page, atlas->pages);
  EXPECT_EQ(atlas->regions->next->page, atlas->pages->next);
}

TEST(SkelAtlas, MalformedTextGivesNoAtlas) {
  EXPECT_EQ(spAtlas_createFromFile(skeltest::fixture("malformed/no_filter_line.atlas").c_str(), nullptr), nullptr);
  // The texts in turn stop after the size, give one value where filter and xy take two, and leave
  // out the colon after format. Each must yield null rather than a partly filled atlas.
  for (const char* text : {"p.png\nsize: 64,64\n", "p.png\nformat: RGBA8888\nfilter: Linear\nrepeat: none\nr\n  rotate: false\n  xy: 1\n",
                           "p.png\nsize: 64,64\nformat RGBA8888\n"}) {
    EXPECT_EQ(parseAtlas(text), nullptr) << text;
  }
}

TEST(SkelAtlas, APageWithoutSizeOrImageGivesItsRegionsZeroCoordinates) {
  AtlasPtr atlas(spAtlas_createFromFile(skeltest::fixture("malformed/page_of_size_zero.atlas").c_str(), nullptr));
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->pages->rendererHandle, nullptr);
  EXPECT_EQ(atlas->pages->width, 0);
  // Dividing by a width or height of 0 would give infinity or NaN, so the coordinates have to be
  // plain zeros.
  for (const spAtlasRegion* region = atlas->regions; region != nullptr; region = region->next) {
    EXPECT_FLOAT_EQ(region->u, 0) << region->name;
    EXPECT_FLOAT_EQ(region->v2, 0) << region->name;
  }
}

TEST(SkelAtlas, TheLoaderBindsRegionsAndReportsWhatIsMissing) {
  AtlasPtr atlas = parseAtlas(std::string("p.png\nsize: 100,200\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n") + kRegion);
  ASSERT_NE(atlas, nullptr);
  spAtlasAttachmentLoader* loader = spAtlasAttachmentLoader_create(atlas.get());
  // The region is looked up by the last argument, the path; "name" is not in the atlas and only
  // names the attachment.
  spAttachment* region = spAttachmentLoader_newAttachment(loader, nullptr, SP_ATTACHMENT_REGION, "name", "r");
  ASSERT_NE(region, nullptr);
  // The attachment refers to the atlas's own region record, so the atlas has to outlive any use of
  // this handle.
  EXPECT_EQ(static_cast<spRegionAttachment*>(region)->rendererHandle, atlas->regions);
  EXPECT_FLOAT_EQ(static_cast<spRegionAttachment*>(region)->uvs[0], 0.1f);
  spAttachment_dispose(region);
  // A failure returns null and leaves its message in two parts, the reason and the offending
  // value. For an unknown type the second part is its number as text.
  EXPECT_EQ(spAttachmentLoader_newAttachment(loader, nullptr, SP_ATTACHMENT_MESH, "name", "absent"), nullptr);
  EXPECT_STREQ(loader->error1, "Region not found: ");
  EXPECT_STREQ(loader->error2, "absent");
  EXPECT_EQ(spAttachmentLoader_newAttachment(loader, nullptr, static_cast<spAttachmentType>(9), "n", "r"), nullptr);
  EXPECT_STREQ(loader->error1, "Unknown attachment type: ");
  EXPECT_STREQ(loader->error2, "9");
  spAttachmentLoader_dispose(loader);
}

}  // namespace
