#include "network/UpdateFiles.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <unzip.h>

#include "host/AtomicFile.h"
#include "host/Bundle.h"
#include "host/CryptoCalls.h"
#include "host/SafeFiles.h"
#include "platform/FileUtils.h"

namespace gx {
namespace extension {
namespace update_files {

namespace {

constexpr size_t kCopyBlock = 8192;
constexpr unsigned kUnixHost = 3;  // "version made by" host of archives with Unix modes

struct ZipCloser {
  void operator()(void* archive) const {
    if (archive != nullptr) unzClose(archive);
  }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

bool fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

bool writeAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

void tellTests(const char* what, const std::string& path) {
  if (const auto& observer = fileEventsForTesting()) observer(std::string(what) + " " + path);
}

bool syncPath(const std::string& path, int flags) {
  tellTests("sync", path);
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

void syncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  syncFolder(slash == std::string::npos ? "." : path.substr(0, slash + 1));
}

// The current entry's name and checks, before anything is written.
struct EntryInfo {
  std::string name;
  bool folder = false;
  uint64_t size = 0;
};

bool readEntry(void* archive, EntryInfo* entry, std::string* error) {
  unz_file_info64 info;
  char name[kMaxNameBytes];
  if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return fail(error, "unreadable entry");
  }
  if (info.size_filename >= kMaxNameBytes) return fail(error, "entry name too long");
  entry->name.assign(name, info.size_filename);
  if (!isContainedPath(entry->name)) return fail(error, "entry outside the folder: " + entry->name);
  if ((info.version >> 8) == kUnixHost && S_ISLNK(static_cast<mode_t>(info.external_fa >> 16))) {
    return fail(error, "link entry: " + entry->name);
  }
  entry->folder = entry->name.back() == '/';
  entry->size = info.uncompressed_size;
  return true;
}

bool writeEntry(void* archive, const EntryInfo& entry, const std::string& root, const std::string& folder,
                std::string* error) {
  const size_t slash = entry.name.find_last_of('/');
  if (entry.folder) return makeFolders(root, folder + entry.name) || fail(error, "cannot make " + entry.name);
  if (slash != std::string::npos && !makeFolders(root, folder + entry.name.substr(0, slash + 1))) {
    return fail(error, "cannot make the folder of " + entry.name);
  }
  // A link at the name is refused; any other file there is replaced by the rename below.
  struct stat standing;
  if (host::statBelow(root, folder + entry.name, &standing) && S_ISLNK(standing.st_mode)) {
    return fail(error, "a link stands at " + entry.name);
  }
  if (unzOpenCurrentFile(archive) != UNZ_OK) return fail(error, "cannot open entry " + entry.name);
  // Written anew and renamed into place: a second name of another file standing at the name
  // keeps that file's bytes.
  host::NewFileBelow out;
  if (!out.create(root, folder + entry.name)) {
    unzCloseCurrentFile(archive);
    return fail(error, "cannot create " + root + folder + entry.name);
  }
  std::vector<char> block(kCopyBlock);
  uint64_t copied = 0;
  for (;;) {
    const int read = unzReadCurrentFile(archive, block.data(), static_cast<unsigned>(block.size()));
    if (read == 0) break;
    copied += read > 0 ? static_cast<uint64_t>(read) : 0;
    if (read < 0 || copied > entry.size || !writeAll(out.fd(), block.data(), static_cast<size_t>(read))) {
      unzCloseCurrentFile(archive);
      return fail(error, "cannot unpack " + entry.name);
    }
  }
  // The CRC is compared here, once the whole stream was read.
  if (unzCloseCurrentFile(archive) != UNZ_OK || copied != entry.size) return fail(error, "damaged entry " + entry.name);
  return out.commit() || fail(error, "cannot put " + entry.name + " in place");
}

}  // namespace

ArchiveLimits& archiveLimits() {
  static ArchiveLimits limits;
  return limits;
}

bool holdsZero(const std::string& path) {
  return path.find('\0') != std::string::npos;
}

bool isContainedPath(const std::string& relative) {
  if (relative.empty() || relative.size() >= kMaxNameBytes) return false;
  if (relative.front() == '/') return false;
  if (relative.find('\\') != std::string::npos || relative.find('\0') != std::string::npos) return false;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    if (relative.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

bool makeFolders(const std::string& root, const std::string& relativeFolder) {
  if (!relativeFolder.empty() && !isContainedPath(relativeFolder)) return false;
  return host::openFolderBelow(root, relativeFolder, true).valid();
}

bool unpackArchive(const std::string& zipPath, const std::string& destination, std::string* error) {
  return unpackArchive(zipPath, destination, "", error);
}

bool unpackArchive(const std::string& zipPath, const std::string& root, const std::string& folder, std::string* error) {
  if (!folder.empty() && !isContainedPath(folder)) return fail(error, "not a folder inside the storage folder");
  ZipHandle archive(unzOpen64(zipPath.c_str()));
  if (!archive) return fail(error, "not an archive");
  unz_global_info64 global;
  if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK) return fail(error, "unreadable archive");
  const ArchiveLimits limits = archiveLimits();
  if (global.number_entry > limits.maxEntries) return fail(error, "too many entries");
  if (global.number_entry == 0) return true;

  // Every entry is checked before the first byte is written.
  std::vector<EntryInfo> entries;
  uint64_t total = 0;
  int step = unzGoToFirstFile(archive.get());
  while (step == UNZ_OK) {
    if (entries.size() >= limits.maxEntries) return fail(error, "too many entries");
    EntryInfo entry;
    if (!readEntry(archive.get(), &entry, error)) return false;
    if (entry.size > limits.maxTotalBytes - total) return fail(error, "archive too large");
    total += entry.size;
    entries.push_back(std::move(entry));
    step = unzGoToNextFile(archive.get());
  }
  if (step != UNZ_END_OF_LIST_OF_FILE) return fail(error, "unreadable archive");

  size_t index = 0;
  step = unzGoToFirstFile(archive.get());
  while (step == UNZ_OK && index < entries.size()) {
    if (!writeEntry(archive.get(), entries[index], root, folder, error)) return false;
    ++index;
    step = unzGoToNextFile(archive.get());
  }
  return index == entries.size() || fail(error, "unreadable archive");
}

std::function<void(const std::string&)>& fileEventsForTesting() {
  static std::function<void(const std::string&)> observer;
  return observer;
}

bool syncFile(const std::string& path) {
  return syncPath(path, O_RDONLY);
}

bool syncFolder(const std::string& folder) {
  return syncPath(folder, O_RDONLY | O_DIRECTORY);
}

void removeAtomicWriteLeftovers(const std::string& folder, const std::vector<std::string>& names) {
  if (holdsZero(folder)) return;
  struct Closer {
    void operator()(DIR* listing) const { ::closedir(listing); }
  };
  std::unique_ptr<DIR, Closer> listing(::opendir(folder.c_str()));
  if (!listing) return;
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string name = entry->d_name;
    for (const std::string& written : names) {
      const std::string prefix = written + ".tmp";
      if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) leftovers.push_back(name);
    }
  }
  for (const std::string& name : leftovers) host::removeFileBelow(folder, name);
}

bool writeFileAtomically(const std::string& path, const std::string& bytes) {
  tellTests("write", path);
  if (!host::writeFileAtomically(path, bytes.data(), bytes.size())) return false;
  syncFolderOf(path);  // the rename itself survives a power cut too
  return true;
}

bool renameDurably(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  syncFolderOf(to);
  return true;
}

std::string md5OfFile(const std::string& path) {
  const host::UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return "";
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(),
                                                             [](EVP_MD_CTX* done) { EVP_MD_CTX_free(done); });
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return "";
  std::vector<char> block(65536);
  for (;;) {
    const ssize_t read = ::read(in.get(), block.data(), block.size());
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return "";
    if (read == 0) break;
    EVP_DigestUpdate(context.get(), block.data(), static_cast<size_t>(read));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return "";
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

bool isMd5Text(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool moveBelow(const std::string& root, const std::string& from, const std::string& to) {
  return isContainedPath(from) && isContainedPath(to) && host::renameBelow(root, from, to, true);
}

bool canMoveInto(const std::string& root, const std::string& relative, std::string* reason) {
  if (!isContainedPath(relative)) return fail(reason, "not a path inside the storage folder");
  size_t slash = relative.find('/');
  while (slash != std::string::npos) {
    struct stat info;
    const std::string folder = relative.substr(0, slash);
    if (!host::statBelow(root, folder, &info)) return errno == ENOENT || fail(reason, folder + " cannot be reached");
    if (!S_ISDIR(info.st_mode)) return fail(reason, folder + " is not a folder");
    slash = relative.find('/', slash + 1);
  }
  struct stat info;
  if (host::statBelow(root, relative, &info) && S_ISDIR(info.st_mode)) return fail(reason, relative + " is a folder");
  return true;
}

// ---------------------------------------------------------------------------
// Installation
// ---------------------------------------------------------------------------

Installation::Installation(std::string root, std::string staging, std::string backup)
    : _root(std::move(root)), _staging(std::move(staging)), _backup(std::move(backup)) {}

bool Installation::exists(const std::string& relative) const {
  struct stat info;
  return host::statBelow(_root, relative, &info);
}

bool Installation::isStaged(const std::string& relative) const {
  return isContainedPath(relative) && host::isPlainFileBelow(_root, _staging + relative);
}

bool Installation::moveIn(const std::string& relative, std::string* reason) {
  if (!isContainedPath(relative)) return fail(reason, "not a path inside the storage folder");
  struct stat info;
  if (!host::statBelow(_root, _staging + relative, &info)) {
    if (errno == ENOENT) return true;  // moved in before
    return fail(reason, "its staged file cannot be reached: " + std::string(std::strerror(errno)));
  }
  if (!S_ISREG(info.st_mode)) return fail(reason, "its staged file is not a file");
  const bool aside = exists(oldPath(relative));
  if (host::statBelow(_root, relative, &info)) {
    if (S_ISDIR(info.st_mode)) return fail(reason, relative + " is a folder");
    if (!aside && !host::renameBelow(_root, relative, oldPath(relative), true)) return fail(reason, std::strerror(errno));
  } else if (errno != ENOENT) {
    return fail(reason, "a folder of it cannot be reached: " + std::string(std::strerror(errno)));
  } else if (!aside && !exists(addedPath(relative))) {
    host::NewFileBelow mark;
    if (!mark.create(_root, addedPath(relative)) || !mark.commit()) return fail(reason, std::strerror(errno));
  }
  // The folders this move makes, so that a roll back takes them away again.
  for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
    const std::string folder = relative.substr(0, slash);
    if (!exists(folder)) _madeFolders.push_back(folder);
  }
  return host::renameBelow(_root, _staging + relative, relative, true) || fail(reason, std::strerror(errno));
}

bool Installation::removeOld(const std::string& relative, std::string* reason) {
  if (!isContainedPath(relative)) return true;
  struct stat info;
  if (!host::statBelow(_root, relative, &info) || S_ISDIR(info.st_mode) || exists(oldPath(relative))) return true;
  return host::renameBelow(_root, relative, oldPath(relative), true) || fail(reason, std::strerror(errno));
}

bool Installation::rollBack(const std::vector<std::string>& moved, const std::vector<std::string>& removed) {
  bool whole = true;
  // A file moved aside returns to its place, unless something took the place meanwhile.
  const auto restore = [&](const std::string& relative) {
    if (!exists(oldPath(relative))) return;
    if (exists(relative) || !host::renameBelow(_root, oldPath(relative), relative, true)) whole = false;
  };
  for (auto relative = removed.rbegin(); relative != removed.rend(); ++relative) {
    if (isContainedPath(*relative)) restore(*relative);
  }
  for (auto relative = moved.rbegin(); relative != moved.rend(); ++relative) {
    if (!isContainedPath(*relative)) continue;
    const bool marked = exists(addedPath(*relative));
    if (!marked && !exists(oldPath(*relative))) continue;  // never moved by the update
    // Moved in: back to staging, so a later try needs no download.
    if (!isStaged(*relative) && host::isPlainFileBelow(_root, *relative) &&
        !host::renameBelow(_root, *relative, _staging + *relative, true)) {
      whole = false;
      continue;
    }
    restore(*relative);
    if (marked) host::removeFileBelow(_root, addedPath(*relative));
  }
  for (auto folder = _madeFolders.rbegin(); folder != _madeFolders.rend(); ++folder) {
    host::removeEmptyFolderBelow(_root, *folder);
  }
  _madeFolders.clear();
  if (whole) removeWorkingFolder(_root, _backup);
  return whole;
}

void Installation::finish() {
  removeWorkingFolder(_root, _backup);
  _madeFolders.clear();
}

bool isProtectedRoot(const std::string& folder) {
  const std::string resolved = host::resolvedPath(folder);
  if (resolved.empty() || resolved == "/") return true;
  std::vector<std::string> roots = {FileUtils::getInstance()->getWritablePath(), host::bundlePath()};
  if (const char* home = std::getenv("HOME")) roots.emplace_back(home);
  for (const std::string& root : roots) {
    if (!root.empty() && host::isSameOrAncestorOf(folder, root)) return true;
  }
  return false;
}

bool removeStorageTree(const std::string& folder, const std::vector<std::string>& relatives,
                       const std::vector<std::string>& folders) {
  if (folder.empty() || holdsZero(folder) || isProtectedRoot(folder)) return false;
  std::set<std::string> parents;
  for (const std::string& relative : relatives) {
    if (!isContainedPath(relative)) continue;
    host::removeFileBelow(folder, relative);  // a folder stays; a link on the way stops it
    for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
      parents.insert(relative.substr(0, slash));
    }
  }
  for (const std::string& working : folders) {
    if (isContainedPath(working)) removeWorkingFolder(folder, working);
  }
  // The deepest first, so a folder emptied by its children's removal goes too; a folder that
  // still holds anything stays, and so does a link.
  for (auto parent = parents.rbegin(); parent != parents.rend(); ++parent) host::removeEmptyFolderBelow(folder, *parent);
  return true;
}

bool removeWorkingFolder(const std::string& root, const std::string& relative) {
  if (root.empty() || holdsZero(root) || !isContainedPath(relative)) return false;
  return host::removeTreeBelow(root, relative);
}

}  // namespace update_files
}  // namespace extension
}  // namespace gx
