// The particle simulation on a fixed-step clock and a seeded generator: emission counts and
// the strict emission counter, durations, lifetimes, the death swap, the start values and
// the order of their random draws, both emitter modes, the three position types, resets,
// removal when done, birth colours and the blend rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "2d/Node.h"
#include "2d/ParticleSystem.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "support/SceneHarness.h"
#include "unit/2d/ParticleTestSupport.h"

using gx::BlendFunc;
using gx::Color4F;
using gx::ParticleSystem;
using gx::Vec2;
using gxtest::ProbeSystem;
using gxtest::RandomReplay;

namespace {

// Pi / 180. The start value test also divides by it to turn an angle in radians back into degrees.
constexpr float kDegreesToRadians = 0.01745329238474369f;

// Base of the plain tests and of the three parameterised suites below. Each test gets a fresh
// engine_ and steps its systems by calling update() itself, so the time steps are exactly the ones
// written in the test.
class ParticleSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.ok()); }

  // A system that emits still particles living `life` seconds at `rate` per second.
  ProbeSystem* stillSystem(int total, float rate, float life) {
    // A rate of 0 turns off emission by time, which leaves addParticle as the sole source of
    // particles. Many tests use that to know exactly which particles exist.
    ProbeSystem* system = ProbeSystem::create(total);
    system->setEmissionRate(rate);
    system->setLife(life);
    // Without an endless duration, the elapsed time could stop the system in the middle of a test
    // that is about something else.
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    return system;
  }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(ParticleSystemTest, EmissionCountsFollowTheRateAndTheStrictCounter) {
  // Period 0.125 s, steps of 0.25 s: 0.25 > 0.125 emits one and leaves 0.125, which is not
  // above the period; the next step reaches 0.375 and emits two.
  ProbeSystem* system = stillSystem(10, 8.0f, 100.0f);
  system->update(0.25f);
  EXPECT_EQ(system->getParticleCount(), 1);
  EXPECT_FLOAT_EQ(system->getEmitCounter(), 0.125f);
  system->update(0.25f);
  EXPECT_EQ(system->getParticleCount(), 3);
  EXPECT_FLOAT_EQ(system->getEmitCounter(), 0.125f);
  // The two updates drew one and three particles. A size of 3 and not 4 shows that drawn holds the
  // latest update alone, which the later tests rely on.
  EXPECT_EQ(system->drawn.size(), 3u);

  // With a rate of 0 there is no period to count, so a whole second emits nothing. addParticle
  // goes past the counter and still works.
  ProbeSystem* silent = stillSystem(10, 0.0f, 100.0f);
  silent->update(1.0f);
  EXPECT_EQ(silent->getParticleCount(), 0);
  EXPECT_TRUE(silent->addParticle());
  EXPECT_EQ(silent->getParticleCount(), 1);
}

TEST_F(ParticleSystemTest, AFullPoolBanksNoTimeAndDoesNotBurstWhenOneDies) {
  // The period is 1 / 8 = 0.125 s and the pool holds two. The first step emits one particle and
  // leaves 0.125.
  ProbeSystem* system = stillSystem(2, 8.0f, 100.0f);
  system->update(0.25f);
  system->update(0.25f);  // 0.375: one more, the pool is full with 0.25 left
  ASSERT_EQ(system->getParticleCount(), 2);
  EXPECT_FLOAT_EQ(system->getEmitCounter(), 0.25f);
  // A full pool adds no time to the counter, so it stays at 0.25 after a whole second.
  system->update(1.0f);
  EXPECT_FLOAT_EQ(system->getEmitCounter(), 0.25f);

  // Ending a life by hand frees one slot. The update without time removes the particle but emits
  // none, although the counter of 0.25 is already above the period.
  system->record(0).timeToLive = 0.0f;
  system->updateWithNoTime();
  ASSERT_EQ(system->getParticleCount(), 1);
  system->update(0.01f);  // 0.26 emits one, not the eight a banked second would
  EXPECT_EQ(system->getParticleCount(), 2);
  // The pool is full again, and a manual emission is refused as well.
  EXPECT_FALSE(system->addParticle());
}

TEST_F(ParticleSystemTest, ADurationStopsTheStepThatExceedsIt) {
  ProbeSystem* system = stillSystem(100, 8.0f, 100.0f);
  // Two steps of 0.25 s reach the duration exactly. The third would make 0.75, and that is the one
  // that stops the system.
  system->setDuration(0.5f);
  system->update(0.25f);
  system->update(0.25f);
  EXPECT_TRUE(system->isActive()) << "elapsed equal to the duration does not stop";
  system->update(0.25f);
  EXPECT_FALSE(system->isActive());
  // Stopping leaves elapsed at the duration, not at the 0.75 s that were actually stepped, and
  // clears the time left in the counter.
  EXPECT_FLOAT_EQ(system->getElapsed(), 0.5f);
  EXPECT_FLOAT_EQ(system->getEmitCounter(), 0.0f);
  // Counted after the stop, because the step that exceeds the duration may itself have emitted.
  const int emitted = system->getParticleCount();
  system->update(1.0f);
  EXPECT_EQ(system->getParticleCount(), emitted) << "a stopped system emits nothing";
}

TEST_F(ParticleSystemTest, ParticlesLiveTheirDrawnLifetime) {
  ProbeSystem* system = stillSystem(3, 0.0f, 1.0f);
  system->setLifeVar(0.5f);
  // Seeded right before the first emission, so that the replay below starts at the same draw as
  // the system.
  std::srand(11);
  for (int i = 0; i < 3; ++i) system->addParticle();

  // A particle of this system takes 18 draws, the lifetime first.
  RandomReplay expected(11);
  // The 18 draws are 1 for the lifetime, 2 for the position, 8 for the two colours, 1 for the
  // start size, 2 for the spins, 1 for the angle and 3 for speed, radial and tangential
  // acceleration. The end size takes none, as it equals the start size. Skipping 17 draws after
  // each lifetime reaches the next particle's; a change in the number of draws breaks the later
  // lifetimes here.
  std::vector<float> lifetimes;
  for (int i = 0; i < 3; ++i) {
    lifetimes.push_back(std::max(0.0f, 1.0f + 0.5f * expected.next()));
    for (int draw = 1; draw < 18; ++draw) expected.next();
  }
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(system->getParticles()[i].timeToLive, lifetimes[i]) << i;

  // Frame by frame at 0.125 s, each particle is gone in the first frame that uses up its life.
  float elapsed = 0.0f;
  // Twelve frames make 1.5 s, the base life of 1 plus the variance of 0.5. The step of 0.125 is a
  // power of two, so elapsed adds up without rounding error.
  for (int frame = 1; frame <= 12; ++frame) {
    system->update(0.125f);
    elapsed += 0.125f;
    int alive = 0;
    // The particle's own countdown can round differently from this subtraction. A remainder of no
    // more than 1e-4 s therefore counts as used up.
    for (float life : lifetimes) alive += (life - elapsed > 1e-4f) ? 1 : 0;
    EXPECT_EQ(system->getParticleCount(), alive) << "frame " << frame;
  }
}

TEST_F(ParticleSystemTest, ADeadParticleIsReplacedByTheLastAndThatOneIsStillStepped) {
  ProbeSystem* system = stillSystem(3, 0.0f, 10.0f);
  for (int i = 0; i < 3; ++i) {
    system->addParticle();
    // The x positions 100, 101 and 102 serve as labels, since a still particle keeps its position
    // and can be recognised after the swap.
    system->record(i).pos.x = 100.0f + static_cast<float>(i);
  }
  system->record(0).timeToLive = 0.1f;
  // Particle 0 has 0.1 s left and dies in this step. Particle 102 moves from the end into slot 0,
  // and the loop must visit slot 0 again before going on to 101. Advancing past it would leave 102
  // without its step in this frame.
  system->update(0.2f);

  ASSERT_EQ(system->getParticleCount(), 2);
  EXPECT_FLOAT_EQ(system->getParticles()[0].pos.x, 102.0f);
  EXPECT_FLOAT_EQ(system->getParticles()[1].pos.x, 101.0f);
  // Both survivors were drawn, in slot order after the swap. The moved particle was neither
  // skipped nor drawn twice.
  ASSERT_EQ(system->drawn.size(), 2u);
  EXPECT_FLOAT_EQ(system->drawn[0].position.x, 102.0f);
  EXPECT_FLOAT_EQ(system->drawn[1].position.x, 101.0f);
  // The post step belongs to the update and not to the particle: one update with two survivors
  // counts once.
  EXPECT_EQ(system->postSteps, 1);
}

// The start values of two particles, computed from the documented formulas and the same
// seeded draws. The second particle shows that the first took exactly its share of draws.
struct StartCase {
  const char* name;
  ParticleSystem::Mode mode;
  float endSize;    // -1: no draw
  float endRadius;  // -1: the draw is still made
  // In gravity mode the particle then points along its flight, and its start spin is drawn but not
  // used as the rotation.
  bool rotationIsDir;
};

// Joins the engine fixture with a StartCase, so the test body runs once per row of the Modes list
// with a fresh harness.
class ParticleStartValues : public ParticleSystemTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ParticleStartValues, FollowTheFormulasAndTheOrderOfDraws) {
  const StartCase& c = GetParam();
  ProbeSystem* system = ProbeSystem::create(2);
  system->setEmitterMode(c.mode);
  system->setLife(2.0f);
  system->setLifeVar(0.5f);
  system->setSourcePosition(Vec2(3, 4));
  system->setPosVar(Vec2(1, 2));
  system->setStartColor(Color4F(0.5f, 0.4f, 0.3f, 0.6f));
  system->setStartColorVar(Color4F(0.25f, 0.2f, 0.15f, 0.1f));
  system->setEndColor(Color4F(0.2f, 0.3f, 0.4f, 0.5f));
  system->setEndColorVar(Color4F(0.1f, 0.05f, 0.1f, 0.05f));
  system->setStartSize(10);
  system->setStartSizeVar(4);
  system->setEndSize(c.endSize);
  system->setEndSizeVar(5);
  system->setStartSpin(30);
  system->setStartSpinVar(10);
  system->setEndSpin(60);
  system->setEndSpinVar(20);
  system->setAngle(45);
  system->setAngleVar(30);
  system->setSpeed(50);
  system->setSpeedVar(10);
  system->setRadialAccel(5);
  system->setRadialAccelVar(1);
  system->setTangentialAccel(7);
  system->setTangentialAccelVar(2);
  system->setRotationIsDir(c.rotationIsDir);
  system->setStartRadius(40);
  system->setStartRadiusVar(4);
  system->setEndRadius(c.endRadius);
  system->setEndRadiusVar(2);
  system->setRotatePerSecond(90);
  system->setRotatePerSecondVar(15);

  // All setters come before the seed and both particles after it, so the sequence holds nothing
  // but the draws of addParticle.
  std::srand(2024);
  system->addParticle();
  system->addParticle();

  // The replay must call next() once for each draw of the system and in the same order. A call
  // that is added, dropped or moved here shifts all values after it, for both particles.
  RandomReplay r(2024);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const gx::sParticle& p = system->getParticles()[i];
    const float ttl = std::max(0.0f, 2.0f + 0.5f * r.next());
    EXPECT_FLOAT_EQ(p.timeToLive, ttl);
    const float x = 3.0f + 1.0f * r.next();
    const float y = 4.0f + 2.0f * r.next();
    EXPECT_FLOAT_EQ(p.pos.x, x);
    EXPECT_FLOAT_EQ(p.pos.y, y);
    float start[4];
    float end[4];
    const float startBase[4] = {0.5f, 0.4f, 0.3f, 0.6f}, startVar[4] = {0.25f, 0.2f, 0.15f, 0.1f};
    const float endBase[4] = {0.2f, 0.3f, 0.4f, 0.5f}, endVar[4] = {0.1f, 0.05f, 0.1f, 0.05f};
    // All four channels are drawn for the start colour and then all four for the end colour, in
    // the order r, g, b, a. The loops compute every channel to stay in step, even though only some
    // are compared.
    for (int k = 0; k < 4; ++k)
      start[k] = std::min(1.0f, std::max(0.0f, startBase[k] + startVar[k] * r.next()));
    for (int k = 0; k < 4; ++k) end[k] = std::min(1.0f, std::max(0.0f, endBase[k] + endVar[k] * r.next()));
    EXPECT_FLOAT_EQ(p.color.r, start[0]);
    EXPECT_FLOAT_EQ(p.color.a, start[3]);
    // The change per second runs between the clamped colours, so a particle that lives out its
    // time arrives at an end colour inside the unit range.
    EXPECT_FLOAT_EQ(p.deltaColor.g, (end[1] - start[1]) / ttl);
    EXPECT_FLOAT_EQ(p.deltaColor.b, (end[2] - start[2]) / ttl);
    const float startSize = std::max(0.0f, 10.0f + 4.0f * r.next());
    EXPECT_FLOAT_EQ(p.size, startSize);
    // An end size of -1 means that the size does not change, and it also saves a draw. In the
    // other branch the draw sits inside the expectation, so removing that check would shift all
    // draws after it.
    if (c.endSize == -1.0f) {
      EXPECT_EQ(p.deltaSize, 0.0f);
    } else {
      EXPECT_FLOAT_EQ(p.deltaSize, (std::max(0.0f, c.endSize + 5.0f * r.next()) - startSize) / ttl);
    }
    // Both spins are drawn in either mode and before the angle, even when the start spin does not
    // become the rotation.
    const float startSpin = 30.0f + 10.0f * r.next();
    const float endSpin = 60.0f + 20.0f * r.next();
    EXPECT_FLOAT_EQ(p.deltaRotation, (endSpin - startSpin) / ttl);
    const float angle = (45.0f + 30.0f * r.next()) * kDegreesToRadians;
    // Each mode takes three more draws of its own: speed and the two accelerations here, the two
    // radii and the angular speed in the other branch.
    if (c.mode == ParticleSystem::Mode::GRAVITY) {
      const float speed = 50.0f + 10.0f * r.next();
      EXPECT_NEAR(p.dir.x, std::cos(angle) * speed, 1e-4);
      EXPECT_NEAR(p.dir.y, std::sin(angle) * speed, 1e-4);
      EXPECT_FLOAT_EQ(p.radialAccel, 5.0f + 1.0f * r.next());
      EXPECT_FLOAT_EQ(p.tangentialAccel, 7.0f + 2.0f * r.next());
      // Rotation turns clockwise and the flight angle counter-clockwise, hence the minus sign: a
      // flight at 45 degrees gives a rotation of -45. The angle is in radians here, so it is
      // divided back into degrees.
      const float rotation = c.rotationIsDir ? -angle / kDegreesToRadians : startSpin;
      EXPECT_NEAR(p.rotation, rotation, 1e-3);
    } else {
      const float r0 = 40.0f + 4.0f * r.next();
      // Drawn even when the end radius is -1 and r1 goes unused. Without this call the angular
      // speed would be compared with the wrong draw.
      const float r1 = c.endRadius + 2.0f * r.next();
      EXPECT_FLOAT_EQ(p.radius, r0);
      EXPECT_FLOAT_EQ(p.deltaRadius, c.endRadius == -1.0f ? 0.0f : (r1 - r0) / ttl);
      EXPECT_FLOAT_EQ(p.angle, angle);
      // The speed is set in degrees per second but stored in radians per second, like the angle it
      // is added to.
      EXPECT_FLOAT_EQ(p.angularSpeed, (90.0f + 15.0f * r.next()) * kDegreesToRadians);
      EXPECT_FLOAT_EQ(p.rotation, startSpin);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ParticleStartValues,
    ::testing::Values(StartCase{"gravity", ParticleSystem::Mode::GRAVITY, 20.0f, 10.0f, false},
                      StartCase{"gravityUnchangedSize", ParticleSystem::Mode::GRAVITY, -1.0f, 10.0f, false},
                      StartCase{"gravityAlongFlight", ParticleSystem::Mode::GRAVITY, 20.0f, 10.0f, true},
                      StartCase{"radius", ParticleSystem::Mode::RADIUS, 20.0f, 10.0f, false},
                      StartCase{"radiusUnchanged", ParticleSystem::Mode::RADIUS, -1.0f, -1.0f, false}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// Gravity-mode motion against closed forms.
struct GravityCase {
  const char* name;
  Vec2 source;
  float speed;
  Vec2 gravity;
  // Acts along the line from the origin to the particle. At (10, 0) a value of 4 over one step of
  // 0.5 s gives a velocity of 2 and a move of 1, so x becomes 11. At the origin there is no
  // direction, and the particle must stay put instead of turning into NaN.
  float radialAccel;
  // Acts at a right angle to the radial direction, turned counter-clockwise: at (10, 0) it points
  // along +y, so the same numbers give (10, 1).
  float tangentialAccel;
  // A value of -1 mirrors the movement on both axes, not on y alone: the end point (3, -1.2) of
  // the first case becomes (-3, 1.2).
  int yFlip;
  int steps;
  float dt;
  Vec2 expected;
};

// Runs the motion test once for each GravityCase, again with a fresh harness.
class GravityMotion : public ParticleSystemTest, public ::testing::WithParamInterface<GravityCase> {};

TEST_P(GravityMotion, MatchesTheClosedForm) {
  const GravityCase& c = GetParam();
  // The flip only comes from a property list: load one that gives it and little else.
  ProbeSystem* system = ProbeSystem::create(1);
  gx::ValueMap description{{"maxParticles", gx::Value(1)}, {"yCoordFlipped", gx::Value(c.yFlip)}};
  ASSERT_TRUE(system->initWithDictionary(description));
  ASSERT_EQ(system->getYFlip(), c.yFlip);
  // These setters follow the load so that values from the description cannot replace them.
  system->setDuration(ParticleSystem::DURATION_INFINITY);
  system->setLife(100.0f);
  system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
  system->setSourcePosition(c.source);
  system->setSpeed(c.speed);
  system->setGravity(c.gravity);
  system->setRadialAccel(c.radialAccel);
  system->setTangentialAccel(c.tangentialAccel);
  system->addParticle();
  for (int i = 0; i < c.steps; ++i) system->update(c.dt);
  ASSERT_EQ(system->drawn.size(), 1u);
  // In the first case three steps of 0.1 s give x = 3 × 0.1 × 10 = 3 and y = -20 × 0.01 × 6 =
  // -1.2. The 6 is n(n + 1) / 2, because the velocity is updated before the position; the other
  // order would give 3 and y = -0.6.
  EXPECT_NEAR(system->drawn[0].particle.pos.x, c.expected.x, 1e-4);
  EXPECT_NEAR(system->drawn[0].particle.pos.y, c.expected.y, 1e-4);
}

// Speed 10 along +x and gravity (0, -20) for n steps of dt: each step adds gravity × dt to the
// velocity, then velocity × dt to the position, so pos = n·dt·v0 + g·dt²·n(n+1)/2.
INSTANTIATE_TEST_SUITE_P(
    Cases, GravityMotion,
    ::testing::Values(GravityCase{"gravity", {0, 0}, 10, {0, -20}, 0, 0, 1, 3, 0.1f, {3.0f, -1.2f}},
                      GravityCase{"flipped", {0, 0}, 10, {0, -20}, 0, 0, -1, 3, 0.1f, {-3.0f, 1.2f}},
                      GravityCase{"radial", {10, 0}, 0, {0, 0}, 4, 0, 1, 1, 0.5f, {11.0f, 0.0f}},
                      GravityCase{"tangential", {10, 0}, 0, {0, 0}, 0, 4, 1, 1, 0.5f, {10.0f, 1.0f}},
                      GravityCase{"radialAtTheOrigin", {0, 0}, 0, {0, 0}, 4, 4, 1, 2, 0.5f, {0.0f, 0.0f}}),
    [](const ::testing::TestParamInfo<GravityCase>& info) { return std::string(info.param.name); });

TEST_F(ParticleSystemTest, RadiusModeCirclesWithAChangingRadius) {
  ProbeSystem* system = stillSystem(2, 0.0f, 2.0f);
  system->setEmitterMode(ParticleSystem::Mode::RADIUS);
  system->setAngle(30);
  system->setStartRadius(10);
  system->setEndRadius(20);
  system->setRotatePerSecond(90);
  system->addParticle();
  // The radius and its change are fixed at birth. Altering the setting now affects the second
  // particle and leaves the first one growing.
  system->setEndRadius(ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
  system->addParticle();
  for (int i = 0; i < 4; ++i) system->update(0.25f);

  // After 1 s: the angle has turned 90 degrees; the radius grew by (20 - 10) / 2 per second.
  const float angle = 120.0f * kDegreesToRadians;
  // The life of 2 s outlasts the four steps, so both particles are still there to be compared.
  ASSERT_EQ(system->drawn.size(), 2u);
  // The particle sits opposite its angle, hence the minus signs. At 120 degrees and radius 10 + 5
  // = 15 that is about (7.5, -13).
  EXPECT_NEAR(system->drawn[0].particle.pos.x, -std::cos(angle) * 15.0f, 1e-3);
  EXPECT_NEAR(system->drawn[0].particle.pos.y, -std::sin(angle) * 15.0f, 1e-3);
  EXPECT_NEAR(system->drawn[1].particle.pos.x, -std::cos(angle) * 10.0f, 1e-3);
  EXPECT_NEAR(system->drawn[1].particle.pos.y, -std::sin(angle) * 10.0f, 1e-3);
}

// Where a particle is drawn after the emitter moved by (5, 0) and its parent (scaled by 2)
// by (0, 7).
struct PositionCase {
  const char* name;
  ParticleSystem::PositionType type;
};

// Runs the same moves of emitter and parent for each position type, so the three results can be
// compared directly.
class PositionTypes : public ParticleSystemTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionTypes, DecideWhatTheParticlesFollow) {
  gx::Node* parent = gx::Node::create();
  parent->setPosition(10, 20);
  parent->setScale(2);
  ProbeSystem* system = stillSystem(1, 0.0f, 100.0f);
  system->setPositionType(GetParam().type);
  system->setPosition(100, 50);
  parent->addChild(system);
  // Emitted once the system hangs under its parent, so that the place of birth includes the
  // parent's offset and scale: (10 + 2 × 100, 20 + 2 × 50) = (210, 120) in the world.
  system->addParticle();
  const Vec2 birthPlace = system->convertToWorldSpace(Vec2::ZERO);

  system->setPosition(105, 50);
  parent->setPosition(10, 27);
  // The moves alone change nothing in drawn. The offset is worked out during an update, here with
  // a rate of 0 and a particle that has no speed.
  system->update(0.1f);
  ASSERT_EQ(system->drawn.size(), 1u);
  const Vec2 drawn = system->drawn[0].position;

  switch (GetParam().type) {
    // The emitter is now at (220, 127) in the world. To stay at (210, 120) the particle is drawn
    // at (-5, -3.5) in the emitter's own space, half the world distance because of the parent's
    // scale.
    case ParticleSystem::PositionType::FREE: {
      const Vec2 world = system->convertToWorldSpace(drawn);
      EXPECT_NEAR(world.x, birthPlace.x, 1e-3) << "stays where it was emitted";
      EXPECT_NEAR(world.y, birthPlace.y, 1e-3);
      break;
    }
    // The offset is taken in the parent's space, 100 - 105 = -5. The parent's own move by 7 does
    // not enter into it.
    case ParticleSystem::PositionType::RELATIVE:
      EXPECT_NEAR(drawn.x, -5.0f, 1e-4) << "stays behind the emitter, follows the parent";
      EXPECT_NEAR(drawn.y, 0.0f, 1e-4);
      break;
    case ParticleSystem::PositionType::GROUPED:
      EXPECT_EQ(drawn, Vec2::ZERO) << "moves with the emitter";
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Types, PositionTypes,
                         ::testing::Values(PositionCase{"free", ParticleSystem::PositionType::FREE},
                                           PositionCase{"relative", ParticleSystem::PositionType::RELATIVE},
                                           PositionCase{"grouped", ParticleSystem::PositionType::GROUPED}),
                         [](const ::testing::TestParamInfo<PositionCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ParticleSystemTest, AResetEndsTheLiveParticlesButNotThoseOfTheSameUpdate) {
  ProbeSystem* system = stillSystem(20, 8.0f, 100.0f);
  for (int i = 0; i < 10; ++i) system->addParticle();
  // Stopped first, so that the isActive check shows the reset starting the system again.
  system->stopSystem();
  system->resetSystem();
  EXPECT_TRUE(system->isActive());
  // The reset only ends the ten lives; the particles leave in this update. The new one is emitted
  // before the sweep and survives it, since 0.25 s is above the period of 0.125 once.
  system->update(0.25f);
  EXPECT_EQ(system->getParticleCount(), 1);
  EXPECT_EQ(system->drawn.size(), 1u);

  system->resetSystem();
  // No time passes and so nothing new is emitted, which leaves the pool empty.
  system->updateWithNoTime();
  EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, AParticleWithoutLifetimeIsNeverDrawn) {
  for (float life : {0.0f, -3.0f}) {
    ProbeSystem* system = stillSystem(1, 0.0f, life);
    system->addParticle();
    // A negative life is raised to 0 at birth, so both values lead to the same particle.
    EXPECT_EQ(system->getParticles()[0].timeToLive, 0.0f);
    // Even an update without time removes it, because a life of 0 already counts as over. It goes
    // before the drawing step, so drawn stays empty.
    system->updateWithNoTime();
    EXPECT_EQ(system->getParticleCount(), 0) << life;
    EXPECT_TRUE(system->drawn.empty()) << life;
  }
}

TEST_F(ParticleSystemTest, ASystemThatRemovesItselfWhenDoneMayBeFreedInItsOwnUpdate) {
  gx::Node* parent = gx::Node::create();
  // Clearing the pool below drops the reference that create() left there. Without this retain the
  // parent would be freed too.
  parent->retain();
  ProbeSystem* system = stillSystem(1, 0.0f, 0.1f);
  system->setAutoRemoveOnFinish(true);
  parent->addChild(system);
  system->addParticle();
  // While the pool still held a reference, the system would outlive its removal and the test would
  // not cover being freed during its own update.
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  ASSERT_EQ(system->getReferenceCount(), 1u) << "the parent holds the only reference";

  // The pointer is dangling after this call, so the checks that follow look at the parent alone.
  system->update(0.2f);  // the last particle dies; the system leaves its parent and is freed
  EXPECT_EQ(parent->getChildrenCount(), 0);
  parent->release();
}

TEST_F(ParticleSystemTest, ASystemThatNeverEmittedStaysWithItsParent) {
  gx::Node* parent = gx::Node::create();
  ProbeSystem* system = stillSystem(1, 0.0f, 0.1f);
  system->setAutoRemoveOnFinish(true);
  parent->addChild(system);
  // Removal follows from the death of the last particle and not from an empty pool. Otherwise a
  // system would vanish before its first emission.
  system->update(1.0f);
  EXPECT_EQ(system->getParent(), parent);
}

TEST_F(ParticleSystemTest, BirthColoursAreClampedToTheUnitRange) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float base;
    float variance;
    float expected;
  };
  // NaN and infinite channels (a broken description) become 0 and 1, never reach the quads.
  for (const Case& c : {Case{1.2f, 0.0f, 1.0f}, Case{-0.5f, 0.0f, 0.0f}, Case{0.5f, nan, 0.0f},
                        Case{inf, 0.0f, 1.0f}, Case{-inf, 0.0f, 0.0f}}) {
    ProbeSystem* system = stillSystem(1, 0.0f, 1.0f);
    system->setStartColor(Color4F(c.base, c.base, c.base, c.base));
    // The variance is on red alone, so red carries the NaN case while alpha shows what the clamp
    // makes of the base value.
    system->setStartColorVar(Color4F(c.variance, 0, 0, 0));
    system->addParticle();
    EXPECT_EQ(system->getParticles()[0].color.r, c.expected) << c.base << " ± " << c.variance;
    EXPECT_FALSE(std::isnan(system->getParticles()[0].color.a));
  }
}

// The blend function is chosen again when a texture is set or additive blending is switched. A
// premultiplied texture calls for colours multiplied by alpha, a straight one leaves that to the
// blend function, and additive blending is kept whatever the texture.
TEST_F(ParticleSystemTest, TheBlendFunctionFollowsTheTexturesAlpha) {
  gx::Texture2D* straight = gxtest::solidTexture(2, 2, false);
  gx::Texture2D* premultiplied = gxtest::solidTexture(2, 2, true);
  struct Case {
    const char* name;
    BlendFunc before;
    gx::Texture2D* texture;
    BlendFunc after;
    bool opacityModifyRGB;
  };
  for (const Case& c :
       {Case{"premultiplied", BlendFunc::ALPHA_PREMULTIPLIED, premultiplied, BlendFunc::ALPHA_PREMULTIPLIED,
             true},
        Case{"straight", BlendFunc::ALPHA_PREMULTIPLIED, straight, BlendFunc::ALPHA_NON_PREMULTIPLIED, false},
        Case{"additive", BlendFunc::ADDITIVE, premultiplied, BlendFunc::ADDITIVE, false}}) {
    ProbeSystem* system = ProbeSystem::create(1);
    system->setBlendFunc(c.before);
    // Starts from the opposite of the expected value, so the check passes only if setTexture
    // really writes the flag.
    system->setOpacityModifyRGB(!c.opacityModifyRGB);
    system->setTexture(c.texture);
    EXPECT_EQ(system->getBlendFunc(), c.after) << c.name;
    EXPECT_EQ(system->isOpacityModifyRGB(), c.opacityModifyRGB) << c.name;
  }

  ProbeSystem* system = ProbeSystem::create(1);
  system->setBlendAdditive(false);
  EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED) << "no texture";
  system->setBlendAdditive(true);
  EXPECT_TRUE(system->isBlendAdditive());
  EXPECT_EQ(system->getBlendFunc(), BlendFunc::ADDITIVE);
  // The straight texture arrives while blending is additive and so does not change it. Its alpha
  // counts once additive is switched off, and the result is no longer the premultiplied default
  // seen without a texture.
  system->setTexture(straight);
  system->setBlendAdditive(false);
  EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
  EXPECT_FALSE(system->isBlendAdditive());
}

TEST_F(ParticleSystemTest, TheLimitStaysWithinThePool) {
  ProbeSystem* system = stillSystem(5, 0.0f, 10.0f);
  // The base system does not enlarge its pool, so a limit of 50 is cut to the 5 records it has.
  // The drawing system grows its arrays instead.
  system->setTotalParticles(50);
  EXPECT_EQ(system->getTotalParticles(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(system->addParticle());
  EXPECT_FALSE(system->addParticle());
  // A negative limit becomes 0 and so cannot reach the loops and comparisons as a negative count.
  system->setTotalParticles(-4);
  EXPECT_EQ(system->getTotalParticles(), 0);
}

}  // namespace
