// The movie player's sound, mixed by OpenAL's loopback device while a stepped clock moves the
// pictures in step with it: the fixture clip gives about its two seconds of sound, and the
// sound is its 440 Hz tone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AudioTestSupport.h"
#include "host/Clock.h"
#include "host/MoviePlayer.h"
#include "host/RunLoop.h"
#include "support/TestData.h"

namespace {

// The energy of `frequency` in the left channel (one bin of a discrete Fourier transform).
double energyAt(const gxtest::Samples& samples, size_t first, size_t last, double frequency) {
  const double coefficient = 2 * std::cos(2 * M_PI * frequency / samples.rate);
  double previous = 0, beforePrevious = 0;
  for (size_t i = first; i < last; ++i) {
    const double current = samples.at(i, 0) + coefficient * previous - beforePrevious;
    beforePrevious = previous;
    previous = current;
  }
  return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}

}  // namespace

TEST(MovieSound, TheClipPlaysItsTwoSecondsOfTone) {
  gxtest::useLoopbackAudioOutput();
  gxtest::Listener listener;
  ASSERT_TRUE(listener.ok());
  // Every 10 ms of sound mixed moves the clock by 10 ms; the pictures wait for their decoder,
  // so the worker that feeds the sound is never starved by a slow machine.
  host::FixedStepClock clock(10'000);
  host::setClock(&clock);
  host::MoviePlayer::setDecoderCatchUp(true);
  bool finished = false;
  {
    host::MoviePlayer player(gxtest::dataPath("ui/video/clip.mp4"), host::MovieSourceType::File);
    player.setPlaybackDidFinish([&](host::MoviePlaybackState) { finished = true; });
    player.setFrame({0, 0, 160, 120});
    player.play();
    const auto frame = [&] {
      clock.advance();
      player.update(clock.nowMicros(), 160, 120, 1);
      host::RunLoop::main().runFrameTasks();
    };
    EXPECT_TRUE(listener.listenUntil([&] { return finished; }, frame));
    // The sound queued behind the last picture plays out.
    listener.listen(1.0, frame);
  }
  host::MoviePlayer::setDecoderCatchUp(false);
  host::setClock(nullptr);
  ASSERT_TRUE(finished);
  const gxtest::Samples& samples = listener.heard();
  size_t first = samples.frames(), last = 0;
  for (size_t i = 0; i < samples.frames(); ++i) {
    if (std::fabs(samples.at(i, 0)) > 0.02f) {
      first = std::min(first, i);
      last = i;
    }
  }
  ASSERT_LT(first, last) << "no sound was written";
  const double seconds = static_cast<double>(last - first) / samples.rate;
  EXPECT_NEAR(seconds, 2.0, 0.1);
  double strongest = 0, strongestEnergy = 0;
  for (double frequency = 100; frequency <= 2000; frequency += 10) {
    const double energy = energyAt(samples, first, last, frequency);
    if (energy > strongestEnergy) {
      strongestEnergy = energy;
      strongest = frequency;
    }
  }
  EXPECT_EQ(strongest, 440);
}
