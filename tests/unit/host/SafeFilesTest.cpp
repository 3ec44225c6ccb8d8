// Paths judged as the file system resolves them, and files created without writing through
// a link or a second name that stands where they go.
#include "host/SafeFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/TestData.h"

namespace {

namespace fs = std::filesystem;

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool writeThrough(FILE* file, const std::string& text) {
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

TEST(SafeFilesTest, PathsAreJudgedAsTheFileSystemResolvesThem) {
  const std::string base = fs::canonical(gxtest::scratchDir("safe_files_paths")).string();
  fs::create_directories(base + "/real/inner");
  fs::create_symlink(base + "/real", base + "/link");
  fs::create_symlink(base + "/real/inner", base + "/deep");
  struct Case {
    std::string path;
    std::string resolved;
  };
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
  EXPECT_TRUE(host::isSameOrAncestorOf(base + "/link/../", base + "/real/inner"));
  EXPECT_TRUE(host::isSameOrAncestorOf(base + "/deep", base + "/real/inner/"));
  EXPECT_FALSE(host::isSameOrAncestorOf(base + "/real/inner", base + "/real"));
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

  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "write");
    ASSERT_TRUE(writeThrough(host::openFileAnew(linked, append), "new bytes"));
    EXPECT_EQ(contentOf(target), "the target");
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
  EXPECT_FALSE(host::isPlainFile(linked));
}

}  // namespace
