// Quads that nodes write in world space while they are visited: drawn straight from where
// they were written when the queue meets them in that order, and otherwise batched
// exactly as quads in node space would be; the visibility test from a quad's corners.
#include <gtest/gtest.h>

#include <vector>

#include "RenderTestHelpers.h"
#include "RendererFixture.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"

using gxtest::Pixel;
using gxtest::RendererFixture;

namespace {

using gxtest::kWhite;

using gxtest::countWhite;

// Queues world quads `order` (indices into `quads`, written in index order first) and node-space
// quads for the negative entries (-1 - i is quads[i], moved by a translation of 0).
void queue(RendererFixture& fixture, const std::vector<gx::V3F_C4B_T2F_Quad>& quads,
           const std::vector<int>& order, std::vector<gx::QuadCommand>* commands, gx::GLProgramState* state) {
  std::vector<ssize_t> written;
  for (const gx::V3F_C4B_T2F_Quad& quad : quads) written.push_back(fixture.renderer->addWorldQuad(quad));
  commands->assign(order.size(), gx::QuadCommand());
  for (size_t i = 0; i < order.size(); ++i) {
    gx::QuadCommand& command = (*commands)[i];
    const int entry = order[i];
    if (entry >= 0) {
      command.initWorldQuad(0, 0, state, gx::BlendFunc::DISABLE, written[static_cast<size_t>(entry)],
                            gx::Mat4::IDENTITY, 0);
    } else {
      command.init(0, 0, state, gx::BlendFunc::DISABLE, const_cast<gx::V3F_C4B_T2F_Quad*>(&quads[-1 - entry]),
                   1, gx::Mat4::IDENTITY, 0);
    }
    fixture.renderer->addCommand(&command);
  }
}

}  // namespace

class WorldQuads : public ::testing::TestWithParam<bool> {};

// However the world quads meet the queue (in order, out of order, between quads in node
// space), the batches, counters and pixels are those of the same quads in node space.
TEST_P(WorldQuads, BatchAsNodeSpaceQuadsWould) {
  RendererFixture fixture(128, 64, GetParam());
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* shared = RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
  std::vector<gx::V3F_C4B_T2F_Quad> quads;
  for (int i = 0; i < 4; ++i) {
    quads.push_back(gxtest::makeQuad(static_cast<float>(20 * i), 0, 10, 10, gx::Color4B::WHITE));
  }
  struct Case {
    const char* what;
    std::vector<int> order;
    int quadsDrawn;
  };
  const Case cases[] = {
      {"in order", {0, 1, 2, 3}, 4},
      {"out of order", {0, 2, 1, 3}, 4},
      {"around a quad in node space", {0, 1, -3, 3}, 4},
      {"after a quad in node space", {-1, 1, 2}, 3},
      {"one skipped", {0, 1, 3}, 3},
  };
  for (const Case& c : cases) {
    std::vector<gx::QuadCommand> commands;
    queue(fixture, quads, c.order, &commands, shared);
    fixture.renderer->clearDrawStats();
    fixture.renderer->clear();
    fixture.renderFrame();
    EXPECT_EQ(fixture.renderer->getDrawnBatches(), 1) << c.what;
    EXPECT_EQ(fixture.renderer->getDrawnVertices(), c.quadsDrawn * 6) << c.what;
    EXPECT_EQ(countWhite(fixture.harness), c.quadsDrawn * 100) << c.what;
    for (int entry : c.order) {
      const int x = 20 * (entry >= 0 ? entry : -1 - entry) + 5;
      EXPECT_TRUE(fixture.harness.pixelAt(x, 5).near(kWhite, 0)) << c.what << ", quad at " << x;
    }
    EXPECT_EQ(fixture.renderer->getWorldQuadCount(), 0) << "emptied with the queues";
  }
}

TEST_P(WorldQuads, AFullBatchStartsAnotherFromTheNextQuad) {
  RendererFixture fixture(256, 256, GetParam());
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* shared = RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
  // 16,384 pixels filling a 128 x 128 square, then three more at (200, 200) onwards.
  constexpr int total = 16384 + 3;
  std::vector<gx::V3F_C4B_T2F_Quad> quads;
  quads.reserve(total);
  for (int i = 0; i < total; ++i) {
    const float x = i < 16384 ? static_cast<float>(i % 128) : 200.0f + static_cast<float>(i - 16384);
    const float y = i < 16384 ? static_cast<float>(i / 128) : 200.0f;
    quads.push_back(gxtest::makeQuad(x, y, 1, 1, gx::Color4B::WHITE));
  }
  std::vector<int> order(total);
  for (int i = 0; i < total; ++i) order[static_cast<size_t>(i)] = i;
  // Each quad with its own command, then all of them as one run that the first command began.
  for (bool oneRun : {false, true}) {
    std::vector<gx::QuadCommand> commands;
    if (oneRun) {
      commands.resize(1);
      commands[0].initWorldQuad(0, 0, shared, gx::BlendFunc::DISABLE,
                                fixture.renderer->addWorldQuad(quads[0]), gx::Mat4::IDENTITY, 0);
      fixture.renderer->addCommand(&commands[0]);
      for (int i = 1; i < total; ++i) {
        const ssize_t index = fixture.renderer->addWorldQuad(quads[static_cast<size_t>(i)]);
        ASSERT_TRUE(fixture.renderer->extendWorldRun(index, 0, 0, shared, gx::BlendFunc::DISABLE, 0));
      }
    } else {
      queue(fixture, quads, order, &commands, shared);
    }
    fixture.renderer->clearDrawStats();
    fixture.renderer->clear();
    fixture.renderFrame();
    EXPECT_EQ(fixture.renderer->getDrawnBatches(), 2) << "one run: " << oneRun;
    EXPECT_EQ(countWhite(fixture.harness), total) << "one run: " << oneRun;
    EXPECT_TRUE(fixture.harness.pixelAt(202, 200).near(kWhite, 0)) << "one run: " << oneRun;
  }
}

// A run of world quads written one after another is drawn in one step only while the material
// stays the same and shared: another material, a state with its own uniforms (never shared) or a
// command that skips batching ends it, exactly where the same quads in node space break.
TEST_P(WorldQuads, RunsEndWhereNodeSpaceBatchesWould) {
  RendererFixture fixture(256, 32, GetParam());
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* shared = RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
  gx::GLProgramState* ownUniforms = gx::GLProgramState::create(
      gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_U_COLOR));
  ownUniforms->setUniformVec4("u_color", gx::Vec4(1, 1, 1, 1));  // a user uniform: never shared
  ASSERT_GT(ownUniforms->getUniformCount(), 0);
  struct Entry {
    gx::GLProgramState* state;
    gx::BlendFunc blend;
    bool skip;
  };
  const Entry entries[] = {
      {shared, gx::BlendFunc::DISABLE, false},      {shared, gx::BlendFunc::DISABLE, false},
      {shared, gx::BlendFunc::ADDITIVE, false},     {shared, gx::BlendFunc::DISABLE, false},
      {ownUniforms, gx::BlendFunc::DISABLE, false}, {ownUniforms, gx::BlendFunc::DISABLE, false},
      {shared, gx::BlendFunc::DISABLE, true},       {shared, gx::BlendFunc::DISABLE, false},
      {shared, gx::BlendFunc::DISABLE, false},
  };
  constexpr size_t count = sizeof(entries) / sizeof(entries[0]);
  std::vector<gx::V3F_C4B_T2F_Quad> quads;
  for (size_t i = 0; i < count; ++i) {
    quads.push_back(gxtest::makeQuad(static_cast<float>(20 * i), 0, 10, 10, gx::Color4B::WHITE));
  }
  auto draw = [&](bool world, ssize_t* batches, int* white) {
    std::vector<gx::QuadCommand> commands(count);
    for (size_t i = 0; i < count; ++i) {
      const ssize_t index = world ? fixture.renderer->addWorldQuad(quads[i]) : -1;
      if (world) {
        commands[i].initWorldQuad(0, 0, entries[i].state, entries[i].blend, index, gx::Mat4::IDENTITY, 0);
      } else {
        commands[i].init(0, 0, entries[i].state, entries[i].blend, &quads[i], 1, gx::Mat4::IDENTITY, 0);
      }
      commands[i].setSkipBatching(entries[i].skip);
      fixture.renderer->addCommand(&commands[i]);
    }
    fixture.renderer->clearDrawStats();
    fixture.renderer->clear();
    fixture.renderFrame();
    *batches = fixture.renderer->getDrawnBatches();
    *white = countWhite(fixture.harness);
  };
  ssize_t worldBatches = 0, nodeBatches = 0;
  int worldWhite = 0, nodeWhite = 0;
  draw(true, &worldBatches, &worldWhite);
  draw(false, &nodeBatches, &nodeWhite);
  // Two disabled, additive, disabled, each unshared one, the one that skips, the last two.
  EXPECT_EQ(worldBatches, 7);
  EXPECT_EQ(worldBatches, nodeBatches);
  EXPECT_EQ(worldWhite, static_cast<int>(count) * 100);
  EXPECT_EQ(worldWhite, nodeWhite);
}

// A node may add its world quad to the run the last queued world-quad command began only where
// drawing it there changes nothing: the same queue and material, 2D at order 0, the next quad
// written, nothing queued in between.
TEST(WorldQuads, ARunTakesOnlyTheQuadThatContinuesIt) {
  RendererFixture fixture(64, 64);
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* shared = RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
  gx::GLProgramState* other =
      RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
  const int group = fixture.renderer->createRenderQueue();
  gx::CustomCommand between;
  between.init(0);
  struct Case {
    const char* what;
    bool expected;
    void (*before)(gx::Renderer*, int group, gx::CustomCommand* between);  // after the run's command
    GLuint texture;
    gx::GLProgramState* state;
    float order;
    uint32_t flags;
    bool skipOne;  // a quad written in between without joining
  };
  auto nothing = [](gx::Renderer*, int, gx::CustomCommand*) {};
  const Case cases[] = {
      {"the next quad", true, nothing, 7, shared, 0, 0, false},
      {"another texture", false, nothing, 8, shared, 0, 0, false},
      {"another program state", false, nothing, 7, other, 0, 0, false},
      {"another order", false, nothing, 7, shared, 1, 0, false},
      {"in 3D", false, nothing, 7, shared, 0, gx::RenderCommand::FLAGS_RENDER_AS_3D, false},
      {"not the next quad", false, nothing, 7, shared, 0, 0, true},
      {"a command in between", false, [](gx::Renderer* r, int, gx::CustomCommand* c) { r->addCommand(c); }, 7,
       shared, 0, 0, false},
      {"another queue", false, [](gx::Renderer* r, int g, gx::CustomCommand*) { r->pushGroup(g); }, 7, shared,
       0, 0, false},
  };
  const gx::V3F_C4B_T2F_Quad quad = gxtest::makeQuad(0, 0, 10, 10, gx::Color4B::WHITE);
  for (const Case& c : cases) {
    gx::QuadCommand first;
    first.initWorldQuad(0, 7, shared, gx::BlendFunc::DISABLE, fixture.renderer->addWorldQuad(quad),
                        gx::Mat4::IDENTITY, 0);
    fixture.renderer->addCommand(&first);
    c.before(fixture.renderer.get(), group, &between);
    if (c.skipOne) fixture.renderer->addWorldQuad(quad);
    const ssize_t next = fixture.renderer->addWorldQuad(quad);
    EXPECT_EQ(
        fixture.renderer->extendWorldRun(next, c.order, c.texture, c.state, gx::BlendFunc::DISABLE, c.flags),
        c.expected)
        << c.what;
    fixture.renderer->popGroup();
    fixture.renderFrame();
  }
}

// A run drawn from the world quads leaves no buffer bound to the default vertex state: a draw
// after it with client vertices and client indices (as custom commands do) reads its own.
TEST_P(WorldQuads, ADrawFromClientArraysAfterARunReadsItsOwn) {
  RendererFixture fixture(64, 32, GetParam());
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* shared = RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
  const std::vector<gx::V3F_C4B_T2F_Quad> quads = {gxtest::makeQuad(0, 0, 10, 10, gx::Color4B::WHITE)};
  std::vector<gx::QuadCommand> commands;
  queue(fixture, quads, {0}, &commands, shared);
  const gx::V3F_C4B_T2F_Quad own = gxtest::makeQuad(30, 0, 10, 10, gx::Color4B::WHITE);
  gx::CustomCommand after;
  after.init(0);
  after.func = [&own, shared] {
    shared->apply(gx::Mat4::IDENTITY);
    gx::GL::enableVertexAttribs(gx::GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    constexpr GLsizei stride = sizeof(gx::V3F_C4B_T2F);
    glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride, &own.tl.vertices);
    glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &own.tl.colors);
    glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          &own.tl.texCoords);
    const GLushort indices[6] = {0, 1, 2, 3, 2, 1};
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
  };
  fixture.renderer->addCommand(&after);
  fixture.renderer->clear();
  fixture.renderFrame();
  EXPECT_TRUE(fixture.harness.pixelAt(5, 5).near(kWhite, 0)) << "the world quad";
  EXPECT_TRUE(fixture.harness.pixelAt(35, 5).near(kWhite, 0)) << "the custom draw";
  EXPECT_EQ(countWhite(fixture.harness), 200);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutVAO, WorldQuads, ::testing::Bool());

// The buckets sorted by global order keep each world quad with its command: the quad drawn
// last is that of the highest order, not the one written last.
TEST(WorldQuads, SortedBucketsDrawEachCommandsOwnQuad) {
  RendererFixture fixture(64, 64);
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* shared = RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
  const gx::Color4B colors[] = {gx::Color4B::RED, gx::Color4B::GREEN, gx::Color4B::BLUE};
  struct Case {
    const char* what;
    float orders[3];  // of the red, green and blue quad, all over the same pixels
    Pixel top;
  };
  const Case cases[] = {
      {"above zero", {3, 1, 2}, Pixel{255, 0, 0, 255}},
      {"below zero", {-1, -3, -2}, Pixel{255, 0, 0, 255}},
      {"on both sides", {-1, 2, 1}, Pixel{0, 255, 0, 255}},
  };
  for (const Case& c : cases) {
    gx::QuadCommand commands[3];
    for (int i = 0; i < 3; ++i) {
      const ssize_t index = fixture.renderer->addWorldQuad(gxtest::makeQuad(10, 10, 20, 20, colors[i]));
      commands[i].initWorldQuad(c.orders[i], 0, shared, gx::BlendFunc::DISABLE, index, gx::Mat4::IDENTITY, 0);
      fixture.renderer->addCommand(&commands[i]);
    }
    fixture.renderFrame();
    EXPECT_TRUE(fixture.harness.pixelAt(20, 20).near(c.top, 0)) << c.what;
  }
}

// A command whose quad was written for an earlier frame finds nothing to draw, not a stale
// or foreign quad.
TEST(WorldQuads, ACommandOfAnEarlierFrameDrawsNothing) {
  RendererFixture fixture(64, 64);
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* shared = RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
  gx::QuadCommand command;
  command.initWorldQuad(0, 0, shared, gx::BlendFunc::DISABLE,
                        fixture.renderer->addWorldQuad(gxtest::makeQuad(0, 0, 10, 10, gx::Color4B::WHITE)),
                        gx::Mat4::IDENTITY, 0);
  fixture.renderer->addCommand(&command);
  fixture.renderFrame();
  EXPECT_EQ(countWhite(fixture.harness), 100);

  fixture.renderer->clearDrawStats();
  fixture.renderer->clear();
  fixture.renderer->addCommand(&command);
  fixture.renderFrame();
  EXPECT_EQ(fixture.renderer->getDrawnBatches(), 0);
  EXPECT_EQ(countWhite(fixture.harness), 0);
}

TEST(WorldQuads, VisibilityFromTheCorners) {
  RendererFixture fixture(256, 256);
  ASSERT_TRUE(fixture.ok());
  // A 50 x 50 square at (x, y), or turned by 45 degrees about its lower-left corner there.
  auto square = [](float x, float y, bool turned) {
    gx::V3F_C4B_T2F_Quad quad = gxtest::makeQuad(x, y, 50, 50, gx::Color4B::WHITE);
    if (turned) {
      const float half = 35.355339f;  // 50 / sqrt(2)
      quad.br.vertices = gx::Vec3(x + half, y - half, 0);
      quad.tl.vertices = gx::Vec3(x + half, y + half, 0);
      quad.tr.vertices = gx::Vec3(x + 2 * half, y, 0);
    }
    return quad;
  };
  struct Case {
    const char* what;
    gx::V3F_C4B_T2F_Quad quad;
    bool visible;
  };
  const Case cases[] = {
      {"inside", square(100, 100, false), true},
      {"past the right edge", square(256, 100, false), false},
      {"touching the left edge from outside", square(-50, 100, false), false},
      {"over the left edge", square(-49, 100, false), true},
      {"below", square(100, -60, false), false},
      {"above", square(100, 300, false), false},
      {"turned, reaching over the top edge", square(100, 280, true), true},
      {"turned, beside the right edge", square(257, 100, true), false},
  };
  for (const Case& c : cases) EXPECT_EQ(fixture.renderer->checkVisibility(c.quad), c.visible) << c.what;
  fixture.context.nonDefaultCamera = true;
  EXPECT_TRUE(fixture.renderer->checkVisibility(square(300, 300, false)));
}
