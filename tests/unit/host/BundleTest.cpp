/*
 * Checks how paths are derived from the bundle, game name and home settings, against real folders
 * in scratch directories. One test looks resources up in a game folder; the other follows the home
 * from its default to an explicit one. The settings outlive a test, so the fixture resets all
 * three after each.
 */
#include "host/Bundle.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/TestData.h"

namespace {

namespace fs = std::filesystem;

class BundleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    host::setBundlePath("");
    host::setGameName("");
    host::setHomePath("");
  }
};

TEST_F(BundleTest, ResourcesResolveInsideTheGameFolder) {
  const std::string game = gxtest::scratchDir("bundle_game");
  fs::create_directories(game + "/ui/hd");
  std::ofstream(game + "/top.png") << "x";
  std::ofstream(game + "/ui/hd/button.png") << "x";
  host::setBundlePath(game + "/");
  EXPECT_EQ(host::bundlePath(), game);
  struct Case {
    const char* name;
    const char* directory;
    std::string expected;
  };
  // What is not found gives an empty path, and so does an empty name, even in a folder that
  // exists.
  const Case cases[] = {
      {"top.png", "", game + "/top.png"},
      {"button.png", "ui/hd/", game + "/ui/hd/button.png"},
      {"button.png", "ui/hd", game + "/ui/hd/button.png"},
      {"hd", "ui/", game + "/ui/hd"},  // folders are resources too
      {"button.png", "", ""},
      {"missing.png", "ui/", ""},
      {"", "ui/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(host::pathForResource(c.name, c.directory), c.expected) << c.name;
}

TEST_F(BundleTest, TheHomeDefaultsToAPerGameDataFolder) {
  const std::string data = gxtest::scratchDir("bundle_data");
  // The text getenv points to may be changed by setenv, so it is copied first; the null check
  // keeps an unset variable apart from an empty one when it is put back.
  const char* previous = std::getenv("XDG_DATA_HOME");
  std::string saved = previous != nullptr ? previous : "";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  host::setBundlePath("/games/space-run");
  EXPECT_EQ(host::gameName(), "space-run");
  EXPECT_EQ(host::homePath(), data + "/gx/space-run");
  host::setGameName("other");
  EXPECT_EQ(host::homePath(), data + "/gx/other");
  EXPECT_EQ(host::documentsPath(), data + "/gx/other/Documents");
  EXPECT_TRUE(fs::is_directory(data + "/gx/other/Documents"));
  // An explicit home is taken as it stands, without gx or the game's name added.
  host::setHomePath(data + "/explicit/");
  EXPECT_EQ(host::cachesPath(), data + "/explicit/Library/Caches");
  EXPECT_EQ(host::preferencesPath(), data + "/explicit/Library/Preferences");
  if (previous != nullptr) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
