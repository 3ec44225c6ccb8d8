// Particles on screen: systems loaded from property lists with embedded images (XML with a
// gzip PNG, binary with a zlib TIFF) draw their quads where and in the colour they say; a
// batch node draws several systems with one call and keeps the others when the middle one
// leaves; nothing is submitted without particles; the default texture is a soft spot.
#include <gtest/gtest.h>

#include <cmath>

#include "2d/ParticleBatchNode.h"
#include "2d/ParticleExamples.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

using gx::ParticleSystemQuad;
using gxtest::Pixel;

namespace {

bool isBlack(const Pixel& pixel) {
  return pixel.r < 8 && pixel.g < 8 && pixel.b < 8;
}

class ParticleRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("particles"), true);
  }

  // Loads a still emitter of the fixtures (size 16 at (32, 32)), adds it to the scene with
  // two particles and draws two frames (the harness's scene starts running in the first,
  // after that frame's updates).
  ParticleSystemQuad* showList(const char* file) {
    ParticleSystemQuad* system = ParticleSystemQuad::create(file);
    if (system == nullptr) return nullptr;
    engine_.scene()->addChild(system);
    system->addParticle();
    system->addParticle();
    engine_.drawFrame();
    engine_.drawFrame();
    return system;
  }

  // Expects a 16 x 16 square of `colour` centred on (32, 32) and black around it.
  void expectSquare(const Pixel& colour) {
    EXPECT_TRUE(gxtest::pixelNear("centre", engine_.pixelAt(32, 32), colour, 3));
    EXPECT_TRUE(gxtest::pixelNear("inside corner", engine_.pixelAt(24, 24), colour, 3));
    EXPECT_TRUE(gxtest::pixelNear("inside corner", engine_.pixelAt(39, 39), colour, 3));
    EXPECT_TRUE(isBlack(engine_.pixelAt(22, 32))) << gxtest::describe(engine_.pixelAt(22, 32));
    EXPECT_TRUE(isBlack(engine_.pixelAt(41, 32))) << gxtest::describe(engine_.pixelAt(41, 32));
    const int lit = engine_.countPixels(0, 0, 64, 64, [](const Pixel& p) { return !isBlack(p); });
    EXPECT_EQ(lit, 16 * 16);
  }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(ParticleRenderTest, AnXmlListWithAGzipPngDrawsItsQuads) {
  ParticleSystemQuad* system = showList("embedded_png.plist");
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->getParticleCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const gx::V3F_C4B_T2F_Quad& quad = system->getQuads()[i];
    EXPECT_EQ(quad.bl.vertices, gx::Vec3(-8, -8, 0)) << i;
    EXPECT_EQ(quad.br.vertices, gx::Vec3(8, -8, 0)) << i;
    EXPECT_EQ(quad.tl.vertices, gx::Vec3(-8, 8, 0)) << i;
    EXPECT_EQ(quad.tr.vertices, gx::Vec3(8, 8, 0)) << i;
    // (1, 0.5, 0.25, 1), premultiplied for the premultiplied PNG.
    EXPECT_EQ(quad.tl.colors, gx::Color4B(255, 127, 63, 255)) << i;
  }
  expectSquare({255, 127, 63, 255});
  EXPECT_EQ(engine_.drawCalls(), 1);
  EXPECT_EQ(engine_.drawnVertices(), 2 * 6);
}

TEST_F(ParticleRenderTest, ABinaryListWithAZlibTiffDrawsItsImage) {
  ParticleSystemQuad* system = showList("embedded_tiff.bplist");
  ASSERT_NE(system, nullptr);
  expectSquare({255, 0, 255, 255});  // the magenta image under white particles
}

TEST_F(ParticleRenderTest, ABatchDrawsItsSystemsAtOnceAndKeepsThemWhenTheMiddleOneLeaves) {
  gx::Texture2D* texture =
      engine_.director()->getTextureCache()->addImage(gxtest::dataPath("particles/fire.png"));
  gx::ParticleBatchNode* batch = gx::ParticleBatchNode::createWithTexture(texture, 3);
  engine_.scene()->addChild(batch);
  ParticleSystemQuad* systems[3];
  const float places[3] = {12, 32, 52};
  for (int i = 0; i < 3; ++i) {
    systems[i] = ParticleSystemQuad::createWithTotalParticles(2);
    systems[i]->setLife(100);
    systems[i]->setDuration(-1);
    systems[i]->setStartSize(8);
    systems[i]->setEndSize(-1);
    systems[i]->setStartColor(gx::Color4F(1, 1, 1, 1));
    systems[i]->setEndColor(gx::Color4F(1, 1, 1, 1));
    systems[i]->setPosition(places[i], 32);
    batch->addChild(systems[i]);
    systems[i]->addParticle();
  }
  EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 6);
  // The harness's scene starts running in the first frame, after that frame's updates.
  engine_.drawFrame();
  engine_.drawFrame();
  const Pixel blue{0, 0, 255, 255};
  for (float x : places) {
    EXPECT_TRUE(gxtest::pixelNear("system", engine_.pixelAt(static_cast<int>(x), 32), blue, 3)) << x;
  }
  EXPECT_EQ(engine_.drawCalls(), 1);

  batch->removeChild(systems[1], true);
  engine_.drawFrame();
  EXPECT_TRUE(gxtest::pixelNear("first", engine_.pixelAt(12, 32), blue, 3));
  EXPECT_TRUE(gxtest::pixelNear("last", engine_.pixelAt(52, 32), blue, 3));
  EXPECT_TRUE(isBlack(engine_.pixelAt(32, 32))) << gxtest::describe(engine_.pixelAt(32, 32));
  EXPECT_EQ(engine_.countPixels(0, 0, 64, 64, [](const Pixel& p) { return !isBlack(p); }), 2 * 8 * 8);
  EXPECT_EQ(engine_.drawCalls(), 1);
}

TEST_F(ParticleRenderTest, NothingIsSubmittedWithoutParticles) {
  gx::Texture2D* texture = gx::getDefaultTexture();
  engine_.scene()->addChild(gx::ParticleBatchNode::createWithTexture(texture, 10));
  ParticleSystemQuad* idle = ParticleSystemQuad::createWithTotalParticles(5);
  idle->setTexture(texture);
  engine_.scene()->addChild(idle);
  engine_.drawFrame();
  EXPECT_EQ(engine_.drawCalls(), 0);
}

TEST_F(ParticleRenderTest, TheDefaultTextureIsASoftWhiteSpot) {
  gx::Sprite* spot = gx::Sprite::createWithTexture(gx::getDefaultTexture());
  ASSERT_NE(spot, nullptr);
  spot->setPosition(32, 32);
  engine_.scene()->addChild(spot);
  engine_.drawFrame();
  // Premultiplied white over black: each channel shows the alpha, 255 at the centre and
  // falling linearly to 0 at 15 pixels.
  struct Probe {
    int x;
    int expected;
  };
  for (const Probe& probe : {Probe{32, 255}, Probe{36, 190}, Probe{40, 120}, Probe{44, 50}, Probe{48, 0}}) {
    const Pixel pixel = engine_.pixelAt(probe.x, 32);
    EXPECT_NEAR(pixel.r, probe.expected, 20) << probe.x;
    EXPECT_EQ(pixel.r, pixel.b) << "white";
  }
}

}  // namespace
