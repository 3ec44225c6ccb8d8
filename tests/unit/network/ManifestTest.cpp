// The hot-update manifest: the format's type rules and defaults, version equality, the diff,
// the resume list, search paths, recorded states and the saved file; the path rules that keep
// a manifest inside its folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "network/Manifest.h"
#include "platform/FileUtils.h"
#include "support/TestData.h"

namespace {

using gx::extension::Downloader;
using gx::extension::Manifest;
using State = Manifest::DownloadState;

// Binary mode keeps line endings as they are, which the byte comparison with a golden file needs.
// A file that cannot be opened yields an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so a parse
// that follows reads the complete text.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A manifest parsed from `json`, written into a fresh folder.
struct Parsed {
  // The name selects the scratch folder, so two manifests alive at once need different names, as
  // "left" and "right" below. The folder ends in a slash, so file names can be appended directly
  // and it compares equal to the manifest's root.
  explicit Parsed(const std::string& json, const std::string& name = "m") {
    folder = gxtest::scratchDir("manifest_" + name) + "/";
    writeFile(folder + "project.manifest", json);
    // Parsing is a separate step from construction, so a refused text still leaves an object whose
    // empty state can be examined.
    manifest = new Manifest();
    manifest->parse(folder + "project.manifest");
  }
  // Pairs with the new in the constructor and also runs when an ASSERT leaves the test early.
  ~Parsed() { manifest->release(); }
  std::string folder;
  Manifest* manifest;
};

TEST(ManifestTest, FieldsTakeTheirTypeRulesAndDefaults) {
  struct Case {
    const char* what;
    const char* json;
    std::string packageUrl;
    std::string key;  // the asset looked at
    std::string path;
    std::string md5;
    bool compressed;
    State state;
  };
  // A value of the wrong type falls back to its default and does not refuse the manifest: 3 or
  // "text" still makes an asset, the string "true" leaves compressed false, and 2.0 is not taken
  // as the integer state 2. A missing path becomes the asset's key. The package URL gains a slash
  // only if it is not empty and has none at its end.
  const Case cases[] = {
      {"slash added", R"({"packageUrl": "http://h/p", "assets": {"k": {"md5": "m"}}})", "http://h/p/", "k", "k", "m",
       false, State::ASSET_NOT_STARTED},
      {"slash kept", R"({"packageUrl": "http://h/p/", "assets": {"k": {"path": "d/f"}}})", "http://h/p/", "k", "d/f",
       "", false, State::ASSET_NOT_STARTED},
      {"empty url stays", R"({"packageUrl": "", "assets": {"k": 3}})", "", "k", "k", "", false,
       State::ASSET_NOT_STARTED},
      {"asset as a string", R"({"assets": {"k": "text"}})", "", "k", "k", "", false, State::ASSET_NOT_STARTED},
      {"compressed as a string", R"({"assets": {"k": {"compressed": "true"}}})", "", "k", "k", "", false,
       State::ASSET_NOT_STARTED},
      {"compressed true", R"({"assets": {"k": {"compressed": true}}})", "", "k", "k", "", true,
       State::ASSET_NOT_STARTED},
      {"state 2.0", R"({"assets": {"k": {"downloadState": 2.0}}})", "", "k", "k", "", false, State::ASSET_NOT_STARTED},
      {"state 2", R"({"assets": {"k": {"downloadState": 2}}})", "", "k", "k", "", false, State::ASSET_DONE},
      {"first key wins", R"({"assets": {"k": {"md5": "one"}, "k": {"md5": "two"}}})", "", "k", "k", "one", false,
       State::ASSET_NOT_STARTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Parsed parsed(c.json);
    ASSERT_TRUE(parsed.manifest->isLoaded());
    EXPECT_EQ(parsed.manifest->getPackageUrl(), c.packageUrl);
    const auto& assets = parsed.manifest->getAssets();
    // Asserted first because at() throws for a key that is not there.
    ASSERT_EQ(assets.count(c.key), 1u);
    const Manifest::Asset& asset = assets.at(c.key);
    EXPECT_EQ(asset.path, c.path);
    EXPECT_EQ(asset.md5, c.md5);
    EXPECT_EQ(asset.compressed, c.compressed);
    EXPECT_EQ(asset.downloadState, c.state);
  }
}

TEST(ManifestTest, VersionEqualityComparesTextAndGroupsInOrder) {
  struct Case {
    const char* what;
    const char* left;
    const char* right;
    bool equal;
  };
  // Equality is stricter than ordering: the texts must match and the groups must come in the same
  // document order, while assets play no part. A group version that is not a string reads as "0",
  // so 5 equals "0" here.
  const Case cases[] = {
      {"groups in opposite orders", R"({"version": "1", "groupVersions": {"a": "1", "b": "2"}})",
       R"({"version": "1", "groupVersions": {"b": "2", "a": "1"}})", false},
      {"1.0 against 1.00", R"({"version": "1.0"})", R"({"version": "1.00"})", false},
      {"same version, no groups, other assets", R"({"version": "3", "assets": {"x": {}}})",
       R"({"version": "3", "assets": {"y": {}}})", true},
      {"a number as group version reads 0", R"({"version": "1", "groupVersions": {"g": 5}})",
       R"({"version": "1", "groupVersions": {"g": "0"}})", true},
      {"a group version differs", R"({"version": "1", "groupVersions": {"g": "1"}})",
       R"({"version": "1", "groupVersions": {"g": "2"}})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both manifests are alive together, so each gets a folder of its own.
    Parsed left(c.left, "left");
    Parsed right(c.right, "right");
    EXPECT_EQ(left.manifest->versionEquals(right.manifest), c.equal);
  }
}

TEST(ManifestTest, VersionsCompareNumbersAsNumbers) {
  // As text "1.10" sorts before "1.9", but as numbers 10 is greater than 9. A trailing zero part
  // adds nothing, so "1.0" equals "1", although versionEquals tells "1.0" from "1.00". Parts that
  // are not numbers still have an order, with "a" before "b".
  EXPECT_LT(Manifest::compareVersions("1.9", "1.10"), 0);
  EXPECT_GT(Manifest::compareVersions("1.10", "1.9"), 0);
  EXPECT_EQ(Manifest::compareVersions("1.0", "1"), 0);
  EXPECT_LT(Manifest::compareVersions("1.0", "1.0.1"), 0);
  EXPECT_LT(Manifest::compareVersions("1.a", "1.b"), 0);
}

TEST(ManifestTest, DiffFindsAddedRemovedAndChangedByMd5Text) {
  Parsed older(R"({"assets": {"same": {"md5": "aa"}, "case": {"md5": "ab"}, "gone": {"md5": "cc"},
                   "moved": {"md5": "dd", "path": "one"}}})", "older");
  Parsed newer(R"({"assets": {"same": {"md5": "aa"}, "case": {"md5": "AB"}, "new": {"md5": "ee"},
                   "moved": {"md5": "dd", "path": "two"}}})", "newer");
  // The direction matters: the manifest called on is the old side and the argument the new one, so
  // "gone" is removed and "new" is added.
  const auto diff = older.manifest->genDiff(newer.manifest);
  // Two of the five keys give no entry: "same" is identical, and "moved" has a new path but the
  // same md5, which is the value compared. "ab" against "AB" counts as a change because the md5 is
  // compared as text.
  ASSERT_EQ(diff.size(), 3u);
  EXPECT_EQ(diff.at("case").type, Manifest::DiffKind::ASSET_CHANGED);
  // A changed entry carries the newer manifest's asset, the one that would have to be fetched.
  EXPECT_EQ(diff.at("case").asset.md5, "AB");
  EXPECT_EQ(diff.at("gone").type, Manifest::DiffKind::ASSET_REMOVED);
  EXPECT_EQ(diff.at("new").type, Manifest::DiffKind::ASSET_ADDED);
}

TEST(ManifestTest, ResumeListHoldsUnfinishedAssetsUnderTheRoot) {
  Parsed parsed(R"({"packageUrl": "http://h/", "assets": {"todo": {"path": "d/t"}, "half": {"downloadState": 1},
                    "done": {"downloadState": 2}}})");
  Downloader::DownloadUnits units;
  units["half"] = {"kept", "kept", "half", false};
  parsed.manifest->genResumeAssetsList(&units);
  ASSERT_EQ(units.size(), 2u);
  // The URL is the package URL plus the asset's path, not its key; the storage path is the
  // manifest's root plus that same path.
  EXPECT_EQ(units.at("todo").sourceUrl, "http://h/d/t");
  EXPECT_EQ(units.at("todo").storagePath, parsed.folder + "d/t");
  EXPECT_FALSE(units.at("todo").resumable);
  EXPECT_EQ(units.at("half").sourceUrl, "kept");  // an existing entry stays

  Downloader::DownloadUnits fresh;
  parsed.manifest->genResumeAssetsList(&fresh);
  EXPECT_TRUE(fresh.at("half").resumable);
  EXPECT_EQ(fresh.at("half").storagePath, parsed.folder + "half");
}

TEST(ManifestTest, RootIsTheFolderOfTheParsedFile) {
  Parsed parsed(R"({"version": "1"})");
  EXPECT_EQ(parsed.manifest->getManifestRoot(), parsed.folder);
  // A bare file name keeps the root the manifest had.
  auto* bare = new Manifest();
  // The name has no folder part to take a root from, and a new manifest's root is empty, so empty
  // is what remains.
  bare->parse("no-such-manifest-anywhere.json");
  EXPECT_EQ(bare->getManifestRoot(), "");
  bare->release();
}

TEST(ManifestTest, SearchPathsGoInFrontRootedAndInOrder) {
  Parsed parsed(R"({"searchPaths": ["a", "b/", 7]})");
  const std::string& root = parsed.folder;
  // The root comes first and the listed folders follow in reverse, since putting them in front one
  // after another turns the order round: root, then b/, then a/ ends as a/, b/, root. "a" gains
  // its slash, and 7 is skipped because it is not a string.
  EXPECT_EQ(parsed.manifest->getSearchPaths(), (std::vector<std::string>{root, root + "b/", root + "a/"}));

  auto* files = gx::FileUtils::getInstance();
  const std::vector<std::string> before = files->getSearchPaths();
  const std::string previous = gxtest::scratchDir("manifest_previous") + "/";
  // A known single entry stands in for the paths of a running game, so the test can see that they
  // stay behind the new ones.
  files->setSearchPaths({previous});
  parsed.manifest->prependSearchPaths();
  std::vector<std::string> paths = files->getSearchPaths();
  // The min keeps resize from growing a shorter list, which would pad it with empty strings.
  paths.resize(std::min<size_t>(paths.size(), 4));  // the file utilities keep their default root last
  EXPECT_EQ(paths, (std::vector<std::string>{root + "a/", root + "b/", root, previous}));
  // The file utilities are shared by the whole process, so the earlier paths go back for the tests
  // that follow.
  files->setSearchPaths(before);
}

TEST(ManifestTest, UnreadableFilesUnloadALoadedManifest) {
  Parsed parsed(R"({"version": "1", "assets": {"k": {}}})");
  ASSERT_TRUE(parsed.manifest->isLoaded());
  const std::string path = parsed.folder + "project.manifest";
  // "[1, 2]" and "\"text\"" are valid JSON but not objects, the empty text is no document, and the
  // third has a trailing comma. The same manifest object parses each of them, so nothing from the
  // version and asset it first held may survive.
  for (const char* text : {"[1, 2]", "", "{\"version\": \"1\",}", "\"text\""}) {
    SCOPED_TRACE(text);
    writeFile(path, text);
    parsed.manifest->parse(path);
    EXPECT_FALSE(parsed.manifest->isLoaded());
    EXPECT_FALSE(parsed.manifest->isVersionLoaded());
    EXPECT_TRUE(parsed.manifest->getAssets().empty());
    EXPECT_EQ(parsed.manifest->getVersion(), "");
  }
  // A file that does not exist ends in the same unloaded state as one that cannot be parsed.
  parsed.manifest->parse(parsed.folder + "missing.manifest");
  EXPECT_FALSE(parsed.manifest->isVersionLoaded());
}

TEST(ManifestTest, PathsThatLeaveTheFolderRefuseTheManifest) {
  // One bad entry refuses the whole manifest, even next to a good one such as "ok". Keys are
  // checked too, because a key serves as the path when none is given. The doubled backslashes are
  // JSON escapes for a\..\b, so a backslash counts as a separator. "a/../../b" goes down one level
  // and up two, which ends outside.
  const char* cases[] = {
      R"({"version": "1", "assets": {"k": {"path": "../outside"}}})",
      R"({"version": "1", "assets": {"k": {"path": "/abs"}}})",
      R"({"version": "1", "assets": {"k": {"path": "a\\..\\b"}}})",
      R"({"version": "1", "assets": {"../k": {}}})",
      R"({"version": "1", "searchPaths": ["ok", "/etc/"]})",
      R"({"version": "1", "searchPaths": ["a/../../b"]})",
  };
  for (const char* json : cases) {
    SCOPED_TRACE(json);
    Parsed parsed(json);
    EXPECT_FALSE(parsed.manifest->isLoaded());
    // The version is dropped as well, so a refused manifest cannot take part in a version
    // comparison.
    EXPECT_FALSE(parsed.manifest->isVersionLoaded());
    EXPECT_TRUE(parsed.manifest->getAssets().empty());
  }
  // This path stays inside the folder and is refused for its length alone.
  const std::string longPath(600, 'n');
  Parsed tooLong(R"({"assets": {"k": {"path": ")" + longPath + R"("}}})");
  EXPECT_FALSE(tooLong.manifest->isLoaded());
}

TEST(ManifestTest, VersionFileReadsOnlyTheVersionPart) {
  Parsed parsed(R"({"version": "2", "remoteManifestUrl": "m", "remoteVersionUrl": "v", "engineVersion": "e",
                    "packageUrl": "p", "assets": {"k": {}}})");
  auto* version = new Manifest();
  // The file is a complete manifest, so what stays empty below was passed over by parseVersion and
  // not absent from the text.
  version->parseVersion(parsed.folder + "project.manifest");
  EXPECT_TRUE(version->isVersionLoaded());
  // The two flags are separate: the version part alone does not make a manifest loaded.
  EXPECT_FALSE(version->isLoaded());
  EXPECT_EQ(version->getVersion(), "2");
  EXPECT_EQ(version->getManifestFileUrl(), "m");
  EXPECT_EQ(version->getVersionFileUrl(), "v");
  EXPECT_EQ(version->getEngineVersion(), "e");
  EXPECT_EQ(version->getPackageUrl(), "");
  EXPECT_TRUE(version->getAssets().empty());
  version->release();
}

TEST(ManifestTest, OversizedFilesAreRefusedBeforeParsing) {
  const std::string folder = gxtest::scratchDir("manifest_big") + "/";
  {
    // The inner block closes the stream, so the whole file is on disk before the manifest opens
    // it.
    std::ofstream out(folder + "big.manifest", std::ios::binary);
    out << "{\"version\": \"1\", \"pad\": \"";
    // The padding alone is as long as the limit, so the text around it takes the file over. The
    // JSON is otherwise valid, which leaves the size as the reason for the refusal.
    out << std::string(static_cast<size_t>(Manifest::kMaxFileBytes), 'x');
    out << "\"}";
  }
  auto* manifest = new Manifest(folder + "big.manifest");
  EXPECT_FALSE(manifest->isVersionLoaded());
  manifest->release();
}

TEST(ManifestTest, RecordedStatesAreSavedIntoTheDocumentAsRead) {
  // The input is copied into a scratch folder through Parsed, so the shared data file stays as it
  // is.
  const std::string input = readFile(gxtest::dataPath("hotupdate/saved/input.manifest"));
  Parsed parsed(input);
  ASSERT_TRUE(parsed.manifest->isLoaded());
  parsed.manifest->setAssetDownloadState("plain", State::ASSET_DONE);        // gains the member last
  parsed.manifest->setAssetDownloadState("stated", State::ASSET_IN_PROGRESS);  // overwritten in place
  parsed.manifest->setAssetDownloadState("absent", State::ASSET_DONE);        // nothing at all
  // A recorded state shows in the asset at once, before anything is saved.
  EXPECT_EQ(parsed.manifest->getAssets().at("plain").downloadState, State::ASSET_DONE);
  // Recording a state for an unknown key must not create an asset.
  EXPECT_EQ(parsed.manifest->getAssets().count("absent"), 0u);
  const std::string saved = parsed.folder + "saved.manifest";
  ASSERT_TRUE(parsed.manifest->saveToFile(saved));
  // The comparison is byte for byte, so the order of members and the formatting count as well as
  // the values.
  EXPECT_EQ(readFile(saved), readFile(gxtest::dataPath("hotupdate/saved/saved.golden")));
}

}  // namespace
