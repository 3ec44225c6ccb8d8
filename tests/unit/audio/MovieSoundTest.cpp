// The movie player's sound, as OpenAL's wave output writes it: the fixture clip, played in
// real time, gives about its two seconds of sound, and the sound is its 440 Hz tone.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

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
  const std::string output = gxtest::useWaveAudioOutput("MovieSound");
  bool finished = false;
  {
    host::MoviePlayer player(gxtest::dataPath("ui/video/clip.mp4"), host::MovieSourceType::File);
    player.setPlaybackDidFinish([&](host::MoviePlaybackState) { finished = true; });
    player.setFrame({0, 0, 160, 120});
    player.play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!finished && std::chrono::steady_clock::now() < deadline) {
      player.update(host::clock().nowMicros(), 160, 120, 1);
      host::RunLoop::main().runFrameTasks();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(finished);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the queued sound plays out
  }  // the last handle on the device goes: the wave file is complete
  const gxtest::Samples samples = gxtest::readWaveSamples(output);
  ASSERT_GT(samples.rate, 0);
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
