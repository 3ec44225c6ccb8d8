// The installation that puts staged files in place as one change: each step on record before
// it is taken, a roll back in a later process that reads the records (as the next start reads
// a journal) and tells from the files how far each step got, and a roll back that cannot read
// a backup it needs, which moves nothing and says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "network/UpdateFiles.h"
#include "support/TestData.h"

namespace {

namespace fs = std::filesystem;
namespace files = gx::extension::update_files;
using Installation = files::Installation;

std::string textOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(none)";
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class InstallationTest : public ::testing::Test {
 protected:
  // A storage folder at v1 (a.txt, b.txt) with v2 staged (a.txt, b.txt changed, c/new.txt
  // added); a.txt and c/new.txt are moved in, their steps recorded as a journal keeps them.
  void SetUp() override {
    base = gxtest::scratchDir(std::string("installation_") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    root = base + "/storage/";
    outside = base + "/outside";
    fs::create_directories(outside);
    write(root + "a.txt", "a 1");
    write(root + "b.txt", "b 1");
    for (const char* name : {"a.txt", "b.txt", "c/new.txt"}) write(root + "staging/" + name, std::string(name) + " 2");
    Installation first(root, "staging/", "backup/", [this](const Installation::Record& record) {
      journal.push_back(record);
      return true;
    });
    std::string reason;
    ASSERT_TRUE(first.moveIn("a.txt", &reason)) << reason;
    ASSERT_TRUE(first.moveIn("c/new.txt", &reason)) << reason;
    // What the killed process left: a.txt and c/new.txt in place, b.txt staged.
    ASSERT_EQ(textOf(root + "a.txt"), "a.txt 2");
    ASSERT_EQ(textOf(root + "c/new.txt"), "c/new.txt 2");
  }

  // What the game may put at a working folder's name before the next process: a link (what
  // stood there moved outside), a file, or nothing.
  struct Tamper {
    const char* name;
    std::function<void()> act;
  };
  Tamper linkAt(const char* name, const std::string& folder) {
    return {name, [this, folder] {
              fs::rename(root + folder, outside + "/" + folder);
              fs::create_directory_symlink(outside + "/" + folder, root + folder);
            }};
  }
  Tamper fileAt(const char* name, const std::string& folder) {
    return {name, [this, folder] {
              fs::remove_all(root + folder);
              write(root + folder, "the game's");
            }};
  }
  Tamper nothingAt(const char* name, const std::string& path) {
    return {name, [this, path] { fs::remove_all(root + path); }};
  }
  // Runs `check` after each tamper, on the storage as SetUp leaves it.
  void eachTampered(const std::vector<Tamper>& tampers, const std::function<void()>& check) {
    for (size_t index = 0; index < tampers.size(); ++index) {
      SCOPED_TRACE(tampers[index].name);
      if (index > 0) {
        journal.clear();
        SetUp();
      }
      if (HasFatalFailure()) return;
      tampers[index].act();
      check();
    }
  }

  // The next process, with the journal's records.
  Installation next() const {
    Installation installation(root, "staging/", "backup/");
    installation.addRecords(journal);
    return installation;
  }

  std::string base;
  std::string root;
  std::string outside;
  std::vector<Installation::Record> journal;
};

TEST_F(InstallationTest, EachStepIsOnRecordBeforeItIsTaken) {
  std::vector<std::string> lines;
  for (const auto& record : journal) {
    const char* kinds[] = {"aside", "removed", "added", "folder"};
    lines.push_back(std::string(kinds[static_cast<int>(record.step)]) + " " + record.path);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"aside a.txt", "folder c", "added c/new.txt"}));
  // A record that cannot be kept stops the step before anything moves.
  Installation refusing(root, "staging/", "backup/", [](const Installation::Record&) { return false; });
  std::string reason;
  EXPECT_FALSE(refusing.moveIn("b.txt", &reason));
  EXPECT_NE(reason.find("cannot be recorded"), std::string::npos) << reason;
  EXPECT_EQ(textOf(root + "b.txt"), "b 1");
  EXPECT_EQ(textOf(root + "staging/b.txt"), "b.txt 2");
}

// The next process puts back every recorded step, also when the game put a link or a file
// where staging was, or took it away: the files moved in return to a staging folder made
// again, the files set aside to their places, the folder made for the new file goes, and
// nothing behind a link changes.
TEST_F(InstallationTest, ARollBackInTheNextProcessPutsBackEveryRecordedStep) {
  const std::vector<Tamper> tampers = {{"staging as it was", [] {}}, linkAt("a link at staging", "staging"),
                                       fileAt("a file at staging", "staging"), nothingAt("no staging", "staging")};
  eachTampered(tampers, [this] {
    Installation installation = next();
    std::string reason;
    EXPECT_TRUE(installation.rollBack(&reason)) << reason;
    EXPECT_EQ(textOf(root + "a.txt"), "a 1");
    EXPECT_EQ(textOf(root + "b.txt"), "b 1");
    EXPECT_FALSE(fs::exists(root + "c"));
    EXPECT_EQ(textOf(root + "staging/a.txt"), "a.txt 2");
    EXPECT_EQ(textOf(root + "staging/c/new.txt"), "c/new.txt 2");
    EXPECT_FALSE(fs::exists(root + "backup"));
    // Behind the link, staging as it stood: b.txt still there, nothing added.
    if (fs::exists(outside + "/staging")) {
      EXPECT_EQ(textOf(outside + "/staging/b.txt"), "b.txt 2");
      EXPECT_FALSE(fs::exists(outside + "/staging/a.txt"));
    }
  });
}

// The game took the backup of a.txt away (a link, a file or nothing where the backups were):
// a.txt was set aside and moved in, so its backup is needed. The roll back moves nothing,
// says which backup it lacks, and leaves the change to be completed.
TEST_F(InstallationTest, ARollBackThatCannotReadABackupItNeedsMovesNothingAndSaysWhy) {
  const std::vector<Tamper> tampers = {linkAt("a link at the backups", "backup"),
                                       fileAt("a file at the backups", "backup"), nothingAt("no backups", "backup"),
                                       nothingAt("no backup of a.txt", "backup/old/a.txt")};
  eachTampered(tampers, [this] {
    Installation installation = next();
    std::string reason;
    EXPECT_FALSE(installation.rollBack(&reason));
    EXPECT_EQ(reason, "the backup of a.txt cannot be read");
    EXPECT_EQ(textOf(root + "a.txt"), "a.txt 2");
    EXPECT_EQ(textOf(root + "b.txt"), "b 1");
    EXPECT_EQ(textOf(root + "c/new.txt"), "c/new.txt 2");
    EXPECT_EQ(textOf(root + "staging/b.txt"), "b.txt 2");
    EXPECT_FALSE(fs::exists(root + "staging/a.txt"));
    // The change can still be completed.
    EXPECT_TRUE(installation.isMovedIn("a.txt"));
    EXPECT_TRUE(installation.moveIn("a.txt", &reason)) << reason;
    EXPECT_TRUE(installation.moveIn("b.txt", &reason)) << reason;
    EXPECT_EQ(textOf(root + "b.txt"), "b.txt 2");
    EXPECT_EQ(textOf(root + "backup/old/b.txt"), "b 1");
  });
}

}  // namespace
