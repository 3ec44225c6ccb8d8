// The hot updaters' checked zip reader: files in folders without folder entries, a stream
// whose bytes no longer match their CRC, the entry and size limits (checked before anything
// is written), a link or a second name of another file already standing in the destination,
// and the path rule itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "network/UpdateFiles.h"
#include "platform/FileUtils.h"
#include "support/TestData.h"

namespace {

namespace fs = std::filesystem;
namespace files = gx::extension::update_files;

// Writes a zip of stored entries (name, text) with Python's zipfile; `damage` replaces the
// first occurrence of a text's bytes in the archive by another of the same length.
std::string makeZip(const std::string& folder, const std::string& entries, const std::string& damage = "") {
  const std::string path = folder + "/archive.zip";
  const std::string script =
      "import zipfile,sys\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    for name, text in [" + entries + "]: z.writestr(name, text)\n"
      "d = [" + damage + "]\n"
      "if d:\n"
      "    data = open(sys.argv[1], 'rb').read().replace(d[0].encode(), d[1].encode(), 1)\n"
      "    open(sys.argv[1], 'wb').write(data)\n";
  std::ofstream(folder + "/make.py") << script;
  EXPECT_EQ(std::system(("'" GX_PYTHON3 "' '" + folder + "/make.py' '" + path + "'").c_str()), 0);
  return path;
}

std::string read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class UpdateArchiveTest : public ::testing::Test {
 protected:
  // Unpacks the archive at `zip` (in `folder`) into `destination`, below `folder`.
  bool unpack(const std::string& zip, std::string* error) const {
    return files::unpackArchive(folder + "/", zip.substr(folder.size() + 1), "out/", error);
  }
  void SetUp() override {
    folder = gxtest::scratchDir(std::string("archive_") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    destination = folder + "/out/";
    fs::create_directories(destination);
  }
  void TearDown() override { files::archiveLimits() = files::ArchiveLimits{}; }
  std::string folder;
  std::string destination;
};

TEST_F(UpdateArchiveTest, FilesInFoldersWithoutFolderEntriesAreWritten) {
  const std::string zip = makeZip(folder, "('a/b/c.txt', 'deep'), ('top.txt', 'top')");
  std::string error;
  ASSERT_TRUE(unpack(zip, &error)) << error;
  EXPECT_EQ(read(destination + "a/b/c.txt"), "deep");
  EXPECT_EQ(read(destination + "top.txt"), "top");
}

TEST_F(UpdateArchiveTest, AStreamThatNoLongerMatchesItsCrcFails) {
  const std::string zip = makeZip(folder, "('a.txt', 'hello world')", "'hello world', 'hellO world'");
  std::string error;
  EXPECT_FALSE(unpack(zip, &error));
  EXPECT_NE(error.find("a.txt"), std::string::npos) << error;
}

TEST_F(UpdateArchiveTest, LimitsAreCheckedBeforeAnythingIsWritten) {
  const std::string zip = makeZip(folder, "('one.txt', '1'), ('two.txt', '22')");
  struct Case {
    const char* what;
    files::ArchiveLimits limits;
    bool unpacks;
  };
  const Case cases[] = {
      {"within", {2, 3}, true},
      {"one entry too many", {1, 100}, false},
      {"one byte too many", {10, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(destination);
    fs::create_directories(destination);
    files::archiveLimits() = c.limits;
    std::string error;
    EXPECT_EQ(unpack(zip, &error), c.unpacks) << error;
    EXPECT_EQ(fs::exists(destination + "one.txt"), c.unpacks);
  }
}

TEST_F(UpdateArchiveTest, ALinkInTheDestinationIsNeverFollowed) {
  const std::string outside = folder + "/outside";
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, destination + "deep");
  std::ofstream(outside + "/file.txt") << "kept";
  fs::create_symlink(outside + "/file.txt", destination + "file.txt");
  for (const char* entries : {"('deep/x.txt', 'through a folder link')", "('file.txt', 'through a file link')"}) {
    SCOPED_TRACE(entries);
    const std::string zip = makeZip(folder, entries);
    std::string error;
    EXPECT_FALSE(unpack(zip, &error));
  }
  EXPECT_FALSE(fs::exists(outside + "/x.txt"));
  EXPECT_EQ(read(outside + "/file.txt"), "kept");
}

// The archive itself is read through the no-follow primitive: a link at its name, or at a
// folder on its way, is not followed to an archive elsewhere.
TEST_F(UpdateArchiveTest, AnArchiveBehindALinkIsNotOpened) {
  const std::string zip = makeZip(folder, "('a.txt', 'from elsewhere')");
  const std::string elsewhere = folder + "/elsewhere";
  fs::create_directories(elsewhere);
  fs::rename(zip, elsewhere + "/archive.zip");
  fs::create_symlink(elsewhere + "/archive.zip", folder + "/linked.zip");
  fs::create_directory_symlink(elsewhere, folder + "/linked");
  for (const char* name : {"linked.zip", "linked/archive.zip"}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(files::unpackArchive(folder + "/", name, "out/", &error));
    EXPECT_NE(error.find("cannot open the archive"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(destination + "a.txt"));
  }
  std::string error;
  EXPECT_TRUE(files::unpackArchive(folder + "/", "elsewhere/archive.zip", "out/", &error)) << error;
  EXPECT_EQ(read(destination + "a.txt"), "from elsewhere");
}

// An entry is written anew and renamed into place: a second name of another file standing at
// its name keeps that file's bytes.
TEST_F(UpdateArchiveTest, ASecondNameAtAnEntryKeepsTheOtherFilesBytes) {
  const std::string other = folder + "/other.txt";
  std::ofstream(other) << "the other file";
  fs::create_directories(destination + "deep");
  fs::create_hard_link(other, destination + "deep/file.txt");
  const std::string zip = makeZip(folder, "('deep/file.txt', 'unpacked')");
  std::string error;
  ASSERT_TRUE(unpack(zip, &error)) << error;
  EXPECT_EQ(read(destination + "deep/file.txt"), "unpacked");
  EXPECT_EQ(read(other), "the other file");
}

TEST(UpdateFilesTest, ContainedPaths) {
  struct Case {
    std::string path;
    bool contained;
  };
  const Case cases[] = {
      {"a/b.txt", true},      {"a/..b/c", true},     {"", false},          {"/abs", false},
      {"../x", false},        {"a/../../x", false},  {"a/..", false},      {"a\\b", false},
      {std::string("a\0b", 3), false},              {std::string(511, 'n'), true},
      {std::string(512, 'n'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(files::isContainedPath(c.path), c.contained);
  }
}

TEST(UpdateFilesTest, TheObviousWrongRootsAreNeverEmptied) {
  EXPECT_FALSE(files::removeStorageTree(""));
  EXPECT_FALSE(files::removeStorageTree("/"));
  EXPECT_FALSE(files::removeStorageTree("//"));
  const std::string writable = gx::FileUtils::getInstance()->getWritablePath();
  ASSERT_FALSE(writable.empty());
  EXPECT_FALSE(files::removeStorageTree(writable));
  EXPECT_TRUE(fs::exists(writable));
}

// Every spelling of a root the game owns is that root: the writable folder, the bundle, the
// home folder and the folders above them, "/" included, however "..", ".", doubled "/" and
// links spell them. A folder inside the writable folder is the updaters' to use.
TEST(UpdateFilesTest, RootsTheGameOwnsAreJudgedAsResolved) {
  const std::string writable = gx::FileUtils::getInstance()->getWritablePath();
  ASSERT_FALSE(writable.empty());
  const std::string links = gxtest::scratchDir("update_roots");
  fs::create_directories(writable + "keep");
  fs::remove(links + "/docs");
  fs::create_symlink(writable, links + "/docs");
  struct Case {
    std::string folder;
    bool is;
  };
  const char* home = std::getenv("HOME");
  const Case cases[] = {
      {"/", true},
      {"//", true},
      {writable, true},
      {writable + "keep/../", true},
      {writable + "./", true},
      {writable + "/", true},
      {writable + "keep/../..", true},
      {links + "/docs/", true},
      {links + "/docs/keep/..", true},
      {home != nullptr ? std::string(home) + "/" : "/", true},
      {writable + "keep/", false},
      {writable + "update/", false},
      {links + "/docs/keep/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(files::isProtectedRoot(c.folder), c.is);
  }
  fs::remove(links + "/docs");
}

}  // namespace
