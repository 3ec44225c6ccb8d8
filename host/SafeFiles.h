// File-system checks and work for code that must never touch more than it means to: a path
// judged as the file system resolves it (so no spelling of a folder, with "..", ".", repeated
// "/" or a link, passes for another), a file created anew without following a link or writing
// through a hard link that stands at its name, and work below a folder that never follows a
// link below it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace host {

// The absolute path that `path` names once the part that exists is resolved (its links
// followed, "." and ".." taken, repeated "/" folded) and the rest is folded as text. A
// relative path is taken from the current directory. No trailing "/" except for "/". Empty
// for an empty path or one holding a zero character.
std::string resolvedPath(const std::string& path);

// Whether `path`, resolved, is `folder`, resolved, or one of the folders above it.
bool isSameOrAncestorOf(const std::string& path, const std::string& folder);

// Whether a regular file stands at `path` itself (a link there is not one).
bool isPlainFile(const std::string& path);

// Opens `path` for writing without following a link at its name. With `append` a plain
// file there is continued; otherwise (or when something else stands there) what stands
// there, a link say, is unlinked and a new file is created in its place, so the target of a
// link or another name of a hard link is never written. Null (errno set) when it cannot be
// created, as when a folder stands there.
FILE* openFileAnew(const std::string& path, bool append);

// ---------------------------------------------------------------------------------------------
// Work below a root folder
//
// `root` is taken as the file system resolves it: its owner chose it, links and all. Below
// it, every folder on the way to a name is opened with O_NOFOLLOW, each from the one before,
// and the name is then removed, renamed or created relative to the folder that holds it. So a
// link standing at any part of the path below the root, or put there while the work runs, is
// never followed: the work fails (errno ELOOP or ENOTDIR) and nothing behind the link is
// touched. A link at the name itself is acted on as a name: removed or replaced, never its
// target. `relative` separates its parts with "/" (repeated or trailing "/" are allowed); an
// absolute path, a "." or ".." part, an empty root or a zero character is refused (EINVAL).
// ---------------------------------------------------------------------------------------------

// An owned file descriptor; -1 when none.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : _fd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : _fd(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return _fd; }
  bool valid() const { return _fd >= 0; }
  int release();

 private:
  int _fd = -1;
};

// The folder `root` + `relative` ("" for the root itself), opened for work relative to it (an
// O_PATH descriptor). With `make`, each missing folder on the way is made (mode 0755 under the
// umask). Invalid (errno set) when it cannot be reached without following a link.
UniqueFd openFolderBelow(const std::string& root, const std::string& relative, bool make = false);

// What stands at `root` + `relative`, a link there described, not followed. False (errno set)
// when nothing does or the way to it passes a link.
bool statBelow(const std::string& root, const std::string& relative, struct stat* info);
// Whether a regular file stands there (a link is not one).
bool isPlainFileBelow(const std::string& root, const std::string& relative);

// Removes the file or link at `root` + `relative` (a folder there is refused: EISDIR).
bool removeFileBelow(const std::string& root, const std::string& relative);
// Removes the folder there when it is empty.
bool removeEmptyFolderBelow(const std::string& root, const std::string& relative);
// Removes whatever stands there, a folder with everything in it (links in it are removed as
// names). True when nothing stands there any more, also when nothing stood there.
bool removeTreeBelow(const std::string& root, const std::string& relative);
// Renames `root` + `from` to `root` + `to`, replacing a file or link at `to`; with
// `makeFolders` the folders of `to` are made as needed.
bool renameBelow(const std::string& root, const std::string& from, const std::string& to, bool makeFolders);
// The regular files in the folder `root` + `relative` and the folders under it, as paths
// relative to that folder, sorted; links are neither listed nor followed. Empty when the
// folder cannot be reached without following a link.
std::vector<std::string> listFilesBelow(const std::string& root, const std::string& relative);
// openFileAnew's rule for `root` + `relative`, its folders made as needed.
FILE* openFileAnewBelow(const std::string& root, const std::string& relative, bool append);
// The regular file at `root` + `relative` opened with `flags` (O_RDONLY to read it, O_WRONLY |
// O_APPEND to add to it): a link at its name is not followed (ELOOP), and anything else that
// stands there, a folder, a pipe or a device, is refused (EINVAL) without waiting on it.
UniqueFd openFileBelow(const std::string& root, const std::string& relative, int flags);
// The whole regular file there, when it holds at most `maxBytes` (EFBIG otherwise).
bool readFileBelow(const std::string& root, const std::string& relative, size_t maxBytes, std::string* bytes);
// The names of everything directly in the folder there ("" for the root), sorted; links are
// named, not followed.
std::vector<std::string> listNamesBelow(const std::string& root, const std::string& relative);
// Flushes the regular file or the folder there ("" for the root) to disk.
bool syncBelow(const std::string& root, const std::string& relative);
// Writes `size` bytes as the file `root` + `relative`, whole or not at all: a NewFileBelow
// written under "<name>.tmp" and six characters, given exactly the permissions `mode` and
// renamed over the name. With `durable` the bytes and then the rename are flushed to disk;
// without, a kill still never leaves half a file, but a power cut may lose the write.
bool writeFileBelow(const std::string& root, const std::string& relative, const void* data, size_t size,
                    mode_t mode, bool durable);
// Writes all `size` bytes to `fd`, continuing after a short or interrupted write.
bool writeAll(int fd, const void* data, size_t size);

// A file made anew below a root: created under a temporary name in the folder of its place
// (the folders made as needed) and renamed to its name only when `commit` is called, so what
// stands at the name (a link, a second name of another file) is replaced, never written
// through, and a file cut short never stands under the name. Dropped uncommitted, the
// temporary file is removed.
class NewFileBelow {
 public:
  NewFileBelow() = default;
  NewFileBelow(const NewFileBelow&) = delete;
  NewFileBelow& operator=(const NewFileBelow&) = delete;
  ~NewFileBelow();
  // False (errno set) when the file cannot be created. With `besideName` its temporary name
  // is "<name>.tmp" and six characters (when that is short enough), the name that leftovers
  // of such writes are known by.
  bool create(const std::string& root, const std::string& relative, mode_t mode = 0644, bool besideName = false);
  // The open file to write, while created and not committed.
  int fd() const { return _file.get(); }
  // Closes the file and renames it to its name; false (errno set, the temporary file removed)
  // when either fails, as when a folder stands at the name.
  bool commit();

 private:
  void discard();

  UniqueFd _folder;        // the folder that holds the name
  UniqueFd _file;          // the file being written
  std::string _name;       // its name in that folder
  std::string _temporary;  // the name it is written under
};

}  // namespace host
