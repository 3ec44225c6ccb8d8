// The eleven presets on a 480 x 320 window: every parameter and the blend each one ends with,
// the explosion's short burst, a count that does not change a fixed rate, and the shared
// default texture.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "2d/ParticleExamples.h"
#include "base/Director.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/SceneHarness.h"

using gx::BlendFunc;
using gx::Color4F;
using gx::ParticleSystemQuad;
using gx::Vec2;

namespace {

// A base value and its variance, each compared with its own getter. A variance of 0 means the
// preset leaves that parameter without spread.
struct Spread {
  float value, variance;
};

// One preset as its table gives it, for a 480 x 320 window.
struct PresetCase {
  // Fields are filled by position in the table, so their order must match the rows. The name also
  // becomes part of the test's name, so it must be unique and use only letters, digits or
  // underscores.
  const char* name;
  // A function and not a finished system, because the table is built before main() runs, long
  // before a fixture has started the engine. The lambdas also give the different preset classes
  // one common return type.
  std::function<ParticleSystemQuad*()> create;
  int count;
  // In seconds. Every row has -1 except the explosion, which emits for 0.1 s.
  float duration;
  Vec2 gravity;
  Spread speed, radial, tangential, angle;
  // Depends on the window. Snow starts at y = 330, ten above the 320 high window, and its
  // horizontal variance of 240 around x = 240 covers the full width from 0 to 480.
  Vec2 position, positionVariance;
  Spread life, startSize;
  // Particles per second. Most rows give count / life, such as 200 / 4 = 50 for the galaxy. The
  // explosion gives count / duration, 700 / 0.1, while snow and rain have the fixed rates 10 and
  // 20.
  float emissionRate;
  Color4F startColor, startColorVariance, endColor, endColorVariance;
  // The blend after the default texture has been set, not just the one the preset asks for.
  BlendFunc blend;
  bool opacityModifyRGB;
};

// Serves both as a fully transparent colour and as a zero colour variance. The constants stand
// above the table because globals in one source file are initialised in order and the rows copy
// them.
const Color4F kClear(0, 0, 0, 0);
const Color4F kBlack(0, 0, 0, 1);
// Half of 480 x 320, so it holds only while the fixture opens a window of that size.
const Vec2 kCentre(240, 160);

// The default texture is premultiplied: presets that stay non-additive keep the premultiplied
// blend; all but the sun premultiply their colours.
const PresetCase kPresets[] = {
    {"Fire",
     [] { return gx::ParticleFire::create(); },
     250,
     -1,
     {0, 0},
     {60, 20},
     {0, 0},
     {0, 0},
     {90, 10},
     {240, 60},
     {40, 20},
     {3, 0.25f},
     {54, 10},
     250 / 3.0f,
     {0.76f, 0.25f, 0.12f, 1},
     kClear,
     kBlack,
     kClear,
     BlendFunc::ADDITIVE,
     true},
    {"Fireworks",
     [] { return gx::ParticleFireworks::create(); },
     1500,
     -1,
     {0, -90},
     {180, 50},
     {0, 0},
     {0, 0},
     {90, 20},
     kCentre,
     {0, 0},
     {3.5f, 1},
     {8, 2},
     1500 / 3.5f,
     {0.5f, 0.5f, 0.5f, 1},
     {0.5f, 0.5f, 0.5f, 0.1f},
     {0.1f, 0.1f, 0.1f, 0.2f},
     {0.1f, 0.1f, 0.1f, 0.2f},
     BlendFunc::ALPHA_PREMULTIPLIED,
     true},
    {"Sun",
     [] { return gx::ParticleSun::create(); },
     350,
     -1,
     {0, 0},
     {20, 5},
     {0, 0},
     {0, 0},
     {90, 360},
     kCentre,
     {0, 0},
     {1, 0.5f},
     {30, 10},
     350,
     {0.76f, 0.25f, 0.12f, 1},
     kClear,
     kBlack,
     kClear,
     BlendFunc::ADDITIVE,
     false},
    {"Galaxy",
     [] { return gx::ParticleGalaxy::create(); },
     200,
     -1,
     {0, 0},
     {60, 10},
     {-80, 0},
     {80, 0},
     {90, 360},
     kCentre,
     {0, 0},
     {4, 1},
     {37, 10},
     50,
     {0.12f, 0.25f, 0.76f, 1},
     kClear,
     kBlack,
     kClear,
     BlendFunc::ADDITIVE,
     true},
    {"Flower",
     [] { return gx::ParticleFlower::create(); },
     250,
     -1,
     {0, 0},
     {80, 10},
     {-60, 0},
     {15, 0},
     {90, 360},
     kCentre,
     {0, 0},
     {4, 1},
     {30, 10},
     62.5f,
     {0.5f, 0.5f, 0.5f, 1},
     {0.5f, 0.5f, 0.5f, 0.5f},
     kBlack,
     kClear,
     BlendFunc::ADDITIVE,
     true},
    {"Meteor",
     [] { return gx::ParticleMeteor::create(); },
     150,
     -1,
     {-200, 200},
     {15, 5},
     {0, 0},
     {0, 0},
     {90, 360},
     kCentre,
     {0, 0},
     {2, 1},
     {60, 10},
     75,
     {0.2f, 0.4f, 0.7f, 1},
     {0, 0, 0.2f, 0.1f},
     kBlack,
     kClear,
     BlendFunc::ADDITIVE,
     true},
    {"Spiral",
     [] { return gx::ParticleSpiral::create(); },
     500,
     -1,
     {0, 0},
     {150, 0},
     {-380, 0},
     {45, 0},
     {90, 0},
     kCentre,
     {0, 0},
     {12, 0},
     {20, 0},
     500 / 12.0f,
     {0.5f, 0.5f, 0.5f, 1},
     {0.5f, 0.5f, 0.5f, 0},
     {0.5f, 0.5f, 0.5f, 1},
     {0.5f, 0.5f, 0.5f, 0},
     BlendFunc::ALPHA_PREMULTIPLIED,
     true},
    {"Explosion",
     [] { return gx::ParticleExplosion::create(); },
     700,
     0.1f,
     {0, 0},
     {70, 40},
     {0, 0},
     {0, 0},
     {90, 360},
     kCentre,
     {0, 0},
     {5, 2},
     {15, 10},
     700 / 0.1f,
     {0.7f, 0.1f, 0.2f, 1},
     {0.5f, 0.5f, 0.5f, 0},
     {0.5f, 0.5f, 0.5f, 0},
     {0.5f, 0.5f, 0.5f, 0},
     BlendFunc::ALPHA_PREMULTIPLIED,
     true},
    {"Smoke",
     [] { return gx::ParticleSmoke::create(); },
     200,
     -1,
     {0, 0},
     {25, 10},
     {0, 0},
     {0, 0},
     {90, 5},
     {240, 0},
     {20, 0},
     {4, 1},
     {60, 10},
     50,
     {0.8f, 0.8f, 0.8f, 1},
     {0.02f, 0.02f, 0.02f, 0},
     kBlack,
     kClear,
     BlendFunc::ALPHA_PREMULTIPLIED,
     true},
    {"Snow",
     [] { return gx::ParticleSnow::create(); },
     700,
     -1,
     {0, -1},
     {5, 1},
     {0, 1},
     {0, 1},
     {-90, 5},
     {240, 330},
     {240, 0},
     {45, 15},
     {10, 5},
     10,
     {1, 1, 1, 1},
     kClear,
     {1, 1, 1, 0},
     kClear,
     BlendFunc::ALPHA_PREMULTIPLIED,
     true},
    {"Rain",
     [] { return gx::ParticleRain::create(); },
     1000,
     -1,
     {10, -10},
     {130, 30},
     {0, 1},
     {0, 1},
     {-90, 5},
     {240, 320},
     {240, 0},
     {4.5f, 0},
     {4, 2},
     20,
     {0.7f, 0.8f, 1, 1},
     kClear,
     {0.7f, 0.8f, 1, 0.5f},
     kClear,
     BlendFunc::ALPHA_PREMULTIPLIED,
     true},
};

// Runs its test once per row of kPresets, each time with a new engine. The window size must stay
// the one the table's positions were worked out for.
class ParticleExamplesTest : public ::testing::TestWithParam<PresetCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.ok()); }
  gxtest::SceneHarness engine_{480, 320, gxtest::SceneHarness::View::Flat2D};
};

TEST_P(ParticleExamplesTest, SetsItsParametersAndBlend) {
  const PresetCase& p = GetParam();
  // Created here, after SetUp() has started the engine, since the preset takes its position from
  // the window and its texture from the cache.
  ParticleSystemQuad* preset = p.create();
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(preset->getTotalParticles(), p.count);
  // Values that are stored as given are compared exactly. The emission rate below is the one check
  // with a tolerance, because it may come from a division that rounds.
  EXPECT_EQ(preset->getDuration(), p.duration);
  EXPECT_EQ(preset->getEmitterMode(), gx::ParticleSystem::Mode::GRAVITY);
  EXPECT_EQ(preset->getGravity(), p.gravity);
  EXPECT_EQ(preset->getSpeed(), p.speed.value);
  EXPECT_EQ(preset->getSpeedVar(), p.speed.variance);
  EXPECT_EQ(preset->getRadialAccel(), p.radial.value);
  EXPECT_EQ(preset->getRadialAccelVar(), p.radial.variance);
  EXPECT_EQ(preset->getTangentialAccel(), p.tangential.value);
  EXPECT_EQ(preset->getTangentialAccelVar(), p.tangential.variance);
  EXPECT_EQ(preset->getAngle(), p.angle.value);
  EXPECT_EQ(preset->getAngleVar(), p.angle.variance);
  EXPECT_EQ(preset->getPosition(), p.position);
  EXPECT_EQ(preset->getPosVar(), p.positionVariance);
  // The preset places the node itself, so the offset of the source within the node stays zero.
  EXPECT_EQ(preset->getSourcePosition(), Vec2::ZERO);
  EXPECT_EQ(preset->getLife(), p.life.value);
  EXPECT_EQ(preset->getLifeVar(), p.life.variance);
  EXPECT_EQ(preset->getStartSize(), p.startSize.value);
  EXPECT_EQ(preset->getStartSizeVar(), p.startSize.variance);
  // From here to the rotation flag, the expected values are the same for all presets and are
  // therefore written out instead of taking a column in the table.
  EXPECT_EQ(preset->getEndSize(), -1.0f);
  EXPECT_EQ(preset->getEndSizeVar(), 0.0f);
  EXPECT_EQ(preset->getStartSpin(), 0.0f);
  EXPECT_EQ(preset->getEndSpinVar(), 0.0f);
  EXPECT_FALSE(preset->getRotationIsDir());
  EXPECT_FLOAT_EQ(preset->getEmissionRate(), p.emissionRate);
  EXPECT_EQ(preset->getStartColor(), p.startColor);
  EXPECT_EQ(preset->getStartColorVar(), p.startColorVariance);
  EXPECT_EQ(preset->getEndColor(), p.endColor);
  EXPECT_EQ(preset->getEndColorVar(), p.endColorVariance);
  // Compares pointers: the preset must use the one shared texture and not an equal copy.
  EXPECT_EQ(preset->getTexture(), gx::getDefaultTexture());
  EXPECT_EQ(preset->getBlendFunc(), p.blend);
  EXPECT_EQ(preset->isOpacityModifyRGB(), p.opacityModifyRGB);
}

// Without the name generator gtest would number the cases. With it, a failing row shows up as
// Presets/ParticleExamplesTest.SetsItsParametersAndBlend/Fire.
INSTANTIATE_TEST_SUITE_P(Presets, ParticleExamplesTest, ::testing::ValuesIn(kPresets),
                         [](const ::testing::TestParamInfo<PresetCase>& info) {
                           return std::string(info.param.name);
                         });

// For tests that run once and not once per preset. They use the same window, so presets behave as
// they do in the table test.
class ParticlePresetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.ok()); }
  gxtest::SceneHarness engine_{480, 320, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(ParticlePresetTest, AnExplosionFillsItsPoolAtOnceAndStopsAfterATenthOfASecond) {
  gx::ParticleExplosion* explosion = gx::ParticleExplosion::create();
  int frames = 0;
  // The limit of 10 frames ends the loop if the pool never fills, so such a failure is reported by
  // the frame count and does not hang the run.
  while (!explosion->isFull() && frames < 10) {
    explosion->update(1.0f / 60.0f);
    ++frames;
  }
  // The rate of 700 / 0.1 = 7000 a second gives 116.7 particles a frame. Six frames only just
  // approach 700, and the seventh completes it and carries the time past 0.1 s.
  EXPECT_EQ(frames, 7) << "about 117 particles a frame";
  EXPECT_FALSE(explosion->isActive()) << "0.1167 s have passed";
  EXPECT_EQ(explosion->getParticleCount(), 700);
  // The shortest life is 5 - 2 = 3 s, so none dies within this extra second, and the inactive
  // system adds none.
  explosion->update(1.0f);
  EXPECT_EQ(explosion->getParticleCount(), 700) << "they live 5 ± 2 s";
}

TEST_F(ParticlePresetTest, AFixedRateIgnoresTheParticleCount) {
  gx::ParticleSnow* snow = gx::ParticleSnow::createWithTotalParticles(50);
  ASSERT_NE(snow, nullptr);
  EXPECT_EQ(snow->getTotalParticles(), 50);
  // Derived from the count, the rate would have been 50 / 45, about 1.1. The fire below does
  // follow its count and reaches the same number by division.
  EXPECT_EQ(snow->getEmissionRate(), 10.0f);
  gx::ParticleFire* fire = gx::ParticleFire::createWithTotalParticles(30);
  EXPECT_EQ(fire->getEmissionRate(), 10.0f) << "30 / 3";
}

TEST_F(ParticlePresetTest, PresetsShareTheDefaultTextureUntilItLeavesTheCache) {
  gx::TextureCache* cache = engine_.director()->getTextureCache();
  ParticleSystemQuad* fire = gx::ParticleFire::create();
  ParticleSystemQuad* rain = gx::ParticleRain::create();
  gx::Texture2D* first = fire->getTexture();
  ASSERT_NE(first, nullptr);
  // Two different presets are used, so this shows that the texture is shared between preset
  // classes and not just between systems of one kind.
  EXPECT_EQ(rain->getTexture(), first);
  EXPECT_EQ(cache->getTextureForKey("/__firePngData"), first);
  EXPECT_EQ(first->getPixelsWide(), 32);
  EXPECT_EQ(first->getPixelsHigh(), 32);
  // This is why the table expects the premultiplied blend for presets that are not additive.
  EXPECT_TRUE(first->hasPremultipliedAlpha());

  // Removes only the cache's hold on the texture. The fire and the rain still use it, and the next
  // preset finds no entry and must build a new one.
  cache->removeTextureForKey("/__firePngData");
  ParticleSystemQuad* smoke = gx::ParticleSmoke::create();
  // Comparing addresses is sound here: the fire still holds the first texture, so a new one cannot
  // be given the same memory.
  EXPECT_NE(smoke->getTexture(), first) << "decoded again";
  EXPECT_EQ(cache->getTextureForKey("/__firePngData"), smoke->getTexture());
  EXPECT_EQ(fire->getTexture(), first) << "the earlier systems keep theirs";
}

}  // namespace
