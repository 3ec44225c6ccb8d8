// A sound keyframe of a .ccbi timeline played through the simple audio front over OpenAL's
// null output: sequence "A" of timelines.ccbi has one at 0.25 s (tick.wav, pitch 2, pan -1,
// gain 0.5). It plays once, at its time, at the engine's defaults. A play is seen in OpenAL
// itself: a source that holds the file's buffer and has left its initial state.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Scene.h"
#include "AudioTestSupport.h"
#include "audio/ios/CDAudioManager.h"
#include "audio/ios/SimpleAudioEngine_objc.h"
#include "editor-support/ccb/CCBAnimationManager.h"
#include "editor-support/ccb/CCBReader.h"
#include "editor-support/ccb/NodeLoaderLibrary.h"
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

namespace {

struct Play {
  ALint buffer = 0;
  ALfloat pitch = 0;
  ALfloat gain = 0;
  ALfloat x = 0;
};

// Every source of the context that holds a buffer and was played. OpenAL Soft names the
// sources of a fresh context from 1 up, so the engine's 32 lie well inside the range.
std::vector<Play> playedSources() {
  std::vector<Play> plays;
  for (ALuint source = 1; source <= 256; ++source) {
    if (!alIsSource(source)) continue;
    Play play;
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    alGetSourcei(source, AL_BUFFER, &play.buffer);
    if (state == AL_INITIAL || play.buffer == 0) continue;
    alGetSourcef(source, AL_PITCH, &play.pitch);
    alGetSourcef(source, AL_GAIN, &play.gain);
    ALfloat y = 0, z = 0;
    alGetSource3f(source, AL_POSITION, &play.x, &y, &z);
    plays.push_back(play);
  }
  return plays;
}

class CCBSoundKeyframeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gxtest::useNullAudioOutput();
    gxtest::startSimpleAudio();
    ASSERT_TRUE(engine_.ok());
    engine_.drawFrame();
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("ccb"), true);
  }
  void TearDown() override { gxtest::endSimpleAudio(); }

  void runFrames(int frames) {
    for (int i = 0; i < frames; ++i) engine_.drawFrame();
  }

  gxtest::SceneHarness engine_{480, 320, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(CCBSoundKeyframeTest, ATimelinesSoundKeyframePlaysOnceAtItsTimeAtTheEngineDefaults) {
  auto* reader = new ccb::CCBReader(ccb::NodeLoaderLibrary::getInstance());
  reader->autorelease();
  gx::Node* root = reader->readNodeGraphFromFile("timelines", nullptr);
  ASSERT_NE(root, nullptr);
  engine_.scene()->addChild(root);
  ASSERT_TRUE(SimpleAudio::ios::CDAudioManager::sharedManager()->soundEngine()->functioning());
  EXPECT_TRUE(playedSources().empty()) << "nothing plays before the sequence runs";

  reader->getAnimationManager()->runAnimationsForSequenceNamed("A");
  runFrames(10);  // 0.17 s
  EXPECT_TRUE(playedSources().empty()) << "the keyframe is at 0.25 s";
  runFrames(20);  // 0.5 s

  const std::vector<Play> plays = playedSources();
  ASSERT_EQ(plays.size(), 1u);
  // The file's buffer: what the front loaded for tick.wav, by its size.
  const std::string path = gx::FileUtils::getInstance()->fullPathForFilename("tick.wav");
  const int soundId =
      SimpleAudio::ios::SimpleAudioEngine::sharedEngine()->bufferManager().bufferForFile(path, false);
  ASSERT_GE(soundId, 0);
  ALint size = 0;
  alGetBufferi(static_cast<ALuint>(plays[0].buffer), AL_SIZE, &size);
  EXPECT_EQ(size,
            SimpleAudio::ios::CDAudioManager::sharedManager()->soundEngine()->bufferSizeInBytes(soundId));
  EXPECT_GT(size, 0);
  // The keyframe's pitch, pan and gain are not used.
  EXPECT_EQ(plays[0].pitch, 1.0f);
  EXPECT_EQ(plays[0].gain, 1.0f);
  EXPECT_EQ(plays[0].x, 0.0f);

  // The rest of "A" and the chained "C" play no more.
  runFrames(90);
  EXPECT_EQ(playedSources().size(), 1u);
}

}  // namespace
