// The binary form of the editor's JSON documents, from files of tests/data/studio/cocobin.py
// (checked there against a hand-assembled file).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor-support/studio/CocoLoader.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

using studio::CocoLoader;
using studio::stExpCocoNode;

namespace {

// Binary mode keeps the bytes exactly as stored, with no newline translation. A file that does not
// open is not reported here: its stream iterators are at the end at once, so the result is an
// empty buffer and the caller's bind has to show the failure.
std::vector<char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string binjson(const std::string& name) {
  return gxtest::dataPath("studio/binjson/" + name);
}

// The child of `node` named `name`, or null.
const stExpCocoNode* member(const CocoLoader& loader, const stExpCocoNode* node, const char* name) {
  const stExpCocoNode* children = node->GetChildArray(&loader);
  // The count alone bounds the loop, so the null child array of a scalar or an empty array is
  // never indexed. Of two children with the same name the first is returned.
  for (int i = 0; i < node->GetChildNum(); ++i) {
    if (std::strcmp(children[i].GetName(&loader), name) == 0) return &children[i];
  }
  return nullptr;
}

// The numbers GetType gives, in the order of rapidjson::Type. True and false are two types, so a
// boolean's value is already known from its type.
enum Type { kNull = 0, kFalse = 1, kTrue = 2, kObject = 3, kArray = 4, kString = 5, kNumber = 6 };

TEST(CocoLoaderTest, TheHandAssembledFileReadsAsWritten) {
  // The buffer has to outlive every use of the nodes, because a stored body is not copied: names
  // and values point into these bytes.
  std::vector<char> file = readFile(binjson("hand.bin"));
  CocoLoader loader;
  ASSERT_TRUE(loader.ReadCocoBinBuff(file.data(), file.size()));
  const stExpCocoNode* root = loader.GetRootNode();
  EXPECT_EQ(root->GetType(&loader), kObject);
  EXPECT_STREQ(root->GetName(&loader), "Doc") << "an object without a key is named by its description";
  ASSERT_EQ(root->GetChildNum(), 2);
  const stExpCocoNode* children = root->GetChildArray(&loader);
  EXPECT_STREQ(children[0].GetName(&loader), "name");
  EXPECT_EQ(children[0].GetType(&loader), kString);
  EXPECT_STREQ(children[0].GetValue(&loader), "x");
  EXPECT_STREQ(children[1].GetName(&loader), "n");
  EXPECT_EQ(children[1].GetType(&loader), kNumber);
  EXPECT_STREQ(children[1].GetValue(&loader), "1");
  const char* value = children[0].GetValue(&loader);
  EXPECT_TRUE(value >= file.data() && value < file.data() + file.size()) << "a stored body is read in place";
}

TEST(CocoLoaderTest, EveryKindReadsTheSameStoredAndCompressed) {
  for (const char* name : {"kinds.bin", "kinds_z.bin"}) {
    SCOPED_TRACE(name);
    std::vector<char> file = readFile(binjson(name));
    CocoLoader loader;
    ASSERT_TRUE(loader.ReadCocoBinBuff(file.data(), file.size()));
    // The second call passes no bytes, yet it succeeds because the loader already holds a
    // document. The lookups below then show that the first document is still the one being read.
    ASSERT_TRUE(loader.ReadCocoBinBuff("", 0)) << "a bound loader stays bound";
    const stExpCocoNode* root = loader.GetRootNode();
    struct Case {
      const char* key;
      int type;
      const char* value;
    };
    // Every kind has a text value: booleans read "1" or "0", null reads as the empty string, and
    // objects and arrays give their own key.
    const Case cases[] = {
        {"name", kString, "kinds"}, {"count", kNumber, "3"}, {"ratio", kNumber, "0.5"}, {"on", kTrue, "1"},
        {"off", kFalse, "0"},       {"nothing", kNull, ""},  {"nullText", kString, ""},  // "null" text reads ""
        {"child", kObject, "child"}, {"list", kArray, "list"}, {"empty", kArray, "empty"},
    };
    for (const Case& c : cases) {
      const stExpCocoNode* node = member(loader, root, c.key);
      ASSERT_NE(node, nullptr) << c.key;
      EXPECT_EQ(node->GetType(&loader), c.type) << c.key;
      EXPECT_STREQ(node->GetValue(&loader), c.value) << c.key;
    }
    const stExpCocoNode* scalar = member(loader, root, "count");
    EXPECT_EQ(scalar->GetChildNum(), 0) << "a scalar has no children";
    EXPECT_EQ(scalar->GetChildArray(&loader), nullptr);

    const stExpCocoNode* child = member(loader, root, "child");
    ASSERT_EQ(child->GetChildNum(), 2);
    EXPECT_STREQ(member(loader, child, "inner")->GetValue(&loader), "deep");
    EXPECT_EQ(member(loader, child, "flag")->GetType(&loader), kTrue);

    const stExpCocoNode* list = member(loader, root, "list");
    ASSERT_EQ(list->GetChildNum(), 7);
    const stExpCocoNode* elements = list->GetChildArray(&loader);
    // Array elements are told apart by position, so this table has to follow the order in the
    // file. Index 5 is the object that "k" is looked up in below.
    const int elementTypes[] = {kNumber, kString, kTrue, kFalse, kNull, kObject, kArray};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(elements[i].GetType(&loader), elementTypes[i]) << "element " << i;
    EXPECT_STREQ(elements[1].GetValue(&loader), "two");
    EXPECT_STREQ(member(loader, &elements[5], "k")->GetValue(&loader), "7");
    EXPECT_EQ(member(loader, root, "empty")->GetChildArray(&loader), nullptr);
  }
}

TEST(CocoLoaderTest, BooleansAreDecidedByTheirText) {
  // The hand file's "n" member is a number; stored as a boolean its text decides.
  std::vector<char> file = readFile(binjson("hand.bin"));
  const size_t attributeLetter = CocoLoader::kHeaderSize + 12 + 8;  // the second key's type letter
  struct Case {
    char letter;
    char text;
    int type;
  };
  // The letter does not settle the type: 'P' gives false with '0' and true with '1'. The last case
  // shows that a digit other than '1' also counts as true.
  const Case cases[] = {{'O', '1', kTrue}, {'P', '0', kFalse}, {'P', '1', kTrue}, {'O', '7', kTrue}};
  // The last byte of the file ends the string, so the single character of the value is the one
  // before it.
  const size_t valueText = file.size() - 2;  // the "1" of "n"
  for (const Case& c : cases) {
    // Each case patches a fresh copy, so no change carries over from the case before.
    std::vector<char> changed = file;
    changed[attributeLetter] = c.letter;
    changed[valueText] = c.text;
    CocoLoader loader;
    ASSERT_TRUE(loader.ReadCocoBinBuff(changed.data(), changed.size()));
    EXPECT_EQ(loader.GetRootNode()->GetChildArray(&loader)[1].GetType(&loader), c.type) << c.letter << c.text;
  }
}

TEST(CocoLoaderTest, NestingUpToTheCapBinds) {
  std::vector<char> file = readFile(binjson("deep_ok.bin"));
  CocoLoader loader;
  ASSERT_TRUE(loader.ReadCocoBinBuff(file.data(), file.size()));
  const stExpCocoNode* node = loader.GetRootNode();
  int depth = 0;
  // Follows the first child down and counts the steps, not the nodes: the root is depth 0, so 100
  // means one hundred levels below it.
  while (node->GetChildNum() > 0) {
    node = node->GetChildArray(&loader);
    ++depth;
  }
  EXPECT_EQ(depth, 100);
}

// A compressed block larger than its stream can inflate to is refused before it is made (a few
// hundred bytes could otherwise have the loader take tens of megabytes), while a stream as
// dense as deflate gets still binds.
TEST(CocoLoaderTest, DeclaredBlockBeyondWhatItsStreamCanHoldIsRefusedUnmade) {
  {
    std::vector<char> file = readFile(binjson("high_ratio_z.bin"));
    CocoLoader loader;
    ASSERT_TRUE(loader.ReadCocoBinBuff(file.data(), file.size()));
    const stExpCocoNode* run = member(loader, loader.GetRootNode(), "run");
    ASSERT_NE(run, nullptr);
    // 1u << 20 is 1048576 characters. Reaching that length shows that the whole run was inflated,
    // not just its start.
    EXPECT_EQ(std::strlen(run->GetValue(&loader)), 1u << 20);
  }
  // Capturing starts after the good file has been read, so the messages checked below come from
  // the refused file alone.
  gxtest::LogCapture log;
  std::vector<char> file = readFile(binjson("corrupt/inflated_size_beyond_deflate.bin"));
  CocoLoader loader;
  EXPECT_FALSE(loader.ReadCocoBinBuff(file.data(), file.size()));
  EXPECT_TRUE(log.contains("is refused"));
  // Both checks are needed to tell the two refusals apart: the size has to be turned down up
  // front, not after an attempt to inflate that failed.
  EXPECT_FALSE(log.contains("does not inflate"));
}

TEST(CocoLoaderTest, CorruptFilesDoNotBind) {
  int files = 0;
  // Whatever is in the folder is tried, so a new corrupt file is covered without a change here.
  // Each gets its own loader, since one that is already bound would answer true.
  for (const auto& entry : std::filesystem::directory_iterator(binjson("corrupt"))) {
    std::vector<char> file = readFile(entry.path().string());
    CocoLoader loader;
    EXPECT_FALSE(loader.ReadCocoBinBuff(file.data(), file.size())) << entry.path();
    EXPECT_EQ(loader.GetRootNode(), nullptr);
    ++files;
  }
  // Without a lower bound on the count, an empty folder would let the loop pass without checking
  // anything.
  EXPECT_GE(files, 10);
  CocoLoader loader;
  EXPECT_FALSE(loader.ReadCocoBinBuff(nullptr, 0));
}

}  // namespace
