// Sound files into PCM: which decoder a name goes to, the formats and sizes each gives, the
// layouts and damaged files they refuse, and the asynchronous load of several buffers.
#include "audio/ios/CDOpenALSupport.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/ios/CDSoundEngine.h"
#include "base/AutoreleasePool.h"
#include "host/AudioDecoder.h"
#include "host/Bundle.h"
#include "host/Clock.h"
#include "host/NotificationCenter.h"
#include "host/RunLoop.h"
#include "support/TestData.h"

namespace {

using namespace SimpleAudio::ios;
namespace fs = std::filesystem;

struct Decoded {
  CDAudioData data;
  ALsizei size = -1;
  ALenum format = -1;
  ALsizei rate = -1;
};

Decoded decode(CDAudioData (*decoder)(const std::string&, ALsizei*, ALenum*, ALsizei*),
               const std::string& path) {
  Decoded result;
  result.data = decoder(path, &result.size, &result.format, &result.rate);
  return result;
}

gxtest::Samples samplesOf(const Decoded& decoded) {
  const int channels = decoded.format == AL_FORMAT_STEREO16 || decoded.format == AL_FORMAT_STEREO8 ? 2 : 1;
  return gxtest::samplesOf(decoded.data.get(), static_cast<size_t>(decoded.size), channels, decoded.rate);
}

// A copy of a fixture under another name, so that only the name decides the decoder.
std::string copyAs(const std::string& fixture, const std::string& name) {
  const std::string path = gxtest::scratchDir("audio-names") + "/" + name;
  fs::copy_file(gxtest::audioFixture(fixture), path, fs::copy_options::overwrite_existing);
  return path;
}

TEST(CDOpenALSupport, TheExtensionChoosesTheDecoder) {
  // A 24-bit WAVE file: the converting decoder reads it, the WAVE path refuses it.
  const struct {
    const char* name;
    bool wavePath;
  } cases[] = {
      {"SOUND.WAV", true}, {"noextension", true}, {"x.caf", false}, {"x.mp3", false}, {"x.m4a", false},
  };
  for (const auto& entry : cases) {
    const Decoded decoded = decode(CDGetOpenALAudioData, copyAs("sine_24bit.wav", entry.name));
    EXPECT_EQ(decoded.data == nullptr, entry.wavePath) << entry.name;
  }
}

TEST(CDOpenALSupport, TheWavePathGivesTheFormatOfTheFile) {
  const struct {
    const char* fixture;
    ALenum format;
    ALsizei rate;
    ALsizei size;
  } cases[] = {
      {"sine_stereo16.wav", AL_FORMAT_STEREO16, 22050, 2205 * 4},
      {"sine_mono8.wav", AL_FORMAT_MONO8, 11025, 1102},
      {"sine_1k_mono16.wav", AL_FORMAT_MONO16, 44100, 4410 * 2},
  };
  for (const auto& entry : cases) {
    const Decoded decoded = decode(CDloadWaveAudioData, gxtest::audioFixture(entry.fixture));
    ASSERT_NE(decoded.data, nullptr) << entry.fixture;
    EXPECT_EQ(decoded.format, entry.format) << entry.fixture;
    EXPECT_EQ(decoded.rate, entry.rate) << entry.fixture;
    EXPECT_EQ(decoded.size, entry.size) << entry.fixture;
  }
}

TEST(CDOpenALSupport, TheWavePathCopiesTheSamplesAsTheyAre) {
  const Decoded decoded = decode(CDloadWaveAudioData, gxtest::audioFixture("ramp_mono16.wav"));
  ASSERT_NE(decoded.data, nullptr);
  const gxtest::Samples ramp = samplesOf(decoded);
  ASSERT_EQ(ramp.frames(), 4000u);
  for (size_t i : {0u, 1u, 1999u, 2000u, 3999u})
    EXPECT_NEAR(ramp.at(i, 0), (static_cast<float>(i) - 2000.0f) / 4000.0f, 1.0f / 16384) << i;
}

TEST(CDOpenALSupport, TheConvertingPathGivesSixteenBitsOfTheFileRate) {
  host::AudioDecoder reference;
  ASSERT_TRUE(reference.open(gxtest::audioFixture("sine_1k_mono16.caf")));
  const Decoded decoded = decode(CDloadCafAudioData, gxtest::audioFixture("sine_1k_mono16.caf"));
  ASSERT_NE(decoded.data, nullptr);
  EXPECT_EQ(decoded.format, AL_FORMAT_MONO16);
  EXPECT_EQ(decoded.rate, 44100);
  EXPECT_EQ(decoded.size, 2 * reference.frames());
  EXPECT_EQ(reference.frames(), 4410);

  const Decoded stereo = decode(CDloadCafAudioData, gxtest::audioFixture("sine_stereo16.wav"));
  ASSERT_NE(stereo.data, nullptr);
  EXPECT_EQ(stereo.format, AL_FORMAT_STEREO16);
  EXPECT_EQ(stereo.size, 2205 * 4);
}

TEST(CDOpenALSupport, LayoutsTheWavePathCannotPlayAreRefused) {
  for (const char* fixture : {"sine_24bit.wav", "sine_bigendian.wav", "sine_3ch.wav"}) {
    const Decoded decoded = decode(CDloadWaveAudioData, gxtest::audioFixture(fixture));
    EXPECT_EQ(decoded.data, nullptr) << fixture;
    EXPECT_EQ(decoded.size, -1) << fixture << ": outputs stay untouched";
  }
  // More than two channels fails in the converting decoder too.
  EXPECT_EQ(decode(CDloadCafAudioData, gxtest::audioFixture("sine_3ch.wav")).data, nullptr);
}

TEST(CDOpenALSupport, DamagedFilesAreRefusedWithoutReadingPastThem) {
  for (const char* fixture : {"truncated.wav", "lying_data_size.wav", "lying_fmt_size.wav"}) {
    EXPECT_EQ(decode(CDGetOpenALAudioData, gxtest::audioFixture(fixture)).data, nullptr) << fixture;
  }
  // AAC: an MPEG-4 header with nothing behind it; files cut in half, with the sample table lost
  // and with one that names packets past the end; packets of noise behind an intact header.
  const std::string damaged[] = {
      gxtest::audioFixture("sine_1k_mono16.m4a"), gxtest::aacFixture("truncated.m4a"),
      gxtest::aacFixture("truncated_faststart.m4a"), gxtest::aacFixture("truncated_aac.caf"),
      gxtest::aacFixture("corrupt.m4a"),
  };
  for (const std::string& path : damaged) {
    const Decoded decoded = decode(CDGetOpenALAudioData, path);
    EXPECT_EQ(decoded.data, nullptr) << path;
    EXPECT_EQ(decoded.size, -1) << path << ": outputs stay untouched";
  }
  EXPECT_EQ(decode(CDGetOpenALAudioData, gxtest::audioFixture("no_such_file.ogg")).data, nullptr);
}

TEST(CDOpenALSupport, EveryFormatDecodesToTheReferenceSine) {
  const Decoded wave = decode(CDloadWaveAudioData, gxtest::audioFixture("sine_1k_mono16.wav"));
  ASSERT_NE(wave.data, nullptr);
  const gxtest::Samples reference = samplesOf(wave);
  EXPECT_NEAR(gxtest::zeroCrossingFrequency(reference, 0), 1000.0, 10.0);
  EXPECT_NEAR(gxtest::peak(reference, 0), 0.5f, 0.01f);

  // Lossless containers give the very samples.
  for (const char* fixture :
       {"sine_1k_mono16.wav", "sine_1k_mono16.aiff", "sine_1k_mono16.caf", "sine_1k_mono16.flac"}) {
    const Decoded decoded = decode(CDloadCafAudioData, gxtest::audioFixture(fixture));
    ASSERT_NE(decoded.data, nullptr) << fixture;
    ASSERT_EQ(decoded.size, wave.size) << fixture;
    EXPECT_EQ(std::memcmp(decoded.data.get(), wave.data.get(), static_cast<size_t>(wave.size)), 0) << fixture;
  }
  // Lossy ones the same tone: frequency within 1 %, peak within 10 % (MP3 adds its encoder
  // delay and padding, so its length is not the original's).
  for (const char* fixture : {"sine_1k_mono16.ogg", "sine_1k_mono16.mp3"}) {
    const Decoded decoded = decode(CDloadCafAudioData, gxtest::audioFixture(fixture));
    ASSERT_NE(decoded.data, nullptr) << fixture;
    EXPECT_EQ(decoded.format, AL_FORMAT_MONO16) << fixture;
    EXPECT_EQ(decoded.rate, 44100) << fixture;
    const gxtest::Samples samples = samplesOf(decoded);
    EXPECT_NEAR(gxtest::zeroCrossingFrequency(samples, 0), 1000.0, 10.0) << fixture;
    EXPECT_NEAR(gxtest::peak(samples, 0), 0.5f, 0.05f) << fixture;
  }
  // AAC, in both containers: exactly the original's frames (the encoder's delay dropped, its
  // padding cut) and in phase with it, so that a kept delay of 1024 frames would show.
  for (const char* fixture : {"tone.m4a", "tone_aac.caf"}) {
    const Decoded decoded = decode(CDGetOpenALAudioData, gxtest::aacFixture(fixture));
    ASSERT_NE(decoded.data, nullptr) << fixture;
    EXPECT_EQ(decoded.format, AL_FORMAT_MONO16) << fixture;
    EXPECT_EQ(decoded.rate, 44100) << fixture;
    EXPECT_EQ(decoded.size, wave.size) << fixture;
    const gxtest::Samples samples = samplesOf(decoded);
    EXPECT_NEAR(gxtest::zeroCrossingFrequency(samples, 0), 1000.0, 10.0) << fixture;
    EXPECT_GT(gxtest::correlation(samples, reference, 0, 500, 4000), 0.95) << fixture;
  }
}

TEST(CDOpenALSupport, RelativePathsAreLookedUpInTheBundle) {
  const std::string bundle = gxtest::scratchDir("audio-bundle");
  fs::create_directories(bundle + "/sounds");
  fs::copy_file(gxtest::audioFixture("sine_mono8.wav"), bundle + "/sounds/x.wav",
                fs::copy_options::overwrite_existing);
  const std::string previous = host::bundlePath();
  host::setBundlePath(bundle);
  EXPECT_EQ(CDUtilities::fullPathFromRelativePath("/var/x.wav"), "/var/x.wav");
  EXPECT_EQ(CDUtilities::fullPathFromRelativePath(""), "");
  EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sounds/x.wav"), bundle + "/sounds/x.wav");
  EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sounds/missing.wav"), "sounds/missing.wav");
  host::setBundlePath(previous);
}

// An engine that notes every progress step the loader makes.
class ProgressRecordingEngine : public CDSoundEngine {
 public:
  void setAsynchLoadProgress(float progress) override {
    CDSoundEngine::setAsynchLoadProgress(progress);
    std::lock_guard<std::mutex> lock(mutex);
    steps.push_back(progress);
  }
  std::mutex mutex;
  std::vector<float> steps;
};

TEST(CDOpenALSupport, AnAsynchronousLoadReportsEachStepThenTheNotification) {
  gxtest::useNullAudioOutput();
  auto* engine = new ProgressRecordingEngine();
  ASSERT_TRUE(engine->functioning());
  int completions = 0;
  std::vector<float> stepsAtCompletion;
  host::NotificationCenter::defaultCenter().addObserver(&completions, kCDN_AsynchLoadComplete, [&] {
    ++completions;
    std::lock_guard<std::mutex> lock(engine->mutex);
    stepsAtCompletion = engine->steps;
  });

  engine->loadBuffersAsynchronously({
      {0, gxtest::audioFixture("sine_1k_mono16.wav")},
      {1, gxtest::audioFixture("sine_1k_mono16.ogg")},
      {2, gxtest::audioFixture("truncated.wav")},  // fails: its slot is marked failed, the load goes on
      {3, gxtest::audioFixture("sine_stereo16.wav")},
  });
  for (int turn = 0; turn < 500 && completions == 0; ++turn) {
    host::RunLoop::main().runOnce(host::clock().nowMicros() + 10'000);
    host::RunLoop::main().runFrameTasks();
  }

  EXPECT_EQ(completions, 1);
  EXPECT_EQ(stepsAtCompletion, (std::vector<float>{0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
  EXPECT_TRUE(engine->validateBufferId(0));
  EXPECT_TRUE(engine->validateBufferId(1));
  EXPECT_FALSE(engine->validateBufferId(2));
  EXPECT_TRUE(engine->validateBufferId(3));
  host::NotificationCenter::defaultCenter().removeObserver(&completions);
  engine->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();  // the frame ends: the engine and its loader go
}

}  // namespace
