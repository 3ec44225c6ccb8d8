// Blink, the fades and the tints: visibility per slice, opacity and colour part way and at
// the end, fades that return to the opacity their source found, tints that wrap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/ActionBlinkFadeTint.h"
#include "2d/ActionInterval.h"
#include "base/Types.h"
#include "unit/2d/ActionTestSupport.h"

using gx::Color3B;
using gx::FadeIn;
using gx::FadeOut;
using gx::FadeTo;
using gx::Sequence;
using gxtest::ActionTest;

namespace {

using gxtest::kEnd;

// "x" for hidden and "o" for shown at each progress, then what stop leaves.
std::string blinkPattern(gx::Blink* blink, gx::Node* node, std::initializer_list<float> progress) {
  // Progress is fed in by hand, with no frame clock, so each character answers to one value. The
  // visibility found here is what stop() must bring back.
  blink->startWithTarget(node);
  std::string pattern;
  for (float t : progress) {
    blink->update(t);
    pattern += node->isVisible() ? 'o' : 'x';
  }
  blink->stop();
  return pattern + (node->isVisible() ? "|o" : "|x");
}

}  // namespace

TEST_F(ActionTest, BlinkTogglesPerSliceAndRestoresTheVisibilityItFound) {
  const auto progress = {0.0f, 0.1f, 0.25f, 0.3f, 0.45f, 0.5f, 0.6f, 0.75f, 0.8f, 0.95f};
  // Two blinks make slices of 0.5, and the node shows only past the middle of a slice: 0.25 is
  // still hidden, 0.3 shows, and 0.5 opens the next slice hidden again.
  EXPECT_EQ(blinkPattern(gx::Blink::create(1, 2), node_, progress), "xxxooxxxoo|o");
  // No blinks (or a negative count): hidden throughout, then restored.
  EXPECT_EQ(blinkPattern(gx::Blink::create(1, 0), node_, progress), "xxxxxxxxxx|o");
  EXPECT_EQ(blinkPattern(gx::Blink::create(1, -3), node_, progress), "xxxxxxxxxx|o");
  node_->setVisible(false);
  // Starting hidden tells restoring apart from simply showing: 0.3 shows the node, and stop hides
  // it again.
  EXPECT_EQ(blinkPattern(gx::Blink::create(1, 2), node_, {0.3f}), "o|x");
}

TEST_F(ActionTest, AFadeAndItsReverseReturnToTheStartingOpacity) {
  node_->setOpacity(128);
  auto* out = FadeOut::create(1);
  // reverse() is called before `out` has a target, so the 128 cannot be known yet and must be
  // picked up from `out` later. The zero-length frame only starts the sequence; half a second on,
  // the opacity is 128 * 0.5 = 64.
  run(Sequence::create(out, out->reverse(), kEnd));
  frames({0, 0.5f});
  EXPECT_EQ(node_->getOpacity(), 64);
  frames({0.5f});
  EXPECT_EQ(node_->getOpacity(), 0);
  frames({1});
  EXPECT_EQ(node_->getOpacity(), 128);

  node_->setOpacity(200);
  auto* in = FadeIn::create(1);
  // The way back ends at the 200 that `in` found, not at the 0 a plain FadeOut reaches.
  run(Sequence::create(in, in->reverse(), kEnd));
  frames({0, 1, 1});
  EXPECT_EQ(node_->getOpacity(), 200);
}

TEST_F(ActionTest, AReversedFadeKeepsTheFadeItCameFromAlive) {
  node_->setOpacity(90);
  auto* out = run(FadeOut::create(1));
  frames({0, 1});
  FadeTo* back = out->reverse();
  // Without this reference, clearing the pool would destroy `back` too. It can be dropped once
  // run() has handed the action over.
  back->retain();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();  // `out` is held by `back` alone
  run(back);
  back->release();
  frames({0, 1});
  EXPECT_EQ(node_->getOpacity(), 90);
}

TEST_F(ActionTest, PlainFadesGoAllTheWayWhateverTheyFind) {
  node_->setOpacity(100);
  // The clone loses the tie to the source fade, so it goes to 255 like any FadeIn instead of
  // returning to a remembered opacity.
  auto* madeAsReverse = static_cast<FadeIn*>(FadeOut::create(1)->reverse());
  for (FadeTo* fade :
       {static_cast<FadeTo*>(FadeIn::create(1)), static_cast<FadeTo*>(madeAsReverse->clone())}) {
    node_->setOpacity(100);
    fade->startWithTarget(node_);
    fade->update(1);
    EXPECT_EQ(node_->getOpacity(), 255);
  }
  node_->setOpacity(100);
  auto* fade = FadeTo::create(1, 10);
  fade->update(0.5f);  // never started: no target, nothing changes
  EXPECT_EQ(node_->getOpacity(), 100);
}

TEST_F(ActionTest, TintsInterpolateAndTintByWrapsPastTheEnds) {
  struct Case {
    const char* label;
    gx::ActionInterval* tint;
    Color3B from;
    float t;
    Color3B expected;
  };
  // Fractions are cut off, so 255 * 0.5 = 127.5 gives 127. TintBy wraps modulo 256: 200 + 100 =
  // 300 becomes 44, and 5 - 10 = -5 becomes 251.
  const Case cases[] = {
      {"to white, half way", gx::TintTo::create(1, 255, 255, 255), Color3B(0, 0, 0), 0.5f,
       Color3B(127, 127, 127)},
      {"to, end", gx::TintTo::create(1, Color3B(10, 20, 30)), Color3B(200, 100, 0), 1, Color3B(10, 20, 30)},
      {"by -50", gx::TintBy::create(1, -50, 0, 0), Color3B(200, 0, 0), 1, Color3B(150, 0, 0)},
      {"by -50, clone", gx::TintBy::create(1, -50, 0, 0)->clone(), Color3B(200, 0, 0), 1, Color3B(150, 0, 0)},
      {"by +100 wraps", gx::TintBy::create(1, 100, 0, 0), Color3B(200, 0, 0), 1, Color3B(44, 0, 0)},
      {"by -10 wraps", gx::TintBy::create(1, 0, -10, 0), Color3B(0, 5, 0), 1, Color3B(0, 251, 0)},
      {"by, reversed", gx::TintBy::create(1, 10, 20, 30)->reverse(), Color3B(50, 50, 50), 1,
       Color3B(40, 30, 20)},
  };
  for (const Case& c : cases) {
    node_->setColor(c.from);
    c.tint->startWithTarget(node_);
    c.tint->update(c.t);
    const Color3B color = node_->getColor();
    // The casts print the channels as numbers, since byte-sized values would be streamed as
    // characters.
    EXPECT_EQ(color, c.expected) << c.label << ": " << int(color.r) << "," << int(color.g) << ","
                                 << int(color.b);
  }
}
