/*
 * Drives the saved-settings object through its getters and setters and checks the outcome from
 * three sides: the object itself, a second DefaultsStore opened on the plist file, and the raw
 * text of the legacy XML. The fixture gives each test an empty home and a new instance, and
 * restart() drops both instance and store so that later reads must come from disk. Two paths are
 * covered: set, flush and reread, and the move of old XML entries into the store when a key is
 * accessed. One test kills child processes to see what had reached the disk by then.
 */
#include "base/UserDefault.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/Bundle.h"
#include "host/DefaultsStore.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

namespace {

namespace fs = std::filesystem;
using gx::UserDefault;

// Every test starts from an empty home: no saved defaults, no legacy file. The legacy path is
// fixed once per process, so all tests share one home folder, emptied in between.
class UserDefaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store, the settings object and FileUtils are process-wide, so each is dropped before
    // getInstance() below; otherwise state from the preceding test could carry over into this one.
    host::DefaultsStore::closeStandard();
    UserDefault::destroyInstance();
    home_ = gxtest::scratchDir("userdefault_home");
    host::setHomePath(home_);
    gx::FileUtils::destroyInstance();
    defaults_ = UserDefault::getInstance();
    legacyPath_ = UserDefault::getXMLFilePath();
    // A fatal failure in SetUp skips the test body, so no test goes on to write its legacy file at
    // an unexpected path.
    ASSERT_EQ(legacyPath_, home_ + "/Library/Caches/UserDefault.xml");
    storePath_ = host::preferencesPath() + "/defaults.plist";
  }

  void TearDown() override {
    UserDefault::destroyInstance();
    host::DefaultsStore::closeStandard();
    gx::FileUtils::destroyInstance();
    host::setHomePath("");
  }

  // The entries go in as raw XML, without escaping. Each call replaces the whole file, and the
  // temporary stream closes at the end of its statement, so the text is on disk when this returns.
  void writeLegacy(const std::string& entries) {
    fs::create_directories(fs::path(legacyPath_).parent_path());
    std::ofstream(legacyPath_) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>" << entries
                               << "</userDefaultRoot>\n";
  }

  // What a fresh start of the game would see: the store read again from disk.
  void restart() {
    UserDefault::destroyInstance();
    host::DefaultsStore::closeStandard();
    defaults_ = UserDefault::getInstance();
  }

  std::string home_;
  std::string legacyPath_;
  std::string storePath_;
  // Borrowed, not owned: destroyInstance() ends the object's life, so a test that calls it must
  // fetch the pointer again before using it.
  UserDefault* defaults_ = nullptr;
};

TEST_F(UserDefaultTest, AbsentKeysGiveTheDefaults) {
  EXPECT_FALSE(defaults_->getBoolForKey("none"));
  EXPECT_TRUE(defaults_->getBoolForKey("none", true));
  EXPECT_EQ(defaults_->getIntegerForKey("none"), 0);
  EXPECT_EQ(defaults_->getIntegerForKey("none", 17), 17);
  EXPECT_EQ(defaults_->getFloatForKey("none", 2.5f), 2.5f);
  EXPECT_EQ(defaults_->getDoubleForKey("none", 0.25), 0.25);
  EXPECT_EQ(defaults_->getStringForKey("none"), "");
  EXPECT_EQ(defaults_->getStringForKey("none", "fallback"), "fallback");
  // A null key is answered like an absent one, with the caller's default.
  EXPECT_EQ(defaults_->getIntegerForKey(nullptr, 4), 4);
}

TEST_F(UserDefaultTest, NumbersReadAsAnyNumberKindStringsOnlyAsStrings) {
  defaults_->setIntegerForKey("int", 3);
  defaults_->setFloatForKey("float", 2.75f);
  defaults_->setDoubleForKey("double", -1.5);
  defaults_->setBoolForKey("bool", true);
  defaults_->setStringForKey("string", "12");
  EXPECT_EQ(defaults_->getIntegerForKey("int"), 3);
  EXPECT_EQ(defaults_->getDoubleForKey("int"), 3.0);
  EXPECT_TRUE(defaults_->getBoolForKey("int"));
  EXPECT_EQ(defaults_->getFloatForKey("float"), 2.75f);
  // Fractions are cut toward zero: 2.75 gives 2, and -1.5 below gives -1, where rounding down
  // would give -2.
  EXPECT_EQ(defaults_->getIntegerForKey("float"), 2);
  EXPECT_EQ(defaults_->getIntegerForKey("double"), -1);
  EXPECT_EQ(defaults_->getIntegerForKey("bool"), 1);
  EXPECT_EQ(defaults_->getStringForKey("string"), "12");
  // The text "12" is not parsed as a number, so the caller's -9 comes back; in the same way the
  // number 3 is not turned into text on the next line.
  EXPECT_EQ(defaults_->getIntegerForKey("string", -9), -9);
  EXPECT_EQ(defaults_->getStringForKey("int", "none"), "none");
  defaults_->setDoubleForKey("huge", 1e300);
  // 1e300 fits neither type: the integer read saturates at the largest int, while the float read
  // becomes infinite.
  EXPECT_EQ(defaults_->getIntegerForKey("huge"), INT32_MAX);
  EXPECT_TRUE(std::isinf(defaults_->getFloatForKey("huge")));
}

TEST_F(UserDefaultTest, ValuesReachTheDiskOnFlushAndAtTheEndOfAFrame) {
  defaults_->setIntegerForKey("level", 9);
  defaults_->setStringForKey("name", "h\u00e9ro");
  EXPECT_FALSE(fs::exists(storePath_));  // setting alone writes nothing
  UserDefault::flushIfDirty();
  ASSERT_TRUE(fs::exists(storePath_));
  {
    // A separate store object has to read the file itself, so these checks do not lean on what the
    // standard store holds in memory.
    host::DefaultsStore other(storePath_);
    EXPECT_EQ(other.intForKey("level"), 9);
    EXPECT_EQ(other.stringForKey("name"), "h\u00e9ro");
  }
  // A frame that changed nothing writes nothing.
  auto written = fs::last_write_time(storePath_);
  // Moving the timestamp back an hour makes any rewrite visible, even one that follows so quickly
  // that the clock's granularity would hide it.
  fs::last_write_time(storePath_, written - std::chrono::hours(1));
  // The level is already 9, so setting it again must not count as a change.
  defaults_->setIntegerForKey("level", 9);
  UserDefault::flushIfDirty();
  EXPECT_EQ(fs::last_write_time(storePath_), written - std::chrono::hours(1));

  defaults_->setDoubleForKey("ratio", 0.125);
  defaults_->flush();
  restart();
  EXPECT_EQ(defaults_->getIntegerForKey("level"), 9);
  EXPECT_EQ(defaults_->getDoubleForKey("ratio"), 0.125);
  EXPECT_EQ(defaults_->getStringForKey("name"), "h\u00e9ro");
}

TEST_F(UserDefaultTest, TheFrameHookOpensNothing) {
  // With the standard store closed, a flush that opened it merely to look for changes would leave
  // a non-null pointer behind.
  host::DefaultsStore::closeStandard();
  UserDefault::flushIfDirty();
  EXPECT_EQ(host::DefaultsStore::openedStandard(), nullptr);
}

// Sets a value in a child process, optionally ends the frame, then kills the child outright.
void setThenKill(const char* key, int value, bool endFrame) {
  // Closed before the fork so that the child opens the store from disk itself and shares no open
  // store with the parent.
  host::DefaultsStore::closeStandard();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    UserDefault::getInstance()->setIntegerForKey(key, value);
    if (endFrame) UserDefault::flushIfDirty();
    // SIGKILL cannot be caught, so no destructor, exit handler or late flush can run; only what
    // was already written survives.
    raise(SIGKILL);
    _exit(0);  // not reached
  }
  int status = 0;
  // Waiting makes the file's state final before the caller reads it. The two checks below prove
  // the child died by the kill and not by an earlier exit or crash.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGKILL);
}

TEST_F(UserDefaultTest, AValueSetInAFrameSurvivesAKillAfterTheFrame) {
  setThenKill("score", 4242, true);
  // This child starts from the file the first one left, so the restart below must find score and
  // still miss unsaved.
  setThenKill("unsaved", 7, false);
  restart();
  EXPECT_EQ(defaults_->getIntegerForKey("score"), 4242);
  // Killed before its frame ended: that value never reached the disk.
  EXPECT_EQ(defaults_->getIntegerForKey("unsaved", -1), -1);
}

TEST_F(UserDefaultTest, ALegacyEntryMovesOnceAndSurvivesARestart) {
  writeLegacy("<level>12</level>");
  // The legacy file appeared after SetUp had created the instance, so the lookup has to happen on
  // access and not just at construction.
  EXPECT_EQ(defaults_->getIntegerForKey("level"), 12);
  // The value is on disk in the store already, and the legacy file keeps an empty root.
  EXPECT_EQ(host::DefaultsStore(storePath_).intForKey("level"), 12);
  ASSERT_TRUE(fs::exists(legacyPath_));
  EXPECT_EQ(gxtest::readFile(legacyPath_).find("level"), std::string::npos);
  // The next access of any key finds the root empty and deletes the file.
  EXPECT_EQ(defaults_->getIntegerForKey("other"), 0);
  EXPECT_FALSE(fs::exists(legacyPath_));
  restart();
  // The legacy file is gone by now, so 12 can come only from the store.
  EXPECT_EQ(defaults_->getIntegerForKey("level"), 12);
}

TEST_F(UserDefaultTest, TheLegacyValueWinsOverTheStore) {
  defaults_->setIntegerForKey("level", 3);
  writeLegacy("<level>12</level><keep>x</keep>");
  EXPECT_EQ(defaults_->getIntegerForKey("level"), 12);
  // The second read finds no legacy entry any more: the move replaced the stored 3 with 12.
  EXPECT_EQ(defaults_->getIntegerForKey("level"), 12);
  EXPECT_NE(gxtest::readFile(legacyPath_).find("<keep>x</keep>"), std::string::npos);
}

TEST_F(UserDefaultTest, SettingAKeyDropsItsLegacyEntry) {
  writeLegacy("<name>old</name><keep>x</keep>");
  defaults_->setStringForKey("name", "new");
  EXPECT_EQ(gxtest::readFile(legacyPath_).find("<name>"), std::string::npos);
  EXPECT_NE(gxtest::readFile(legacyPath_).find("<keep>x</keep>"), std::string::npos);
  EXPECT_EQ(defaults_->getStringForKey("name"), "new");
  // The new value was saved before the legacy one went: a crash now loses neither.
  EXPECT_EQ(host::DefaultsStore(storePath_).stringForKey("name"), "new");
}

TEST_F(UserDefaultTest, LegacyTextConvertsByType) {
  writeLegacy(
      "<upper>TRUE</upper><lower>true</lower><int>42abc</int><none>abc</none><float>2.5</float>"
      "<double>0.123456789</double><text> spaced </text><empty/>");
  // Only the exact text "true" counts as true. The default of true is not used either, because an
  // entry exists.
  EXPECT_FALSE(defaults_->getBoolForKey("upper", true));
  EXPECT_TRUE(defaults_->getBoolForKey("lower"));
  EXPECT_EQ(defaults_->getIntegerForKey("int"), 42);
  // An entry that does not start with a number reads as 0, not as the default 5; "42abc" above
  // yields its leading 42.
  EXPECT_EQ(defaults_->getIntegerForKey("none", 5), 0);
  EXPECT_EQ(defaults_->getFloatForKey("float"), 2.5f);
  // The digits are cut, not rounded: 0.123456789 gives 0.1234567, where rounding would give
  // 0.1234568.
  EXPECT_DOUBLE_EQ(defaults_->getDoubleForKey("double"), 0.1234567);  // seven digits, as utils::atof reads
  EXPECT_EQ(defaults_->getStringForKey("text"), " spaced ");
  defaults_->setIntegerForKey("empty", 8);
  // Setting the key dropped its first legacy entry, so the file is written anew with nothing but
  // the empty one.
  writeLegacy("<empty/>");
  // An empty entry is removed, and the store's value answers.
  EXPECT_EQ(defaults_->getIntegerForKey("empty", 1), 8);
  EXPECT_EQ(gxtest::readFile(legacyPath_).find("empty"), std::string::npos);
}

TEST_F(UserDefaultTest, AnUnreadableLegacyFileIsReportedAndKept) {
  struct Case {
    const char* contents;
    const char* message;
  };
  const Case cases[] = {{"", "can not read xml file"}, {"<unclosed", "read root node error"}};
  for (const Case& c : cases) {
    fs::create_directories(fs::path(legacyPath_).parent_path());
    std::ofstream(legacyPath_) << c.contents;
    // A new capture for each case keeps the counts apart: two reads give two lines, one report per
    // access.
    gxtest::LogCapture log;
    EXPECT_EQ(defaults_->getIntegerForKey("level", 6), 6);
    EXPECT_EQ(defaults_->getIntegerForKey("level", 6), 6);
    EXPECT_EQ(log.lines().size(), 2u) << c.contents;
    EXPECT_TRUE(log.contains(c.message)) << c.contents;
    EXPECT_TRUE(fs::exists(legacyPath_));
  }
}

TEST_F(UserDefaultTest, ALegacyEntryStaysUntilTheStoreCanHoldIt) {
  // A folder where the store's file should be: nothing can be saved there.
  UserDefault::destroyInstance();
  host::DefaultsStore::closeStandard();
  // The folder must be in place before the new instance and its store are first used, so that the
  // save fails from the start.
  fs::create_directories(storePath_);
  gxtest::LogCapture log;
  defaults_ = UserDefault::getInstance();
  writeLegacy("<level>12</level>");
  EXPECT_EQ(defaults_->getIntegerForKey("level"), 12);
  EXPECT_TRUE(log.contains("level stays in")) << "the entry that cannot move yet is logged";
  EXPECT_NE(gxtest::readFile(legacyPath_).find("<level>12</level>"), std::string::npos);
  // Once the store can be written, the next access moves the entry.
  host::DefaultsStore::closeStandard();
  fs::remove(storePath_);
  EXPECT_EQ(defaults_->getIntegerForKey("level"), 12);
  EXPECT_EQ(gxtest::readFile(legacyPath_).find("level"), std::string::npos);
  restart();
  EXPECT_EQ(defaults_->getIntegerForKey("level"), 12);
}

TEST_F(UserDefaultTest, AnUnreadableStoreIsMovedAsideNotOverwritten) {
  UserDefault::destroyInstance();
  host::DefaultsStore::closeStandard();
  // The plist stops inside its dictionary, so it cannot be parsed. The stream creates no folders,
  // so the preferences folder must already exist here.
  std::ofstream(storePath_) << "<?xml version=\"1.0\"?><plist><dict><key>a</key>";
  gxtest::LogCapture log;
  defaults_ = UserDefault::getInstance();
  defaults_->setIntegerForKey("fresh", 1);
  defaults_->flush();
  EXPECT_TRUE(log.contains("moved to"));
  // The old contents are kept unchanged under the new name, while the store starts again at its
  // usual path.
  EXPECT_EQ(gxtest::readFile(storePath_ + ".corrupt"), "<?xml version=\"1.0\"?><plist><dict><key>a</key>");
  EXPECT_EQ(host::DefaultsStore(storePath_).intForKey("fresh"), 1);
}

}  // namespace
