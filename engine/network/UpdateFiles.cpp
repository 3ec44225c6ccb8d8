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

void tellTests(const char* what, const std::string& path) {
  if (const auto& observer = fileEventsForTesting()) observer(std::string(what) + " " + path);
}

// The archive as minizip reads it: from the descriptor the no-follow primitive opened, by
// position, so no path is ever opened again.
struct ArchiveStream {
  int fd = -1;
  uint64_t offset = 0;
  uint64_t size = 0;
  int error = 0;
};

voidpf archiveOpen(voidpf opaque, const void*, int mode) {
  return (mode & ZLIB_FILEFUNC_MODE_WRITE) != 0 ? nullptr : opaque;
}

uLong archiveRead(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* archive = static_cast<ArchiveStream*>(stream);
  char* into = static_cast<char*>(buffer);
  uLong done = 0;
  while (done < size) {
    const ssize_t read = ::pread(archive->fd, into + done, size - done, static_cast<off_t>(archive->offset));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) archive->error = errno;
    if (read <= 0) break;
    done += static_cast<uLong>(read);
    archive->offset += static_cast<uint64_t>(read);
  }
  return done;
}

uLong archiveWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T archiveTell(voidpf, voidpf stream) { return static_cast<ArchiveStream*>(stream)->offset; }

long archiveSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* archive = static_cast<ArchiveStream*>(stream);
  const uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                        : origin == ZLIB_FILEFUNC_SEEK_CUR ? archive->offset
                                                           : archive->size;
  archive->offset = base + offset;
  return 0;
}

int archiveClose(voidpf, voidpf) { return 0; }  // the descriptor's owner closes it

int archiveError(voidpf, voidpf stream) { return static_cast<ArchiveStream*>(stream)->error; }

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
    if (read < 0 || copied > entry.size || !host::writeAll(out.fd(), block.data(), static_cast<size_t>(read))) {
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

bool unpackArchive(const std::string& root, const std::string& zip, const std::string& folder, std::string* error) {
  if (!folder.empty() && !isContainedPath(folder)) return fail(error, "not a folder inside the storage folder");
  if (!isContainedPath(zip)) return fail(error, "not a path inside the storage folder");
  const host::UniqueFd file = host::openFileBelow(root, zip, O_RDONLY);
  struct stat info;
  if (!file.valid() || ::fstat(file.get(), &info) != 0) return fail(error, "cannot open the archive: " + std::string(std::strerror(errno)));
  ArchiveStream stream{file.get(), 0, static_cast<uint64_t>(info.st_size), 0};
  zlib_filefunc64_def io{archiveOpen, archiveRead, archiveWrite, archiveTell, archiveSeek, archiveClose, archiveError,
                         &stream};
  // Declared after the descriptor: closed before it.
  ZipHandle archive(unzOpen2_64(zip.c_str(), &io));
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

bool syncFile(const std::string& root, const std::string& relative) {
  tellTests("sync", root + relative);
  return host::isPlainFileBelow(root, relative) && host::syncBelow(root, relative);
}

bool syncFolder(const std::string& root, const std::string& relative) {
  tellTests("sync", root + relative);
  return host::syncBelow(root, relative);
}

void removeAtomicWriteLeftovers(const std::string& root, const std::vector<std::string>& names) {
  if (holdsZero(root)) return;
  for (const std::string& name : host::listNamesBelow(root, "")) {
    for (const std::string& written : names) {
      const std::string prefix = written + ".tmp";
      if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
        host::removeFileBelow(root, name);
        break;
      }
    }
  }
}

bool writeFileAtomically(const std::string& root, const std::string& relative, const std::string& bytes,
                         bool durable) {
  tellTests("write", root + relative);
  return host::writeFileBelow(root, relative, bytes.data(), bytes.size(), 0644, durable);
}

bool renameDurably(const std::string& root, const std::string& from, const std::string& to) {
  if (!host::renameBelow(root, from, to, false)) return false;
  const size_t slash = to.find_last_of('/');
  syncFolder(root, slash == std::string::npos ? "" : to.substr(0, slash + 1));
  return true;
}

std::string md5OfFile(const std::string& root, const std::string& relative) {
  const host::UniqueFd in = host::openFileBelow(root, relative, O_RDONLY);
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

namespace {

// What stands at a path below a root, as far as the installation cares.
enum class Standing {
  FILE,     // a regular file
  NOTHING,  // nothing: the name is free, or a folder on the way to it is missing
  BLOCKED,  // something else (a folder, a link), or a link or file stands on the way
};

Standing standingAt(const std::string& root, const std::string& relative) {
  struct stat info;
  if (host::statBelow(root, relative, &info)) return S_ISREG(info.st_mode) ? Standing::FILE : Standing::BLOCKED;
  return errno == ENOENT ? Standing::NOTHING : Standing::BLOCKED;
}

std::string folderPathOf(const std::string& relative) {
  const size_t slash = relative.find_last_of('/');
  return slash == std::string::npos ? "" : relative.substr(0, slash);
}

// Clears the way to the file `relative` inside a working folder of the updater (its staging
// or backup folder): a file or link that stands at one of its folders is removed as a name,
// never followed, so the folder can be made again.
void clearWorkingWay(const std::string& root, const std::string& relative) {
  for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
    const std::string folder = relative.substr(0, slash);
    struct stat info;
    if (!host::statBelow(root, folder, &info)) return;  // missing from here on: the move makes the rest
    if (!S_ISDIR(info.st_mode)) host::removeFileBelow(root, folder);
  }
}

std::string withErrno(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

Installation::Installation(std::string root, std::string staging, std::string backup, Recorder recorder)
    : _root(std::move(root)), _staging(std::move(staging)), _backup(std::move(backup)), _recorder(std::move(recorder)) {}

bool Installation::exists(const std::string& relative) const {
  struct stat info;
  return host::statBelow(_root, relative, &info);
}

void Installation::addRecords(const std::vector<Record>& records) {
  for (const Record& entry : records) {
    if (!isContainedPath(entry.path)) continue;
    _records.push_back(entry);
    if (entry.step != Step::FOLDER) _lastStepOf[entry.path] = entry.step;
  }
}

void Installation::addRecordsFromBackup() {
  std::vector<Record> marks;
  for (const std::string& path : host::listFilesBelow(_root, _backup + "old/")) {
    if (_lastStepOf.count(path) == 0) marks.push_back({Step::ASIDE, path});
  }
  for (const std::string& path : host::listFilesBelow(_root, _backup + "added/")) {
    if (_lastStepOf.count(path) == 0) marks.push_back({Step::ADDED, path});
  }
  addRecords(marks);
}

bool Installation::holdsMarks() const {
  return !host::listFilesBelow(_root, _backup + "old/").empty() ||
         !host::listFilesBelow(_root, _backup + "added/").empty();
}

bool Installation::isStaged(const std::string& relative) const {
  return isContainedPath(relative) && host::isPlainFileBelow(_root, _staging + relative);
}

bool Installation::isMovedIn(const std::string& relative) const {
  return isContainedPath(relative) && fateOf(relative).movedIn;
}

Installation::Fate Installation::fateOf(const std::string& relative) const {
  Fate fate;
  const auto recorded = _lastStepOf.find(relative);
  if (recorded == _lastStepOf.end()) return fate;  // never stepped: nothing moved
  const Standing place = standingAt(_root, relative);
  const Standing staged = standingAt(_root, _staging + relative);
  const Standing backup = standingAt(_root, oldPath(relative));
  fate.backupReadable = backup == Standing::FILE;
  switch (recorded->second) {
    case Step::ADDED:
      // Nothing stood there: a file there now is the one moved in.
      fate.movedIn = place == Standing::FILE && staged != Standing::FILE;
      break;
    case Step::REMOVED:
      fate.setAside = fate.backupReadable || place == Standing::NOTHING;
      break;
    case Step::ASIDE:
      if (fate.backupReadable) {
        fate.setAside = true;
        fate.movedIn = place == Standing::FILE && staged != Standing::FILE;
      } else if (staged == Standing::FILE) {
        // Still staged, so not moved in; the file is gone from its place only when set aside.
        fate.setAside = place == Standing::NOTHING;
      } else if (staged == Standing::NOTHING && host::openFolderBelow(_root, _staging + folderPathOf(relative)).valid()) {
        // Staging stands and no longer holds it: it moved in, over the file set aside.
        fate.setAside = true;
        fate.movedIn = place == Standing::FILE;
      } else if (backup == Standing::NOTHING) {
        // Staging is not what it was, the backup is: it holds nothing of this file, so the
        // step never set it aside, nor moved anything over it.
      } else {
        fate.known = false;
      }
      break;
    case Step::FOLDER:
      break;
  }
  return fate;
}

bool Installation::record(Step step, const std::string& relative, std::string* reason) {
  const Record entry{step, relative};
  if (_recorder && !_recorder(entry)) return fail(reason, "the step cannot be recorded: " + std::string(std::strerror(errno)));
  addRecords({entry});
  return true;
}

bool Installation::moveIn(const std::string& relative, std::string* reason) {
  if (!isContainedPath(relative)) return fail(reason, "not a path inside the storage folder");
  struct stat info;
  if (!host::statBelow(_root, _staging + relative, &info)) {
    if (errno == ENOENT && isMovedIn(relative)) return true;  // moved in before
    if (errno == ENOENT) return fail(reason, "its staged file is gone");
    return fail(reason, "its staged file cannot be reached: " + std::string(std::strerror(errno)));
  }
  if (!S_ISREG(info.st_mode)) return fail(reason, "its staged file is not a file");
  // Set aside before (by a step a kill cut short, or a commit that could not be put back):
  // the file there now is not the one the backup holds, and the move over it is on record.
  const bool aside = host::isPlainFileBelow(_root, oldPath(relative));
  if (aside && _lastStepOf.count(relative) == 0 && !record(Step::ASIDE, relative, reason)) return false;
  if (host::statBelow(_root, relative, &info)) {
    if (S_ISDIR(info.st_mode)) return fail(reason, relative + " is a folder");
    if (!aside) {
      if (!record(Step::ASIDE, relative, reason)) return false;
      clearWorkingWay(_root, oldPath(relative));
      if (!host::renameBelow(_root, relative, oldPath(relative), true)) return fail(reason, withErrno("cannot set it aside"));
    }
  } else if (errno != ENOENT) {
    return fail(reason, "a folder of it cannot be reached: " + std::string(std::strerror(errno)));
  } else if (!aside && _lastStepOf.count(relative) == 0) {
    // Put where nothing stood: the folders the move makes, then the file, are on record and
    // marked before it moves, so a roll back takes them away again.
    for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
      const std::string folder = relative.substr(0, slash);
      if (!exists(folder) && !record(Step::FOLDER, folder, reason)) return false;
    }
    if (!record(Step::ADDED, relative, reason)) return false;
    clearWorkingWay(_root, addedPath(relative));
    host::NewFileBelow mark;
    if (!mark.create(_root, addedPath(relative)) || !mark.commit()) return fail(reason, withErrno("cannot mark it added"));
  }
  return host::renameBelow(_root, _staging + relative, relative, true) || fail(reason, withErrno("cannot move it in"));
}

bool Installation::removeOld(const std::string& relative, std::string* reason) {
  if (!isContainedPath(relative)) return true;
  struct stat info;
  if (!host::statBelow(_root, relative, &info) || S_ISDIR(info.st_mode) || exists(oldPath(relative))) return true;
  if (!record(Step::REMOVED, relative, reason)) return false;
  clearWorkingWay(_root, oldPath(relative));
  return host::renameBelow(_root, relative, oldPath(relative), true) || fail(reason, withErrno("cannot set it aside"));
}

bool Installation::returnToStaging(const std::string& relative, std::string* reason) {
  // Staging may have been taken away or replaced at its name: it is made again.
  clearWorkingWay(_root, _staging + relative);
  return host::renameBelow(_root, relative, _staging + relative, true) ||
         fail(reason, withErrno(relative + " cannot return to staging"));
}

bool Installation::rollBack(std::string* reason) {
  std::string first;
  const auto note = [&first](const std::string& text) {
    if (first.empty()) first = text;
  };
  // The files on record, the last step first, each with how far its steps got. Nothing moves
  // unless all of them can be put back: a file set aside whose backup cannot be read is never
  // taken for one that was not moved, and everything, the staged files too, stays as it is
  // for a later try to complete.
  std::vector<std::pair<std::string, Fate>> files;
  std::set<std::string> seen;
  for (auto entry = _records.rbegin(); entry != _records.rend(); ++entry) {
    if (entry->step == Step::FOLDER || !seen.insert(entry->path).second) continue;
    const Fate fate = fateOf(entry->path);
    if (!fate.known) note("whether " + entry->path + " was moved cannot be told from the files");
    if (fate.known && fate.setAside && !fate.backupReadable) note("the backup of " + entry->path + " cannot be read");
    files.emplace_back(entry->path, fate);
  }
  if (!first.empty()) {
    if (reason != nullptr) *reason = first;
    return false;
  }
  for (const auto& [relative, fate] : files) {
    std::string text;
    // Moved in: back to staging, so a later try needs no download.
    if (fate.movedIn && !returnToStaging(relative, &text)) {
      note(text);
      continue;
    }
    if (fate.setAside && exists(relative)) {
      note(relative + " stands where its backup must return");
      continue;
    }
    if (fate.setAside && !host::renameBelow(_root, oldPath(relative), relative, true)) {
      note(withErrno("the backup of " + relative + " cannot return"));
      continue;
    }
    host::removeFileBelow(_root, addedPath(relative));
  }
  // The folders the moves made, the innermost first; one that holds anything stays.
  for (auto entry = _records.rbegin(); entry != _records.rend(); ++entry) {
    if (entry->step == Step::FOLDER) host::removeEmptyFolderBelow(_root, entry->path);
  }
  if (!first.empty()) {
    if (reason != nullptr) *reason = first;
    return false;
  }
  finish();
  return true;
}

void Installation::finish() {
  removeWorkingFolder(_root, _backup);
  _records.clear();
  _lastStepOf.clear();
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
