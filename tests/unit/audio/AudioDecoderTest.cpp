// The converting decoder below both audio engines: the file's bytes choose the library that
// decodes it whatever its name, AAC keeps its sides, seeks land on the frame asked (music
// loops and streams seek), bytes in memory decode as a file does, and refusals say why.
#include "host/AudioDecoder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "support/TestData.h"

namespace {

namespace fs = std::filesystem;

// Every frame of an open decoder, as samples.
gxtest::Samples readAll(host::AudioDecoder& decoder) {
  std::vector<int16_t> pcm(static_cast<size_t>(decoder.frames() * decoder.channels()));
  const int64_t read = decoder.readFrames(pcm.data(), decoder.frames());
  EXPECT_EQ(read, decoder.frames());
  return gxtest::samplesOf(reinterpret_cast<const unsigned char*>(pcm.data()), pcm.size() * 2, decoder.channels(),
                           decoder.sampleRate());
}

TEST(AudioDecoder, TheFileContentChoosesTheLibraryWhateverItsName) {
  const struct {
    std::string fixture;
    const char* name;
    int channels;
    int rate;
    int64_t frames;    // the AAC files' without the encoder's delay and padding
    double frequency;  // of the left side
  } cases[] = {
      {gxtest::aacFixture("tone.m4a"), "aac.ogg", 1, 44100, 4410, 1000.0},
      {gxtest::aacFixture("tone_aac.caf"), "aac.wav", 1, 44100, 4410, 1000.0},
      {gxtest::aacFixture("stereo.m4a"), "aac.mp3", 2, 22050, 4410, 440.0},
      // A CAF file of PCM stays with libsndfile.
      {gxtest::audioFixture("sine_1k_mono16.caf"), "pcm.m4a", 1, 44100, 4410, 1000.0},
  };
  const std::string folder = gxtest::scratchDir("audio-decoder-names");
  for (const auto& entry : cases) {
    const std::string path = folder + "/" + entry.name;
    fs::copy_file(entry.fixture, path, fs::copy_options::overwrite_existing);
    host::AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(path)) << entry.fixture;
    EXPECT_EQ(decoder.channels(), entry.channels) << entry.fixture;
    EXPECT_EQ(decoder.sampleRate(), entry.rate) << entry.fixture;
    EXPECT_EQ(decoder.frames(), entry.frames) << entry.fixture;
    const gxtest::Samples samples = readAll(decoder);
    EXPECT_NEAR(gxtest::zeroCrossingFrequency(samples, 0), entry.frequency, entry.frequency / 100) << entry.fixture;
  }
}

TEST(AudioDecoder, AnAacFileKeepsItsSides) {
  host::AudioDecoder decoder;
  ASSERT_TRUE(decoder.open(gxtest::aacFixture("stereo.m4a")));
  const gxtest::Samples samples = readAll(decoder);
  EXPECT_NEAR(gxtest::zeroCrossingFrequency(samples, 0), 440.0, 4.4);
  EXPECT_NEAR(gxtest::zeroCrossingFrequency(samples, 1), 660.0, 6.6);
}

TEST(AudioDecoder, AnAacSeekLandsOnTheFrameAsked) {
  for (const char* fixture : {"tone.m4a", "tone_aac.caf"}) {
    host::AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(gxtest::aacFixture(fixture))) << fixture;
    const gxtest::Samples whole = readAll(decoder);
    for (int64_t target : {2000, 0, 3500}) {
      ASSERT_TRUE(decoder.seek(target)) << fixture << " " << target;
      std::vector<int16_t> pcm(800);
      ASSERT_EQ(decoder.readFrames(pcm.data(), 800), 800) << fixture << " " << target;
      const gxtest::Samples part = gxtest::samplesOf(reinterpret_cast<const unsigned char*>(pcm.data()), 1600, 1, 44100);
      // A frame off either way puts the 1 kHz tone 8 degrees out of phase: well below 0.999.
      gxtest::Samples expected = part;
      expected.values.assign(whole.values.begin() + target, whole.values.begin() + target + 800);
      EXPECT_GT(gxtest::correlation(part, expected, 0, 0, 800), 0.999) << fixture << " " << target;
    }
    // The frames after the last one read from the end, as the end does.
    ASSERT_TRUE(decoder.seek(4000)) << fixture;
    std::vector<int16_t> pcm(1000, 1);
    EXPECT_EQ(decoder.readFrames(pcm.data(), 1000), 410) << fixture;
    EXPECT_EQ(pcm[500], 0) << fixture << ": the rest is zeroed";
    EXPECT_FALSE(decoder.seek(4411)) << fixture;
  }
}

TEST(AudioDecoder, AacBytesInMemoryDecodeAsTheFileDoes) {
  std::ifstream file(gxtest::aacFixture("tone.m4a"), std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  host::AudioDecoder fromMemory;
  ASSERT_TRUE(fromMemory.openMemory(bytes.data(), bytes.size()));
  host::AudioDecoder fromFile;
  ASSERT_TRUE(fromFile.open(gxtest::aacFixture("tone.m4a")));
  EXPECT_EQ(readAll(fromMemory).values, readAll(fromFile).values);
}

TEST(AudioDecoder, RefusedAacFilesSayWhy) {
  using Refusal = host::AudioDecoder::Refusal;
  const struct {
    const char* fixture;
    Refusal refusal;
  } cases[] = {
      {"six_channels.m4a", Refusal::Channels},
      {"corrupt.m4a", Refusal::Unreadable},
      {"truncated_faststart.m4a", Refusal::Unreadable},
  };
  for (const auto& entry : cases) {
    host::AudioDecoder decoder;
    EXPECT_FALSE(decoder.open(gxtest::aacFixture(entry.fixture))) << entry.fixture;
    EXPECT_EQ(decoder.refusal(), entry.refusal) << entry.fixture;
    EXPECT_FALSE(decoder.isOpen()) << entry.fixture;
  }
}

}  // namespace
