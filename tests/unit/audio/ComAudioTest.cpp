// The editor's audio component over the simple audio front and OpenAL's null output: the
// records of a scene (background music started while it is read, an effect preloaded), the
// records it refuses in either form, and the calls it forwards with its remembered file.
#include "editor-support/studio/components/ComAudio.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include "2d/Node.h"
#include "AudioTestSupport.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/ios/CDAudioManager.h"
#include "audio/ios/SimpleAudioEngine_objc.h"
#include "base/ObjectFactory.h"
#include "platform/FileUtils.h"
#include "support/ComponentRecords.h"

namespace {

using studio::ComAudio;
using studio::ComponentSerializeData;

// Each test gets a new fixture, so it starts with a freshly started audio front. The static
// helpers look past the component at the shared music source and the effect buffers, which shows
// what a call really did underneath.
class ComAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gxtest::useNullAudioOutput();
    gxtest::startSimpleAudio();
    gxtest::ComponentRecords::addSearchPaths();
  }
  // Runs even when an ASSERT ends a test early, so no music or buffer carries over to the next
  // test.
  void TearDown() override { gxtest::endSimpleAudio(); }

  static std::string full(const char* name) { return gx::FileUtils::getInstance()->fullPathForFilename(name); }
  static SimpleAudio::ios::CDLongAudioSource* music() {
    return SimpleAudio::ios::CDAudioManager::sharedManager()->backgroundMusic();
  }
  // Gives the id of the file's buffer, or -1 when none is loaded. Passing false only looks the
  // file up, so the question itself loads nothing.
  static int bufferOf(const std::string& path) {
    return SimpleAudio::ios::SimpleAudioEngine::sharedEngine()->bufferManager().bufferForFile(path, false);
  }
  // Takes the record by value so that a temporary can be passed, since serialize needs an address.
  static bool read(ComAudio* audio, ComponentSerializeData data) { return audio->serialize(&data); }

  gxtest::ComponentRecords records;
};

TEST_F(ComAudioTest, BackgroundMusicStartsLoopingWhileTheRecordIsRead) {
  for (bool binary : {false, true}) {
    // Without this stop the JSON pass's music would still be playing, and the binary pass could
    // succeed without starting any.
    SimpleAudio::SimpleAudioEngine::getInstance()->stopBackgroundMusic();
    ComAudio* audio = ComAudio::create();
    ASSERT_TRUE(read(audio, binary ? records.binary("music") : records.json("music"))) << binary;
    EXPECT_TRUE(audio->isLoop()) << binary;
    EXPECT_EQ(audio->getName(), "theme") << binary;
    EXPECT_EQ(std::string(audio->getFile()), full("music.wav")) << binary;
    EXPECT_TRUE(audio->isBackgroundMusicPlaying()) << binary;
    ASSERT_NE(music()->audioSourcePlayer(), nullptr);
    EXPECT_EQ(music()->audioSourcePlayer()->numberOfLoops(), -1) << binary << ": loops forever";
  }
}

TEST_F(ComAudioTest, AnEffectRecordPreloadsAndPlaysOnceWithoutArguments) {
  for (bool binary : {false, true}) {
    ComAudio* audio = ComAudio::create();
    ASSERT_TRUE(read(audio, binary ? records.binary("effect") : records.json("effect"))) << binary;
    // Asked before playEffect, which would load an unloaded file itself and hide a missing
    // preload.
    EXPECT_GE(bufferOf(full("effect.wav")), 0) << binary << ": preloaded";
    EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << binary;
    EXPECT_FALSE(audio->isLoop());
    // The effect id is also the OpenAL source name, so it can be queried directly.
    const unsigned source = audio->playEffect();
    ASSERT_TRUE(alIsSource(source)) << binary;
    // Starts at the wrong answer: a failed query leaves it unchanged and the check below fails.
    ALint looping = AL_TRUE;
    alGetSourcei(source, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_FALSE);
  }
}

TEST_F(ComAudioTest, AnEmptyPathIsRefusedInJsonAndGivesASilentComponentInBinary) {
  ComAudio* fromJson = ComAudio::create();
  EXPECT_FALSE(read(fromJson, records.json("audio_empty")));
  ComAudio* fromBinary = ComAudio::create();
  EXPECT_TRUE(read(fromBinary, records.binary("audio_empty")));
  EXPECT_EQ(fromBinary->getName(), "silent");
  // EXPECT_STREQ tells null from empty, so the file must be a real empty string.
  EXPECT_STREQ(fromBinary->getFile(), "");
  // Another class name: the JSON form refuses it, the binary form keeps a silent component.
  EXPECT_FALSE(read(ComAudio::create(), records.json("audio_other_class")));
  EXPECT_TRUE(read(ComAudio::create(), records.binary("audio_other_class")));
}

TEST_F(ComAudioTest, MalformedRecordsAreRefused) {
  const char* jsonCases[] = {"json_only/no_resource_type", "json_only/classname_number", "json_only/path_number",
                             "json_only/filedata_array",   "json_only/loop_text",        "json_only/not_object"};
  for (const char* key : jsonCases) EXPECT_FALSE(read(ComAudio::create(), records.json(key))) << key;
  const char* binaryCases[] = {"binary_only/short_audio", "binary_only/short_file_data",
                               "binary_only/filedata_number", "binary_only/path_array"};
  for (const char* key : binaryCases) EXPECT_FALSE(read(ComAudio::create(), records.binary(key))) << key;
  EXPECT_FALSE(ComAudio::create()->serialize(nullptr));
  ComponentSerializeData empty;
  EXPECT_FALSE(ComAudio::create()->serialize(&empty));
  // Reading a music record is what starts the music, so silence here shows that no refused record
  // got that far.
  EXPECT_FALSE(SimpleAudio::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
}

TEST_F(ComAudioTest, PlayingAnotherFileKeepsTheRememberedOne) {
  ComAudio* audio = ComAudio::create();
  audio->preloadBackgroundMusic(full("music.wav").c_str());
  audio->setLoop(true);
  // With a path but no loop argument the track plays once, whatever setLoop said: the count is 0,
  // not -1.
  audio->playBackgroundMusic(full("effect.wav").c_str());
  EXPECT_EQ(std::string(audio->getFile()), full("music.wav"));
  EXPECT_EQ(music()->audioSourcePlayer()->numberOfLoops(), 0);
  // Without arguments both the file and the loop flag come from the component, so the count goes
  // back to -1.
  audio->playBackgroundMusic();
  EXPECT_EQ(music()->audioSourcePlayer()->numberOfLoops(), -1) << "the remembered loop flag";
}

TEST_F(ComAudioTest, LeavingItsNodeStopsTheMusicAndEveryEffect) {
  gx::Node* node = gx::Node::create();
  ComAudio* audio = ComAudio::create();
  ASSERT_TRUE(read(audio, records.json("music")));
  ASSERT_TRUE(node->addComponent(audio));
  // Looped, so that the effect cannot end by itself and pass for one that was stopped.
  const unsigned source = audio->playEffect(full("effect.wav").c_str(), true);
  ASSERT_TRUE(alIsSource(source));
  node->removeComponent(audio);
  EXPECT_FALSE(SimpleAudio::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
  // Preset to playing, so the test also fails if the source can no longer be queried.
  ALint state = AL_PLAYING;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  EXPECT_NE(state, AL_PLAYING);
}

TEST_F(ComAudioTest, TheFactoryMakesItByItsRegisteredName) {
  gx::Ref* made = gx::ObjectFactory::getInstance()->createObject("ComAudio");
  // A null or foreign object stops the test here, which makes the static_cast below valid.
  ASSERT_NE(dynamic_cast<ComAudio*>(made), nullptr);
  // The default component name differs from the name the factory knows; a record's own name, such
  // as "theme", replaces it.
  EXPECT_EQ(static_cast<ComAudio*>(made)->getName(), "CCComAudio");
}

}  // namespace
