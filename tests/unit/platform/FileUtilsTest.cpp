/*
 * Exercises FileUtils against real files: how a name becomes a full path, how whole files and zip
 * members are read, and how folders are made, renamed and removed. SetUp gives the host a bundle
 * and a home before it creates the singleton, and put() writes the files that a test then looks
 * up. Within a test the singleton carries its search lists and path cache from one step to the
 * next, so the order of writing, looking up and purging is part of what is checked. Member frees
 * the zip buffers.
 */
#include "platform/FileUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ZipUtils.h"
#include "host/Bundle.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

namespace {

namespace fs = std::filesystem;
using gx::FileUtils;
using Strings = std::vector<std::string>;

// Each test gets its own bundle (the game folder) and home, and a fresh FileUtils.
class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name goes into both folder names, so two tests of this fixture do not see each
    // other's files.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    bundle_ = gxtest::scratchDir("files_bundle_" + name);
    home_ = gxtest::scratchDir("files_home_" + name);
    host::setBundlePath(bundle_);
    host::setHomePath(home_);
    // The old instance may still hold search lists and cached paths of an earlier test. It is
    // replaced only after the bundle and home are set, so that the new one starts from this test's
    // folders.
    FileUtils::destroyInstance();
    files_ = FileUtils::getInstance();
    ASSERT_NE(files_, nullptr);
  }

  void TearDown() override {
    FileUtils::destroyInstance();
    host::setBundlePath("");
    host::setHomePath("");
  }

  // Writes a file inside the bundle (or at an absolute path), making its folders.
  std::string put(const std::string& path, const std::string& bytes = "x") {
    // A relative path such as "ui/a.png" becomes bundle_ + "/ui/a.png"; one that starts with a
    // slash is used as it stands, which lets tests write under home_ or a scratch folder.
    std::string full = path[0] == '/' ? path : bundle_ + "/" + path;
    // An output stream does not create missing folders, so without this step the write below would
    // fail silently.
    fs::create_directories(fs::path(full).parent_path());
    // The stream is a temporary, destroyed at the end of the statement. That flushes and closes
    // the file, so its bytes are on disk before the path is returned.
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }

  std::string bundle_;
  std::string home_;
  // Borrowed from the singleton: it dangles once destroyInstance() has run, so it must be fetched
  // again after that.
  FileUtils* files_ = nullptr;
};

// ---------------------------------------------------------------------------
// Search order and the cache
// ---------------------------------------------------------------------------

TEST_F(FileUtilsTest, TriesEveryResolutionOfOneSearchPathBeforeTheNext) {
  files_->setSearchPaths({"a", "b"});
  files_->setSearchResolutionsOrder({"hd"});
  ASSERT_EQ(files_->getSearchPaths(), (Strings{"a/", "b/", ""}));
  ASSERT_EQ(files_->getSearchResolutionsOrder(), (Strings{"hd/", ""}));
  // Each newly present candidate ranks above those before it: b/x, b/hd/x, a/x, a/hd/x.
  const char* order[] = {"b/x.png", "b/hd/x.png", "a/x.png", "a/hd/x.png"};
  // The candidates are written from the lowest rank to the highest and none is removed in between,
  // so each round shows the new file beating all the earlier ones.
  for (const char* candidate : order) {
    put(candidate);
    // Without the purge, the second round would still get the first round's b/x.png from the
    // cache.
    files_->purgeCachedEntries();
    EXPECT_EQ(files_->fullPathForFilename("x.png"), bundle_ + "/" + candidate);
  }
  // The cached answer stands until the cache is purged, even when its file goes away.
  fs::remove(bundle_ + "/a/hd/x.png");
  EXPECT_EQ(files_->fullPathForFilename("x.png"), bundle_ + "/a/hd/x.png");
  files_->purgeCachedEntries();
  // With a/hd/x.png gone the answer is a/x.png and not b/hd/x.png: the order of search paths
  // outweighs a better resolution folder.
  EXPECT_EQ(files_->fullPathForFilename("x.png"), bundle_ + "/a/x.png");
  EXPECT_EQ(files_->getFullPathCache().at("x.png"), bundle_ + "/a/x.png");
}

TEST_F(FileUtilsTest, TheResolutionDirectorySitsBetweenTheNamesFolderAndFile) {
  files_->setSearchResolutionsOrder({"hd"});
  put("ui/a.png");
  put("ui/hd/a.png");
  // Both files exist, so the answer shows two things: "hd/" goes between "ui/" and "a.png", not in
  // front of the whole name, and it is tried before the plain folder.
  EXPECT_EQ(files_->fullPathForFilename("ui/a.png"), bundle_ + "/ui/hd/a.png");
  // Absolute search paths are searched on the file system, outside the bundle.
  std::string outside = gxtest::scratchDir("files_outside");
  put(outside + "/hd/only.png");
  files_->addSearchPath(outside, true);
  EXPECT_EQ(files_->fullPathForFilename("only.png"), outside + "/hd/only.png");
}

TEST_F(FileUtilsTest, SearchPathAndResolutionListsAreNormalised) {
  struct Case {
    Strings given;
    Strings expected;
  };
  // The empty entry stands for the root itself. It is appended only when the given list lacks it,
  // so {"", "x"} keeps it in first place, and a trailing slash is added only where there is none.
  const Case searchCases[] = {
      {{}, {""}},
      {{"", "x"}, {"", "x/"}},
      {{"x/", "/abs"}, {"x/", "/abs/", ""}},
  };
  for (const Case& c : searchCases) {
    files_->setSearchPaths(c.given);
    EXPECT_EQ(files_->getSearchPaths(), c.expected);
  }
  const Case resolutionCases[] = {
      {{"hd"}, {"hd/", ""}},
      {{"hd", ""}, {"hd/", ""}},
      {{}, {""}},
  };
  for (const Case& c : resolutionCases) {
    files_->setSearchResolutionsOrder(c.given);
    EXPECT_EQ(files_->getSearchResolutionsOrder(), c.expected);
  }
  // The root is put in front of relative entries only: "a" becomes "res/a/", "/abs/" stays as it
  // is, and the appended empty entry turns into "res/".
  files_->setDefaultResourceRootPath("res/");
  files_->setSearchPaths({"a", "/abs"});
  EXPECT_EQ(files_->getSearchPaths(), (Strings{"res/a/", "/abs/", "res/"}));
  files_->addSearchPath("b");
  files_->addSearchResolutionsOrder("sd", true);
  // Without the second argument an added path goes to the end, even behind the root entry; with
  // true, as for "sd", it goes to the front.
  EXPECT_EQ(files_->getSearchPaths().back(), "res/b/");
  EXPECT_EQ(files_->getSearchResolutionsOrder().front(), "sd/");
}

TEST_F(FileUtilsTest, AddingASearchPathKeepsCachedAnswersSettingDoesNot) {
  put("late.txt");
  put("front/late.txt");
  EXPECT_EQ(files_->fullPathForFilename("late.txt"), bundle_ + "/late.txt");
  files_->addSearchPath("front", true);
  // front/late.txt would now win a new search, but the name was cached by the first lookup and
  // adding a path leaves that entry in place. Setting the whole list below does drop it.
  EXPECT_EQ(files_->fullPathForFilename("late.txt"), bundle_ + "/late.txt");
  files_->setSearchPaths({"front"});
  EXPECT_EQ(files_->fullPathForFilename("late.txt"), bundle_ + "/front/late.txt");
}

TEST_F(FileUtilsTest, MissesAreNotCached) {
  EXPECT_EQ(files_->fullPathForFilename(""), "");
  // An absolute path comes back unchanged without a check that it exists, so a non-empty answer is
  // no proof of a file.
  EXPECT_EQ(files_->fullPathForFilename("/no/such/file"), "/no/such/file");
  EXPECT_EQ(files_->fullPathForFilename("later.txt"), "");
  EXPECT_TRUE(files_->getFullPathCache().empty());
  put("later/later.txt");
  // Adding a path does not clear the cache, so a remembered miss for later.txt would still be
  // returned here and the next line would fail.
  files_->addSearchPath("later");
  EXPECT_EQ(files_->fullPathForFilename("later.txt"), bundle_ + "/later/later.txt");
  EXPECT_FALSE(files_->isFileExist("nothing.txt"));
  EXPECT_TRUE(files_->isFileExist("later.txt"));
}

TEST_F(FileUtilsTest, TheLookupDictionaryAliasesNamesCachedUnderTheAlias) {
  put("b.png");
  files_->setFilenameLookupDictionary({{"a.png", gx::Value("b.png")}});
  EXPECT_EQ(files_->fullPathForFilename("a.png"), bundle_ + "/b.png");
  // The cache key is the name that was asked for, not the b.png it was mapped to.
  EXPECT_EQ(files_->getFullPathCache().count("a.png"), 1u);
  // The folder of the second argument is joined to the mapped name, with no look at the disk:
  // "/sheets/" and "b.png". In the next line "ui.plist" has no folder part, so the name comes back
  // alone.
  EXPECT_EQ(files_->fullPathFromRelativeFile("a.png", "/sheets/ui.plist"), "/sheets/b.png");
  EXPECT_EQ(files_->fullPathFromRelativeFile("c.png", "ui.plist"), "c.png");
}

TEST_F(FileUtilsTest, LookupDictionaryFilesApplyOnlyAtVersionOne) {
  put("real.txt");
  put("lookup_v2.plist", gxtest::readFile(gxtest::dataPath("files/lookup_v2.plist")));
  put("lookup_v1.plist", gxtest::readFile(gxtest::dataPath("files/lookup_v1.plist")));
  files_->loadFilenameLookupDictionaryFromFile("lookup_v2.plist");
  EXPECT_EQ(files_->fullPathForFilename("alias.txt"), "");
  files_->loadFilenameLookupDictionaryFromFile("lookup_v1.plist");
  EXPECT_EQ(files_->fullPathForFilename("alias.txt"), bundle_ + "/real.txt");
}

// ---------------------------------------------------------------------------
// Reading whole files
// ---------------------------------------------------------------------------

TEST_F(FileUtilsTest, ReadsWholeFilesAsTextAndData) {
  // The length must be given: built from the bare literal, the string would end at its zero byte
  // and hold only "ab".
  put("zero.txt", std::string("ab\0cd", 5));
  put("empty.txt", "");
  put("folder/inside.txt");
  EXPECT_EQ(files_->getStringFromFile("zero.txt"), "ab");
  gx::Data data = files_->getDataFromFile("zero.txt");
  ASSERT_EQ(data.getSize(), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data.getBytes()), 5), std::string("ab\0cd", 5));
  EXPECT_EQ(files_->getStringFromFile("empty.txt"), "");
  // An empty file and a missing one both give null data, so isNull() cannot tell them apart.
  EXPECT_TRUE(files_->getDataFromFile("empty.txt").isNull());
  EXPECT_TRUE(files_->getDataFromFile("missing.txt").isNull());
  EXPECT_TRUE(files_->getDataFromFile("").isNull());
  // A folder opens like a file on this system; its size is meaningless and must not be used.
  EXPECT_TRUE(files_->getDataFromFile(bundle_ + "/folder").isNull());
  EXPECT_EQ(files_->getStringFromFile("folder"), "");

  // Starts at -1 so that the 0 expected after the failed read below can only have been written by
  // getFileData.
  ssize_t size = -1;
  unsigned char* bytes = files_->getFileData("zero.txt", "rb", &size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 5);
  // The buffer belongs to the caller and is released with free(), not delete[].
  std::free(bytes);
  EXPECT_EQ(files_->getFileData("missing.txt", "rb", &size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(files_->getFileData(bundle_ + "/folder", "rb", &size), nullptr);
}

TEST_F(FileUtilsTest, FileSizes) {
  put("five.bin", "12345");
  EXPECT_EQ(files_->getFileSize("five.bin"), 5);
  EXPECT_EQ(files_->getFileSize(bundle_ + "/five.bin"), 5);
  // The two kinds of miss differ: a relative name that is not found reports 0, an absolute path
  // that does not exist reports -1.
  EXPECT_EQ(files_->getFileSize("missing.bin"), 0);
  EXPECT_EQ(files_->getFileSize(bundle_ + "/missing.bin"), -1);
}

// ---------------------------------------------------------------------------
// Folders
// ---------------------------------------------------------------------------

TEST_F(FileUtilsTest, CreatesRemovesAndRenames) {
  const std::string root = home_ + "/made";
  EXPECT_TRUE(files_->createDirectory(root + "/one/two/three"));
  EXPECT_TRUE(fs::is_directory(root + "/one/two/three"));
  EXPECT_TRUE(files_->isDirectoryExist(root + "/one/two"));
  EXPECT_TRUE(files_->createDirectory("bare"));  // no separator: nothing to create
  EXPECT_FALSE(fs::exists("bare"));

  put(root + "/one/file.txt");
  // A link inside the tree is removed as a link; what it points at survives.
  const std::string keep = gxtest::scratchDir("files_keep");
  put(keep + "/precious.txt");
  fs::create_directory_symlink(keep, root + "/one/two/link");
  // removeDirectory insists on the trailing slash: without it the call returns false and leaves
  // the tree untouched, as the next line checks.
  EXPECT_FALSE(files_->removeDirectory(root + "/one"));
  EXPECT_TRUE(fs::exists(root + "/one/file.txt"));
  EXPECT_TRUE(files_->removeDirectory(root + "/one/"));
  EXPECT_FALSE(fs::exists(root + "/one"));
  EXPECT_TRUE(fs::exists(keep + "/precious.txt"));

  put(root + "/a", "A");
  EXPECT_TRUE(files_->renameFile(root + "/", "a", "b"));
  EXPECT_EQ(gxtest::readFile(root + "/b"), "A");
  put(root + "da", "D");
  EXPECT_TRUE(files_->renameFile(root, "da", "db"));  // joined as given: <root>da → <root>db
  EXPECT_EQ(gxtest::readFile(root + "db"), "D");
  EXPECT_TRUE(files_->removeFile(root + "db"));
  EXPECT_FALSE(files_->removeFile(root + "db"));
}

TEST_F(FileUtilsTest, RelativeFoldersAreTheBundles) {
  put("levels/hd/one.json");
  EXPECT_TRUE(files_->isDirectoryExist("levels"));
  // A folder found by a relative name is cached under that name with the relative name as its
  // value, not with its full path.
  EXPECT_EQ(files_->getFullPathCache().at("levels"), "levels");
  EXPECT_FALSE(files_->isDirectoryExist("nowhere"));
  EXPECT_FALSE(files_->isDirectoryExist("levels/hd/one.json"));
}

TEST_F(FileUtilsTest, TheWritablePathIsTheSandboxDocumentsFolder) {
  const std::string writable = files_->getWritablePath();
  EXPECT_EQ(writable, home_ + "/Documents/");
  EXPECT_TRUE(fs::is_directory(writable));
  files_->setWritablePath(home_ + "/elsewhere");
  EXPECT_EQ(files_->getWritablePath(), home_ + "/elsewhere/");
}

// ---------------------------------------------------------------------------
// Zip members
// ---------------------------------------------------------------------------

struct Member {
  // Owns a buffer returned by getFileDataFromZip and frees it at scope end; free() accepts the
  // null of a failed read. A Member must not be copied, as both copies would free the same buffer,
  // and text() needs a successful read first.
  unsigned char* bytes = nullptr;
  ssize_t size = -1;
  ~Member() { std::free(bytes); }
  std::string text() const { return std::string(reinterpret_cast<char*>(bytes), size_t(size)); }
};

TEST_F(FileUtilsTest, ReadsZipMembers) {
  const std::string archive = gxtest::dataPath("files/archive.zip");
  Member readme;
  readme.bytes = files_->getFileDataFromZip(archive, "docs/readme.txt", &readme.size);
  ASSERT_NE(readme.bytes, nullptr);
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += "hello from inside a zip\n";
  EXPECT_EQ(readme.text(), expected);

  Member stored;
  stored.bytes = files_->getFileDataFromZip(archive, "stored.bin", &stored.size);
  ASSERT_EQ(stored.size, 256);
  // The member holds the values 0 to 255 in order, so a zero byte that ended the copy or a
  // translated line ending would show up. The size assertion above keeps the index inside the
  // buffer.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(stored.bytes[i], i);

  Member empty;  // found but empty: a buffer with no bytes, unlike a failure
  empty.bytes = files_->getFileDataFromZip(archive, "empty.txt", &empty.size);
  EXPECT_NE(empty.bytes, nullptr);
  EXPECT_EQ(empty.size, 0);
}

TEST_F(FileUtilsTest, BrokenZipInputsFailCleanly) {
  const std::string good = gxtest::readFile(gxtest::dataPath("files/archive.zip"));
  // A zip is opened through the directory and end record at its tail. Losing the last 30 bytes
  // destroys the end record, so the archive does not open although its first members are intact.
  const std::string truncated = put("truncated.zip", good.substr(0, good.size() - 30));
  const std::string cutData = put("cut_data.zip", good.substr(0, 60));
  const std::string notZip = put("not.zip", "this is not an archive at all, just text");
  struct Case {
    std::string archive;
    std::string member;
    const char* message;  // what the log must say, when the failure is worth a message
  };
  const std::string fixtures = gxtest::dataPath("files/");
  // A null message only means that the log is not checked; the result must still be a null buffer
  // and a size of 0.
  const Case cases[] = {
      {fixtures + "archive.zip", "missing.txt", nullptr},
      {fixtures + "archive.zip", "DOCS/readme.txt", nullptr},  // names match case-sensitively
      {fixtures + "archive.zip", "", nullptr},
      {fixtures + "short_member.zip", "docs/readme.txt", "is damaged"},
      {fixtures + "huge_member.zip", "docs/readme.txt", "declares 1073741824 bytes"},
      {fixtures + "stored_lies.zip", "stored.bin", "declares 4096 bytes"},
      {fixtures + "corrupt_member.zip", "docs/readme.txt", "is damaged"},
      {truncated, "docs/readme.txt", "cannot open"},
      {cutData, "docs/readme.txt", "cannot open"},
      {notZip, "docs/readme.txt", "cannot open"},
      {bundle_ + "/missing.zip", "docs/readme.txt", nullptr},
      {bundle_, "docs/readme.txt", nullptr},
      {"", "docs/readme.txt", nullptr},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so that a message logged by an earlier archive cannot satisfy a
    // later one.
    gxtest::LogCapture log;
    Member member;
    member.bytes = files_->getFileDataFromZip(c.archive, c.member, &member.size);
    EXPECT_EQ(member.bytes, nullptr) << c.archive << " : " << c.member;
    EXPECT_EQ(member.size, 0) << c.archive << " : " << c.member;
    if (c.message != nullptr) {
      EXPECT_TRUE(log.contains(c.message)) << c.archive << " : " << c.member;
    }
  }
}

TEST_F(FileUtilsTest, ZipMembersAboveTheInflateLimitFail) {
  // The readme expands to 20 lines of 24 bytes, 480 in all, which is well above 100. The limit is
  // shared by the whole process and has to be put back below, or later zip reads would fail too.
  gx::ZipUtils::setInflateLimit(100);
  Member readme;
  {
    gxtest::LogCapture log;
    readme.bytes =
        files_->getFileDataFromZip(gxtest::dataPath("files/archive.zip"), "docs/readme.txt", &readme.size);
    EXPECT_TRUE(log.contains("limit"));
  }
  gx::ZipUtils::setInflateLimit(gx::ZipUtils::kDefaultInflateLimit);
  EXPECT_EQ(readme.bytes, nullptr);
}

}  // namespace
