// The SAX adapter and the TMX reader: the events a document gives, one map in every
// encoding, the records the reader builds, and maps it must refuse (logged, nothing built).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

#include "2d/SAXParser.h"
#include "2d/TMXXMLParser.h"
#include "base/AutoreleasePool.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

namespace {

using gx::TMXMapInfo;

// ---------------------------------------------------------------------------
// SAX adapter
// ---------------------------------------------------------------------------

// Writes every event as text: "<a x=1>" for a start, "</a>" for an end, "[text]" for text.
class RecordingDelegator : public gx::SAXDelegator {
 public:
  // Attributes arrive as one array of alternating names and values that ends with a null pointer.
  // An element without attributes still needs an array holding just that null, because the loop
  // reads the first entry unconditionally.
  void startElement(void*, const char* name, const char** atts) override {
    events += std::string("<") + name;
    for (const char** pair = atts; *pair != nullptr; pair += 2)
      events += std::string(" ") + pair[0] + "=" + pair[1];
    events += ">";
  }
  void endElement(void*, const char* name) override { events += std::string("</") + name + ">"; }
  // The text is taken by its length and not up to a terminating zero, as it may point into a
  // larger buffer.
  void textHandler(void*, const char* text, int length) override {
    events += "[" + std::string(text, static_cast<size_t>(length)) + "]";
  }
  // Grows with every event and is not reset, so a test that wants the events of one document needs
  // a new delegator.
  std::string events;
};

TEST(SAXParserTest, DeliversElementsAttributesAndTextInDocumentOrder) {
  struct Case {
    const char* xml;
    // The expected return value of parse(). It also decides whether a message must be logged.
    bool parsed;
    const char* events;
  };
  // A self-closing element still gives both a start and an end. An entity is decoded within a
  // single text event, so "b &amp; c" arrives as one piece. The XML declaration and comments give
  // no event at all. The two faulty documents differ: one stops before its end tag, the other
  // closes the wrong element.
  const Case cases[] = {
      {"<a x=\"1\" y=\"2\"/>", true, "<a x=1 y=2></a>"},
      {"<a>b &amp; c</a>", true, "<a>[b & c]</a>"},
      // Whitespace alone between elements is no text; text keeps its line breaks.
      {"<r>\n  <a/>\n  <b>\n QUJD\n RA==\n</b>\n</r>", true, "<r><a></a><b>[\n QUJD\n RA==\n]</b></r>"},
      {"<?xml version=\"1.0\"?><!-- note --><a/>", true, "<a></a>"},
      // A document cut short delivers nothing: readers must not build from half of one.
      {"<r><a x=\"1\">", false, ""},
      {"<r><a></r>", false, ""},
  };
  // The capture, the delegator and the parser are new for each case, so neither a message nor an
  // event of an earlier case can satisfy a later one.
  for (const Case& test : cases) {
    gxtest::LogCapture logs;
    RecordingDelegator delegator;
    gx::SAXParser parser;
    ASSERT_TRUE(parser.init("UTF-8"));
    parser.setDelegator(&delegator);
    EXPECT_EQ(parser.parse(test.xml, std::strlen(test.xml)), test.parsed) << test.xml;
    EXPECT_EQ(delegator.events, test.events) << test.xml;
    // Compares both ways: a refused document must be logged, and an accepted one must not be.
    EXPECT_EQ(logs.contains("malformed XML"), !test.parsed) << test.xml;
  }
}

TEST(SAXParserTest, ParsesExactlyTheGivenBytesAndRefusesMissingFiles) {
  RecordingDelegator delegator;
  gx::SAXParser parser;
  parser.setDelegator(&delegator);
  const std::string text = "<a/><b/>";
  // Four bytes cover exactly "<a/>". The buffer goes on with "<b/>", so any event for b would show
  // that the parser read past the given length.
  EXPECT_TRUE(parser.parse(text.data(), 4));
  EXPECT_EQ(delegator.events, "<a></a>");
  gxtest::LogCapture logs;
  // The overload with one argument takes a path and not XML text.
  EXPECT_FALSE(parser.parse(gxtest::dataPath("tilemaps/missing.tmx")));
  EXPECT_TRUE(logs.contains("cannot read"));
}

// ---------------------------------------------------------------------------
// One map, every encoding
// ---------------------------------------------------------------------------

class TMXParserTest : public ::testing::Test {
 protected:
  // The tests never release the maps they create. This pool spans the whole test body, because a
  // fixture member is built before it and destroyed after it.
  gx::AutoreleasePool pool_{"tmx-parser"};
};

// Copies the tiles out, row by row, so that whole layers can be compared with ==. A layer without
// a tile array gives an empty vector, which differs from a layer whose cells are all 0.
std::vector<uint32_t> cells(const gx::TMXLayerInfo* layer) {
  const size_t count = gx::tmxCellCount(layer->_layerSize);
  return layer->_tiles != nullptr ? std::vector<uint32_t>(layer->_tiles, layer->_tiles + count)
                                  : std::vector<uint32_t>();
}

TEST_F(TMXParserTest, EveryEncodingOfOneMapGivesTheSameRecords) {
  TMXMapInfo* reference = TMXMapInfo::create(gxtest::dataPath("tilemaps/ortho_xml.tmx"));
  // Fatal, because everything below dereferences the map, and the other encodings are measured
  // against it.
  ASSERT_NE(reference, nullptr);
  ASSERT_EQ(reference->getLayers().size(), 3);
  const gx::TMXLayerInfo* detail = reference->getLayers().at(1);
  // Cell (3, 1) carries tile 4 flipped horizontally; (7, 5) tile 8; (0, 0) is empty.
  EXPECT_EQ(cells(detail)[3 + 1 * 8], 0x80000004u);
  // Cells are indexed as x + y * width with a width of 8, so (3, 1) is cell 11 and (7, 5) is cell
  // 47. The top bit of a GID holds the horizontal flip, which is why tile 4 shows as 0x80000004
  // above.
  EXPECT_EQ(cells(detail)[7 + 5 * 8], 8u);
  EXPECT_EQ(cells(detail)[0], 0u);
  // Cell 9 is (1, 1) in a layer 8 cells wide.
  EXPECT_EQ(cells(reference->getLayers().at(0))[9], 3u);
  EXPECT_FALSE(reference->getLayers().at(2)->_visible);

  // The reference was checked by value above, so here it is enough that each file gives equal
  // layers. The tileset and the properties are checked by value for every file.
  for (const char* file : {"ortho_base64.tmx", "ortho_zlib.tmx", "ortho_gzip.tmx", "ortho_tsx.tmx"}) {
    TMXMapInfo* map = TMXMapInfo::create(gxtest::dataPath(std::string("tilemaps/") + file));
    ASSERT_NE(map, nullptr) << file;
    ASSERT_EQ(map->getLayers().size(), 3) << file;
    for (ssize_t i = 0; i < 3; ++i) {
      EXPECT_EQ(cells(map->getLayers().at(i)), cells(reference->getLayers().at(i))) << file << " layer " << i;
    }
    ASSERT_EQ(map->getTilesets().size(), 1) << file;
    const gx::TMXTilesetInfo* tileset = map->getTilesets().at(0);
    EXPECT_EQ(tileset->_firstGid, 1) << file;
    EXPECT_EQ(tileset->_spacing, 2) << file;
    EXPECT_EQ(tileset->_margin, 1) << file;
    EXPECT_EQ(tileset->_imageSource, gxtest::dataPath("tilemaps/ortho_tiles.png")) << file;
    // Tile 2 of the tileset has GID 3.
    EXPECT_EQ(map->getTileProperties().at(3).asValueMap().at("kind").asString(), "water") << file;
    EXPECT_EQ(map->getProperties().at("title").asString(), "ortho") << file;
  }
}

TEST_F(TMXParserTest, EveryOrientationIsRead) {
  struct Case {
    const char* file;
    int orientation;
  };
  const Case cases[] = {
      {"ortho_base64.tmx", gx::TMXOrientationOrthogonal},
      {"iso.tmx", gx::TMXOrientationIsometric},
      {"staggered.tmx", gx::TMXOrientationStaggered},
      {"hexagonal.tmx", gx::TMXOrientationHexagonal},
  };
  for (const Case& test : cases) {
    TMXMapInfo* map = TMXMapInfo::create(gxtest::dataPath(std::string("tilemaps/") + test.file));
    ASSERT_NE(map, nullptr) << test.file;
    EXPECT_EQ(map->getOrientation(), test.orientation) << test.file;
    // Only says that a tile array was built. Its cells might all be 0, so the hexagonal map is
    // compared cell by cell below.
    EXPECT_FALSE(cells(map->getLayers().at(0)).empty()) << test.file;
  }
  TMXMapInfo* hexagonal = TMXMapInfo::create(gxtest::dataPath("tilemaps/hexagonal.tmx"));
  EXPECT_EQ(cells(hexagonal->getLayers().at(0)), (std::vector<uint32_t>{1, 2, 3, 4, 0, 6}));
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

std::string mapText(const std::string& body, const char* size = "width=\"10\" height=\"10\"") {
  return std::string("<map orientation=\"orthogonal\" ") + size + " tilewidth=\"32\" tileheight=\"32\">" +
         body + "</map>";
}

std::string repeated(const char* text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// Each case puts its body into the same map element and checks the records it is about. The bodies
// are as small as the rule allows, mostly layers of one to six cells.
TEST_F(TMXParserTest, BuildsTheRecordsOfLayersObjectsPropertiesAndTilesets) {
  struct Case {
    const char* name;
    std::string body;
    // Runs only on a map that was built, so it may use the pointer without checking it.
    std::function<void(TMXMapInfo*)> check;
  };
  // The first case gives 8 elements for 3 x 2 cells: six are stored and two are dropped, so
  // nothing is written past the array. The decimal GID 2147483653 is 2^31 + 5, too large for a
  // signed 32-bit integer, so it has to be read as unsigned to come out as 0x80000005.
  const Case cases[] = {
      {"extra tile elements are ignored",
       "<layer name=\"l\" width=\"3\" height=\"2\"><data>" + repeated("<tile gid=\"7\"/>", 8) +
           "</data></layer>",
       [](TMXMapInfo* map) { EXPECT_EQ(cells(map->getLayers().at(0)), std::vector<uint32_t>(6, 7)); }},
      {"missing tile elements leave cells empty",
       "<layer name=\"l\" width=\"3\" height=\"2\"><data>" + repeated("<tile gid=\"7\"/>", 4) +
           "</data></layer>",
       [](TMXMapInfo* map) {
         // The elements fill the cells row by row. Four of them cover the first row and one cell
         // of the second, and the last two cells stay 0.
         EXPECT_EQ(cells(map->getLayers().at(0)), (std::vector<uint32_t>{7, 7, 7, 7, 0, 0}));
       }},
      {"a flipped GID written in decimal",
       "<layer width=\"1\" height=\"1\"><data><tile gid=\"2147483653\"/></data></layer>",
       [](TMXMapInfo* map) { EXPECT_EQ(cells(map->getLayers().at(0))[0], 0x80000005u); }},
      {"short base64 data leaves the last cells empty",
       // 12 bytes: GIDs 1, 2, 3.
       "<layer width=\"2\" height=\"2\"><data encoding=\"base64\">AQAAAAIAAAADAAAA</data></layer>",
       [](TMXMapInfo* map) {
         // A GID takes four bytes, lowest byte first, so 12 bytes fill three of the four cells.
         EXPECT_EQ(cells(map->getLayers().at(0)), (std::vector<uint32_t>{1, 2, 3, 0}));
       }},
      {"opacity, visibility and offset",
       "<layer name=\"a\" width=\"1\" height=\"1\" opacity=\"0.5\" visible=\"0\" x=\"2\" y=\"3\"/>"
       "<layer name=\"b\" width=\"1\" height=\"1\"/>",
       [](TMXMapInfo* map) {
         // 0.5 * 255 is 127.5, and the fraction is cut off, not rounded up.
         EXPECT_EQ(map->getLayers().at(0)->_opacity, 127);
         EXPECT_FALSE(map->getLayers().at(0)->_visible);
         EXPECT_EQ(map->getLayers().at(0)->_offset, gx::Vec2(2, 3));
         // The second layer leaves both attributes out and must get the defaults. It also shows
         // that the values of the first layer do not carry over.
         EXPECT_EQ(map->getLayers().at(1)->_opacity, 255);
         EXPECT_TRUE(map->getLayers().at(1)->_visible);
       }},
      {"objects turn to the engine's y axis; polygons keep file pixels",
       "<objectgroup name=\"g\"><object name=\"o\" x=\"32\" y=\"64\" width=\"16\" height=\"32\">"
       "<polygon points=\"0,0 32,0 32,32\"/></object></objectgroup>",
       [](TMXMapInfo* map) {
         const gx::ValueMap object = map->getObjectGroups().at(0)->getObject("o");
         EXPECT_FLOAT_EQ(object.at("x").asFloat(), 32.0f);
         // The file measures y downwards from the top to the object's upper edge, the engine
         // upwards from the bottom to its lower edge: 320 - 64 - 32 = 224.
         EXPECT_FLOAT_EQ(object.at("y").asFloat(), 224.0f);
         EXPECT_FLOAT_EQ(object.at("width").asFloat(), 16.0f);
         // at() throws for an absent key, so this needs the "type" entry to exist with a null
         // value even though the object has no such attribute.
         EXPECT_TRUE(object.at("type").isNull());
         const gx::ValueVector& points = object.at("points").asValueVector();
         ASSERT_EQ(points.size(), 3u);
         EXPECT_EQ(points[2].asValueMap().at("x").asInt(), 32);
         // The y of a polygon point is not turned over: the file's 32 stays 32, unlike the y of
         // the object itself.
         EXPECT_EQ(points[2].asValueMap().at("y").asInt(), 32);
         EXPECT_EQ(points[2].asValueMap().at("y").getType(), gx::Value::Type::INTEGER);
       }},
      {"map properties keep the first value, object properties the last",
       "<properties><property name=\"p\" value=\"1\"/><property name=\"p\" value=\"2\"/></properties>"
       "<objectgroup><object name=\"o\"><properties><property name=\"q\" value=\"1\"/>"
       "<property name=\"q\" value=\"2\"/></properties></object></objectgroup>",
       [](TMXMapInfo* map) {
         EXPECT_EQ(map->getProperties().at("p").asString(), "1");
         EXPECT_EQ(map->getObjectGroups().at(0)->getObject("o").at("q").asString(), "2");
       }},
      {"an external tileset takes the referring first GID; the next inline one its own",
       "<tileset firstgid=\"10\" source=\"ortho_tiles.tsx\"/>"
       "<tileset firstgid=\"20\" name=\"b\" tilewidth=\"32\" tileheight=\"32\"><image "
       "source=\"b.png\"/></tileset>",
       [](TMXMapInfo* map) {
         ASSERT_EQ(map->getTilesets().size(), 2);
         // The first GID belongs to the map that refers to the tileset, so 10 comes from the
         // referring element and not from the external file.
         EXPECT_EQ(map->getTilesets().at(0)->_firstGid, 10);
         EXPECT_EQ(map->getTilesets().at(0)->_name, "ortho");
         EXPECT_EQ(map->getTilesets().at(0)->_imageSource, gxtest::dataPath("tilemaps/ortho_tiles.png"));
         // The reader must not let the GID held for the external tileset spill over to this one.
         EXPECT_EQ(map->getTilesets().at(1)->_firstGid, 20);
         // The image path is resolved against the folder handed to createWithXML, as text has no
         // path of its own.
         EXPECT_EQ(map->getTilesets().at(1)->_imageSource, gxtest::dataPath("tilemaps") + "/b.png");
       }},
      {"each layer's data says its own encoding",
       // zlib, then plain base64, then per-tile XML: GIDs 5, 6 and 7 in every cell.
       "<layer width=\"1\" height=\"1\"><data encoding=\"base64\" "
       "compression=\"zlib\">eJxjZWBgAAAAGAAG</data></layer>"
       "<layer width=\"1\" height=\"1\"><data encoding=\"base64\">BgAAAA==</data></layer>"
       "<layer width=\"1\" height=\"1\"><data><tile gid=\"7\"/></data></layer>",
       [](TMXMapInfo* map) {
         ASSERT_EQ(map->getLayers().size(), 3);
         // The three layers would fail in different ways if the encoding or compression of one
         // were still in force for the next, so the order of the layers is part of the case.
         EXPECT_EQ(cells(map->getLayers().at(0))[0], 5u);
         EXPECT_EQ(cells(map->getLayers().at(1))[0], 6u);
         EXPECT_EQ(cells(map->getLayers().at(2))[0], 7u);
       }},
  };
  for (const Case& test : cases) {
    // The checks do not print the case themselves. The trace adds its name to every failure
    // reported inside them.
    SCOPED_TRACE(test.name);
    // The folder has to be the real one, because one case refers to a tileset file that must be
    // found there.
    TMXMapInfo* map = TMXMapInfo::createWithXML(mapText(test.body), gxtest::dataPath("tilemaps"));
    ASSERT_NE(map, nullptr);
    test.check(map);
  }
}

TEST_F(TMXParserTest, ImagePathsOfAMapReadFromTextFollowTheResourceFolder) {
  const std::string text = mapText("<tileset firstgid=\"1\" name=\"t\"><image source=\"a.png\"/></tileset>");
  EXPECT_EQ(TMXMapInfo::createWithXML(text, "maps")->getTilesets().at(0)->_imageSource, "maps/a.png");
  // An empty folder adds no slash in front, which would turn the relative name into an absolute
  // path.
  EXPECT_EQ(TMXMapInfo::createWithXML(text, "")->getTilesets().at(0)->_imageSource, "a.png");
}

TEST(TMXTilesetInfoTest, RectanglesFollowMarginAndSpacingAndNeedAWholeColumn) {
  gx::TMXTilesetInfo tileset;
  tileset._firstGid = 1;
  tileset._tileSize = gx::Size(32, 32);
  tileset._spacing = 2;
  tileset._margin = 1;
  tileset._imageSize = gx::Size(136, 100);
  // GID 6 with a first GID of 1 is tile 5. The width of 136 holds four columns at a step of 32 + 2
  // = 34, so tile 5 sits in column 1 of row 1. Its corner is the margin plus one step, 1 + 34 =
  // 35, in both directions.
  EXPECT_EQ(tileset.getRectForGID(6), gx::Rect(35, 35, 32, 32));
  // The flags do not move the rectangle.
  EXPECT_EQ(tileset.getRectForGID(6 | gx::TMXFlipAll), gx::Rect(35, 35, 32, 32));
  // An image narrower than a tile (or not loaded yet) has no column: no rectangle.
  for (float width : {0.0f, 20.0f}) {
    tileset._imageSize = gx::Size(width, 100);
    EXPECT_EQ(tileset.getRectForGID(6), gx::Rect::ZERO) << width;
  }
  // With no tile size and no spacing the step between columns is 0, and the number of columns
  // cannot be found by dividing by it. The call has to return an empty size all the same.
  tileset._tileSize = gx::Size(0, 0);
  tileset._spacing = 0;
  EXPECT_EQ(tileset.getRectForGID(6).size, gx::Size::ZERO);
}

// ---------------------------------------------------------------------------
// Maps that load nothing
// ---------------------------------------------------------------------------

std::string base64Of(const std::string& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Takes three bytes at a time, 24 bits, and writes them as four symbols of 6 bits. The last
  // group may have only one or two bytes.
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t count = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0);
    // A group of count bytes gives count + 1 symbols, and '=' fills the rest. The single byte 7
    // makes the group 0x070000, whose first two symbols are B and w, so the result is "Bw==".
    for (size_t k = 0; k < 4; ++k) out.push_back(k <= count ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=');
  }
  return out;
}

std::string zlibOf(const std::string& bytes) {
  // The upper bound for the compressed size. compress() needs that much room and writes the real
  // length back through the same variable, so the string is cut to it afterwards.
  uLongf length = compressBound(bytes.size());
  std::string out(length, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &length, reinterpret_cast<const Bytef*>(bytes.data()),
           bytes.size());
  out.resize(length);
  return out;
}

// The default size of 2 x 2 needs 16 inflated bytes. The bytes passed in are encoded as they are,
// so a case can also hand over something that is no zlib stream.
std::string zlibLayer(const std::string& compressed, const char* size = "width=\"2\" height=\"2\"") {
  return mapText(std::string("<layer ") + size + "><data encoding=\"base64\" compression=\"zlib\">" +
                 base64Of(compressed) + "</data></layer>");
}

TEST_F(TMXParserTest, MalformedMapsLoadNothingAndSayWhy) {
  const std::string full = gxtest::dataPath("tilemaps/ortho_base64.tmx");
  std::string fileText;
  {
    FILE* file = std::fopen(full.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char buffer[4096];
    // The read is an argument of assign(), so it has filled the buffer before the bytes are
    // copied, and its result is the length. At most 4096 bytes are taken.
    fileText.assign(buffer, std::fread(buffer, 1, sizeof(buffer), file));
    std::fclose(file);
  }
  // Sixteen bytes are exactly the four cells of the default layer, so the case that halves this
  // stream fails because of the cut and not because of a wrong size.
  const std::string validZlib = zlibOf(std::string(16, '\1'));
  struct Case {
    const char* name;
    // A function and not a finished map, so that the load happens while the capture of its own
    // case is listening. The lambdas refer to locals of this test and must not outlive it.
    std::function<TMXMapInfo*()> load;
    const char* message;
  };
  const std::string folder = gxtest::dataPath("tilemaps");
  const Case cases[] = {
      {"truncated XML",
       [&] { return TMXMapInfo::createWithXML(fileText.substr(0, fileText.size() / 2), folder); },
       "malformed XML"},
      {"a tileset naming itself", [] { return TMXMapInfo::create(gxtest::dataPath("tilemaps/self.tmx")); },
       "refers to a further tileset"},
      {"tilesets naming each other",
       [] { return TMXMapInfo::create(gxtest::dataPath("tilemaps/cycle.tmx")); },
       "refers to a further tileset"},
      {"a huge layer",
       [&] {
         // That is 10,000,000,000 cells with no data element behind them, so the refusal has to
         // come from the size alone.
         return TMXMapInfo::createWithXML(mapText("<layer width=\"100000\" height=\"100000\"/>"), folder);
       },
       "is refused"},
      {"a layer whose size overflows 32 bits",
       [&] {
         // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and would look like an empty layer.
         // The product has to be checked in a wider type.
         return TMXMapInfo::createWithXML(mapText("<layer width=\"65536\" height=\"65536\"><data/></layer>"),
                                          folder);
       },
       "is refused"},
      {"a negative layer",
       [&] { return TMXMapInfo::createWithXML(mapText("<layer width=\"-4\" height=\"4\"/>"), folder); },
       "is refused"},
      {"a fractional layer",
       [&] { return TMXMapInfo::createWithXML(mapText("<layer width=\"2.5\" height=\"4\"/>"), folder); },
       "is refused"},
      {"base64 without any symbol",
       [&] {
         return TMXMapInfo::createWithXML(
             mapText("<layer width=\"1\" height=\"1\"><data encoding=\"base64\">!!!!</data></layer>"),
             folder);
       },
       "bad base64"},
      {"base64 with a lone symbol",
       [&] {
         // The first four symbols make a full group. The fifth stands alone with 6 bits, which is
         // less than one byte, so it cannot be decoded.
         return TMXMapInfo::createWithXML(
             mapText("<layer width=\"1\" height=\"1\"><data encoding=\"base64\">AAAAA=</data></layer>"),
             folder);
       },
       "bad base64"},
      {"corrupt compressed data",
       [&] { return TMXMapInfo::createWithXML(zlibLayer("not a zlib stream"), folder); },
       "corrupt compressed data"},
      {"compressed data cut short",
       [&] {
         // Half a stream begins correctly, so the fault shows only when the data runs out before
         // the end is reached.
         return TMXMapInfo::createWithXML(zlibLayer(validZlib.substr(0, validZlib.size() / 2)), folder);
       },
       "corrupt compressed data"},
      {"empty text", [&] { return TMXMapInfo::createWithXML("", folder); }, "empty map text"},
      {"a missing file", [] { return TMXMapInfo::create(gxtest::dataPath("tilemaps/missing.tmx")); },
       "cannot read"},
  };
  for (const Case& test : cases) {
    gxtest::LogCapture logs;
    EXPECT_EQ(test.load(), nullptr) << test.name;
    EXPECT_TRUE(logs.contains(test.message)) << test.name;
  }
}

TEST_F(TMXParserTest, InflationStopsAtTheLayersSize) {
  // 64 MiB of ones squeezed into a few dozen kilobytes, for a layer of four cells: the
  // reader keeps the four GIDs it needs and inflates no further.
  const std::string bomb = zlibOf(std::string(64u << 20, '\1'));
  // Makes sure the data really is small when packed. Without that the case would not show a short
  // text that unfolds to 67,108,864 bytes.
  ASSERT_LT(bomb.size(), 100000u);
  TMXMapInfo* map = TMXMapInfo::createWithXML(zlibLayer(bomb), "");
  ASSERT_NE(map, nullptr);
  // Four bytes of value 1 make the GID 0x01010101. Only the first 16 bytes are needed for the four
  // cells.
  EXPECT_EQ(cells(map->getLayers().at(0)), std::vector<uint32_t>(4, 0x01010101u));
}

// Cells the file spells out are bounded by the file; the expansion limit (here 16 cells)
// bounds only the cells made up from less data, and inflation must give every cell.
TEST_F(TMXParserTest, ExpandedCellsStopAtTheLimitWhileGivenCellsLoad) {
  // The limit is static and so shared by all maps. It is saved here and put back at the end, or
  // later tests would load under the limit of 16.
  const uint64_t limit = TMXMapInfo::getMaxExpandedCells();
  TMXMapInfo::setMaxExpandedCells(16);
  auto gids = [](int count) {
    std::string bytes;
    // The length of 4 is needed: without it the string would stop at the first zero byte and each
    // GID would be one byte long.
    for (int i = 0; i < count; ++i) bytes += std::string("\x07\0\0\0", 4);
    return bytes;
  };
  const char* const fiveByFive = "width=\"5\" height=\"5\"";
  const char* const fourByFour = "width=\"4\" height=\"4\"";
  // The layer keeps its 25 cells whatever the count, so a smaller count leaves cells that the
  // reader would have to make up.
  auto plain = [&](int count) {
    return mapText(std::string("<layer ") + fiveByFive + "><data>" + repeated("<tile gid=\"7\"/>", count) +
                   "</data></layer>");
  };
  auto base64 = [&](int count) {
    return mapText(std::string("<layer ") + fiveByFive + "><data encoding=\"base64\">" + base64Of(gids(count)) +
                   "</data></layer>");
  };
  struct Case {
    const char* name;
    std::string text;
    bool loads;
    const char* message;  // what the log says when it does not
  };
  // 25 cells load from 25 elements or from 100 plain bytes although they exceed the limit, because
  // the file spells each one out. With 3 given, the other 22 would be made up, and the layer is
  // refused. Inflated data counts as expansion in full: 25 cells are too many, and 16 lie exactly
  // on the limit and pass. 15 cells for 16 are within the limit but incomplete, which counts as
  // corrupt.
  const Case cases[] = {
      {"25 tile elements for 25 cells", plain(25), true, ""},
      {"3 tile elements for 25 cells", plain(3), false, "at most 16 cells are expanded"},
      {"base64 of 25 cells", base64(25), true, ""},
      {"base64 of 3 cells for 25", base64(3), false, "at most 16 cells are expanded"},
      {"25 cells inflated", zlibLayer(zlibOf(gids(25)), fiveByFive), false, "at most 16 cells are expanded"},
      {"16 cells inflated", zlibLayer(zlibOf(gids(16)), fourByFour), true, ""},
      {"15 cells inflated for 16", zlibLayer(zlibOf(gids(15)), fourByFour), false, "corrupt compressed data"},
  };
  for (const Case& test : cases) {
    gxtest::LogCapture logs;
    TMXMapInfo* map = TMXMapInfo::createWithXML(test.text, "");
    // Not fatal, so that a failing case still lets the loop finish and the limit be restored.
    EXPECT_EQ(map != nullptr, test.loads) << test.name;
    if (map != nullptr) {
      const std::vector<uint32_t> loaded = cells(map->getLayers().at(0));
      EXPECT_EQ(loaded.front(), 7u) << test.name;
      // The last cell is the one that would stay 0 if the array were filled only in part.
      EXPECT_EQ(loaded.back(), 7u) << test.name;
    } else {
      EXPECT_TRUE(logs.contains(test.message)) << test.name;
    }
  }
  TMXMapInfo::setMaxExpandedCells(limit);
}

}  // namespace
