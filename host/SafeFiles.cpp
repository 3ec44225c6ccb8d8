/*
 * Does file work through open folder descriptors instead of whole paths. A relative name is split
 * and checked, the folders on its way are opened one from the other, and the last step is an `*at`
 * call on the folder so reached. partsBelow judges the spelling, walkBelow opens the folders, and
 * openPlace joins the two for callers that act on a name. NewFileBelow keeps its folder open from
 * create to commit, so its temporary file and its final name share one folder. resolvedPath works
 * differently: it builds a path as text with the help of `realpath`, and isSameOrAncestorOf
 * compares two such texts.
 */
#include "host/SafeFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

// Empty parts are dropped, so "a//b/" gives "a" and "b", and both "" and "/" give nothing. "." and
// ".." are kept: partsBelow refuses them and resolvedPath folds them.
std::vector<std::string> componentsOf(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // For "a/b" the ends found are 1 and 3, which leaves `start` at 2 and then 4. That is past the
  // size of 3, so the loop ends after the last part.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// `realpath` of an existing path; empty when it cannot be resolved.
std::string realPathOf(const std::string& path) {
  // Given a null buffer, `realpath` allocates the result itself, so it has to go back through
  // `free`.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

std::string joined(const std::string& folder, const std::string& name) {
  // "/" already ends in the separator: "/" and "a" give "/a", not "//a".
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// A name of one part: not empty, no "/", not "." or "..", no zero character.
bool isPlainName(const std::string& name) {
  // A zero character would end the name early in `c_str()`, and the system call would act on a
  // shorter name than the one checked.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The parts of `relative` below `root`; false (errno EINVAL) for what the rule refuses.
bool partsBelow(const std::string& root, const std::string& relative, std::vector<std::string>* parts) {
  parts->clear();
  // The leading "/" must be caught here, because componentsOf drops it and "/etc" would then pass
  // as "etc" below the root.
  if (root.empty() || root.find('\0') != std::string::npos || (!relative.empty() && relative.front() == '/')) {
    errno = EINVAL;
    return false;
  }
  for (const std::string& part : componentsOf(relative)) {
    if (!isPlainName(part)) {
      errno = EINVAL;
      return false;
    }
    // After a refusal `parts` may still hold the parts before the bad one, so it counts only when
    // the result is true. An empty `relative` succeeds with no parts, which means the root itself.
    parts->push_back(part);
  }
  return true;
}

// The root, then the first `count` parts opened one from the other without following a link;
// the missing ones made with `make`.
UniqueFd walkBelow(const std::string& root, const std::vector<std::string>& parts, size_t count, bool make) {
  // No O_NOFOLLOW here: the root may itself be a link. O_PATH gives a handle that serves the `*at`
  // calls but cannot be read.
  UniqueFd folder(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (size_t index = 0; index < count && folder.valid(); ++index) {
    const char* name = parts[index].c_str();
    // With O_PATH, O_NOFOLLOW alone would open the link itself; O_DIRECTORY turns that into a
    // failure, since a link is not a folder.
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int next = ::openat(folder.get(), name, kFlags);
    // EEXIST counts as made, because another thread or process may have created the folder since
    // the first open. The second open uses the same flags, so a link or a file put there is still
    // refused.
    if (next < 0 && errno == ENOENT && make && (::mkdirat(folder.get(), name, 0755) == 0 || errno == EEXIST)) {
      next = ::openat(folder.get(), name, kFlags);
    }
    // Closes the folder before it, so a long path does not pile up descriptors. A failed open
    // makes `folder` invalid, which ends the loop and is what the caller gets.
    folder = UniqueFd(next);
  }
  return folder;
}

// A name below a root: the folder that holds it, opened by the walk, and its last part.
struct Place {
  UniqueFd folder;
  std::string name;
};

// For "a/b/c" this opens the root, "a" and "b" and keeps "c" as the name. Success says nothing
// about whether "c" exists; that is for the caller's own call to find out.
bool openPlace(const std::string& root, const std::string& relative, bool makeFolders, Place* place) {
  std::vector<std::string> parts;
  if (!partsBelow(root, relative, &parts)) return false;
  // The root has no folder to be named in here, so operations built on this cannot remove, rename
  // or replace it.
  if (parts.empty()) {
    errno = EINVAL;
    return false;
  }
  place->folder = walkBelow(root, parts, parts.size() - 1, makeFolders);
  place->name = parts.back();
  return place->folder.valid();
}

// Folders nested deeper than this are neither removed nor listed: each level holds a
// descriptor open.
constexpr int kMaxRemoveDepth = 128;

// True means that nothing is left at `name`, so a name that vanishes meanwhile counts as removed.
// A folder is emptied by recursion, with its own descriptor as the base for the names in it.
bool removeTreeAt(int folder, const std::string& name, int depth) {
  struct stat info;
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT;
  // The first call has depth 0. A file at depth 128 is still unlinked, but a folder there fails,
  // and the folders above it then stay as well because they are not empty.
  if (depth >= kMaxRemoveDepth) return false;
  // The name may have become a link since the check above; O_NOFOLLOW makes that fail instead of
  // entering the target. O_RDONLY is needed because the entries are read.
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* listing = ::fdopendir(fd);
  // Once `fdopendir` succeeds the listing owns `fd` and `closedir` closes it; only on failure is
  // it still ours to close.
  if (listing == nullptr) {
    ::close(fd);
    return false;
  }
  // Named first, removed after: a listing is not changed while it is read.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string entryName = entry->d_name;
    if (entryName != "." && entryName != "..") names.push_back(entryName);
  }
  bool removed = true;
  // The call stands before `&& removed` so that it runs even after an earlier failure: one entry
  // that cannot go does not keep the others.
  for (const std::string& entryName : names) removed = removeTreeAt(::dirfd(listing), entryName, depth + 1) && removed;
  ::closedir(listing);
  return removed && (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// Appends the regular files in the open folder `fd` (owned) and below to `files`, each as
// `prefix` + its path.
void listFilesAt(int fd, const std::string& prefix, int depth, std::vector<std::string>* files) {
  // From here `fd` belongs to the listing, so the caller must not close it.
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    // An entry that vanished since it was read is skipped, not treated as a failure of the whole
    // listing.
    if (::fstatat(::dirfd(listing), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode)) {
      files->push_back(prefix + name);
    } else if (S_ISDIR(info.st_mode) && depth < kMaxRemoveDepth) {
      const int inner = ::openat(::dirfd(listing), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // The prefix grows on the way down: "" at the top, then "a/", then "a/b/", so a file "x" in
      // "b" is listed as "a/b/x".
      if (inner >= 0) listFilesAt(inner, prefix + name + "/", depth + 1, files);
    }
  }
  ::closedir(listing);
}

// openFileAnew's rule for `name` in the open `folder`.
FILE* openAnewAt(int folder, const std::string& name, bool append) {
  struct stat info;
  const bool exists = ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (append && exists && S_ISREG(info.st_mode)) {
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    // A plain file with one name is continued; one that is also named elsewhere is not.
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1) {
      FILE* file = ::fdopen(fd, "ab");
      if (file != nullptr) return file;
    }
    if (fd >= 0) ::close(fd);
  }
  // A folder is not unlinked here, so the exclusive create below fails on it with EEXIST. A
  // missing name goes straight to the create.
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode) &&
      ::unlinkat(folder, name.c_str(), 0) != 0) {
    return nullptr;
  }
  // O_EXCL fails when anything, even a link, has appeared at the name since the unlink, so this
  // only ever opens a file it has just made.
  const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    // The clean-up calls may change errno, and the caller should see why `fdopen` failed. The
    // empty file just created is removed again.
    const int error = errno;
    ::close(fd);
    ::unlinkat(folder, name.c_str(), 0);
    errno = error;
  }
  return file;
}

// A temporary name for a new file; unique with the create's O_EXCL retries.
constexpr int kTemporaryAttempts = 100;

std::string temporaryName(const std::string& prefix, int characters) {
  static std::atomic<unsigned> serial{0};
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // The process id sets processes apart, and the serial, placed in the upper 32 bits, sets apart
  // calls in one process that read the same clock value.
  unsigned long long seed = static_cast<unsigned long long>(::getpid()) * 2654435761ULL ^
                            static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                            (static_cast<unsigned long long>(serial.fetch_add(1)) << 32);
  std::string name = prefix;
  for (int i = 0; i < characters; ++i) {
    // Each character is the remainder by 36, the length of the digit set: a seed of 37 gives index
    // 1, "b".
    name += kDigits[seed % 36];
    seed = seed / 36 + static_cast<unsigned long long>(i + 1) * 0x9e3779b97f4a7c15ULL;
  }
  return name;
}

// The longest name a folder entry may have here.
constexpr size_t kMaxEntryName = 255;

// The folder `relative` ("" for the root) opened for reading its entries or flushing it.
UniqueFd openListableFolder(const std::string& root, const std::string& relative) {
  UniqueFd folder = openFolderBelow(root, relative);
  if (!folder.valid()) return folder;
  // walkBelow's O_PATH descriptor can be neither read nor flushed. Opening "." from it gives a
  // readable one for the very same folder, without walking the names again.
  return UniqueFd(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// "a/b/c.txt" gives "a/b", and "c.txt" gives "", which the functions below take as the root.
std::string folderPartOf(const std::string& relative) {
  const size_t slash = relative.find_last_of('/');
  return slash == std::string::npos ? "" : relative.substr(0, slash);
}

}  // namespace

std::string resolvedPath(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return "";
  std::string absolute = path;
  // The current directory is resolved first; when that fails there is no base to build on and the
  // result is empty.
  if (absolute.front() != '/') {
    std::string current = realPathOf(".");
    if (current.empty()) return "";
    absolute = current + "/" + absolute;
  }
  // Component by component: what exists is resolved by the file system (its links followed),
  // so the folder named so far has no link in it and ".." is simply its parent; a name that
  // does not exist (yet) is kept as written.
  std::string resolved = "/";
  // If "/x/l" is a link to "/data/d", then "/x/l/../f" becomes "/x", "/data/d", "/data" and
  // "/data/f". Folding ".." as text beforehand would have given "/x/f".
  for (const std::string& part : componentsOf(absolute)) {
    if (part == ".") continue;
    if (part == "..") {
      const size_t slash = resolved.find_last_of('/');
      // The parent of "/a" is "/", and so is the parent of "/" itself, so extra ".." parts stop at
      // the top.
      resolved = slash == 0 ? "/" : resolved.substr(0, slash);
      continue;
    }
    const std::string named = joined(resolved, part);
    const std::string real = realPathOf(named);
    resolved = real.empty() ? named : real;
  }
  return resolved;
}

bool isSameOrAncestorOf(const std::string& path, const std::string& folder) {
  const std::string resolved = resolvedPath(path);
  const std::string target = resolvedPath(folder);
  if (resolved.empty() || target.empty()) return false;
  // "/" needs its own case: it already ends in the separator, so the test below would look for a
  // second "/" after it.
  if (resolved == target || resolved == "/") return true;
  // The character after the common start must be "/": "/a/b" is above "/a/b/c" but not above
  // "/a/bc".
  return target.size() > resolved.size() && target.compare(0, resolved.size(), resolved) == 0 &&
         target[resolved.size()] == '/';
}

bool isPlainFile(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

FILE* openFileAnew(const std::string& path, bool append) {
  if (path.find('\0') != std::string::npos) {
    errno = EINVAL;
    return nullptr;
  }
  const size_t slash = path.find_last_of('/');
  // "f" gives ".", "/f" gives "/" and "a/f" gives "a".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The folder as the file system resolves it, as a plain open would take it.
  UniqueFd opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // An empty path or one ending in "/" leaves an empty name and is refused here. EINVAL is set
  // only when the folder did open; otherwise errno from that open stands.
  if (!opened.valid() || !isPlainName(name)) {
    if (opened.valid()) errno = EINVAL;
    return nullptr;
  }
  return openAnewAt(opened.get(), name, append);
}

// ---------------------------------------------------------------------------------------------
// Work below a root folder
// ---------------------------------------------------------------------------------------------

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Moving an object onto itself must not close the descriptor it is about to keep.
  if (this != &other) {
    if (_fd >= 0) ::close(_fd);
    _fd = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (_fd >= 0) ::close(_fd);
}

// The caller takes over closing the descriptor; the object is left at -1, so its destructor does
// nothing.
int UniqueFd::release() {
  const int fd = _fd;
  _fd = -1;
  return fd;
}

UniqueFd openFolderBelow(const std::string& root, const std::string& relative, bool make) {
  std::vector<std::string> parts;
  if (!partsBelow(root, relative, &parts)) return UniqueFd();
  // All the parts are walked, unlike in openPlace, because the last one is a folder to open too.
  return walkBelow(root, parts, parts.size(), make);
}

bool statBelow(const std::string& root, const std::string& relative, struct stat* info) {
  Place place;
  // `info` is filled only when this returns true.
  return openPlace(root, relative, false, &place) &&
         ::fstatat(place.folder.get(), place.name.c_str(), info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool isPlainFileBelow(const std::string& root, const std::string& relative) {
  struct stat info;
  return statBelow(root, relative, &info) && S_ISREG(info.st_mode);
}

bool removeFileBelow(const std::string& root, const std::string& relative) {
  Place place;
  if (!openPlace(root, relative, false, &place)) return false;
  struct stat info;
  if (::fstatat(place.folder.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  // Checked beforehand so that a folder gives EISDIR everywhere; systems differ in what `unlink`
  // reports for one.
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return ::unlinkat(place.folder.get(), place.name.c_str(), 0) == 0;
}

bool removeEmptyFolderBelow(const std::string& root, const std::string& relative) {
  Place place;
  return openPlace(root, relative, false, &place) && ::unlinkat(place.folder.get(), place.name.c_str(), AT_REMOVEDIR) == 0;
}

bool removeTreeBelow(const std::string& root, const std::string& relative) {
  Place place;
  // ENOENT means that a folder on the way is missing, so nothing can stand at the name and the
  // goal is met. Other failures, such as a link on the way, stay failures.
  if (!openPlace(root, relative, false, &place)) return errno == ENOENT;
  return removeTreeAt(place.folder.get(), place.name, 0);
}

bool renameBelow(const std::string& root, const std::string& from, const std::string& to, bool makeFolders) {
  Place source;
  Place target;
  // The source's folder is reached first, so a bad `from` path makes no folders for `to`. Folders
  // that were made stay even when the rename itself then fails.
  return openPlace(root, from, false, &source) && openPlace(root, to, makeFolders, &target) &&
         ::renameat(source.folder.get(), source.name.c_str(), target.folder.get(), target.name.c_str()) == 0;
}

std::vector<std::string> listFilesBelow(const std::string& root, const std::string& relative) {
  std::vector<std::string> files;
  UniqueFd folder = openFolderBelow(root, relative);
  if (!folder.valid()) return files;
  const int fd = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // listFilesAt takes over `fd` and closes it. The empty prefix makes the paths relative to this
  // folder.
  if (fd >= 0) listFilesAt(fd, "", 0, &files);
  std::sort(files.begin(), files.end());
  return files;
}

FILE* openFileAnewBelow(const std::string& root, const std::string& relative, bool append) {
  Place place;
  if (!openPlace(root, relative, true, &place)) return nullptr;
  return openAnewAt(place.folder.get(), place.name, append);
}

// `flags` must not ask for creation, since no mode is passed to the open.
UniqueFd openFileBelow(const std::string& root, const std::string& relative, int flags) {
  Place place;
  if (!openPlace(root, relative, false, &place)) return UniqueFd();
  // Not blocking: a pipe standing at the name would hold an open for reading until a writer
  // came.
  UniqueFd file(::openat(place.folder.get(), place.name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!file.valid() || ::fstat(file.get(), &info) != 0) return UniqueFd();
  // The kind is asked of the open descriptor, not of the name, so the answer holds for the very
  // file that is returned.
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return UniqueFd();
  }
  // O_NONBLOCK served only the open; it is taken off so that the caller gets a descriptor that
  // behaves as its `flags` say.
  const int status = ::fcntl(file.get(), F_GETFL);
  if (status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return UniqueFd();
  return file;
}

bool readFileBelow(const std::string& root, const std::string& relative, size_t maxBytes, std::string* bytes) {
  bytes->clear();
  const UniqueFd file = openFileBelow(root, relative, O_RDONLY);
  struct stat info;
  if (!file.valid() || ::fstat(file.get(), &info) != 0) return false;
  // Refuses a file that is already too large before reading any of it.
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
    errno = EFBIG;
    return false;
  }
  char block[65536];
  for (;;) {
    const ssize_t read = ::read(file.get(), block, sizeof block);
    if (read < 0 && errno == EINTR) continue;
    // `bytes` may hold a part of the file after a read error, so callers should use it only when
    // the result is true.
    if (read < 0) return false;
    if (read == 0) return true;
    // The file may grow while it is read: the limit holds for what is read too.
    if (bytes->size() + static_cast<size_t>(read) > maxBytes) {
      // With a limit of 100 and 60 bytes held, a read of 50 would make 110, so the read is refused
      // and nothing partial is handed back.
      bytes->clear();
      errno = EFBIG;
      return false;
    }
    bytes->append(block, static_cast<size_t>(read));
  }
}

std::vector<std::string> listNamesBelow(const std::string& root, const std::string& relative) {
  std::vector<std::string> names;
  UniqueFd folder = openListableFolder(root, relative);
  if (!folder.valid()) return names;
  DIR* listing = ::fdopendir(folder.release());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

bool syncBelow(const std::string& root, const std::string& relative) {
  struct stat info;
  if (!relative.empty() && !statBelow(root, relative, &info)) return false;
  // For the root `info` was never filled; testing for the empty `relative` first keeps it from
  // being read. A link counts as a file here, and openFileBelow then refuses it.
  const bool folder = relative.empty() || S_ISDIR(info.st_mode);
  const UniqueFd opened = folder ? openListableFolder(root, relative) : openFileBelow(root, relative, O_RDONLY);
  return opened.valid() && ::fsync(opened.get()) == 0;
}

bool writeAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      // Interrupted before any byte was taken, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // If 4 of 10 bytes are taken, the next turn writes the remaining 6 from offset 4.
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool writeFileBelow(const std::string& root, const std::string& relative, const void* data, size_t size,
                    mode_t mode, bool durable) {
  NewFileBelow file;
  // Nothing is visible under the final name until `commit`. The content, the permissions and, with
  // `durable`, the flush all come before it, so the name never leads to a file still being
  // prepared.
  if (!file.create(root, relative, mode, true)) return false;
  // The permissions asked for, whatever the umask took from them.
  if (!writeAll(file.fd(), data, size) || ::fchmod(file.fd(), mode) != 0 || (durable && ::fsync(file.fd()) != 0) ||
      !file.commit()) {
    // Leaving the function destroys `file`, which removes a temporary file that was not committed.
    return false;
  }
  // The rename itself survives a power cut too.
  return !durable || syncBelow(root, folderPartOf(relative));
}

NewFileBelow::~NewFileBelow() { discard(); }

bool NewFileBelow::create(const std::string& root, const std::string& relative, mode_t mode, bool besideName) {
  // An object can be used again: a file still uncommitted from an earlier create is dropped first.
  discard();
  Place place;
  if (!openPlace(root, relative, true, &place)) return false;
  // The 10 is ".tmp" plus six characters. A name of 245 bytes just fits the limit of 255; from 246
  // on the short form is used.
  const bool beside = besideName && place.name.size() + 10 <= kMaxEntryName;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    const std::string temporary = beside ? temporaryName(place.name + ".tmp", 6) : temporaryName(".gx-new-", 8);
    const int fd = ::openat(place.folder.get(), temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      // The members are set only once the file exists, so a failed create leaves the object empty.
      // Keeping the folder open ties commit and discard to it, even if its path is renamed
      // meanwhile.
      _folder = std::move(place.folder);
      _file = UniqueFd(fd);
      _name = place.name;
      _temporary = temporary;
      return true;
    }
    // Only a name already taken is worth another try. After the last attempt errno is still
    // EEXIST.
    if (errno != EEXIST) return false;
  }
  return false;
}

bool NewFileBelow::commit() {
  // Reached when nothing was created, or when the file was already committed or dropped.
  if (!_file.valid()) {
    errno = EBADF;
    return false;
  }
  // Closing comes before the rename because `close` can report a late write error, and such a file
  // must not take the name. `release` makes sure the descriptor is not closed a second time,
  // whatever the outcome.
  const bool closed = ::close(_file.release()) == 0;
  if (closed && ::renameat(_folder.get(), _temporary.c_str(), _folder.get(), _name.c_str()) == 0) {
    // The temporary name no longer exists after the rename; clearing it keeps discard from
    // unlinking anything later.
    _temporary.clear();
    _folder = UniqueFd();
    return true;
  }
  const int error = errno;
  discard();
  errno = error;
  return false;
}

void NewFileBelow::discard() {
  // What failed is what the caller reports, not the clean-up.
  const int error = errno;
  _file = UniqueFd();
  // The folder has to be open still for this, so it is let go last. After a commit or an earlier
  // discard the name is empty and nothing is removed, so repeated calls do no harm.
  if (_folder.valid() && !_temporary.empty()) ::unlinkat(_folder.get(), _temporary.c_str(), 0);
  _temporary.clear();
  _folder = UniqueFd();
  errno = error;
}

}  // namespace host
