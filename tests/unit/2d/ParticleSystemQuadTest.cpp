// The drawing particle system: texture coordinates from a rectangle at either content scale,
// a particle's quad corners (rotated or not) and colour bytes, growth and shrinking of the
// pool, a display frame of the current texture, and moving between batch nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "2d/ParticleBatchNode.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/SpriteFrame.h"
#include "base/Director.h"
#include "renderer/TextureAtlas.h"
#include "support/SceneHarness.h"
#include "unit/2d/ParticleTestSupport.h"

using gx::ParticleSystemQuad;
using gx::Rect;
using gx::V3F_C4B_T2F_Quad;
using gx::Vec2;

namespace {

// Each test runs on a fresh fixture, so every one starts with its own engine_. The tests obtain
// systems from system(), drive them directly through setters, addParticle or
// updateQuadWithParticle, and then read the results back from getQuads().
class ParticleSystemQuadTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test touches a harness that did
  // not start.
  void SetUp() override { ASSERT_TRUE(engine_.ok()); }

  // The long life and endless duration keep particles from expiring in the middle of a test. The
  // life of 100 also enters the emission rate, which the resize test expects to be total / 100.
  ParticleSystemQuad* system(int total) {
    ParticleSystemQuad* created = ParticleSystemQuad::createWithTotalParticles(total);
    created->setLife(100.0f);
    created->setDuration(gx::ParticleSystem::DURATION_INFINITY);
    created->setEndSize(gx::ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    return created;
  }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
};

// Callers pass v growing downwards, so top is the smaller value and bottom the larger.
void expectTexCoords(const V3F_C4B_T2F_Quad& quad, float left, float right, float top, float bottom) {
  EXPECT_FLOAT_EQ(quad.tl.texCoords.u, left);
  EXPECT_FLOAT_EQ(quad.tl.texCoords.v, top);
  EXPECT_FLOAT_EQ(quad.bl.texCoords.u, left);
  EXPECT_FLOAT_EQ(quad.bl.texCoords.v, bottom);
  EXPECT_FLOAT_EQ(quad.tr.texCoords.u, right);
  EXPECT_FLOAT_EQ(quad.tr.texCoords.v, top);
  EXPECT_FLOAT_EQ(quad.br.texCoords.u, right);
  EXPECT_FLOAT_EQ(quad.br.texCoords.v, bottom);
}

TEST_F(ParticleSystemQuadTest, TextureCoordinatesComeFromARectangleInPoints) {
  struct Case {
    float scale;
    int texturePixels;
    Rect rect;
    float left, right, top, bottom;
  };
  // The second case shows that the rectangle is in points: 32 points at scale 2 are 64 pixels, and
  // 64 / 128 gives 0.5. The third shows that the offset counts: left 16 / 64 = 0.25, right (16 +
  // 16) / 64 = 0.5, top 8 / 64 = 0.125, bottom (8 + 16) / 64 = 0.375.
  for (const Case& c :
       {Case{1, 64, Rect(0, 0, 32, 32), 0, 0.5f, 0, 0.5f}, Case{2, 128, Rect(0, 0, 32, 32), 0, 0.5f, 0, 0.5f},
        Case{1, 64, Rect(16, 8, 16, 16), 0.25f, 0.5f, 0.125f, 0.375f}}) {
    engine_.director()->setContentScaleFactor(c.scale);
    ParticleSystemQuad* quads = system(3);
    // The texture goes first: its pixel size is the divisor, and setting one resets the
    // coordinates to the whole texture, which would undo the rectangle.
    quads->setTexture(gxtest::solidTexture(c.texturePixels, c.texturePixels, true));
    quads->initTexCoordsWithRect(c.rect);
    // No particle has been emitted, yet all three quads must hold the coordinates: they are
    // written for the whole pool in advance.
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", quad " << i);
      expectTexCoords(quads->getQuads()[i], c.left, c.right, c.top, c.bottom);
    }
  }
  engine_.director()->setContentScaleFactor(1.0f);

  ParticleSystemQuad* whole = system(1);
  whole->setTexture(gxtest::solidTexture(8, 8, true));
  expectTexCoords(whole->getQuads()[0], 0, 1, 0, 1);
  whole->setTexture(nullptr);  // a system without texture keeps its coordinates
  EXPECT_EQ(whole->getTexture(), nullptr);
  expectTexCoords(whole->getQuads()[0], 0, 1, 0, 1);
}

TEST_F(ParticleSystemQuadTest, AParticleBecomesASquareTurnedClockwiseByItsRotation) {
  ParticleSystemQuad* quads = system(1);
  // The particle is a loose record outside the pool. Its size and rotation shape the quad, and the
  // centre comes from the second argument of updateQuadWithParticle.
  gx::sParticle particle;
  particle.size = 2.0f;
  particle.rotation = 90.0f;
  quads->updateQuadWithParticle(&particle, Vec2::ZERO);
  // This refers to the system's own storage, and the second update below writes the same quad. The
  // turned corners therefore have to be checked before it.
  const V3F_C4B_T2F_Quad& turned = quads->getQuads()[0];
  // Size 2 puts the unrotated corners at ±1. A clockwise quarter turn takes (x, y) to (y, -x), so
  // the top-left corner (-1, 1) lands on (1, 1).
  const struct {
    const char* corner;
    gx::Vec3 actual;
    Vec2 expected;
  } corners[] = {{"top-left", turned.tl.vertices, {1, 1}},
                 {"bottom-left", turned.bl.vertices, {-1, 1}},
                 {"top-right", turned.tr.vertices, {1, -1}},
                 {"bottom-right", turned.br.vertices, {-1, -1}}};
  // The sine and cosine of 90 degrees are not exact in float, hence the tolerance.
  for (const auto& c : corners) {
    EXPECT_NEAR(c.actual.x, c.expected.x, 1e-5) << c.corner;
    EXPECT_NEAR(c.actual.y, c.expected.y, 1e-5) << c.corner;
  }

  // Without rotation the corners can be compared exactly: half of size 4 around (10, 20) gives 8
  // to 12 and 18 to 22.
  particle.rotation = 0.0f;
  particle.size = 4.0f;
  quads->updateQuadWithParticle(&particle, Vec2(10, 20));
  const V3F_C4B_T2F_Quad& upright = quads->getQuads()[0];
  EXPECT_EQ(upright.bl.vertices, gx::Vec3(8, 18, 0));
  EXPECT_EQ(upright.tr.vertices, gx::Vec3(12, 22, 0));
  EXPECT_EQ(upright.tl.vertices, gx::Vec3(8, 22, 0));
  EXPECT_EQ(upright.br.vertices, gx::Vec3(12, 18, 0));
}

TEST_F(ParticleSystemQuadTest, ColoursBecomeBytesClampedFirst) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Bytes are truncated, not rounded: 0.5 × 255 = 127.5 gives 127. With opacityModifyRGB the
  // colour is multiplied by alpha first, so green 0.5 × 0.5 × 255 = 63.75 gives 63. In the last
  // case a NaN alpha spoils every product, and all four bytes become 0.
  struct Case {
    gx::Color4F color;
    bool opacityModifyRGB;
    gx::Color4B expected;
  };
  // During its life a particle's colour is not clamped; the bytes are: 1.5 gives 255, not
  // the low byte of 382, and NaN gives 0.
  for (const Case& c :
       {Case{{1, 0.5f, 0, 0.5f}, true, {127, 63, 0, 127}},
        Case{{1, 0.5f, 0, 0.5f}, false, {255, 127, 0, 127}},
        Case{{1.5f, -0.2f, nan, 1}, false, {255, 0, 0, 255}}, Case{{1, 1, 1, nan}, true, {0, 0, 0, 0}}}) {
    ParticleSystemQuad* quads = system(1);
    // The flag is read when the quad is written, so it has to be set before the update.
    quads->setOpacityModifyRGB(c.opacityModifyRGB);
    gx::sParticle particle;
    particle.color = c.color;
    quads->updateQuadWithParticle(&particle, Vec2::ZERO);
    // Each corner stores its own copy of the colour, so one that was missed would show as a
    // gradient across the particle.
    for (const gx::V3F_C4B_T2F* vertex : {&quads->getQuads()[0].tl, &quads->getQuads()[0].bl,
                                          &quads->getQuads()[0].tr, &quads->getQuads()[0].br}) {
      EXPECT_EQ(vertex->colors, c.expected) << c.color.r << " " << c.color.g << " " << c.color.b << " "
                                            << c.color.a << " premultiplied " << c.opacityModifyRGB;
    }
  }
}

TEST_F(ParticleSystemQuadTest, ASmallerTotalKeepsTheArraysAndALargerOneGrowsThem) {
  ParticleSystemQuad* quads = system(10);
  quads->setTexture(gxtest::solidTexture(4, 4, true));
  for (int i = 0; i < 6; ++i) quads->addParticle();
  // Kept to show that lowering the total does not reallocate the quads.
  const V3F_C4B_T2F_Quad* before = quads->getQuads();

  quads->setTotalParticles(4);
  EXPECT_EQ(quads->getTotalParticles(), 4);
  EXPECT_EQ(quads->getAllocatedParticles(), 10);
  EXPECT_EQ(quads->getQuads(), before);
  EXPECT_FLOAT_EQ(quads->getEmissionRate(), 4.0f / 100.0f);
  // An update without time is enough to clear out the six particles, because the new total has
  // ended their lives already.
  quads->updateWithNoTime();
  EXPECT_EQ(quads->getParticleCount(), 0) << "the live particles end at the next update";

  quads->setTotalParticles(25);
  EXPECT_EQ(quads->getAllocatedParticles(), 25);
  EXPECT_FLOAT_EQ(quads->getEmissionRate(), 25.0f / 100.0f);
  for (int i = 0; i < 25; ++i) EXPECT_TRUE(quads->addParticle());
  // Quad 24 lies beyond the original ten, so this shows that growing also fills in the coordinates
  // of the added quads.
  expectTexCoords(quads->getQuads()[24], 0, 1, 0, 1);
}

TEST_F(ParticleSystemQuadTest, ADisplayFrameOfTheCurrentTextureChangesNothing) {
  gx::Texture2D* texture = gxtest::solidTexture(16, 16, true);
  ParticleSystemQuad* quads = system(1);
  quads->setTexture(texture);
  // The frame covers a quarter of the texture. Had its rectangle been applied, right and bottom
  // would read 0.5.
  quads->setDisplayFrame(gx::SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8)));
  expectTexCoords(quads->getQuads()[0], 0, 1, 0, 1);

  gx::Texture2D* other = gxtest::solidTexture(8, 8, true);
  quads->setDisplayFrame(gx::SpriteFrame::createWithTexture(other, Rect(0, 0, 4, 4)));
  EXPECT_EQ(quads->getTexture(), other);
  SCOPED_TRACE("the whole texture, not the frame");
  expectTexCoords(quads->getQuads()[0], 0, 1, 0, 1);
}

TEST_F(ParticleSystemQuadTest, OnlyAttachingFromItsOwnQuadsCopiesThemIntoTheAtlas) {
  gx::Texture2D* texture = gxtest::solidTexture(4, 4, true);
  gx::ParticleBatchNode* first = gx::ParticleBatchNode::createWithTexture(texture, 4);
  gx::ParticleBatchNode* second = gx::ParticleBatchNode::createWithTexture(texture, 4);
  ParticleSystemQuad* quads = system(2);
  quads->setTexture(texture);
  // The rectangle comes after setTexture, which would otherwise restore the full range. Half of
  // the 4 pixel texture gives 2 / 4 = 0.5.
  quads->initTexCoordsWithRect(Rect(0, 0, 2, 2));  // u up to 0.5: recognisable in an atlas

  // Attaching hands the quads to the atlas and gives up the system's own. Index 1 is the second
  // and last quad of this system, so finding 0.5 there shows that the copy reached the end.
  quads->setBatchNode(first);
  EXPECT_EQ(quads->getQuads(), nullptr) << "a batched system owns no quads";
  EXPECT_FLOAT_EQ(first->getTextureAtlas()->getQuads()[1].br.texCoords.u, 0.5f);

  // Coming from another batch node the system has no quads of its own to copy, so the slot in the
  // second atlas still reads 0 instead of 0.5.
  quads->setBatchNode(second);
  EXPECT_FLOAT_EQ(second->getTextureAtlas()->getQuads()[1].br.texCoords.u, 0.0f) << "moved directly: no copy";

  // Detaching allocates new quads, with coordinates that no longer remember the 0.5 rectangle. The
  // next attach must therefore bring 1.0 into the atlas.
  quads->setBatchNode(nullptr);
  ASSERT_NE(quads->getQuads(), nullptr);
  expectTexCoords(quads->getQuads()[1], 0, 1, 0, 1);  // the batch's whole texture again
  quads->setBatchNode(second);
  EXPECT_FLOAT_EQ(second->getTextureAtlas()->getQuads()[1].br.texCoords.u, 1.0f);
}

TEST_F(ParticleSystemQuadTest, DescribesItself) {
  // No particle is emitted, so the 7 in the description is the limit and not the live count.
  ParticleSystemQuad* quads = system(7);
  quads->setTag(3);
  EXPECT_EQ(quads->getDescription(), "<ParticleSystemQuad | Tag = 3, Total Particles = 7>");
}

}  // namespace
