/*
 * Reads an update manifest from JSON, compares it with another one, and lists what to download.
 * Each parse method first empties the old contents through loadText, then copies members of the
 * JSON document into fields: the version part alone, or the version part followed by assets and
 * search paths. The document is kept beside the fields because saving writes the document, not the
 * fields. A change that should survive a save therefore has to reach both, as
 * setAssetDownloadState does.
 */
#include "network/Manifest.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "host/Log.h"
#include "host/SafeFiles.h"
#include "network/UpdateFiles.h"
#include "platform/FileUtils.h"

namespace gx {
namespace extension {

namespace {

constexpr const char* kRemoteManifestUrl = "remoteManifestUrl";
constexpr const char* kRemoteVersionUrl = "remoteVersionUrl";
constexpr const char* kVersion = "version";
constexpr const char* kGroupVersions = "groupVersions";
constexpr const char* kEngineVersion = "engineVersion";
constexpr const char* kPackageUrl = "packageUrl";
constexpr const char* kAssets = "assets";
constexpr const char* kSearchPaths = "searchPaths";
constexpr const char* kMd5 = "md5";
constexpr const char* kPath = "path";
constexpr const char* kCompressed = "compressed";
constexpr const char* kDownloadState = "downloadState";

std::string stringMember(const rapidjson::Value& object, const char* key) {
  auto it = object.FindMember(key);
  // A missing member and one of another type both read as empty, so a manifest with gaps still
  // loads.
  if (it == object.MemberEnd() || !it->value.IsString()) return "";
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

std::string nameOf(const rapidjson::Value& name) { return std::string(name.GetString(), name.GetStringLength()); }

std::string withSlash(std::string path) {
  // An empty path stays empty; adding a slash would turn it into the file system's root.
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// The leading number of a version part, or -1 when it starts with none.
bool numericPart(const std::string& part, unsigned long long* value) {
  // Eighteen digits always fit in 64 bits, so the conversion below cannot overflow. Longer parts,
  // and parts with a sign or a letter, are left to the text comparison.
  if (part.empty() || part.size() > 18) return false;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
  }
  *value = std::strtoull(part.c_str(), nullptr, 10);
  return true;
}

std::vector<std::string> splitParts(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    // Empty parts are kept: "1..2" gives "1", "" and "2", and an empty text gives one empty part.
    parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

}  // namespace

Manifest::Manifest(const std::string& manifestUrl) : _fileUtils(FileUtils::getInstance()) {
  if (!manifestUrl.empty()) parse(manifestUrl);
}

void Manifest::loadText(const std::string& text) {
  // Clearing comes before the parse, so a missing or broken file leaves an empty manifest rather
  // than the previous one. loadVersion relies on this too, as it appends to the group list.
  clear();
  _json.SetNull();
  if (text.empty()) return;
  // The iterative parser keeps its nesting on the heap, so deeply nested input cannot exhaust the
  // call stack.
  _json.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
  // Setting the document back to null lets the parse methods test only whether it is an object.
  if (_json.HasParseError()) _json.SetNull();
}

void Manifest::loadJson(const std::string& path) {
  if (!_fileUtils->isFileExist(path)) {
    loadText("");
    return;
  }
  // Checked before reading, so an oversized file is never brought into memory.
  if (_fileUtils->getFileSize(path) > kMaxFileBytes) {
    host::log("Manifest: %s is larger than %ld bytes, not read", path.c_str(), kMaxFileBytes);
    loadText("");
    return;
  }
  loadText(_fileUtils->getStringFromFile(path));
}

void Manifest::loadJsonBelow(const std::string& root, const std::string& relative) {
  std::string text;
  // Only the size limit gets a log line; after any other failure the parse goes on silently.
  if (!host::readFileBelow(root, relative, static_cast<size_t>(kMaxFileBytes), &text) && errno == EFBIG) {
    host::log("Manifest: %s%s is larger than %ld bytes, not read", root.c_str(), relative.c_str(), kMaxFileBytes);
  }
  loadText(text);
}

void Manifest::setRootFrom(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  // "a/b/project.manifest" gives the root "a/b/". A bare file name leaves the root as it was.
  if (separator != std::string::npos) _manifestRoot = path.substr(0, separator + 1);
}

void Manifest::parse(const std::string& path) {
  loadJson(path);
  if (!_json.IsObject()) return;
  setRootFrom(path);
  loadManifest(_json);
}

void Manifest::parseVersion(const std::string& path) {
  loadJson(path);
  // The manifest root and the loaded flag stay untouched here; only a full parse sets them.
  if (_json.IsObject()) loadVersion(_json);
}

void Manifest::parseBelow(const std::string& root, const std::string& relative) {
  loadJsonBelow(root, relative);
  if (!_json.IsObject()) return;
  // The two are joined as they stand, so root has to end with its separator.
  setRootFrom(root + relative);
  loadManifest(_json);
}

void Manifest::parseVersionBelow(const std::string& root, const std::string& relative) {
  loadJsonBelow(root, relative);
  if (_json.IsObject()) loadVersion(_json);
}

void Manifest::loadVersion(const rapidjson::Document& json) {
  _remoteManifestUrl = stringMember(json, kRemoteManifestUrl);
  _remoteVersionUrl = stringMember(json, kRemoteVersionUrl);
  _version = stringMember(json, kVersion);
  auto groups = json.FindMember(kGroupVersions);
  if (groups != json.MemberEnd() && groups->value.IsObject()) {
    for (auto& member : groups->value.GetObject()) {
      const std::string name = nameOf(member.name);
      // The list keeps the file's order, which versionEquals compares; the map serves lookups by
      // name. A group whose version is not a string counts as version "0".
      _groups.push_back(name);
      const std::string version = member.value.IsString() ? nameOf(member.value) : "0";
      _groupVer.emplace(name, version);
    }
  }
  _engineVersion = stringMember(json, kEngineVersion);
  _versionLoaded = true;
}

void Manifest::loadManifest(const rapidjson::Document& json) {
  // Sets the version flag first, so that the clear calls below also empty the version fields when
  // a path is refused.
  loadVersion(json);
  auto package = json.FindMember(kPackageUrl);
  if (package != json.MemberEnd() && package->value.IsString()) _packageUrl = withSlash(nameOf(package->value));

  auto assets = json.FindMember(kAssets);
  if (assets != json.MemberEnd() && assets->value.IsObject()) {
    for (auto& member : assets->value.GetObject()) {
      const std::string key = nameOf(member.name);
      Asset asset = parseAsset(key, member.value);
      // An asset path is stored under the storage folder: one that leaves it spoils the file.
      if (!update_files::isContainedPath(asset.path)) {
        host::log("Manifest: the asset \"%s\" has a path outside its folder; the manifest is not loaded", key.c_str());
        _loaded = true;  // so that clear empties the assets too
        clear();
        return;
      }
      // When the file repeats a key, the first entry stays.
      _assets.emplace(key, std::move(asset));
    }
  }
  auto paths = json.FindMember(kSearchPaths);
  if (paths != json.MemberEnd() && paths->value.IsArray()) {
    for (auto& entry : paths->value.GetArray()) {
      if (!entry.IsString()) continue;
      const std::string path = nameOf(entry);
      // An empty search path is accepted; it stands for the manifest root itself.
      if (!path.empty() && !update_files::isContainedPath(path)) {
        host::log("Manifest: the search path \"%s\" is outside its folder; the manifest is not loaded", path.c_str());
        _loaded = true;  // so that clear empties the assets too
        clear();
        return;
      }
      _searchPaths.push_back(path);
    }
  }
  _loaded = true;
}

Manifest::Asset Manifest::parseAsset(const std::string& key, const rapidjson::Value& json) const {
  Asset asset;
  // The key is the path unless a "path" string replaces it, so an entry that is not an object
  // still names a file.
  asset.path = key;
  if (!json.IsObject()) return asset;
  auto md5 = json.FindMember(kMd5);
  if (md5 != json.MemberEnd() && md5->value.IsString()) asset.md5 = nameOf(md5->value);
  auto path = json.FindMember(kPath);
  if (path != json.MemberEnd() && path->value.IsString()) asset.path = nameOf(path->value);
  auto compressed = json.FindMember(kCompressed);
  asset.compressed = compressed != json.MemberEnd() && compressed->value.IsBool() && compressed->value.GetBool();
  auto state = json.FindMember(kDownloadState);
  // Picks up the state that setAssetDownloadState put into a saved manifest, which is how an
  // interrupted update knows where it stood.
  if (state != json.MemberEnd() && state->value.IsInt()) {
    asset.downloadState = static_cast<DownloadState>(state->value.GetInt());
  }
  return asset;
}

void Manifest::clear() {
  // The flags tell which part was filled: after a version-only parse there are no assets or search
  // paths to empty. The manifest root is kept.
  if (_versionLoaded || _loaded) {
    _groups.clear();
    _groupVer.clear();
    _remoteManifestUrl.clear();
    _remoteVersionUrl.clear();
    _version.clear();
    _engineVersion.clear();
    _versionLoaded = false;
  }
  if (_loaded) {
    _assets.clear();
    _searchPaths.clear();
    _loaded = false;
  }
}

bool Manifest::versionEquals(const Manifest* other) const {
  if (other == nullptr || _version != other->_version) return false;
  if (_groups.size() != other->_groups.size()) return false;
  for (size_t i = 0; i < _groups.size(); ++i) {
    const std::string& name = _groups[i];
    // Order counts: groups A, B and B, A are different even with equal versions.
    if (name != other->_groups[i]) return false;
    auto mine = _groupVer.find(name);
    auto theirs = other->_groupVer.find(name);
    if (mine == _groupVer.end() || theirs == other->_groupVer.end() || mine->second != theirs->second) return false;
  }
  return true;
}

// Compares part by part and returns -1, 0 or 1. Numbers compare by value, so "1.10" is newer than
// "1.9". If either part is not a plain number, both compare as text: "1.0.beta" against "1.0" sets
// "beta" against the filled-in "0" and comes out newer.
int Manifest::compareVersions(const std::string& a, const std::string& b) {
  const std::vector<std::string> left = splitParts(a);
  const std::vector<std::string> right = splitParts(b);
  const size_t parts = std::max(left.size(), right.size());
  for (size_t i = 0; i < parts; ++i) {
    // The shorter version is filled with zeros, which makes "1.2" equal to "1.2.0". An empty
    // version still has one empty part, which sorts before "0".
    const std::string l = i < left.size() ? left[i] : "0";
    const std::string r = i < right.size() ? right[i] : "0";
    unsigned long long ln = 0;
    unsigned long long rn = 0;
    if (numericPart(l, &ln) && numericPart(r, &rn)) {
      if (ln != rn) return ln < rn ? -1 : 1;
      continue;
    }
    const int text = l.compare(r);
    if (text != 0) return text < 0 ? -1 : 1;
  }
  return 0;
}

// Needs a non-null newer manifest. Two passes are made: the first over the old assets finds
// removed and changed ones, the second over the newer assets finds added ones. The checksum alone
// decides whether an asset changed.
std::unordered_map<std::string, Manifest::AssetDiff> Manifest::genDiff(const Manifest* newer) const {
  std::unordered_map<std::string, AssetDiff> diff;
  const auto& newerAssets = newer->getAssets();
  for (const auto& [key, asset] : _assets) {
    auto found = newerAssets.find(key);
    if (found == newerAssets.end()) {
      // A removed asset carries the old entry, as the newer manifest has none; changed and added
      // ones carry the newer entry, whose path and checksum the download needs.
      diff.emplace(key, AssetDiff{asset, DiffKind::ASSET_REMOVED});
    } else if (found->second.md5 != asset.md5) {
      diff.emplace(key, AssetDiff{found->second, DiffKind::ASSET_CHANGED});
    }
  }
  for (const auto& [key, asset] : newerAssets) {
    if (_assets.find(key) == _assets.end()) diff.emplace(key, AssetDiff{asset, DiffKind::ASSET_ADDED});
  }
  return diff;
}

void Manifest::genResumeAssetsList(Downloader::DownloadUnits* units) const {
  for (const auto& [key, asset] : _assets) {
    // Finished assets are left out, so a resumed update fetches only the rest.
    if (asset.downloadState == DownloadState::ASSET_DONE) continue;
    Downloader::DownloadUnit unit;
    unit.sourceUrl = _packageUrl + asset.path;
    // With the root "up/" and the path "img/a.png" the file goes to "up/img/a.png". The plain
    // joining works because the root ends with a separator.
    unit.storagePath = _manifestRoot + asset.path;
    unit.requestId = key;
    // Only an asset whose download had begun may continue a partial file; the others start afresh.
    unit.resumable = asset.downloadState == DownloadState::ASSET_IN_PROGRESS;
    // The key is also the request id, which leads a download result back to its asset. A unit
    // already in the map under that key is not replaced.
    units->emplace(key, unit);
  }
}

std::vector<std::string> Manifest::rootedSearchPaths() const {
  std::vector<std::string> rooted;
  for (const std::string& path : _searchPaths) rooted.push_back(_manifestRoot + withSlash(path));
  return rooted;
}

std::vector<std::string> Manifest::getSearchPaths() const {
  std::vector<std::string> paths{_manifestRoot};
  const std::vector<std::string> rooted = rootedSearchPaths();
  // Reversed on purpose of order: for the root "r/" and the paths a, b this gives "r/", "r/b/",
  // "r/a/". Putting each in front of a list in turn ends with "r/a/", "r/b/", "r/", the order
  // prependSearchPaths produces.
  paths.insert(paths.end(), rooted.rbegin(), rooted.rend());
  return paths;
}

void Manifest::prependSearchPaths() {
  std::vector<std::string> paths = _fileUtils->getSearchPaths();
  // The root goes in first and the manifest's paths in front of it, so these are searched before
  // the root, and both before the paths already set.
  paths.insert(paths.begin(), _manifestRoot);
  const std::vector<std::string> rooted = rootedSearchPaths();
  paths.insert(paths.begin(), rooted.begin(), rooted.end());
  _fileUtils->setSearchPaths(paths);
}

void Manifest::setAssetDownloadState(const std::string& key, const DownloadState& state) {
  auto found = _assets.find(key);
  if (found == _assets.end()) return;
  // The field serves this run, for instance genResumeAssetsList; the document below is what a save
  // writes. Nothing reaches the disk until one of the save methods is called.
  found->second.downloadState = state;
  if (!_json.IsObject()) return;
  auto assets = _json.FindMember(kAssets);
  if (assets == _json.MemberEnd() || !assets->value.IsObject()) return;
  for (auto& member : assets->value.GetObject()) {
    if (nameOf(member.name) != key || !member.value.IsObject()) continue;
    auto existing = member.value.FindMember(kDownloadState);
    if (existing != member.value.MemberEnd() && existing->value.IsInt()) {
      existing->value.SetInt(static_cast<int>(state));
    } else {
      // Name and value use the document's own allocator, since the document owns them once they
      // are added.
      rapidjson::Value name(kDownloadState, _json.GetAllocator());
      rapidjson::Value value(static_cast<int>(state));
      member.value.AddMember(name, value, _json.GetAllocator());
    }
  }
}

namespace {

std::string prettyText(const rapidjson::Document& json) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  writer.SetIndent(' ', 4);
  json.Accept(writer);
  // The size is passed along, so the text is taken whole without relying on a terminator.
  std::string text(buffer.GetString(), buffer.GetSize());
  text += '\n';
  return text;
}

}  // namespace

bool Manifest::saveToFile(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A bare name is saved in the current folder. Otherwise the path is cut after its last slash:
  // "a/b.json" becomes the root "a/" and the name "b.json".
  if (slash == std::string::npos) return saveBelow("./", path);
  return saveBelow(path.substr(0, slash + 1), path.substr(slash + 1));
}

bool Manifest::saveBelow(const std::string& root, const std::string& relative, bool durable) {
  // The document is written as parsed plus any state changes, so members this code does not read
  // stay in the file.
  return update_files::writeFileAtomically(root, relative, prettyText(_json), durable);
}

}  // namespace extension
}  // namespace gx
