// The texture atlas: quad bookkeeping, bounds checks, and drawing through a batch command.
#include <gtest/gtest.h>

#include <vector>

#include "RendererFixture.h"
#include "renderer/BatchCommand.h"
#include "renderer/TextureAtlas.h"

using gxtest::RendererFixture;

namespace {

// A quad marked by its x position, so that order can be read back.
gx::V3F_C4B_T2F_Quad marked(float mark) {
  // The mark ends up in bl.vertices.x, where marks() reads it back. Small whole numbers are exact
  // as floats, so the tests can compare them with ==.
  return gxtest::makeQuad(mark, 0, 1, 1, gx::Color4B::WHITE);
}

// Reads only the first getTotalQuads() quads, so the result shows the total as well as the order;
// spare capacity is not seen.
std::vector<float> marks(gx::TextureAtlas* atlas) {
  std::vector<float> result;
  gx::V3F_C4B_T2F_Quad* quads = atlas->getQuads();
  for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) result.push_back(quads[i].bl.vertices.x);
  return result;
}

// Each write goes to the index equal to the current total, which raises the total by one: count 3
// with capacity 10 gives three quads marked 0, 1, 2. Keep count within capacity, since a write
// past it is ignored.
gx::TextureAtlas* atlasWithMarks(int count, ssize_t capacity) {
  gx::TextureAtlas* atlas = gx::TextureAtlas::createWithTexture(nullptr, capacity);
  for (int i = 0; i < count; ++i) {
    gx::V3F_C4B_T2F_Quad quad = marked(static_cast<float>(i));
    atlas->updateQuad(&quad, i);
  }
  return atlas;
}

// A cleared frame of the atlas's quads, unmoved, in one colour.
void drawFrame(RendererFixture& fixture, gx::TextureAtlas* atlas) {
  // The command lives on the stack and is passed by address, so the frame must be rendered before
  // this function returns.
  gx::BatchCommand command;
  // The position and colour shader needs no texture, which suits atlases made with nullptr. With
  // blending disabled the quad colours reach the frame unchanged, so pixels can be checked with
  // tolerance 0.
  command.init(0, gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_COLOR),
               gx::BlendFunc::DISABLE, atlas, gx::Mat4::IDENTITY, 0);
  // Without the clear, a quad that has moved would still show at its old place from the frame
  // before.
  fixture.renderer->clear();
  fixture.renderer->addCommand(&command);
  fixture.renderFrame();
}

}  // namespace

TEST(TextureAtlas, InsertAndRemoveKeepTheOrder) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::TextureAtlas* atlas = atlasWithMarks(2, 4);
  gx::V3F_C4B_T2F_Quad x = marked(9);
  atlas->insertQuad(&x, 0);
  EXPECT_EQ(marks(atlas), (std::vector<float>{9, 0, 1}));
  // After the insertion index 1 holds mark 0, so that is the one to go, and 1 closes up behind 9.
  atlas->removeQuadAtIndex(1);
  EXPECT_EQ(marks(atlas), (std::vector<float>{9, 1}));
  atlas->removeQuadsAtIndex(0, 2);
  EXPECT_EQ(atlas->getTotalQuads(), 0);
}

TEST(TextureAtlas, MovingARunKeepsTheOthersInOrder) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  struct Case {
    ssize_t oldIndex, amount, newIndex;
    std::vector<float> expected;
  };
  // newIndex is where the run starts in the result, not a gap in the old order. For {1, 2, 3},
  // taking out 1 and 2 leaves 0 3 4 5 6, and the run then starts at index 3: 0 3 4 1 2 5 6. The
  // last case moves a quad onto itself.
  const Case cases[] = {
      {5, 2, 1, {0, 5, 6, 1, 2, 3, 4}},
      {1, 2, 3, {0, 3, 4, 1, 2, 5, 6}},
      {3, 1, 3, {0, 1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    // A move changes the atlas in place, so each case starts from a new one. It is full, so the
    // move has to manage without spare capacity.
    gx::TextureAtlas* atlas = atlasWithMarks(7, 7);
    atlas->moveQuadsFromIndex(c.oldIndex, c.amount, c.newIndex);
    EXPECT_EQ(marks(atlas), c.expected) << c.oldIndex << ", " << c.amount << ", " << c.newIndex;
  }
}

// Moving the tail of the quads is a write like any other: the next draw must upload it.
TEST(TextureAtlas, MovingTheTailMarksTheAtlasForUpload) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::TextureAtlas* atlas = gx::TextureAtlas::createWithTexture(nullptr, 3);
  const gx::Color4B cyan{0, 255, 255, 255};
  for (int i = 0; i < 3; ++i) {
    gx::V3F_C4B_T2F_Quad quad = gxtest::makeQuad(static_cast<float>(20 * i), 0, 10, 10, cyan);
    atlas->updateQuad(&quad, i);
  }
  // The first draw uploads the quads and clears the dirty flag; otherwise the flag seen after the
  // move could be left over from updateQuad.
  drawFrame(fixture, atlas);
  ASSERT_FALSE(atlas->isDirty());
  EXPECT_TRUE(fixture.harness.pixelAt(5, 5).near({0, 255, 255, 255}, 0));

  // The quads at 20 and 40 move down over the one at 0, which is gone from the drawing.
  atlas->moveQuadsFromIndex(1, 0);
  EXPECT_TRUE(atlas->isDirty());
  drawFrame(fixture, atlas);
  // The quads are 10 wide, so x 5, 25 and 45 lie in those placed at 0, 20 and 40. Drawing from a
  // stale vertex buffer would leave x 5 cyan.
  EXPECT_TRUE(fixture.harness.pixelAt(5, 5).near({0, 0, 0, 255}, 0));
  EXPECT_TRUE(fixture.harness.pixelAt(25, 5).near({0, 255, 255, 255}, 0));
  EXPECT_TRUE(fixture.harness.pixelAt(45, 5).near({0, 255, 255, 255}, 0));
}

TEST(TextureAtlas, UpdatingPastTheTotalRaisesIt) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::TextureAtlas* atlas = atlasWithMarks(3, 10);
  gx::V3F_C4B_T2F_Quad quad = marked(7);
  atlas->updateQuad(&quad, 7);
  // Index 7 makes the total 7 + 1 = 8, which takes in the unwritten quads 3 to 6.
  EXPECT_EQ(atlas->getTotalQuads(), 8);
  EXPECT_EQ(marks(atlas), (std::vector<float>{0, 1, 2, 0, 0, 0, 0, 7}));  // zero after init
}

TEST(TextureAtlas, ResizingTruncatesAndKeepsTheQuads) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::TextureAtlas* atlas = atlasWithMarks(5, 5);
  EXPECT_TRUE(atlas->resizeCapacity(3));
  EXPECT_EQ(atlas->getCapacity(), 3);
  EXPECT_EQ(marks(atlas), (std::vector<float>{0, 1, 2}));
  // Growing brings back room, not the quads cut off before. The insertion at 3, the current total,
  // appends, and would be refused if the capacity were still 3.
  EXPECT_TRUE(atlas->resizeCapacity(8));
  gx::V3F_C4B_T2F_Quad quad = marked(4);
  atlas->insertQuad(&quad, 3);
  EXPECT_EQ(marks(atlas), (std::vector<float>{0, 1, 2, 4}));
}

// Indices from outside data must never write past the quads.
TEST(TextureAtlas, OutOfRangeArgumentsChangeNothing) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  // Three quads in a capacity of three: index 3 is the first one out of range, and nothing can be
  // added.
  gx::TextureAtlas* atlas = atlasWithMarks(3, 3);
  gx::V3F_C4B_T2F_Quad quad = marked(9);
  atlas->updateQuad(&quad, 3);
  atlas->updateQuad(&quad, -1);
  atlas->insertQuad(&quad, 1);  // full
  atlas->removeQuadAtIndex(3);
  // From here the start index is valid but the run goes too far: the removal and the first move
  // end at 2 + 2 = 4, the second move would put the last quad at 5, and the fill ends at 2 + 5 =
  // 7.
  atlas->removeQuadsAtIndex(2, 2);
  atlas->moveQuadsFromIndex(0, 2, 2);
  atlas->moveQuadsFromIndex(2, 5);
  atlas->fillWithEmptyQuadsFromIndex(2, 5);
  atlas->increaseTotalQuadsWith(1);
  EXPECT_EQ(marks(atlas), (std::vector<float>{0, 1, 2}));
  EXPECT_FALSE(atlas->resizeCapacity(gx::TextureAtlas::MAX_CAPACITY + 1));
  EXPECT_FALSE(atlas->resizeCapacity(-1));
  EXPECT_EQ(atlas->getCapacity(), 3);
  // The limit is inclusive: MAX_CAPACITY itself is accepted and one more gives nullptr.
  EXPECT_EQ(gx::TextureAtlas::createWithTexture(nullptr, gx::TextureAtlas::MAX_CAPACITY + 1), nullptr);
  EXPECT_NE(gx::TextureAtlas::createWithTexture(nullptr, gx::TextureAtlas::MAX_CAPACITY), nullptr);
}

TEST(TextureAtlas, DrawsThroughABatchCommand) {
  for (bool vao : {true, false}) {
    RendererFixture fixture(256, 256, vao);
    ASSERT_TRUE(fixture.ok());
    gx::TextureAtlas* atlas = gx::TextureAtlas::createWithTexture(nullptr, 4);
    const gx::Color4B cyan{0, 255, 255, 255};
    gx::V3F_C4B_T2F_Quad quads[2] = {gxtest::makeQuad(0, 0, 10, 10, cyan),
                                     gxtest::makeQuad(20, 0, 10, 10, cyan)};
    atlas->updateQuad(&quads[0], 0);
    atlas->updateQuad(&quads[1], 1);
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 2>");

    gx::Mat4 modelView;
    gx::Mat4::createTranslation(50, 50, 0, &modelView);
    gx::BatchCommand command;
    command.init(0,
                 gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_COLOR),
                 gx::BlendFunc::DISABLE, atlas, modelView, 0);
    fixture.renderer->addCommand(&command);
    fixture.renderFrame();

    EXPECT_EQ(fixture.renderer->getDrawnBatches(), 1) << vao;
    // Two quads of two triangles each, 2 * 6 = 12 vertices, go out in one batch. They cover 2 * 10
    // * 10 = 200 pixels.
    EXPECT_EQ(fixture.renderer->getDrawnVertices(), 12) << vao;
    EXPECT_EQ(fixture.harness.countPixels([&](const gxtest::Pixel& p) {
      return p.near({0, 255, 255, 255}, 0);
    }),
              200)
        << vao;
    // The model view matrix is applied: the second quad goes from x 20 to 20 + 50 = 70 and from y
    // 0 to 50, so (75, 55) is inside it.
    EXPECT_TRUE(fixture.harness.pixelAt(75, 55).near({0, 255, 255, 255}, 0)) << vao;

    // Nothing to draw: no call and no count.
    fixture.renderer->clearDrawStats();
    atlas->drawNumberOfQuads(0);
    EXPECT_EQ(fixture.renderer->getDrawnBatches(), 0);
  }
}

// Quads that change from frame to frame are drawn as changed; an atlas drawn again without a
// change shows the same quads (its vertex buffer catches up with what was drawn).
TEST(TextureAtlas, ChangedAndUnchangedFramesDrawTheCurrentQuads) {
  for (bool vao : {true, false}) {
    RendererFixture fixture(64, 16, vao);
    ASSERT_TRUE(fixture.ok());
    gx::TextureAtlas* atlas = gx::TextureAtlas::createWithTexture(nullptr, 2);
    const gxtest::Pixel cyan{0, 255, 255, 255};
    const gxtest::Pixel black{0, 0, 0, 255};
    // Rewrites quad 0 each time, so the total stays 1 and the old position disappears.
    auto place = [&](float x) {
      gx::V3F_C4B_T2F_Quad quad = gxtest::makeQuad(x, 0, 10, 10, {0, 255, 255, 255});
      atlas->updateQuad(&quad, 0);
    };
    struct Step {
      const char* what;
      float moveTo;  // negative: no change
      int litX;
      int darkX;
    };
    // Two unchanged frames follow a move, so a buffer still holding the quad from before the move
    // would light x 5 instead of x 25.
    const Step steps[] = {
        {"first frame", 0, 5, 25},     {"moved", 20, 25, 5},  {"unchanged", -1, 25, 5},
        {"unchanged again", -1, 25, 5}, {"moved back", 0, 5, 25}, {"moved on", 40, 45, 5},
    };
    for (const Step& step : steps) {
      // Zero is a real position, used by the first and the fifth step, so only negative values
      // mean no change.
      if (step.moveTo >= 0) place(step.moveTo);
      drawFrame(fixture, atlas);
      EXPECT_TRUE(fixture.harness.pixelAt(step.litX, 5).near(cyan, 0)) << step.what << ", vao " << vao;
      EXPECT_TRUE(fixture.harness.pixelAt(step.darkX, 5).near(black, 0)) << step.what << ", vao " << vao;
      EXPECT_FALSE(atlas->isDirty()) << step.what;
    }
  }
}
