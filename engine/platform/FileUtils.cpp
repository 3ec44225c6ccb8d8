/*
 * Resolves file names against search paths and reads, measures, creates and removes files and
 * folders for the engine. A relative name first passes through the alias dictionary, then is tried
 * under each search path with each resolution folder, and the first file found is kept in the path
 * cache. The readers take that resolved path, open it, measure the open file and fill a malloc'ed
 * buffer. The setters that replace the search configuration empty the cache, since its paths were
 * built from the old one. Property lists have only empty defaults here, which the platform
 * subclass made by getInstance overrides.
 */
#include "platform/FileUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <unzip.h>

#include "base/Console.h"
#include "base/ZipUtils.h"
#include "platform/ios/FileUtilsApple.h"

namespace gx {

bool s_popupNotify = true;
FileUtils* FileUtils::s_sharedFileUtils = nullptr;

namespace {

// Deflate cannot expand by more than this factor; a zip member claiming more is lying.
constexpr uint64_t kMaxDeflateRatio = 1032;
// Folders nftw may hold open at once while removing a tree.
constexpr int kMaxOpenDirectories = 64;

// A non-empty entry gets a trailing "/"; an empty one stays empty (the current folder).
std::string normalisedDirectory(std::string entry) {
  // "hd" becomes "hd/" while "hd/" stays as it is, so lookups can join directory parts by plain
  // concatenation.
  if (!entry.empty() && entry.back() != '/') entry += '/';
  return entry;
}

// Lets the early returns in the readers close the file. unique_ptr does not call its deleter for a
// null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// minizip's archive handle is a plain void pointer, hence the unique_ptr<void>. The archive closes
// on each return path once it has been opened.
struct ZipCloser {
  void operator()(void* archive) const { unzClose(archive); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

// The size of an open regular file; -1 for anything else (folders, devices, pipes), whose
// sizes mean nothing to a reader.
ssize_t regularFileSize(FILE* file) {
  // Asking the open descriptor rather than the path measures the very file that will be read, even
  // if the path is replaced meanwhile.
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<ssize_t>(info.st_size);
}

// Reads up to capacity bytes, retrying short reads until end of file or an error.
size_t readFully(FILE* file, unsigned char* buffer, size_t capacity) {
  size_t total = 0;
  while (total < capacity) {
    // fread answers 0 both at the end of the file and on an error. The caller sees either one only
    // as a total below the capacity.
    size_t count = std::fread(buffer + total, 1, capacity - total, file);
    if (count == 0) break;
    total += count;
  }
  return total;
}

// nftw callback for removeDirectory. A non-zero answer stops the walk, so the first entry that
// cannot be removed ends the removal and leaves the remaining ones in place.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  if (std::remove(path) != 0) {
    gx::log("Fail to remove: %s ", path);
    return -1;
  }
  return 0;
}

// Checks a zip member's declared sizes against the archive's real bounds before anything is
// allocated for it.
bool memberSizesArePlausible(const unz_file_info64& info, uint64_t archiveSize, const std::string& member) {
  const uint64_t limit = ZipUtils::getInflateLimit();
  const bool stored = info.compression_method == 0;
  // The order matters: bounding compressed_size by the archive's size first keeps the
  // multiplication by the ratio from overflowing. A stored member must have equal sizes. A
  // compressed one of 10 bytes may declare at most 10 * 1032 = 10320 bytes, and still no more than
  // the inflate limit.
  const bool fits = info.compressed_size <= archiveSize && info.uncompressed_size <= limit &&
                    (stored ? info.uncompressed_size == info.compressed_size
                            : info.uncompressed_size <= info.compressed_size * kMaxDeflateRatio);
  if (!fits) {
    gx::log("zip member %s declares %llu bytes from %llu stored (limit %llu)", member.c_str(),
            static_cast<unsigned long long>(info.uncompressed_size),
            static_cast<unsigned long long>(info.compressed_size), static_cast<unsigned long long>(limit));
  }
  return fits;
}

}  // namespace

// ---------------------------------------------------------------------------
// Singleton
// ---------------------------------------------------------------------------

FileUtils* FileUtils::getInstance() {
  // Created on first use. If init fails the object is deleted and the pointer goes back to null,
  // so this call returns null and the next one tries again.
  if (s_sharedFileUtils == nullptr) {
    s_sharedFileUtils = new (std::nothrow) FileUtilsApple();
    if (s_sharedFileUtils != nullptr && !s_sharedFileUtils->init()) {
      delete s_sharedFileUtils;
      s_sharedFileUtils = nullptr;
    }
  }
  return s_sharedFileUtils;
}

// Deleting null is harmless, so this may be called before getInstance or twice. A later
// getInstance builds a new object with its default configuration.
void FileUtils::destroyInstance() {
  delete s_sharedFileUtils;
  s_sharedFileUtils = nullptr;
}

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

bool FileUtils::init() {
  // One root and one empty resolution give the nested search loops a pair to try before anything
  // is configured. The root is copied as it is now, so it has to be set before init for this entry
  // to carry it.
  _searchPathArray.push_back(_defaultResRootPath);
  _searchResolutionsOrderArray.push_back("");
  return true;
}

// Cached paths are returned without looking at the disk again. Call this after files have been
// moved or removed so that names are resolved afresh.
void FileUtils::purgeCachedEntries() {
  _fullPathCache.clear();
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

Data FileUtils::readWholeFile(const std::string& filename, bool asText) {
  // A missing, empty, unreadable or non-regular file gives an empty Data, so callers cannot tell
  // these cases apart.
  if (filename.empty()) return Data();
  const std::string fullPath = fullPathForFilename(filename);
  if (fullPath.empty()) return Data();
  FileHandle file(std::fopen(fullPath.c_str(), asText ? "rt" : "rb"));
  if (!file) return Data();
  const ssize_t size = regularFileSize(file.get());
  if (size <= 0) return Data();
  // Text gets one extra byte for the terminator written after reading. A 10-byte text file takes
  // an 11-byte buffer.
  const size_t capacity = size_t(size) + (asText ? 1 : 0);
  auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
  if (buffer == nullptr) {
    gx::log("cannot allocate %zu bytes to read %s", capacity, fullPath.c_str());
    return Data();
  }
  const size_t count = readFully(file.get(), buffer, size_t(size));
  if (count == 0) {
    std::free(buffer);
    return Data();
  }
  // count is at most the measured size, so the terminator stays inside the extra byte. It is not
  // part of the size given to fastSet below.
  if (asText) buffer[count] = '\0';
  Data data;
  data.fastSet(buffer, static_cast<ssize_t>(count));
  return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename) {
  Data data = readWholeFile(filename, true);
  if (data.isNull()) return "";
  const char* text = reinterpret_cast<const char*>(data.getBytes());
  // The string ends at the first zero byte or at the data's size, whichever comes first. A file
  // holding "ab", a zero byte and "cd" gives "ab".
  return std::string(text, strnlen(text, size_t(data.getSize())));
}

Data FileUtils::getDataFromFile(const std::string& filename) {
  return readWholeFile(filename, false);
}

// The caller owns the returned buffer and releases it with free. size must not be null: it is set
// to 0 before any check, so a failure leaves 0 there. No terminator is added, even when the mode
// is a text one.
unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size) {
  *size = 0;
  if (filename.empty() || mode == nullptr) return nullptr;
  const std::string fullPath = fullPathForFilename(filename);
  if (fullPath.empty()) return nullptr;
  FileHandle file(std::fopen(fullPath.c_str(), mode));
  if (!file) return nullptr;
  const ssize_t fileSize = regularFileSize(file.get());
  if (fileSize <= 0) return nullptr;
  auto* buffer = static_cast<unsigned char*>(std::malloc(size_t(fileSize)));
  if (buffer == nullptr) return nullptr;
  // The file may have shrunk since it was measured, so the size reported is the count really read,
  // not the measured size.
  const size_t count = readFully(file.get(), buffer, size_t(fileSize));
  if (count == 0) {
    std::free(buffer);
    return nullptr;
  }
  *size = static_cast<ssize_t>(count);
  return buffer;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) {
  *size = 0;
  // The archive path is used as given, without the search paths. The caller frees the returned
  // buffer, and size is 0 on failure.
  if (zipFilePath.empty()) return nullptr;
  struct stat archiveInfo;
  // The archive's size on disk is needed later as the upper bound for what a member may claim to
  // occupy.
  if (::stat(zipFilePath.c_str(), &archiveInfo) != 0 || !S_ISREG(archiveInfo.st_mode)) return nullptr;
  ZipHandle archive(unzOpen64(zipFilePath.c_str()));
  if (!archive) {
    gx::log("cannot open the zip archive %s", zipFilePath.c_str());
    return nullptr;
  }
  // The 1 asks for a case-sensitive match, so "A.png" does not find "a.png".
  if (unzLocateFile(archive.get(), filename.c_str(), 1) != UNZ_OK) return nullptr;
  unz_file_info64 info;
  char storedName[260];
  if (unzGetCurrentFileInfo64(archive.get(), &info, storedName, sizeof(storedName), nullptr, 0, nullptr, 0) !=
      UNZ_OK) {
    return nullptr;
  }
  // This has to come before the malloc below, whose size is the one the archive declares.
  if (!memberSizesArePlausible(info, uint64_t(archiveInfo.st_size), filename)) return nullptr;
  if (unzOpenCurrentFile(archive.get()) != UNZ_OK) return nullptr;

  const size_t expected = size_t(info.uncompressed_size);
  // One byte at least, so an empty member comes back as an empty buffer, not as a failure.
  auto* buffer = static_cast<unsigned char*>(std::malloc(expected > 0 ? expected : 1));
  size_t total = 0;
  while (buffer != nullptr && total < expected) {
    // unzReadCurrentFile reports its count as an int, so each request is capped at INT_MAX and a
    // larger member is read in several rounds.
    const unsigned chunk = unsigned(std::min<size_t>(expected - total, INT_MAX));
    const int count = unzReadCurrentFile(archive.get(), buffer + total, chunk);
    // Zero means the data ended and a negative count means an error. Both leave total short of
    // expected, which the check after the loop turns into a failure.
    if (count <= 0) break;
    total += size_t(count);
  }
  // Closing checks the member's CRC once it has been read whole.
  const int closed = unzCloseCurrentFile(archive.get());
  // A failed allocation ends up here too: the loop is skipped, the member is closed, and free
  // accepts the null buffer.
  if (buffer == nullptr || total != expected || closed != UNZ_OK) {
    gx::log("zip member %s in %s is damaged (%zu of %zu bytes read)", filename.c_str(), zipFilePath.c_str(),
            total, expected);
    std::free(buffer);
    return nullptr;
  }
  *size = static_cast<ssize_t>(total);
  return buffer;
}

// ---------------------------------------------------------------------------
// Search configuration
// ---------------------------------------------------------------------------

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
  // Cached paths may have been found through the old aliases, so they go before the new dictionary
  // takes over.
  _fullPathCache.clear();
  _filenameLookupDict = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
  const std::string fullPath = fullPathForFilename(filename);
  if (fullPath.empty()) return;
  // The property-list reader is virtual in effect through the shared platform object. An empty map
  // counts as a failed read and leaves the current dictionary in place.
  ValueMap dict = getInstance()->getValueMapFromFile(fullPath);
  if (dict.empty()) return;
  auto metadata = dict.find("metadata");
  if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP) return;
  const ValueMap& meta = metadata->second.asValueMap();
  auto version = meta.find("version");
  // Only format version 1 is accepted; any other version, or none, leaves the dictionary
  // unchanged.
  if (version == meta.end() || version->second.asInt() != 1) return;
  auto filenames = dict.find("filenames");
  const bool isMap = filenames != dict.end() && filenames->second.getType() == Value::Type::MAP;
  // With valid metadata but no "filenames" map, the current aliases are replaced by an empty
  // dictionary.
  setFilenameLookupDictionary(isMap ? filenames->second.asValueMap() : ValueMapNull);
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
  _fullPathCache.clear();
  _searchResolutionsOrderArray.clear();
  bool hasEmpty = false;
  for (const std::string& entry : searchResolutionsOrder) {
    hasEmpty = hasEmpty || entry.empty();
    _searchResolutionsOrderArray.push_back(normalisedDirectory(entry));
  }
  // The empty entry makes a file directly in its folder findable when no resolution folder has it.
  // {"hd"} becomes {"hd/", ""}. An empty entry given by the caller keeps its own position instead.
  if (!hasEmpty) _searchResolutionsOrderArray.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
  std::string entry = normalisedDirectory(order);
  // Order is priority: a front entry is tried before those already present, a back entry after
  // them.
  if (front) {
    _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), entry);
  } else {
    _searchResolutionsOrderArray.push_back(entry);
  }
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const {
  return _searchResolutionsOrderArray;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
  _fullPathCache.clear();
  _searchPathArray.clear();
  bool hasRoot = false;
  for (const std::string& given : searchPaths) {
    // Relative entries are placed under the default root. With the root "/app/", {"res"} becomes
    // {"/app/res/", "/app/"}, the root being appended last as a fallback unless the caller listed
    // it.
    std::string entry = normalisedDirectory(isAbsolutePath(given) ? given : _defaultResRootPath + given);
    hasRoot = hasRoot || entry == _defaultResRootPath;
    _searchPathArray.push_back(entry);
  }
  if (!hasRoot) _searchPathArray.push_back(_defaultResRootPath);
}

const std::vector<std::string>& FileUtils::getSearchPaths() const {
  return _searchPathArray;
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
  std::string entry = normalisedDirectory(isAbsolutePath(path) ? path : _defaultResRootPath + path);
  if (front) {
    _searchPathArray.insert(_searchPathArray.begin(), entry);
  } else {
    _searchPathArray.push_back(entry);
  }
}

void FileUtils::setDefaultResourceRootPath(const std::string& path) {
  // Search paths already built keep the old root; only later setSearchPaths and addSearchPath
  // calls use the new one.
  _defaultResRootPath = path;
}

void FileUtils::setWritablePath(const std::string& writablePath) {
  _writablePath = writablePath;
}

void FileUtils::setPopupNotify(bool notify) {
  s_popupNotify = notify;
}

bool FileUtils::isPopupNotify() const {
  return s_popupNotify;
}

// ---------------------------------------------------------------------------
// Resolution
// ---------------------------------------------------------------------------

std::string FileUtils::getNewFilename(const std::string& filename) const {
  auto alias = _filenameLookupDict.find(filename);
  // One lookup only: an alias is not looked up again, so a chain of aliases is not followed.
  return alias == _filenameLookupDict.end() ? filename : alias->second.asString();
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) {
  // The resolution folder goes between the name's own folder and the file. "img/a.png" with "hd/"
  // under "/app/" is tried as "/app/img/hd/a.png".
  const size_t slash = filename.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "" : filename.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? filename : filename.substr(slash + 1);
  return getFullPathForDirectoryAndFilename(searchPath + directory + resolutionDirectory, file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) {
  std::string path = directory;
  if (!path.empty() && path.back() != '/') path += '/';
  path += filename;
  return isFileExistInternal(path) ? path : "";
}

std::string FileUtils::fullPathForFilename(const std::string& filename) {
  if (filename.empty()) return "";
  // An absolute name comes back unchanged and unchecked, so a non-empty result does not prove that
  // the file exists.
  if (isAbsolutePath(filename)) return filename;
  auto cached = _fullPathCache.find(filename);
  if (cached != _fullPathCache.end()) return cached->second;

  const std::string newFilename = getNewFilename(filename);
  for (const std::string& searchPath : _searchPathArray) {
    // Resolutions vary fastest: the first search path is tried with all its resolution folders
    // before the second path is looked at, so even its last resolution wins over a later path's
    // first.
    for (const std::string& resolution : _searchResolutionsOrderArray) {
      std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
      if (!fullPath.empty()) {
        // The key is the name as requested, not its alias, so the next request skips both the
        // alias lookup and the search.
        _fullPathCache.emplace(filename, fullPath);
        return fullPath;
      }
    }
  }
  // Misses are not cached: a search path added later may still find the file.
  isPopupNotify();
  return "";
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename,
                                                const std::string& relativeFile) {
  // Only the text is joined and nothing is checked on disk. "a.png" relative to "ui/menu.plist"
  // gives "ui/a.png", while a relative file without a slash gives just the name.
  const size_t slash = relativeFile.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "" : relativeFile.substr(0, slash + 1);
  return directory + getNewFilename(filename);
}

std::string FileUtils::searchFullPathForFilename(const std::string& filename) {
  if (isAbsolutePath(filename)) return filename;
  // A relative name that comes back unchanged was not resolved to another path, so it counts as
  // not found.
  std::string path = fullPathForFilename(filename);
  return path == filename ? "" : path;
}

// ---------------------------------------------------------------------------
// Property lists: the platform class reads and writes them
// ---------------------------------------------------------------------------

ValueMap FileUtils::getValueMapFromFile(const std::string&) {
  // loadFilenameLookupDictionaryFromFile takes this empty map as a failed read.
  return ValueMap();
}

ValueMap FileUtils::getValueMapFromData(const char*, int) {
  return ValueMap();
}

bool FileUtils::writeToFile(const ValueMap&, const std::string&) {
  return false;
}

ValueVector FileUtils::getValueVectorFromFile(const std::string&) {
  return ValueVector();
}

// ---------------------------------------------------------------------------
// File system
// ---------------------------------------------------------------------------

bool FileUtils::isFileExist(const std::string& filename) {
  // Absolute names are checked on disk. A relative name already in the path cache is answered from
  // there.
  if (isAbsolutePath(filename)) return isFileExistInternal(filename);
  return !searchFullPathForFilename(filename).empty();
}

bool FileUtils::isAbsolutePath(const std::string& path) const {
  return !path.empty() && path[0] == '/';
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const {
  struct stat info;
  // stat follows symbolic links, so a link to a folder counts as a folder.
  return ::stat(dirPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) {
  if (isAbsolutePath(dirPath)) return isDirectoryExistInternal(dirPath);
  auto cached = _fullPathCache.find(dirPath);
  // Folders share the cache with files. Unlike a file hit, a folder hit is checked on disk again,
  // and that answer is final: the search below is not repeated.
  if (cached != _fullPathCache.end()) return isDirectoryExistInternal(cached->second);
  for (const std::string& searchPath : _searchPathArray) {
    for (const std::string& resolution : _searchResolutionsOrderArray) {
      std::string candidate = searchPath + dirPath + resolution;
      if (isDirectoryExistInternal(candidate)) {
        _fullPathCache.emplace(dirPath, candidate);
        return true;
      }
    }
  }
  return false;
}

bool FileUtils::createDirectory(const std::string& dirPath) {
  if (isDirectoryExist(dirPath)) return true;
  // Components end at a separator ("/" or "\"), the separator included; a rest after the
  // last separator is a final component. A path without separators has none.
  std::vector<std::string> components;
  size_t start = 0;
  size_t separator = dirPath.find_first_of("/\\");
  if (separator == std::string::npos) return true;
  while (separator != std::string::npos) {
    // "/a/b/c" splits into "/", "a/" and "b/" here, and "c" is added after the loop.
    if (separator + 1 > start) components.push_back(dirPath.substr(start, separator + 1 - start));
    start = separator + 1;
    separator = dirPath.find_first_of("/\\", start);
  }
  if (start < dirPath.size()) components.push_back(dirPath.substr(start));

  std::string prefix;
  for (const std::string& component : components) {
    prefix += component;
    // The prefix grows by one component per round, so parents exist before their children are
    // made. Folders that already open are passed over.
    if (DIR* directory = opendir(prefix.c_str())) {
      closedir(directory);
      continue;
    }
    // EEXIST is accepted because the folder may have appeared since the opendir test, or may exist
    // without being readable. The process's umask still narrows the 0777 mode. Parents made before
    // a failure stay.
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool FileUtils::removeDirectory(const std::string& dirPath) {
  // The trailing "/" is required, so a path without one is refused before anything is deleted.
  if (dirPath.empty() || dirPath.back() != '/') return false;
  // FTW_DEPTH visits a folder's contents before the folder itself, which std::remove needs since
  // it only removes empty folders. FTW_PHYS does not follow symbolic links, so a link is removed
  // and its target left alone.
  return nftw(dirPath.c_str(), removeEntry, kMaxOpenDirectories, FTW_DEPTH | FTW_PHYS) == 0;
}

bool FileUtils::removeFile(const std::string& filepath) {
  return std::remove(filepath.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name) {
  // path is joined to both names as it is, so it must bring its own trailing separator.
  return std::rename((path + oldname).c_str(), (path + name).c_str()) == 0;
}

long FileUtils::getFileSize(const std::string& filepath) {
  std::string fullPath = filepath;
  if (!isAbsolutePath(filepath)) {
    fullPath = searchFullPathForFilename(filepath);
    // Callers can meet two failure values: 0 for a relative name that is not found, and -1 when
    // stat fails on the final path.
    if (fullPath.empty()) return 0;
  }
  struct stat info;
  if (::stat(fullPath.c_str(), &info) != 0) return -1;
  return static_cast<long>(info.st_size);
}

}  // namespace gx
