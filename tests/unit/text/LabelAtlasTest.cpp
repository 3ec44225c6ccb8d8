// LabelAtlas: bytes to cells, one line of quads, capacity and the property-list form.
#include <gtest/gtest.h>

#include <vector>

#include "2d/LabelAtlas.h"
#include "base/Director.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "support/SceneHarness.h"
#include "unit/text/TextFixtures.h"

using gx::LabelAtlas;

namespace {

// Checks how a LabelAtlas turns the bytes of a text into cells of a grid texture and quads in a
// single line. The fixture builds an opaque white texture that the labels of a test share, and
// drops it again in TearDown. Most tests lay a text over it with '0' as the first character and
// then read the quads back, either as cells or as raw coordinates. Tests that change the
// director's content scale put it back to 1 before they end.
class LabelAtlasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    // 160 x 240 pixels: 10 cells of 16 x 24 a row, 10 rows.
    std::vector<uint8_t> pixels(160 * 240 * 4, 255);
    texture_ = new gx::Texture2D();
    texture_->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                           gx::Texture2D::PixelFormat::RGBA8888, 160, 240, gx::Size(160, 240));
  }
  void TearDown() override { texture_->release(); }
  // The cell (column, row) a quad samples.
  static std::pair<int, int> cellOf(const gx::V3F_C4B_T2F_Quad& quad) {
    // A cell is a tenth of the texture both ways (16 / 160 and 24 / 240). The cast truncates, so
    // the added half guards against rounding errors: '9' is 57 - 48 = cell 9, u is about 0.9, and
    // 9.5 gives column 9.
    return {static_cast<int>(quad.tl.texCoords.u * 10 + 0.5f),
            static_cast<int>(quad.tl.texCoords.v * 10 + 0.5f)};
  }
  LabelAtlas* make(const std::string& text) {
    auto* label = LabelAtlas::create();
    label->initWithString(text, texture_, 16, 24, '0');
    return label;
  }

  gxtest::SceneHarness engine_{32, 32, gxtest::SceneHarness::View::Flat2D};
  gx::Texture2D* texture_ = nullptr;
};

TEST_F(LabelAtlasTest, EachByteTakesTheCellOfItsCode) {
  LabelAtlas* label = make("1984 ");
  const gx::V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
  EXPECT_EQ(cellOf(quads[0]), std::make_pair(1, 0));
  EXPECT_EQ(cellOf(quads[1]), std::make_pair(9, 0));
  EXPECT_EQ(cellOf(quads[2]), std::make_pair(8, 0));
  EXPECT_EQ(cellOf(quads[3]), std::make_pair(4, 0));
  // A space (32) lies below the first character: its index wraps to 240, row 24, column 0.
  EXPECT_EQ(cellOf(quads[4]), std::make_pair(0, 24));
  EXPECT_FLOAT_EQ(quads[3].bl.vertices.x, 48);
  EXPECT_FLOAT_EQ(quads[3].tr.vertices.x, 64);
  EXPECT_FLOAT_EQ(quads[3].tr.vertices.y, 24);
  // Five bytes of 16 each: the space takes its room although its cell lies outside the texture.
  EXPECT_FLOAT_EQ(label->getContentSize().width, 80);
  EXPECT_FLOAT_EQ(label->getContentSize().height, 24);
}

TEST_F(LabelAtlasTest, AShorterTextKeepsTheCapacityAndDrawsFewerQuads) {
  LabelAtlas* label = make("123456");
  const ssize_t capacity = label->getTextureAtlas()->getCapacity();
  label->setString("12");
  // The quads left over stay allocated, so what is drawn has to follow the text's length and not
  // the capacity.
  EXPECT_EQ(label->getTextureAtlas()->getCapacity(), capacity);
  EXPECT_EQ(label->getQuadsToDraw(), 2);
  label->setString("123456789");
  EXPECT_GE(label->getTextureAtlas()->getCapacity(), 9);
  EXPECT_EQ(label->getQuadsToDraw(), 9);
  EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = '123456789'>");
}

TEST_F(LabelAtlasTest, IgnoringTheContentScaleTakesCellsAsPixels) {
  engine_.director()->setContentScaleFactor(2);
  LabelAtlas* scaled = make("1");
  auto* raw = LabelAtlas::create();
  // Set before initWithString, so that the text is laid out with the flag already in force.
  raw->setIgnoreContentScaleFactor(true);
  raw->initWithString("1", texture_, 16, 24, '0');
  // 16 points are 32 pixels of the texture unless the scale is ignored.
  EXPECT_FLOAT_EQ(scaled->getTextureAtlas()->getQuads()[0].tr.texCoords.u, 64.0f / 160);
  // '1' is column 1, so its right edge is two cells in: 2 x 16 = 32 pixels here, 2 x 32 = 64
  // above.
  EXPECT_FLOAT_EQ(raw->getTextureAtlas()->getQuads()[0].tr.texCoords.u, 32.0f / 160);
  engine_.director()->setContentScaleFactor(1);
}

TEST_F(LabelAtlasTest, ThePropertyListFormReadsCellsInPixels) {
  engine_.director()->setContentScaleFactor(2);
  LabelAtlas* label = LabelAtlas::create("12", textfix::digitsPlist());
  ASSERT_NE(label, nullptr);
  // In points: at a scale of 2, 8 x 12 points cover a cell of 16 x 24 pixels.
  EXPECT_EQ(label->getItemWidth(), 8);
  EXPECT_EQ(label->getItemHeight(), 12);
  engine_.director()->setContentScaleFactor(1);
  // A file that can't be loaded gives no label at all, whichever form of create() is used.
  EXPECT_EQ(LabelAtlas::create("12", textfix::textData("maps/missing.plist")), nullptr);
  EXPECT_EQ(LabelAtlas::create("12", textfix::textData("maps/missing.png"), 8, 8, '0'), nullptr);
}

}  // namespace
