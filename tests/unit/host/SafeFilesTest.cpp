// Paths judged as the file system resolves them, files created without writing through a
// link or a second name that stands where they go, and work below a root that never follows
// a link on the way, reading as writing.
#include "host/SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TestData.h"

namespace {

namespace fs = std::filesystem;

// Opens the path as the system does, following links, so whether the name is a link has to be
// checked apart. A path that cannot be opened reads as empty text.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes over the file and closes it even after a short write. A null file counts as a failure,
// which lets a refused open be used straight as a false result; fclose is checked too, as buffered
// bytes may fail just there.
bool writeThrough(FILE* file, const std::string& text) {
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

// Every path under `folder` with its kind and a file's bytes.
std::string listing(const std::string& folder) {
  std::string text;
  // The iterator lists a link to a folder but does not go into it. Names, kinds and bytes all
  // enter the text, so a listing taken before and one taken after show whether anything was
  // changed.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    text += fs::relative(entry.path(), folder).string() + (entry.is_directory() ? "/" : " " + contentOf(entry.path().string())) + "\n";
  }
  return text;
}

TEST(SafeFilesTest, PathsAreJudgedAsTheFileSystemResolvesThem) {
  // Made canonical first: the expected results are built from base, and a link in the scratch path
  // itself would make them differ.
  const std::string base = fs::canonical(gxtest::scratchDir("safe_files_paths")).string();
  fs::create_directories(base + "/real/inner");
  fs::create_symlink(base + "/real", base + "/link");
  fs::create_symlink(base + "/real/inner", base + "/deep");
  struct Case {
    std::string path;
    std::string resolved;
  };
  // Parts are resolved from left to right. /deep leads to real/inner, so /deep/.. is real and not
  // base. A part that does not exist is kept by name and taken away again by a following "..". An
  // empty path gives an empty result, and so does one with a null byte; the explicit length 7
  // keeps that byte and what follows it in the string.
  const Case cases[] = {
      {base + "/real", base + "/real"},
      {base + "/real/", base + "/real"},
      {base + "//real///inner/", base + "/real/inner"},
      {base + "/./real/./inner/.", base + "/real/inner"},
      {base + "/real/inner/..", base + "/real"},
      {base + "/link", base + "/real"},
      {base + "/link/inner", base + "/real/inner"},
      {base + "/deep/..", base + "/real"},  // ".." after a link is the target's parent
      {base + "/missing/more", base + "/missing/more"},
      {base + "/missing/../link/", base + "/real"},
      {base + "/link/missing/../inner", base + "/real/inner"},
      {"/", "/"},
      {"/..", "/"},
      {"", ""},
      {std::string("/tmp\0/x", 7), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(host::resolvedPath(c.path), c.resolved);
  }
  // link/.. resolves to base, an ancestor of real/inner; /deep is the same folder as real/inner,
  // which counts too.
  EXPECT_TRUE(host::isSameOrAncestorOf(base + "/link/../", base + "/real/inner"));
  EXPECT_TRUE(host::isSameOrAncestorOf(base + "/deep", base + "/real/inner/"));
  EXPECT_FALSE(host::isSameOrAncestorOf(base + "/real/inner", base + "/real"));
  // rea is a prefix of real as text, but no folder above it: whole parts are compared.
  EXPECT_FALSE(host::isSameOrAncestorOf(base + "/rea", base + "/real"));
}

TEST(SafeFilesTest, AFileIsCreatedAnewInsteadOfThroughALinkOrASecondName) {
  const std::string base = gxtest::scratchDir("safe_files_open");
  const std::string target = base + "/target.txt";
  std::ofstream(target) << "the target";
  const std::string linked = base + "/linked.temp";
  fs::create_symlink(target, linked);
  const std::string hard = base + "/hard.temp";
  fs::create_hard_link(target, hard);
  const std::string partial = base + "/partial.temp";
  std::ofstream(partial) << "part one, ";
  fs::create_directories(base + "/folder.temp");

  // Append must not weaken the rule: a link or second name is replaced in both modes, and the
  // target's text is not carried over.
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "write");
    ASSERT_TRUE(writeThrough(host::openFileAnew(linked, append), "new bytes"));
    EXPECT_EQ(contentOf(target), "the target");
    // Checked apart from the content, since contentOf would follow a link that still stood here.
    EXPECT_FALSE(fs::is_symlink(linked));
    EXPECT_EQ(contentOf(linked), "new bytes");
    fs::remove(linked);
    fs::create_symlink(target, linked);
    ASSERT_TRUE(writeThrough(host::openFileAnew(hard, append), "new bytes"));
    EXPECT_EQ(contentOf(target), "the target");
    EXPECT_EQ(contentOf(hard), "new bytes");
    fs::remove(hard);
    fs::create_hard_link(target, hard);
    EXPECT_EQ(host::openFileAnew(base + "/folder.temp", append), nullptr);
    EXPECT_TRUE(fs::is_directory(base + "/folder.temp"));
  }
  // A plain file of one name is continued when asked, else started again.
  ASSERT_TRUE(writeThrough(host::openFileAnew(partial, true), "part two"));
  EXPECT_EQ(contentOf(partial), "part one, part two");
  ASSERT_TRUE(writeThrough(host::openFileAnew(partial, false), "again"));
  EXPECT_EQ(contentOf(partial), "again");
  EXPECT_TRUE(host::isPlainFile(partial));
  // The last round left linked as a link again; it is not plain although its target is.
  EXPECT_FALSE(host::isPlainFile(linked));
}

TEST(SafeFilesTest, WorkBelowARootNeverFollowsALinkOnTheWay) {
  const std::string base = gxtest::scratchDir("safe_files_below");
  const std::string root = base + "/root/";
  const std::string outside = base + "/outside";
  fs::create_directories(root);
  fs::create_directories(outside + "/inner/empty");
  std::ofstream(outside + "/kept.txt") << "the game's";
  std::ofstream(outside + "/inner/kept.txt") << "the game's too";
  std::ofstream(root + "mine.txt") << "the updater's";
  // Names under link/ reach into outside, a folder beside root.
  fs::create_directory_symlink(outside, root + "link");
  const std::string before = listing(outside);

  // Each acts through the link at "link/": each fails, and nothing behind the link changes.
  struct Case {
    const char* what;
    std::function<bool()> act;
  };
  // Each act answers true if it got through, so a listing that came back empty is turned into
  // false. The last case uses no link at all: it tries to leave root by "..".
  const Case cases[] = {
      {"remove a file", [&] { return host::removeFileBelow(root, "link/kept.txt"); }},
      {"remove a tree", [&] { return host::removeTreeBelow(root, "link/inner"); }},
      {"remove an empty folder", [&] { return host::removeEmptyFolderBelow(root, "link/inner/empty"); }},
      {"rename out", [&] { return host::renameBelow(root, "link/kept.txt", "taken.txt", true); }},
      {"rename in", [&] { return host::renameBelow(root, "mine.txt", "link/inner/new.txt", true); }},
      {"open anew", [&] { return writeThrough(host::openFileAnewBelow(root, "link/kept.txt", false), "x"); }},
      {"continue", [&] { return writeThrough(host::openFileAnewBelow(root, "link/kept.txt", true), "x"); }},
      {"create", [&] {
         host::NewFileBelow file;
         return file.create(root, "link/kept.txt") && file.commit();
       }},
      {"make folders", [&] { return host::openFolderBelow(root, "link/inner/made", true).valid(); }},
      {"stat", [&] {
         struct stat info;
         return host::statBelow(root, "link/kept.txt", &info);
       }},
      {"list", [&] { return !host::listFilesBelow(root, "link").empty(); }},
      {"list names", [&] { return !host::listNamesBelow(root, "link").empty(); }},
      {"read", [&] {
         std::string bytes;
         return host::readFileBelow(root, "link/kept.txt", 100, &bytes);
       }},
      {"open to add", [&] { return host::openFileBelow(root, "link/kept.txt", O_WRONLY | O_APPEND).valid(); }},
      {"flush", [&] { return host::syncBelow(root, "link/kept.txt"); }},
      {"write whole", [&] { return host::writeFileBelow(root, "link/kept.txt", "x", 1, 0644, true); }},
      {"climb out", [&] { return host::removeFileBelow(root, "../outside/kept.txt"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.act());
    EXPECT_EQ(listing(outside), before);
  }
  // The refused "rename in" must not lose its source either.
  EXPECT_EQ(contentOf(root + "mine.txt"), "the updater's");

  // Without a link on the way each does its work. A new file replaces a second name of
  // another file at its name; a removed tree takes a link in it as a name.
  fs::create_hard_link(outside + "/kept.txt", root + "second.txt");
  host::NewFileBelow file;
  // made/deep does not exist yet and create makes it; the same object then serves for a second
  // file once the first is committed.
  ASSERT_TRUE(file.create(root, "made/deep/second.txt"));
  ASSERT_TRUE(file.commit());
  ASSERT_TRUE(file.create(root, "second.txt"));
  // The bytes go to the new file's descriptor; second.txt shares its data with outside/kept.txt
  // until commit puts the new file at the name.
  ASSERT_EQ(::write(file.fd(), "new", 3), 3);
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(contentOf(root + "second.txt"), "new");
  EXPECT_TRUE(host::renameBelow(root, "mine.txt", "moved/to/mine.txt", true));
  EXPECT_EQ(contentOf(root + "moved/to/mine.txt"), "the updater's");
  // A link inside a tree to be removed: listFilesBelow leaves it out, and removeTreeBelow takes
  // the link away without entering outside, as the listing afterwards shows.
  fs::create_directory_symlink(outside, root + "moved/link");
  EXPECT_EQ(host::listFilesBelow(root, "moved"), std::vector<std::string>{"to/mine.txt"});
  EXPECT_TRUE(host::removeTreeBelow(root, "moved"));
  EXPECT_FALSE(fs::exists(root + "moved"));
  EXPECT_TRUE(host::removeTreeBelow(root, "moved"));  // nothing there: nothing to do
  EXPECT_EQ(listing(outside), before);
  // Nothing of a file dropped before its commit stays.
  {
    // Going out of scope without a commit is the case tested: neither dropped.txt nor a temporary
    // name may remain in root.
    host::NewFileBelow dropped;
    ASSERT_TRUE(dropped.create(root, "dropped.txt"));
  }
  EXPECT_EQ(host::listFilesBelow(root, "made"), std::vector<std::string>{"deep/second.txt"});
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(root)) left.push_back(entry.path().filename().string());
  // Directory order is unspecified, so the names are sorted before comparing.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"link", "made", "second.txt"}));
}

// What stands at the name read: only a regular file is read; a link there is not followed,
// and a pipe is refused at once instead of waiting for a writer. A whole write replaces a
// link at its name and gives the file exactly the permissions asked for.
TEST(SafeFilesTest, OnlyARegularFileAtTheNameIsReadAndAWholeWriteReplacesALink) {
  const std::string base = gxtest::scratchDir("safe_files_read");
  const std::string root = base + "/root/";
  fs::create_directories(root);
  std::ofstream(base + "/elsewhere.txt") << "the game's";
  std::ofstream(root + "plain.txt") << "plain bytes";
  fs::create_symlink(base + "/elsewhere.txt", root + "linked.txt");
  fs::create_directories(root + "folder");
  // The pipe has no writer: an open that waits for one would hang the test.
  ASSERT_EQ(::mkfifo((root + "pipe").c_str(), 0644), 0);
  struct Case {
    const char* name;
    size_t limit;
    bool read;
    int error;
  };
  // plain.txt holds 11 bytes, so a limit of 100 reads it and a limit of 5 fails with EFBIG instead
  // of giving the first 5.
  const Case cases[] = {
      {"plain.txt", 100, true, 0},   {"plain.txt", 5, false, EFBIG}, {"linked.txt", 100, false, ELOOP},
      {"pipe", 100, false, EINVAL},  {"folder", 100, false, EINVAL}, {"missing.txt", 100, false, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " up to " + std::to_string(c.limit));
    // Start values that a failed read must replace: the text has to come back empty, and errno
    // must not be left from an earlier call.
    std::string bytes = "before";
    errno = 0;
    EXPECT_EQ(host::readFileBelow(root, c.name, c.limit, &bytes), c.read);
    EXPECT_EQ(bytes, c.read ? "plain bytes" : "");
    if (!c.read) {
      EXPECT_EQ(errno, c.error);
    }
  }
  EXPECT_EQ(host::listNamesBelow(root, ""), (std::vector<std::string>{"folder", "linked.txt", "pipe", "plain.txt"}));
  EXPECT_TRUE(host::syncBelow(root, "plain.txt"));
  EXPECT_TRUE(host::syncBelow(root, "folder"));
  EXPECT_TRUE(host::syncBelow(root, ""));

  // With this mask an ordinary create would turn 0666 into 0644, so the 0666 found below shows
  // that the mask did not count.
  const mode_t previous = ::umask(022);
  ASSERT_TRUE(host::writeFileBelow(root, "linked.txt", "whole", 5, 0666, true));
  ::umask(previous);
  EXPECT_EQ(contentOf(base + "/elsewhere.txt"), "the game's");
  // symlink_status looks at the name itself, so a link left there would fail.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root + "linked.txt")));
  EXPECT_EQ(contentOf(root + "linked.txt"), "whole");
  EXPECT_EQ(fs::status(root + "linked.txt").permissions() & fs::perms::all, static_cast<fs::perms>(0666));
  // The same four names as before: the write left no temporary file.
  EXPECT_EQ(host::listNamesBelow(root, ""), (std::vector<std::string>{"folder", "linked.txt", "pipe", "plain.txt"}));
}

}  // namespace
