// The renderer: quad and triangle batching with its draw statistics, bucket order, group
// commands and the GL state each bucket draws with.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "RenderTestHelpers.h"
#include "RendererFixture.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/TrianglesCommand.h"

using gxtest::Pixel;
using gxtest::RendererFixture;

namespace {

using gxtest::kWhite;

// 1x1-pixel white quads filling a 128x128 square at the origin, row by row, then one more at
// (200, 200) when `count` exceeds 16,384.
std::vector<gx::V3F_C4B_T2F_Quad> pixelQuads(int count) {
  std::vector<gx::V3F_C4B_T2F_Quad> quads;
  quads.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Quad 130 lands at (2, 1) and quad 16386 at (202, 200). No two quads share a pixel, so the
    // number of white pixels equals the number of quads drawn.
    float x = i < 16384 ? static_cast<float>(i % 128) : 200.0f + static_cast<float>(i - 16384);
    float y = i < 16384 ? static_cast<float>(i / 128) : 200.0f;
    quads.push_back(gxtest::makeQuad(x, y, 1, 1, gx::Color4B::WHITE));
  }
  return quads;
}

using gxtest::countWhite;

// Records the order in which custom commands run.
struct OrderLog {
  std::vector<std::string> entries;
  void add(gx::CustomCommand& command, const char* name) {
    // The command keeps a pointer to this log and to the name, so the log must stay in place until
    // the frame is rendered. The names passed in are string literals.
    command.func = [this, name] { entries.push_back(name); };
  }
};

}  // namespace

// Batching runs with and without vertex array objects.
class QuadBatching : public ::testing::TestWithParam<bool> {};

TEST_P(QuadBatching, OneBatchHolds16384QuadsOfOneMaterial) {
  // The parameter decides whether GPU information is gathered. Without it the renderer takes the
  // path that has no vertex array objects.
  RendererFixture fixture(256, 256, GetParam());
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* state = RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
  // 16384 quads fill one batch exactly; one more has to open a second.
  for (int total : {16384, 16385}) {
    std::vector<gx::V3F_C4B_T2F_Quad> quads = pixelQuads(total);
    // Sized up front, because the renderer is given the address of each command. Neither this
    // vector nor the quads may reallocate or go away before renderFrame.
    std::vector<gx::QuadCommand> commands(quads.size());
    for (size_t i = 0; i < quads.size(); ++i) {
      // One quad per command, all with the same state, blending and texture 0. The single batch
      // therefore comes from merging commands, not from one large command.
      commands[i].init(0, 0, state, gx::BlendFunc::DISABLE, &quads[i], 1, gx::Mat4::IDENTITY, 0);
      fixture.renderer->addCommand(&commands[i]);
    }
    // The counters and the surface are both reset, so that the second total is measured without
    // the first.
    fixture.renderer->clearDrawStats();
    fixture.renderer->clear();
    fixture.renderFrame();
    EXPECT_EQ(fixture.renderer->getDrawnBatches(), total == 16384 ? 1 : 2) << total;
    // Each quad counts as two triangles, that is 6 vertices: 16384 quads give 98304.
    EXPECT_EQ(fixture.renderer->getDrawnVertices(), total * 6) << total;
    EXPECT_EQ(countWhite(fixture.harness), total) << total;
  }
}

TEST_P(QuadBatching, ACommandLargerThanABatchIsSplit) {
  RendererFixture fixture(256, 256, GetParam());
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* state = RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
  // All 16387 quads go into a single command, so the renderer has to cut it into 16384 and 3.
  std::vector<gx::V3F_C4B_T2F_Quad> quads = pixelQuads(16384 + 3);
  gx::QuadCommand command;
  command.init(0, 0, state, gx::BlendFunc::DISABLE, quads.data(), static_cast<ssize_t>(quads.size()),
               gx::Mat4::IDENTITY, 0);
  fixture.renderer->addCommand(&command);
  fixture.renderFrame();
  EXPECT_EQ(fixture.renderer->getDrawnBatches(), 2);
  EXPECT_EQ(countWhite(fixture.harness), 16384 + 3);
  // The last quad of the remainder, index 16386, which shows that the second batch was drawn to
  // its end.
  EXPECT_TRUE(fixture.harness.pixelAt(202, 200).near(kWhite, 0));
}

// A frame larger than the driver is handed at once goes over in parts (Renderer::
// TRIANGLES_PER_FLUSH): the parts keep their order and lose nothing, frame after frame.
TEST_P(QuadBatching, AFrameHandedOverInPartsKeepsItsOrder) {
  RendererFixture fixture(256, 256, GetParam());
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* state = RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
  // Full batches over the same 128 x 128 square, one colour each, past the first hand-over.
  const gx::Color4B colours[] = {gx::Color4B::RED, gx::Color4B::GREEN, gx::Color4B::BLUE};
  constexpr int kLayers = 3;
  // Keeps the test meaningful: if the constants change so that three layers no longer pass the
  // limit, it stops compiling instead of passing without a hand-over.
  static_assert(kLayers * gx::Renderer::MAX_QUADS_PER_BATCH * 2 > gx::Renderer::TRIANGLES_PER_FLUSH,
                "the frame must pass the hand-over");
  std::vector<std::vector<gx::V3F_C4B_T2F_Quad>> layers;
  for (const gx::Color4B& colour : colours) {
    // This reference is valid only until the next emplace_back, which may move the inner vectors,
    // so it is used within one turn of the loop. The data pointers are taken later, once all the
    // layers exist.
    std::vector<gx::V3F_C4B_T2F_Quad>& quads = layers.emplace_back();
    for (int i = 0; i < 16384; ++i) {
      quads.push_back(gxtest::makeQuad(static_cast<float>(i % 128), static_cast<float>(i / 128), 1, 1, colour));
    }
  }
  // The second frame shows that a hand-over leaves nothing behind that disturbs the next one.
  for (int frame = 0; frame < 2; ++frame) {
    std::vector<gx::QuadCommand> commands(kLayers);
    for (int layer = 0; layer < kLayers; ++layer) {
      commands[layer].init(0, 0, state, gx::BlendFunc::DISABLE, layers[layer].data(), 16384,
                           gx::Mat4::IDENTITY, 0);
      fixture.renderer->addCommand(&commands[layer]);
    }
    fixture.renderer->clearDrawStats();
    fixture.renderer->clear();
    fixture.renderFrame();
    // Each layer fills one batch, and handing the frame over in parts must not add any.
    EXPECT_EQ(fixture.renderer->getDrawnBatches(), kLayers) << frame;
    EXPECT_EQ(fixture.renderer->getDrawnVertices(), kLayers * 16384 * 6) << frame;
    // The layers cover the same square with blending off, so the last one wins. Blue on all 16384
    // pixels means it came last and lost no quad; otherwise green or red would show through.
    EXPECT_EQ(fixture.harness.countPixels([](const Pixel& p) { return p.near(gxtest::kBlue, 0); }), 16384)
        << frame;
  }
}

// Bool() supplies false and true, so each QuadBatching test runs once without the GPU information
// and once with it.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutVAO, QuadBatching, ::testing::Bool());

TEST(Renderer, QuadsAreMovedByTheirModelView) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* state =
      RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
  // A yellow texture under white vertices gives plain yellow, and with full alpha the
  // premultiplied blending replaces the background.
  GLuint texture = gxtest::makeSolidTexture({255, 255, 0, 255});
  gx::V3F_C4B_T2F_Quad quad = gxtest::makeQuad(0, 0, 10, 10, gx::Color4B::WHITE);
  gx::Mat4 modelView;
  gx::Mat4::createTranslation(100, 50, 0, &modelView);
  // The scale applies to the quad first and the translation after it, so the corner (10, 10) goes
  // to (20, 20) and then to (120, 70).
  modelView.scale(2, 2, 1);  // scale about the node's origin, then move
  gx::QuadCommand command;
  command.init(0, texture, state, gx::BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, modelView, 0);
  fixture.renderer->addCommand(&command);
  fixture.renderFrame();
  const Pixel yellow{255, 255, 0, 255};
  // The moved quad covers x 100..120 and y 50..70. The first two probes lie just inside opposite
  // corners, the third just beyond the upper right one.
  EXPECT_TRUE(fixture.harness.pixelAt(101, 51).near(yellow, 0))
      << gxtest::describe(fixture.harness.pixelAt(101, 51));
  EXPECT_TRUE(fixture.harness.pixelAt(119, 69).near(yellow, 0));
  EXPECT_FALSE(fixture.harness.pixelAt(121, 71).near(yellow, 0));
  EXPECT_EQ(fixture.harness.countPixels([&](const Pixel& p) { return p.near(yellow, 0); }), 20 * 20);
  // The texture was made with plain GL calls, so the test deletes it, and only after the frame
  // that draws with it.
  glDeleteTextures(1, &texture);
}

TEST(Renderer, MaterialsDecideTheBatches) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* shared = RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
  gx::GLProgram* uColor =
      gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
  // A state of its own rather than the shared one, because it carries a uniform value.
  gx::GLProgramState* withUniform = gx::GLProgramState::create(uColor);
  withUniform->setUniformVec4("u_color", gx::Vec4(1, 1, 1, 1));
  gx::V3F_C4B_T2F_Quad quad = gxtest::makeQuad(0, 0, 4, 4, gx::Color4B::WHITE);

  gx::QuadCommand a, b, c, d, e;
  a.init(0, 0, shared, gx::BlendFunc::DISABLE, &quad, 1, gx::Mat4::IDENTITY, 0);
  b.init(0, 0, shared, gx::BlendFunc::DISABLE, &quad, 1, gx::Mat4::IDENTITY, 0);
  EXPECT_EQ(a.getMaterialID(), b.getMaterialID());
  // 0 is the id of a command that cannot be merged, so a command that can be batched must have
  // another value.
  EXPECT_NE(a.getMaterialID(), 0u);
  // Differs from a only in its blending, which is enough to give it another material.
  c.init(0, 0, shared, gx::BlendFunc::ADDITIVE, &quad, 1, gx::Mat4::IDENTITY, 0);
  EXPECT_NE(c.getMaterialID(), a.getMaterialID());
  d.init(0, 0, withUniform, gx::BlendFunc::DISABLE, &quad, 1, gx::Mat4::IDENTITY, 0);
  e.init(0, 0, withUniform, gx::BlendFunc::DISABLE, &quad, 1, gx::Mat4::IDENTITY, 0);
  // The state's own uniform keeps these commands out of batching. Even d and e, which use the same
  // state, are drawn separately.
  EXPECT_EQ(d.getMaterialID(), 0u);

  // The order matters: a and b can merge because they are neighbours with the same material.
  for (gx::QuadCommand* command : {&a, &b, &c, &d, &e}) fixture.renderer->addCommand(command);
  fixture.renderFrame();
  // a+b together, c alone, d and e each alone.
  EXPECT_EQ(fixture.renderer->getDrawnBatches(), 4);
  // Five quads of 6 vertices, however they are divided into batches.
  EXPECT_EQ(fixture.renderer->getDrawnVertices(), 5 * 6);

  // Re-initialising with the same material keeps the id; a skipped-batching command draws alone.
  uint32_t id = a.getMaterialID();
  a.init(0, 0, shared, gx::BlendFunc::DISABLE, &quad, 1, gx::Mat4::IDENTITY, 0);
  EXPECT_EQ(a.getMaterialID(), id);
  // The material still matches that of a, so the flag alone is what makes the second batch.
  b.setSkipBatching(true);
  fixture.renderer->clearDrawStats();
  for (gx::QuadCommand* command : {&a, &b}) fixture.renderer->addCommand(command);
  fixture.renderFrame();
  EXPECT_EQ(fixture.renderer->getDrawnBatches(), 2);
}

// Triangle batching runs with and without vertex array objects: their buffers get a store only
// from the batches drawn.
class TriangleBatching : public ::testing::TestWithParam<bool> {};

TEST_P(TriangleBatching, TrianglesBatchAndGiveWayToQuads) {
  RendererFixture fixture(256, 256, GetParam());
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* state = RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
  const gx::Color4B red{255, 0, 0, 255};
  gx::V3F_C4B_T2F vertices[3] = {
      {gx::Vec3(0, 0, 0), red, {}}, {gx::Vec3(40, 0, 0), red, {}}, {gx::Vec3(0, 40, 0), red, {}}};
  unsigned short indices[3] = {0, 1, 2};
  // Holds pointers to the two arrays with their counts, 3 vertices and 3 indices. Three commands
  // share it, so the arrays must outlive the frame.
  gx::TrianglesCommand::Triangles triangles{vertices, indices, 3, 3};
  gx::Mat4 right;
  gx::Mat4::createTranslation(100, 0, 0, &right);

  gx::TrianglesCommand first, second, afterQuad;
  first.init(0, 0, state, gx::BlendFunc::DISABLE, triangles, gx::Mat4::IDENTITY, 0);
  // Differs from the first command only in its matrix. The two still share a draw call, so a
  // different transform must not break a batch.
  second.init(0, 0, state, gx::BlendFunc::DISABLE, triangles, right, 0);
  gx::Mat4 up;
  gx::Mat4::createTranslation(0, 100, 0, &up);
  afterQuad.init(0, 0, state, gx::BlendFunc::DISABLE, triangles, up, 0);
  gx::V3F_C4B_T2F_Quad quad = gxtest::makeQuad(200, 200, 10, 10, gx::Color4B::WHITE);
  gx::QuadCommand quadCommand;
  quadCommand.init(0, 0, state, gx::BlendFunc::DISABLE, &quad, 1, gx::Mat4::IDENTITY, 0);

  // The quad stands between triangles of the same state, so the last command cannot join the first
  // two. The list type is spelled out because pointers to two different command classes give no
  // common type to deduce.
  for (gx::RenderCommand* command :
       std::initializer_list<gx::RenderCommand*>{&first, &second, &quadCommand, &afterQuad}) {
    fixture.renderer->addCommand(command);
  }
  fixture.renderFrame();
  // first+second in one call, the quad, then the last triangles.
  EXPECT_EQ(fixture.renderer->getDrawnBatches(), 3);
  EXPECT_EQ(fixture.renderer->getDrawnVertices(), 3 + 3 + 6 + 3);
  const Pixel redPixel{255, 0, 0, 255};
  // The same point (5, 5) of the triangle in its three places: unmoved, 100 to the right and 100
  // up. The last probe is inside the quad.
  EXPECT_TRUE(fixture.harness.pixelAt(5, 5).near(redPixel, 0));
  EXPECT_TRUE(fixture.harness.pixelAt(105, 5).near(redPixel, 0));
  EXPECT_TRUE(fixture.harness.pixelAt(5, 105).near(redPixel, 0));
  EXPECT_TRUE(fixture.harness.pixelAt(205, 205).near(kWhite, 0));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutVAO, TriangleBatching, ::testing::Bool());

TEST(Renderer, OversizedTrianglesAreRefusedNotOverrun) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* state = RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
  // One vertex more than the buffer holds. The three indices are valid, so the vertex count is the
  // only reason to refuse the command.
  std::vector<gx::V3F_C4B_T2F> vertices(gx::Renderer::VBO_SIZE + 1);
  std::vector<unsigned short> indices(3, 0);
  gx::TrianglesCommand command;
  command.init(0, 0, state, gx::BlendFunc::DISABLE,
               {vertices.data(), indices.data(), static_cast<ssize_t>(vertices.size()), 3},
               gx::Mat4::IDENTITY, 0);
  fixture.renderer->addCommand(&command);
  fixture.renderFrame();
  // The command is dropped whole; no part of it is drawn.
  EXPECT_EQ(fixture.renderer->getDrawnBatches(), 0);
}

TEST(Renderer, BucketsDrawInOrderWhateverTheAddingOrder) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  OrderLog log;
  gx::CustomCommand negative, zero2D, opaque3D, transparentNear, transparentFar, transparentMid, positive,
      positiveLow;
  log.add(negative, "-1");
  log.add(zero2D, "0 2D");
  log.add(opaque3D, "0 opaque");
  log.add(transparentNear, "depth 1");
  log.add(transparentFar, "depth 5");
  log.add(transparentMid, "depth 3");
  log.add(positive, "2");
  log.add(positiveLow, "1");

  // The test context takes the z translation as the view depth, so at(5) is a command at depth 5.
  auto at = [](float depth) {
    gx::Mat4 transform;
    gx::Mat4::createTranslation(0, 0, depth, &transform);
    return transform;
  };
  const uint32_t as3D = gx::RenderCommand::FLAGS_RENDER_AS_3D;
  positive.init(2, gx::Mat4::IDENTITY, 0);
  transparentNear.init(0, at(1), as3D);
  // Without the 3D flag the z of 7 is ignored: the depth stays 0 and the command goes to the 2D
  // bucket.
  zero2D.init(0, at(7), 0);
  opaque3D.init(0, at(2), as3D);
  // Set after init. The other 3D commands are left as they are and count as transparent, which is
  // why they are sorted by depth.
  opaque3D.setTransparent(false);
  negative.init(-1, gx::Mat4::IDENTITY, 0);
  transparentFar.init(0, at(5), as3D);
  positiveLow.init(1, gx::Mat4::IDENTITY, 0);
  transparentMid.init(0, at(3), as3D);
  EXPECT_TRUE(transparentFar.is3D());
  EXPECT_FLOAT_EQ(transparentFar.getDepth(), 5);
  EXPECT_FALSE(zero2D.is3D());
  EXPECT_FLOAT_EQ(zero2D.getDepth(), 0);

  // Added out of order on purpose, so that the result can only come from the buckets and their
  // sorting.
  for (gx::CustomCommand* command : {&positive, &transparentNear, &zero2D, &opaque3D, &negative,
                                     &transparentFar, &positiveLow, &transparentMid}) {
    fixture.renderer->addCommand(command);
  }
  fixture.renderFrame();
  // Negative orders come first. Within order 0 the opaque 3D command leads, then the transparent
  // ones from far to near (5, 3, 1), then the 2D one. Positive orders follow, rising.
  EXPECT_EQ(log.entries,
            (std::vector<std::string>{"-1", "0 opaque", "depth 5", "depth 3", "depth 1", "0 2D", "1", "2"}));

  // Queues are empty after a frame.
  log.entries.clear();
  fixture.renderFrame();
  EXPECT_TRUE(log.entries.empty());
}

TEST(Renderer, NotANumberOrderCountsAsZero) {
  gx::RenderQueue queue;
  gx::CustomCommand command;
  // NaN compares false with every number, so it is neither below nor above zero. Kept among sorted
  // orders, it would break the consistent ordering a comparison sort needs. The queue needs no GL,
  // hence no fixture.
  command.init(std::nanf(""));
  queue.push_back(&command);
  EXPECT_EQ(queue.getSubQueueSize(gx::RenderQueue::GLOBALZ_ZERO), 1);
}

TEST(Renderer, GroupDrawsAtItsPlaceAndRestoresState) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  OrderLog log;
  gx::CustomCommand before, inside, insideLater, after;
  log.add(before, "before");
  log.add(insideLater, "inside later");
  log.add(after, "after");
  // These start at the opposite of what is expected, so a command that never ran would fail the
  // checks.
  bool cullInside = false;
  bool cullAfter = true;
  GLboolean depthWriteAfter = GL_TRUE;
  inside.func = [&] {
    log.entries.push_back("inside");
    // Changes culling and depth writes behind the renderer's back, so that the later command can
    // show whether the state was put back.
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    cullInside = glIsEnabled(GL_CULL_FACE);
  };
  after.func = [&] {
    log.entries.push_back("after");
    cullAfter = glIsEnabled(GL_CULL_FACE);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteAfter);
  };

  gx::GroupCommand group;
  group.init(0);
  // Queue 0 is the frame's own, so a group must have a higher id.
  ASSERT_GT(group.getRenderQueueID(), 0);
  fixture.renderer->addCommand(&before);
  fixture.renderer->addCommand(&group);
  // Until popGroup, added commands go into the group's queue instead of the frame's.
  fixture.renderer->pushGroup(group.getRenderQueueID());
  // Added before the inner command but with order 1, so it runs after it: a group's queue is
  // sorted too. The order counts only within the group, since the command after the group has
  // order 0 and still runs later.
  insideLater.init(1, gx::Mat4::IDENTITY, 0);
  fixture.renderer->addCommand(&insideLater);
  fixture.renderer->addCommand(&inside);
  fixture.renderer->popGroup();
  fixture.renderer->addCommand(&after);
  fixture.renderFrame();

  EXPECT_EQ(log.entries, (std::vector<std::string>{"before", "inside", "inside later", "after"}));
  EXPECT_TRUE(cullInside);
  EXPECT_FALSE(cullAfter);
  // The 2D bucket draws without depth writes here, so the mask set inside the group must not last.
  EXPECT_EQ(depthWriteAfter, GL_FALSE);
}

TEST(Renderer, FreedGroupIdsAreReused) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  // Held by pointer so that the test can destroy it, and so free its id, at a chosen moment.
  auto first = std::make_unique<gx::GroupCommand>();
  gx::GroupCommand second;
  int firstID = first->getRenderQueueID();
  EXPECT_NE(second.getRenderQueueID(), firstID);
  first.reset();
  gx::GroupCommand reused;
  EXPECT_EQ(reused.getRenderQueueID(), firstID);
  // Queue 0 is the frame's, and the first two groups took 1 and 2. Had the third group made a
  // queue of its own, this call would return 4.
  EXPECT_EQ(fixture.renderer->createRenderQueue(), 3);  // no queue was made for the reuse
}

TEST(Renderer, AGroupInsideItselfIsNotDrawnAgain) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  int runs = 0;
  gx::CustomCommand inside;
  inside.func = [&] { ++runs; };
  gx::GroupCommand group;
  group.init(0);
  fixture.renderer->addCommand(&group);
  fixture.renderer->pushGroup(group.getRenderQueueID());
  fixture.renderer->addCommand(&group);  // a faulty tree: the group inside its own queue
  fixture.renderer->addCommand(&inside);
  fixture.renderer->popGroup();
  fixture.renderer->popGroup();  // one pop too many: the frame's queue stays
  fixture.renderFrame();
  // The group is reached once from the frame's queue, and the entry inside its own queue is passed
  // over. Following that entry would run the command again.
  EXPECT_EQ(runs, 1);
}

TEST(Renderer, TwoDimensionalBucketsFollowTheDepthTestSetting) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  GLboolean depthTest = GL_TRUE, depthWrite = GL_TRUE;
  gx::CustomCommand probe;
  // Reads the state from inside a command, because that is when the bucket's settings are in
  // force.
  probe.func = [&] {
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
  };
  fixture.renderer->setDepthTest(false);
  // Never initialised with an order or the 3D flag, so the probe lands in the 2D bucket of order
  // 0.
  fixture.renderer->addCommand(&probe);
  fixture.renderFrame();
  EXPECT_EQ(depthTest, GL_FALSE);
  EXPECT_EQ(depthWrite, GL_FALSE);

  // Both values are false after the first frame, so the true values below show that the probe ran
  // again.
  fixture.renderer->setDepthTest(true);
  fixture.renderer->addCommand(&probe);
  fixture.renderFrame();
  EXPECT_EQ(depthTest, GL_TRUE);
  EXPECT_EQ(depthWrite, GL_TRUE);
}

TEST(Renderer, RenderBeforeInitDrawsNothingButEmptiesTheQueues) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  // A second renderer beside the fixture's, without initGLView so far.
  gx::Renderer fresh;
  int runs = 0;
  gx::CustomCommand command;
  command.func = [&] { ++runs; };
  fresh.addCommand(&command);
  fresh.render();
  fresh.initGLView();
  // If the first render had kept the command, it would run now that the renderer is ready. The one
  // check below thus covers both calls.
  fresh.render();
  EXPECT_EQ(runs, 0);
}

TEST(Renderer, VisibilityCullsOnlyUnderTheDefaultCamera) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::Mat4 inside, outside, rotatedAtEdge;
  gx::Mat4::createTranslation(100, 100, 0, &inside);
  // The 50 x 50 box spans x 300..350, wholly past the right edge of the 256 wide surface.
  gx::Mat4::createTranslation(300, 100, 0, &outside);
  gx::Mat4::createTranslation(-20, 100, 0, &rotatedAtEdge);
  gx::Mat4 rotation;
  gx::Mat4::createRotationZ(0.785398f, &rotation);
  // Turned by 45 degrees about its origin at (-20, 100), the box has its rightmost corner at x =
  // -20 + 35.4, about 15, so part of it is on the surface.
  rotatedAtEdge.multiply(rotation);  // the rotated box reaches over the left edge
  const gx::Size size(50, 50);
  EXPECT_TRUE(fixture.renderer->checkVisibility(inside, size));
  EXPECT_FALSE(fixture.renderer->checkVisibility(outside, size));
  EXPECT_TRUE(fixture.renderer->checkVisibility(rotatedAtEdge, size));
  fixture.context.nonDefaultCamera = true;
  // The same box that was culled above now counts as visible, since another camera may see what
  // lies outside the default view.
  EXPECT_TRUE(fixture.renderer->checkVisibility(outside, size));
}
