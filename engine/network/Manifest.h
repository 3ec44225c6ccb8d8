// The in-memory form of a hot-update manifest: the version of the whole content and of each
// group, where the next manifest and version file are published, the base URL of the
// downloads, every downloadable file (asset) with its fingerprint and path, and the folders
// to put in front of the search paths. One format serves the bundled manifest, the remote
// one and the short version file (of which only the version part is read).
//
// The parsed JSON document is kept: what is saved is the document as it was read, with the
// recorded download states written into it. Manifests are outside data: a file over 16 MiB
// is refused before parsing (a manifest below a storage folder is read without following a
// link, at its name or on its way), the parser never recurses, and an asset path or search path that
// could leave the manifest's folder (absolute, "..", a backslash, NUL, 512 bytes or more)
// makes the whole manifest fail to load.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>

#include "base/Ref.h"
#include "network/Downloader.h"

namespace gx {

class FileUtils;

namespace extension {

class Manifest : public Ref {
 public:
  enum class DownloadState : int32_t {
    ASSET_NOT_STARTED = 0,
    ASSET_IN_PROGRESS = 1,
    ASSET_DONE = 2,
  };

  struct Asset {
    std::string md5;
    std::string path;
    bool compressed = false;
    DownloadState downloadState = DownloadState::ASSET_NOT_STARTED;
  };

  enum class DiffKind : int32_t {
    ASSET_ADDED = 0,
    ASSET_REMOVED = 1,
    ASSET_CHANGED = 2,
  };

  struct AssetDiff {
    Asset asset;
    DiffKind type;
  };

  // The largest manifest or version file read.
  static constexpr long kMaxFileBytes = 16L * 1024 * 1024;

  explicit Manifest(const std::string& manifestUrl = "");
  ~Manifest() override = default;

  void parse(const std::string& path);
  void parseVersion(const std::string& path);
  // The same for a file below a storage folder, `root` + `relative`, read through
  // host/SafeFiles' no-follow primitive: a link at its name or at a folder on its way is not
  // followed, and the manifest does not load. The manifest root is the file's folder.
  void parseBelow(const std::string& root, const std::string& relative);
  void parseVersionBelow(const std::string& root, const std::string& relative);

  bool isVersionLoaded() const { return _versionLoaded; }
  bool isLoaded() const { return _loaded; }

  bool versionEquals(const Manifest* other) const;
  // Part by part, numbers as numbers ("1.10" is newer than "1.9"); a part that is not a
  // number compares as text. Negative, 0 or positive as a is older, equal or newer than b.
  static int compareVersions(const std::string& a, const std::string& b);

  const std::string& getVersion() const { return _version; }
  const std::string& getPackageUrl() const { return _packageUrl; }
  const std::string& getManifestFileUrl() const { return _remoteManifestUrl; }
  const std::string& getVersionFileUrl() const { return _remoteVersionUrl; }
  const std::string& getEngineVersion() const { return _engineVersion; }
  const std::string& getManifestRoot() const { return _manifestRoot; }
  const std::vector<std::string>& getGroups() const { return _groups; }
  const std::unordered_map<std::string, std::string>& getGroupVersions() const { return _groupVer; }
  const std::unordered_map<std::string, Asset>& getAssets() const { return _assets; }

  // This manifest is the older one.
  std::unordered_map<std::string, AssetDiff> genDiff(const Manifest* newer) const;
  // Every asset not done, as a download unit (an existing entry stays).
  void genResumeAssetsList(Downloader::DownloadUnits* units) const;

  std::vector<std::string> getSearchPaths() const;
  void prependSearchPaths();

  void setAssetDownloadState(const std::string& key, const DownloadState& state);
  // Pretty-printed with 4 spaces and a final newline, written to a temporary file, synced and
  // renamed over `path`. False when it could not be written.
  bool saveToFile(const std::string& path);
  // The same as `root` + `relative`, through the no-follow primitive; without `durable` the
  // write is whole across a kill but not flushed to disk (a save of progress, many a minute).
  bool saveBelow(const std::string& root, const std::string& relative, bool durable = true);

 private:
  void loadJson(const std::string& path);
  // Reads `root` + `relative` as loadJson reads a path.
  void loadJsonBelow(const std::string& root, const std::string& relative);
  // Parses `text` into the kept document, after the manifest is emptied.
  void loadText(const std::string& text);
  void setRootFrom(const std::string& path);
  void loadVersion(const rapidjson::Document& json);
  void loadManifest(const rapidjson::Document& json);
  Asset parseAsset(const std::string& key, const rapidjson::Value& json) const;
  void clear();
  // The entries of search paths with their "/" and the root in front.
  std::vector<std::string> rootedSearchPaths() const;

  bool _versionLoaded = false;
  bool _loaded = false;
  FileUtils* _fileUtils;               // the singleton, taken at construction
  std::string _manifestRoot;           // the folder of the parsed file, with its separator
  std::string _packageUrl;
  std::string _remoteManifestUrl;
  std::string _remoteVersionUrl;
  std::string _version;
  std::vector<std::string> _groups;                         // in document order
  std::unordered_map<std::string, std::string> _groupVer;   // name → version
  std::string _engineVersion;
  std::unordered_map<std::string, Asset> _assets;
  std::vector<std::string> _searchPaths;  // as written in the file
  rapidjson::Document _json;              // the document as read, with the recorded states
};

}  // namespace extension
}  // namespace gx
