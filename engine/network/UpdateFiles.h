// The file work the two hot updaters share, where outside data decides a path: the rule that
// keeps a relative path from a manifest or an archive inside its folder, the one checked zip
// reader (every entry's name, kind and CRC checked, limits on entries and bytes checked
// before anything is written, files created anew), atomic writes, md5 of a file, the check
// that a staged file can take its place, the installation that puts staged files in place as
// one change or puts everything back, and the roots no updater may clear, judged as the file
// system resolves them.
//
// Everything here that removes, moves or writes below a storage folder goes through
// host/SafeFiles' work below a root: no link standing at a folder below the storage folder
// is ever followed, so a game that puts a link where the updater's folders were loses
// nothing behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace extension {
namespace update_files {

// What an archive may hold. Settings: an updater's owner may change them before it unpacks.
struct ArchiveLimits {
  uint64_t maxEntries = 100000;                        // entries, folders included
  uint64_t maxTotalBytes = 2ULL * 1024 * 1024 * 1024;  // the sum of the declared sizes
};
ArchiveLimits& archiveLimits();

// The longest relative name taken (in bytes, the terminator included: names of 512 bytes or
// more are refused, never cut).
constexpr size_t kMaxNameBytes = 512;

// True when `path` holds a zero character. The C calls would end it there and name what the
// part before the zero names (a game's own folder, say); the updaters refuse such paths.
bool holdsZero(const std::string& path);

// True when `relative` names something inside a folder: not empty, not absolute, no
// backslash, no NUL, no ".." component, shorter than kMaxNameBytes.
bool isContainedPath(const std::string& relative);

// Creates `root` + each missing folder of `relativeFolder` (mode 0755 under the umask),
// refusing to pass through a link. `relativeFolder` must be contained.
bool makeFolders(const std::string& root, const std::string& relativeFolder);

// Unpacks the archive into `root` + `folder` (both ending in "/", `folder` contained or
// empty): first every entry is checked (name contained and not too long, no link, counts and
// sizes within the limits), then each file is written anew under a temporary name, its
// folders made as needed and no link below `root` followed, its CRC checked, and only then
// renamed to its name: a second name of another file standing there is replaced, never
// written through (a link standing there fails the entry). False, with `error` set, at the
// first fault; files written before it stay (the callers unpack into folders of their own).
bool unpackArchive(const std::string& zipPath, const std::string& root, const std::string& folder, std::string* error);
// The same into `destination` itself.
bool unpackArchive(const std::string& zipPath, const std::string& destination, std::string* error);

// Writes `bytes` to a temporary file beside `path`, syncs it and renames it over `path`.
bool writeFileAtomically(const std::string& path, const std::string& bytes);
// Renames, then syncs the folder of `to`.
bool renameDurably(const std::string& from, const std::string& to);
// Flushes a file's bytes to disk; false when it cannot be opened or flushed.
bool syncFile(const std::string& path);
// Flushes a folder's entries (the names made, renamed or removed in it).
bool syncFolder(const std::string& folder);
// Removes the files directly in `folder` (ending in "/") that an atomic write of one of
// `names` left behind when it was cut short (the name, ".tmp" and six characters).
void removeAtomicWriteLeftovers(const std::string& folder, const std::vector<std::string>& names);
// Tests: told, in order, of every flush and atomic write made through the functions above
// ("sync <path>", "write <path>"). Set while no update runs.
std::function<void(const std::string&)>& fileEventsForTesting();

// The md5 of a file as 32 small hexadecimal digits; "" when it cannot be read.
std::string md5OfFile(const std::string& path);
// True for 32 hexadecimal digits of either case.
bool isMd5Text(const std::string& text);

// Moves the file at `root` + `from` to `root` + `to` (both contained), making the folders of
// `to`.
bool moveBelow(const std::string& root, const std::string& from, const std::string& to);
// Whether a file can be moved to `root` + `relative`: no file or link stands where one of its
// folders must go, and no folder where the file goes. False with `reason` set otherwise.
bool canMoveInto(const std::string& root, const std::string& relative, std::string* reason);

// Puts staged files in place below `root` as one change that can be undone. A file that
// stands where a staged file goes, or that the change removes, is first moved aside into the
// backup folder (as old/<path>), and a file put where none stood is marked there (as
// added/<path>); so when a step fails, every step done is put back, also the steps an earlier
// process did before it was killed, as the marks stay in the folder until `finish`. All
// paths are relative to `root`; the staging and backup folders end in "/".
class Installation {
 public:
  Installation(std::string root, std::string staging, std::string backup);
  // Whether `relative` is still staged: a plain file in staging, reached without a link.
  bool isStaged(const std::string& relative) const;
  // Moves the staged file to its place, what stood there aside. A file no longer staged was
  // moved before, and is left as it is. False with `reason` set when a step fails.
  bool moveIn(const std::string& relative, std::string* reason);
  // Moves the file at `relative` aside. Nothing there, a folder there or a link on the way
  // (nothing of the update's): nothing to do.
  bool removeOld(const std::string& relative, std::string* reason);
  // Puts back every step of `moved` and `removed` that this or an earlier process did: each
  // file moved in returns to staging, each file moved aside to its place, and the folders the
  // moves made go. False when something could not be put back: its backup then stays.
  bool rollBack(const std::vector<std::string>& moved, const std::vector<std::string>& removed);
  // The change is whole: the backups go.
  void finish();

 private:
  std::string oldPath(const std::string& relative) const { return _backup + "old/" + relative; }
  std::string addedPath(const std::string& relative) const { return _backup + "added/" + relative; }
  bool exists(const std::string& relative) const;

  std::string _root;
  std::string _staging;
  std::string _backup;
  std::vector<std::string> _madeFolders;  // by this object's moves, the outermost first
};

// Whether `folder`, as the file system resolves it (whatever its spelling: "..", ".",
// repeated "/", links), is "/", the home folder, the bundle, the writable folder or a folder
// above one of them: a root whose content belongs to others.
bool isProtectedRoot(const std::string& folder);

// Removes from the storage `folder` (ending in "/") what an updater put there and nothing
// else: the files `relatives` name (contained paths only; a folder there stays, and nothing
// behind a link on the way is touched), the working `folders` it names (whole), then each
// folder of the files that this leaves empty. Refuses "", a path holding a zero character
// and every protected root.
bool removeStorageTree(const std::string& folder, const std::vector<std::string>& relatives = {},
                       const std::vector<std::string>& folders = {});
// Removes a working folder the updaters made themselves inside their storage folder,
// `root` + `relative`, whole (links in it removed as names, never followed); any thread.
bool removeWorkingFolder(const std::string& root, const std::string& relative);

}  // namespace update_files
}  // namespace extension
}  // namespace gx
