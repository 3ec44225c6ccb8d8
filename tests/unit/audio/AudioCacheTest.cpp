// The decoded files and players of the id-based engine, over OpenAL's null output: which
// files are decoded whole and which stream, the block sizes of a stream, a header that
// claims more than the file holds, a refused file, a cancelled read, and a stream's position.
#include "audio/ios/AudioCache.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/ios/AudioPlayer.h"
#include "host/AudioDevice.h"

namespace {

using gx::experimental::AudioCache;
using gx::experimental::AudioPlayer;

class AudioCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gxtest::useNullAudioOutput();
    device = host::AudioDevice::acquire();
    ASSERT_NE(device, nullptr);
  }
  void TearDown() override { AudioCache::setStreamingThresholdForTesting(AudioCache::kStreamingThreshold); }

  // A cache of the fixture, read on this thread.
  static std::shared_ptr<AudioCache> read(const std::string& name) {
    auto cache = std::make_shared<AudioCache>();
    cache->_fileFullPath = gxtest::audioFixture(name);
    cache->readDataTask();
    return cache;
  }

  std::shared_ptr<host::AudioDevice> device;
};

TEST_F(AudioCacheTest, LargeFilesStreamInBlocksOfATenthOfASecond) {
  struct Case {
    const char* file;
    int64_t threshold;
    bool streams;
    int64_t dataSize;
    uint32_t blockFrames;
    uint32_t blockBytes;
    ALenum format;
    std::array<int, 3> blockSizes;  // bytes in each starting block
  };
  const Case cases[] = {
      // 44.1 kHz stereo on both sides of 1 MiB of PCM.
      {"silence_5_94s.flac", AudioCache::kStreamingThreshold, false, 261954 * 4, 0, 0, AL_FORMAT_STEREO16, {}},
      {"silence_6s.flac", AudioCache::kStreamingThreshold, true, 264600 * 4, 4410, 17640, AL_FORMAT_STEREO16,
       {17640, 17640, 17640}},
      // 22,050 Hz mono, streamed under a lowered threshold: its 4000 frames end in the second block.
      {"ramp_mono16.wav", 4096, true, 8000, 2205, 4410, AL_FORMAT_MONO16, {4410, 3590, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    AudioCache::setStreamingThresholdForTesting(c.threshold);
    std::shared_ptr<AudioCache> cache = read(c.file);
    ASSERT_TRUE(cache->isReady());
    EXPECT_EQ(cache->isStreaming(), c.streams);
    EXPECT_EQ(cache->_dataSize, c.dataSize);
    EXPECT_EQ(cache->_format, c.format);
    EXPECT_EQ(cache->_queBufferFrames, c.blockFrames);
    EXPECT_EQ(cache->_queBufferBytes, c.blockBytes);
    if (c.streams) {
      for (size_t block = 0; block < 3; ++block) EXPECT_EQ(cache->_queBufferSize[block], c.blockSizes[block]) << block;
    } else {
      EXPECT_TRUE(cache->_alBufferReady);
      EXPECT_EQ(cache->_bytesOfRead, c.dataSize);
    }
  }
}

TEST_F(AudioCacheTest, AHeaderClaimingMoreThanTheFileHoldsIsReadAsFarAsTheDataGoes) {
  std::shared_ptr<AudioCache> cache = read("lying_data_size.wav");
  ASSERT_TRUE(cache->isReady());
  EXPECT_FALSE(cache->isStreaming());
  // The fixture holds 64 frames of 16-bit mono.
  EXPECT_EQ(cache->_dataSize, 128);
  EXPECT_NEAR(cache->_duration, 64.0f / 44100.0f, 1e-5f);
}

TEST_F(AudioCacheTest, ARefusedFileRunsItsCallbacksNotReady) {
  testing::internal::CaptureStdout();
  auto cache = std::make_shared<AudioCache>();
  cache->_fileFullPath = gxtest::audioFixture("sine_6ch.wav");
  int calls = 0;
  cache->addCallbacks([&] {
    ++calls;
    EXPECT_FALSE(cache->isReady());
  });
  cache->readDataTask();
  fflush(stdout);
  EXPECT_EQ(calls, 1);
  // A callback added after the read ended runs at once.
  cache->addCallbacks([&] { ++calls; });
  EXPECT_EQ(calls, 2);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Unsupported Format, channel count is greater than stereo"),
            std::string::npos);
}

TEST_F(AudioCacheTest, ACancelledReadDecodesNothing) {
  auto cache = std::make_shared<AudioCache>();
  cache->_fileFullPath = gxtest::audioFixture("sine_1k_mono16.wav");
  cache->cancel();
  bool called = false;
  cache->addCallbacks([&] { called = true; });
  cache->readDataTask();
  EXPECT_TRUE(called);
  EXPECT_FALSE(cache->isReady());
  EXPECT_EQ(cache->_dataSize, 0);
}

TEST_F(AudioCacheTest, AStreamTakesTimesInsideItsDuration) {
  std::shared_ptr<AudioCache> cache = read("silence_6s.flac");
  ASSERT_TRUE(cache->isStreaming());
  ALuint source = 0;
  alGenSources(1, &source);
  {
    AudioPlayer player;
    player._alSource = source;
    ASSERT_TRUE(player.play2d(cache));
    EXPECT_FALSE(player.setTime(6.0f));
    EXPECT_FALSE(player.setTime(-0.5f));
    EXPECT_TRUE(player.setTime(2.5f));
    EXPECT_EQ(player.getCurrentTime(), 2.5f);
    EXPECT_TRUE(player.setLoop(true));
  }
  alDeleteSources(1, &source);
}

}  // namespace
