// Clipping nodes: stencil levels and their cleanup, inverted and nested stencils, the alpha
// threshold's program, guards for a missing stencil and for nesting deeper than the stencil
// buffer, and scissor rectangles: disabled, nested (cut to the outer one and restored for
// the outer node's remaining children) and under a scaled parent.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "RenderTestHelpers.h"
#include "2d/ClippingNode.h"
#include "2d/ClippingRectangleNode.h"
#include "2d/DrawNode.h"
#include "2d/Layer.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "host/GLES.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "support/SceneHarness.h"

using gx::Color4B;
using gx::Color4F;
using gx::Vec2;
using gxtest::Pixel;

namespace {

// The GL state that clipping changes, as one command saw it while the frame was drawn.
struct ClipState {
  GLboolean stencilTest = GL_FALSE;
  GLint stencilFunc = 0, stencilRef = 0, stencilValueMask = 0, stencilWriteMask = 0;
  GLint stencilFail = 0, stencilPassDepthFail = 0, stencilPassDepthPass = 0;
  GLboolean depthWrite = GL_FALSE;
  GLboolean scissorTest = GL_FALSE;
  std::array<GLint, 4> scissorBox{};
  // The engine's own nesting counter, not GL state: -1 outside the clipping nodes, 0 inside the
  // outermost one.
  int stencilLayer = 0;

  // Asks GL for its state at the moment of the call, so it has to run while the renderer executes
  // commands. Called directly from a node's draw, it would miss changes that are still queued.
  static ClipState read() {
    ClipState s;
    s.stencilTest = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_STENCIL_FUNC, &s.stencilFunc);
    glGetIntegerv(GL_STENCIL_REF, &s.stencilRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.stencilValueMask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &s.stencilWriteMask);
    glGetIntegerv(GL_STENCIL_FAIL, &s.stencilFail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &s.stencilPassDepthFail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &s.stencilPassDepthPass);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWrite);
    s.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    // GL writes four values here: x, y, width and height.
    glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox.data());
    s.stencilLayer = gx::ClippingNode::getCurrentStencilLayer();
    return s;
  }
  // A field added to the struct must be added here as well, or a change in it would go unnoticed
  // by the before and after comparisons.
  bool operator==(const ClipState& o) const {
    return stencilTest == o.stencilTest && stencilFunc == o.stencilFunc && stencilRef == o.stencilRef &&
           stencilValueMask == o.stencilValueMask && stencilWriteMask == o.stencilWriteMask &&
           stencilFail == o.stencilFail && stencilPassDepthFail == o.stencilPassDepthFail &&
           stencilPassDepthPass == o.stencilPassDepthPass && depthWrite == o.depthWrite &&
           scissorTest == o.scissorTest && scissorBox == o.scissorBox && stencilLayer == o.stencilLayer;
  }
};

// Records the clip state when the renderer reaches its place in the frame.
class StateProbe : public gx::Node {
 public:
  // The new probe's one reference goes to the autorelease pool, so a parent has to take it before
  // the pool is drained.
  static StateProbe* create() {
    auto* probe = new StateProbe();
    probe->autorelease();
    return probe;
  }
  // Only queues a command; the state is read later, when the renderer reaches that command among
  // those of the neighbouring nodes.
  void draw(gx::Renderer* renderer, const gx::Mat4&, uint32_t) override {
    command_.init(_globalZOrder);
    // Captures this, so the probe has to stay alive until the frame has been rendered.
    command_.func = [this] {
      state = ClipState::read();
      ++runs;
    };
    renderer->addCommand(&command_);
  }
  ClipState state;
  // Tells a probe that ran from one that did not, as two untouched states would compare equal. It
  // adds up over frames, while state keeps the latest reading only.
  int runs = 0;

 private:
  // A member and not a local, because the renderer is handed its address and uses it after draw
  // has returned.
  gx::CustomCommand command_;
};

using gxtest::solidRect;

// The default of 64 covers the whole 64 x 64 surface when the node sits at the origin, so whatever
// is missing from the picture was clipped.
gx::LayerColor* fill(const Color4B& color, float size = 64) {
  return gx::LayerColor::create(color, size, size);
}

// Leaves room for rounding but not for blending: half red over black, about (128, 0, 0), fails.
bool isRed(const Pixel& p) {
  return p.r > 200 && p.g < 50 && p.b < 50;
}
bool isGreen(const Pixel& p) {
  return p.g > 200 && p.r < 50 && p.b < 50;
}

class ClippingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.ok()) << "no headless GL surface";
    // Opaque black makes unpainted pixels fail both isRed and isGreen, and gives the alpha of 255
    // that the exact comparisons expect.
    harness.director()->setClearColor(Color4F(0, 0, 0, 1));
  }
  gx::Scene* scene() { return harness.scene(); }
  gxtest::SceneHarness harness{64, 64};
};

}  // namespace

TEST_F(ClippingTest, WithoutChildrenNothingIsDrawnNotEvenTheStencil) {
  // The stencil covers the whole surface, so drawing it by mistake would show at the centre pixel.
  auto* clip = gx::ClippingNode::create(solidRect(Vec2(0, 0), Vec2(64, 64)));
  scene()->addChild(clip);
  harness.drawFrame();
  EXPECT_EQ(harness.director()->getRenderer()->getDrawnBatches(), 0);
  EXPECT_TRUE(gxtest::pixelNear("centre", harness.pixelAt(32, 32), Pixel{0, 0, 0, 255}, 0));
}

TEST_F(ClippingTest, StencilAndDepthStateAreBackAfterTheNodeAndNestedLevelsTestAllTheirBits) {
  auto* before = StateProbe::create();
  auto* after = StateProbe::create();
  auto* insideOuter = StateProbe::create();
  auto* insideInner = StateProbe::create();
  // The outer stencil is (8..40)² and the inner one (24..56)², so they overlap in (24..40)². The
  // pixels probed below, at 32, 16 and 48 on both axes, lie in the overlap, in the outer only and
  // in the inner only.
  auto* outer = gx::ClippingNode::create(solidRect(Vec2(8, 8), Vec2(40, 40)));
  auto* inner = gx::ClippingNode::create(solidRect(Vec2(24, 24), Vec2(56, 56)));
  inner->addChild(fill(Color4B(255, 0, 0, 255)));
  inner->addChild(insideInner);
  outer->addChild(inner);
  outer->addChild(insideOuter);
  scene()->addChild(before);
  scene()->addChild(outer);
  scene()->addChild(after);
  harness.drawFrame();

  // Checked first, because the comparison below means nothing if the probe never ran.
  ASSERT_EQ(after->runs, 1);
  EXPECT_TRUE(after->state == before->state) << "the clipping nodes left GL state changed";
  EXPECT_EQ(after->state.stencilTest, GL_FALSE);
  EXPECT_EQ(after->state.stencilLayer, -1);

  // Inside the inner level: bits 0 and 1 must both be set.
  EXPECT_EQ(insideInner->state.stencilTest, GL_TRUE);
  EXPECT_EQ(insideInner->state.stencilFunc, GL_EQUAL);
  // The outer level owns the bit of value 1 and the inner one the bit of value 2, so reference and
  // mask are 1 | 2 = 3. With a mask of 2 the outer level would go untested.
  EXPECT_EQ(insideInner->state.stencilRef, 3);
  EXPECT_EQ(insideInner->state.stencilValueMask, 3);
  // After the inner node, its sibling is clipped by the outer level again.
  EXPECT_EQ(insideOuter->state.stencilFunc, GL_EQUAL);
  EXPECT_EQ(insideOuter->state.stencilRef, 1);
  EXPECT_EQ(insideOuter->state.stencilLayer, 0);

  EXPECT_TRUE(isRed(harness.pixelAt(32, 32))) << "the overlap";
  EXPECT_FALSE(isRed(harness.pixelAt(16, 16))) << "outer stencil only";
  EXPECT_FALSE(isRed(harness.pixelAt(48, 48))) << "inner stencil only";
}

TEST_F(ClippingTest, AMissingStencilClipsEverythingOrNothing) {
  auto* plain = gx::ClippingNode::create();
  plain->addChild(fill(Color4B(255, 0, 0, 255), 32));
  auto* inverted = gx::ClippingNode::create();
  inverted->setInverted(true);
  // Moves the inverted node's fill to (32..64)², clear of the plain node's (0..32)², so each pixel
  // below answers for one node.
  inverted->setPosition(Vec2(32, 32));
  inverted->addChild(fill(Color4B(0, 255, 0, 255), 32));
  scene()->addChild(plain);
  scene()->addChild(inverted);
  harness.drawFrame();
  EXPECT_FALSE(isRed(harness.pixelAt(16, 16)));
  EXPECT_TRUE(isGreen(harness.pixelAt(48, 48)));
}

TEST_F(ClippingTest, AnAlphaThresholdGivesTheStencilTreeTheAlphaTestProgramForGood) {
  gx::GLProgram* alphaTest = gx::GLProgramCache::getInstance()->getGLProgram(
      gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
  gx::DrawNode* stencil = solidRect(Vec2(0, 0), Vec2(10, 10));
  gx::Node* stencilChild = gx::Node::create();
  // A plain child that draws nothing, there to show that the program is set on the whole stencil
  // tree and not just on its root.
  stencil->addChild(stencilChild);
  // Must be read before the first frame, as it is the reference for what drawing leaves unchanged.
  gx::GLProgram* ownProgram = stencil->getGLProgram();

  auto* clip = gx::ClippingNode::create(stencil);
  clip->addChild(fill(Color4B(255, 0, 0, 255)));
  scene()->addChild(clip);
  EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 1.0f);
  harness.drawFrame();
  EXPECT_EQ(stencil->getGLProgram(), ownProgram) << "a threshold of 1 keeps the stencil's own program";

  clip->setAlphaThreshold(0.5f);
  harness.drawFrame();
  EXPECT_EQ(stencil->getGLProgram(), alphaTest);
  EXPECT_EQ(stencilChild->getGLProgram(), alphaTest);
  clip->setAlphaThreshold(1.0f);
  harness.drawFrame();
  EXPECT_EQ(stencil->getGLProgram(), alphaTest) << "the program is not given back";
}

TEST_F(ClippingTest, LevelsBeyondTheStencilBitsClipByTheOuterLevelsOnly) {
  // Ten nested levels, each stencil 2 pixels smaller on every side than the one outside it;
  // an 8-bit stencil clips with the first eight: (16..48)².
  gx::Node* parent = scene();
  for (int level = 0; level < 10; ++level) {
    // Level 7, the eighth, has an inset of 16 and so spans 16..48. Levels 8 and 9 have insets of
    // 18 and 20; if they clipped too, the pixel at x 16 would not be red.
    const float inset = 2.0f * (level + 1);
    auto* clip = gx::ClippingNode::create(solidRect(Vec2(inset, inset), Vec2(64 - inset, 64 - inset)));
    parent->addChild(clip);
    // The next level becomes a child of this one, which is what makes the stencils nest.
    parent = clip;
  }
  parent->addChild(fill(Color4B(255, 0, 0, 255)));
  auto* after = StateProbe::create();
  scene()->addChild(after);
  harness.drawFrame();

  GLint stencilBits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
  // The expected edges at 16 and 47 hold only for a stencil buffer of eight bits, so any other
  // depth stops the test.
  ASSERT_EQ(stencilBits, 8);
  EXPECT_TRUE(isRed(harness.pixelAt(16, 32)));
  EXPECT_TRUE(isRed(harness.pixelAt(47, 32)));
  EXPECT_FALSE(isRed(harness.pixelAt(15, 32)));
  // The stencils of the levels without a bit of their own did not reach the colour buffer.
  EXPECT_TRUE(gxtest::pixelNear("outside every stencil", harness.pixelAt(2, 2), Pixel{0, 0, 0, 255}, 0));
  EXPECT_EQ(after->state.stencilTest, GL_FALSE);
  EXPECT_EQ(after->state.stencilLayer, -1);
}

TEST_F(ClippingTest, ADisabledScissorNodeStillQueuesItsCommandsButChangesNothing) {
  auto* before = StateProbe::create();
  auto* inside = StateProbe::create();
  // Far smaller than the fill, so a scissor still in force would leave the pixel at (40, 40)
  // black.
  auto* scissor = gx::ClippingRectangleNode::create(gx::Rect(0, 0, 8, 8));
  scissor->setClippingEnabled(false);
  scissor->addChild(fill(Color4B(255, 0, 0, 255)));
  scissor->addChild(inside);
  scene()->addChild(before);
  scene()->addChild(scissor);
  harness.drawFrame();
  EXPECT_TRUE(inside->state == before->state);
  EXPECT_TRUE(isRed(harness.pixelAt(40, 40)));
}

TEST_F(ClippingTest, NestedScissorsCutToTheOuterRectangleAndGiveItBack) {
  auto* before = StateProbe::create();
  auto* afterInner = StateProbe::create();
  auto* outer = gx::ClippingRectangleNode::create(gx::Rect(8, 8, 32, 32));    // (8..40)²
  auto* inner = gx::ClippingRectangleNode::create(gx::Rect(24, 24, 32, 32));  // (24..56)²
  inner->addChild(fill(Color4B(255, 0, 0, 255)));
  outer->addChild(inner);
  outer->addChild(afterInner);
  // Drawn after the inner node: clipped by the outer rectangle again, not unclipped.
  auto* band = gx::LayerColor::create(Color4B(0, 255, 0, 255), 64, 4);
  band->setPosition(Vec2(0, 44));
  // Puts the band after the inner node in drawing order, when the outer rectangle should be back
  // in force.
  band->setLocalZOrder(1);
  outer->addChild(band);
  scene()->addChild(before);
  scene()->addChild(outer);
  harness.drawFrame();

  EXPECT_TRUE(isRed(harness.pixelAt(32, 32))) << "inside both";
  EXPECT_FALSE(isRed(harness.pixelAt(48, 48))) << "inside the inner rectangle only";
  // This point is in the band, which covers y 44 to 48, and also inside the inner rectangle. It
  // would be green if the inner scissor were still set or if there were none.
  EXPECT_FALSE(isGreen(harness.pixelAt(32, 45))) << "the band lies outside the outer rectangle";
  EXPECT_EQ(afterInner->state.scissorTest, GL_TRUE);
  // The box holds a position and a size, not two corners: {8, 8, 32, 32} is (8..40)².
  EXPECT_EQ(afterInner->state.scissorBox, (std::array<GLint, 4>{8, 8, 32, 32}));

  // Added only now, so a second frame is drawn. It also refreshes the state in before, and the two
  // readings compared come from the same frame.
  auto* after = StateProbe::create();
  scene()->addChild(after);
  harness.drawFrame();
  EXPECT_EQ(after->state.scissorTest, before->state.scissorTest);
}

TEST_F(ClippingTest, UnderAScaledParentTheScissorCoversTheRegionWhereItIsDrawn) {
  auto* parent = gx::Node::create();
  parent->setScale(2.0f);
  auto* scissor = gx::ClippingRectangleNode::create(gx::Rect(5, 5, 10, 10));  // (10..30)² on screen
  scissor->addChild(fill(Color4B(255, 0, 0, 255)));
  parent->addChild(scissor);
  scene()->addChild(parent);
  harness.drawFrame();
  // The far edge is exclusive: 5 * 2 = 10 is the first pixel inside and (5 + 10) * 2 = 30 the
  // first one outside, hence the probes at 10 and 29, then 9 and 30.
  EXPECT_TRUE(isRed(harness.pixelAt(10, 10)));
  EXPECT_TRUE(isRed(harness.pixelAt(29, 29)));
  EXPECT_FALSE(isRed(harness.pixelAt(9, 20)));
  EXPECT_FALSE(isRed(harness.pixelAt(30, 20)));
}

TEST_F(ClippingTest, OnlyStencilPixelsAboveTheAlphaThresholdCount) {
  // A 64 x 64 stencil sprite whose left half has alpha 0.498 and whose right half is opaque.
  std::vector<uint8_t> rgba(2 * 1 * 4, 255);
  rgba[3] = 127;  // 0.498
  auto* texture = new gx::Texture2D();
  texture->initWithData(rgba.data(), static_cast<ssize_t>(rgba.size()), gx::Texture2D::PixelFormat::RGBA8888,
                        2, 1, gx::Size(2, 1));
  texture->autorelease();
  // Nearest sampling keeps a hard step at x 32. With linear filtering the two texels' alphas would
  // blend across the enlarged sprite.
  texture->setAliasTexParameters();
  gx::Sprite* stencil = gx::Sprite::createWithTexture(texture);
  // Scales the 2 x 1 texture to 64 x 64, so each texel covers one half of the surface.
  stencil->setScale(32, 64);
  stencil->setPosition(Vec2(32, 32));
  auto* clip = gx::ClippingNode::create(stencil);
  clip->addChild(fill(Color4B(255, 0, 0, 255)));
  scene()->addChild(clip);

  // A threshold of 1: every drawn stencil pixel counts, translucent ones too.
  harness.drawFrame();
  EXPECT_TRUE(isRed(harness.pixelAt(16, 32)));
  EXPECT_TRUE(isRed(harness.pixelAt(48, 32)));

  // 0.5: the left half is not above it.
  clip->setAlphaThreshold(0.5f);
  harness.drawFrame();
  EXPECT_FALSE(isRed(harness.pixelAt(16, 32)));
  EXPECT_TRUE(isRed(harness.pixelAt(48, 32)));

  // Each clipping node draws its stencil with its own threshold.
  auto* lenient = gx::ClippingNode::create(gx::Sprite::createWithTexture(texture));
  lenient->getStencil()->setScale(32, 64);
  lenient->getStencil()->setPosition(Vec2(32, 32));
  lenient->setAlphaThreshold(0.25f);
  lenient->addChild(fill(Color4B(0, 255, 0, 255)));
  lenient->setPosition(Vec2(0, 0));
  // Draws this node beneath the first one. Its green fills both halves, the first node's red then
  // covers the right half, and green stays on the left, where 0.498 fails the threshold of 0.5.
  lenient->setLocalZOrder(-1);
  scene()->addChild(lenient);
  harness.drawFrame();
  EXPECT_TRUE(isGreen(harness.pixelAt(16, 32))) << "0.498 is above the second node's 0.25";
  EXPECT_TRUE(isRed(harness.pixelAt(48, 32)));
}
