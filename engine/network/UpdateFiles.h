// The file work the two hot updaters share, where outside data decides a path: the rule that
// keeps a relative path from a manifest or an archive inside its folder, the one checked zip
// reader (every entry's name, kind and CRC checked, limits on entries and bytes checked
// before anything is written, files created anew), atomic writes, md5 of a file, the check
// that a staged file can take its place, the installation that puts staged files in place as
// one change or puts everything back, and the roots no updater may clear, judged as the file
// system resolves them.
//
// Everything here that opens, reads, removes, moves or writes below a storage folder goes
// through host/SafeFiles' work below a root: no link standing at a folder below the storage
// folder, nor at the name read, is ever followed, so a game that puts a link where the
// updater's files or folders were loses nothing behind it and feeds the updater nothing
// from elsewhere.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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

// Unpacks the archive `root` + `zip` (a contained path, opened through host/SafeFiles'
// no-follow primitive and read from its descriptor, so a link at its name or on its way is
// never followed) into `root` + `folder` (`folder` contained or empty, ending in "/"): first
// every entry is checked (name contained and not too long, no link, counts and sizes within
// the limits), then each file is written anew under a temporary name, its folders made as
// needed and no link below `root` followed, its CRC checked, and only then renamed to its
// name: a second name of another file standing there is replaced, never written through (a
// link standing there fails the entry). False, with `error` set, at the first fault; files
// written before it stay (the callers unpack into folders of their own).
bool unpackArchive(const std::string& root, const std::string& zip, const std::string& folder, std::string* error);

// Every read, write and flush below here names its file as a folder `root` and a path below
// it, and goes through host/SafeFiles' work below a root: no link below the root is followed.

// Writes `bytes` as `root` + `relative`, whole or not at all (host::writeFileBelow). With
// `durable` the bytes and the rename reach the disk before it returns; without, a kill never
// leaves half a file, but a power cut may lose the write.
bool writeFileAtomically(const std::string& root, const std::string& relative, const std::string& bytes,
                         bool durable = true);
// Renames `root` + `from` to `root` + `to`, then flushes the folder of `to`.
bool renameDurably(const std::string& root, const std::string& from, const std::string& to);
// Flushes a file's bytes to disk; false when it cannot be opened or flushed.
bool syncFile(const std::string& root, const std::string& relative);
// Flushes a folder's entries (the names made, renamed or removed in it); "" for the root.
bool syncFolder(const std::string& root, const std::string& relative);
// Removes the files directly in `root` that an atomic write of one of `names` left behind
// when it was cut short (the name, ".tmp" and six characters).
void removeAtomicWriteLeftovers(const std::string& root, const std::vector<std::string>& names);
// Tests: told, in order, of every flush and atomic write made through the functions above
// ("sync <path>", "write <path>"). Set while no update runs.
std::function<void(const std::string&)>& fileEventsForTesting();

// The md5 of the file `root` + `relative` as 32 small hexadecimal digits; "" when it cannot
// be read.
std::string md5OfFile(const std::string& root, const std::string& relative);
// True for 32 hexadecimal digits of either case.
bool isMd5Text(const std::string& text);

// Moves the file at `root` + `from` to `root` + `to` (both contained), making the folders of
// `to`.
bool moveBelow(const std::string& root, const std::string& from, const std::string& to);
// Whether a file can be moved to `root` + `relative`: no file or link stands where one of its
// folders must go, and no folder where the file goes. False with `reason` set otherwise.
bool canMoveInto(const std::string& root, const std::string& relative, std::string* reason);

// Puts staged files in place below `root` as one change that can be undone. Before each step
// it records what the step does to the place it works on (the file standing there set aside
// for a file that moves in, or for a removal; a file put where none stood; a folder made for
// it) and hands the record to the recorder (the manifest updater's journal), so that what a
// kill cut short is on record in the next process. The step then sets the file standing
// there aside into the backup folder (as old/<path>) or marks the file added there (as
// added/<path>), and moves the staged file in. A roll back puts back every recorded step,
// telling from the files on disk how far each got: a file moved in returns to staging, a file
// set aside returns to its place. A backup it needs and cannot read is never taken for a file
// that was not moved: the roll back then moves nothing, keeps the backups and says why. What a game may have put at a working folder's name (a link, a file) is removed
// as a name, never followed, when a step needs the folder. All paths are relative to `root`;
// the staging and backup folders end in "/".
class Installation {
 public:
  enum class Step {
    ASIDE,    // the file at the path is set aside, and the staged file moves in
    REMOVED,  // the file at the path is set aside, nothing moves in
    ADDED,    // the staged file moves in where nothing stood
    FOLDER,   // a folder of a file added is made
  };
  struct Record {
    Step step;
    std::string path;
  };
  // Called with each record before its step is taken; false (the record could not be kept)
  // fails the step before anything moves.
  using Recorder = std::function<bool(const Record& record)>;

  Installation(std::string root, std::string staging, std::string backup, Recorder recorder = nullptr);
  // The records of an earlier process (a journal's), before a replay or a roll back.
  void addRecords(const std::vector<Record>& records);
  // What the backup folder's marks say was set aside or added, for the paths not on record:
  // the records of a commit whose journal is lost or cannot be read.
  void addRecordsFromBackup();
  // Whether the backup folder holds a mark (a file set aside or a file added).
  bool holdsMarks() const;
  // Whether `relative` is still staged: a plain file in staging, reached without a link.
  bool isStaged(const std::string& relative) const;
  // Whether the file at `relative` is the staged one, moved in by a recorded step.
  bool isMovedIn(const std::string& relative) const;
  // Moves the staged file to its place, what stood there aside. A file no longer staged that
  // a recorded step moved in is left as it is. False with `reason` set when a step fails.
  bool moveIn(const std::string& relative, std::string* reason);
  // Moves the file at `relative` aside. Nothing there, a folder there or a link on the way
  // (nothing of the update's): nothing to do.
  bool removeOld(const std::string& relative, std::string* reason);
  // Puts back every recorded step, of this process and of earlier ones. True when all is as
  // it was before the first step (the backups then go). False, with `reason` set, when a
  // backup needed cannot be read, or the files cannot tell how far a step got: then nothing
  // moves at all, so the change can still be completed. False too when something cannot be
  // put back; the backups stay.
  bool rollBack(std::string* reason);
  // The change is whole: the backups go.
  void finish();

 private:
  // How far the recorded steps on a path got, told from the files on disk.
  struct Fate {
    bool known = true;           // false: the files on disk cannot tell
    bool setAside = false;       // the file that stood there was set aside
    bool backupReadable = false; // and its backup can be read
    bool movedIn = false;        // the staged file stands in its place
  };
  Fate fateOf(const std::string& relative) const;
  bool record(Step step, const std::string& relative, std::string* reason);
  bool returnToStaging(const std::string& relative, std::string* reason);
  std::string oldPath(const std::string& relative) const { return _backup + "old/" + relative; }
  std::string addedPath(const std::string& relative) const { return _backup + "added/" + relative; }
  bool exists(const std::string& relative) const;

  std::string _root;
  std::string _staging;
  std::string _backup;
  Recorder _recorder;
  std::vector<Record> _records;                 // in the order the steps were taken
  std::map<std::string, Step> _lastStepOf;      // the last record of each file (folders aside)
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
