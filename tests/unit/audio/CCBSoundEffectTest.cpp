// The timeline sound action of the CCB reader over OpenAL's null output: a sound keyframe
// with pitch 2, pan -1 and gain 0.5 plays its file once, at the engine's defaults.
#include <AL/al.h>
#include <gtest/gtest.h>

#include "2d/Node.h"
#include "AudioTestSupport.h"
#include "audio/ios/SimpleAudioEngine_objc.h"
#include "editor-support/ccb/CCBActions.h"
#include "platform/FileUtils.h"

namespace {

class CCBSoundEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gxtest::useNullAudioOutput();
    gxtest::startSimpleAudio();
  }
  void TearDown() override { gxtest::endSimpleAudio(); }
};

TEST_F(CCBSoundEffectTest, ASoundKeyframePlaysOnceAtTheEngineDefaults) {
  auto* effect = ccb::CCBSoundEffect::actionWithSoundFile("ramp_mono16.wav", 2.0f, -1.0f, 0.5f);
  ASSERT_NE(effect, nullptr);
  gx::Node* node = gx::Node::create();
  effect->startWithTarget(node);
  effect->step(0);
  ASSERT_TRUE(effect->isDone());

  const std::string path = gx::FileUtils::getInstance()->fullPathForFilename("ramp_mono16.wav");
  const int buffer = SimpleAudio::ios::SimpleAudioEngine::sharedEngine()->bufferManager().bufferForFile(path, false);
  ASSERT_GT(buffer, 0);
  // Every source that holds the file's buffer played it: exactly one, at pitch 1 and centred.
  int plays = 0;
  for (ALuint source = 1; source < 512; ++source) {
    if (!alIsSource(source)) continue;
    ALint held = 0;
    alGetSourcei(source, AL_BUFFER, &held);
    if (held != buffer) continue;
    ++plays;
    ALfloat pitch = 0;
    alGetSourcef(source, AL_PITCH, &pitch);
    EXPECT_EQ(pitch, 1.0f);
    ALfloat position[3] = {1, 1, 1};
    alGetSourcefv(source, AL_POSITION, position);
    EXPECT_EQ(position[0], 0.0f);
  }
  EXPECT_EQ(plays, 1);
}

}  // namespace
