// Brings the game's downloadable content up to date from a server: compares the local
// manifest with the published version file and manifest, downloads what was added or
// changed, unpacks the downloaded archives, puts the new content's folders in front of the
// search paths and keeps the new manifest for the next start. Everything is reported as
// EventAssetsManagerEx events under the updater's own name.
//
// Nothing unverified and nothing half-applied is ever live: assets arrive in a staging folder
// under the storage path (an asset with a 32-digit md5 is checked before it is staged),
// archives are checked and unpacked there (off the main thread), and only when the whole
// update is staged a journal of the moves, the removals and the manifest is written; each
// step is recorded in it before it is taken, the staged files then move into place and the
// manifest is renamed last. An updater that finds a journal completes it before it reads any
// manifest. The temporary manifest, with every asset's download state, is saved when a batch
// starts, after the frame in which a file ended and at most four times a second as files
// begin, so a killed update resumes where it stood: no file that arrived is fetched again,
// and a file in progress continues from its partial file with a ranged request (its md5
// checked as ever). What else it left (partial files that will not be continued, the
// unpacking folder) goes when the next updater on the folder is made, and at the shell's
// next start. The moves begin only when every staged file can take its place: a file or
// folder of the game's in the way fails the update (ASSET_DOWNLOAD_FAILED for the file, then
// UPDATE_INCOMPLETE) with nothing moved and the manifest not committed. Each move first sets
// aside what it replaces, so a move or removal that fails for any other reason (a folder that
// cannot be written, say) puts back every step done, also those of a commit a kill cut
// short: the folder is wholly old, the update stays staged and the next update commits it. A
// backup that the roll back needs and cannot read (the game took it away) is never taken for
// a file that was not moved: the journal, the backups and the staged files then stay, the log
// says why, and the next start tries again. A commit whose journal the game took away is put
// back by its backups; what the game put at the working folders' names is removed as a name
// when a step needs the folder.
// An archive that holds a file at a path the manifest lists fails as an archive that cannot
// be unpacked (UNZIP_FAILED, then UPDATE_INCOMPLETE), and nothing is committed: the manifest
// names what each listed path holds. Nothing is removed, moved or written through a link
// standing at a folder below the storage folder.
//
// A storage path holding a zero character is refused as a folder that cannot be made: C calls
// would end it at the zero and name the folder before it, which may be the game's own. Such
// an updater has no storage path (`getStoragePath` gives ""), reads, writes and removes
// nothing and its manifest step fails. A relative storage path is taken from the working
// folder at construction (`getStoragePath` gives it absolute).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "network/Downloader.h"
#include "network/EventAssetsManagerEx.h"
#include "network/Manifest.h"

namespace gx {

class EventDispatcher;
class FileUtils;

namespace extension {

class AssetsManagerEx : public Ref {
 public:
  enum class UpdateState : int32_t {
    NOT_CHECKED = 0,
    VERSION_PENDING = 1,
    VERSION_DOWNLOADING = 2,
    VERSION_READY = 3,
    MANIFEST_PENDING = 4,
    MANIFEST_DOWNLOADING = 5,
    MANIFEST_READY = 6,
    UPDATE_AVAILABLE = 7,
    UPDATE_RUNNING = 8,
    VERSION_IS_CURRENT = 9,
    LAST_UPDATE_FAILED = 10,
  };

  static const std::string VERSION_ID;
  static const std::string MANIFEST_ID;
  static const std::string BATCH_UPDATE_ID;

  // Tests: called before each step of a commit after the first; returning false stops the
  // commit there, as a kill would.
  static std::function<bool()>& commitStepHookForTesting();
  // Tests: told, on the unpacking thread, when the unpacking folder of an archive is made and
  // nothing is written in it yet ("unpacking"), when the archive lies whole in it ("unpacked")
  // and when the first of its files has joined staging ("staged"). Set while no update runs.
  static std::function<void(const std::string& step)>& unpackStepHookForTesting();

  // In every storage folder an updater worked in (recorded in the writable folder), completes
  // the commit that a kill cut short and removes what an update cut short at any stage left
  // there: partial downloads that will not be continued, the unpacking folder, what atomic
  // writes left. Folders an updater of this run works in are left alone. The shell calls it
  // before the game's first script, so no game code reads a storage folder that is half old
  // and half new.
  static void completePendingUpdates();

  static AssetsManagerEx* create(const std::string& manifestUrl, const std::string& storagePath);
  AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath);
  ~AssetsManagerEx() override;

  void checkUpdate();
  void update();
  void downloadFailedAssets();

  UpdateState getState() const { return _updateState; }
  const std::string& getStoragePath() const { return _storagePath; }
  const Manifest* getLocalManifest() const { return _localManifest; }
  const Manifest* getRemoteManifest() const { return _remoteManifest; }
  // The name its events are dispatched under; listeners bound to it use the same.
  const std::string& getEventName() const { return _eventName; }

 protected:
  virtual void onError(const Downloader::Error& error);
  virtual void onProgress(double total, double downloaded, const std::string& url, const std::string& requestId);
  virtual void onSuccess(const std::string& url, const std::string& storagePath, const std::string& requestId);

 private:
  using EventCode = EventAssetsManagerEx::EventCode;

  void initManifests(const std::string& manifestUrl);
  void loadLocalManifest(const std::string& manifestUrl);
  void downloadVersion();
  void parseVersion();
  void downloadManifest();
  void parseManifest();
  void startUpdate();
  void updateAssets(const Downloader::DownloadUnits& units);
  void updateSucceed();
  void dispatchUpdateEvent(EventCode code, const std::string& assetId = "", const std::string& message = "",
                           int easyCode = 0, int multiCode = 0);
  static std::string basename(const std::string& path);
  static void adjustPath(std::string& path);

  // Whether a delivery under `requestId` is that of the version file or the manifest
  // (`ownId`): a manifest may give an asset the same id, so it counts only while that file
  // downloads. Otherwise an asset could start a download of the manifest, or end the batch, while
  // the batch still runs, and files would change in the storage folder after the end is reported.
  bool isDownloadOf(const std::string& requestId, const std::string& ownId) const;
  // An asset's file arrived in staging whole: its md5 is checked off the main thread, then
  // it is reported.
  void checkArrival(const std::string& requestId, const std::string& md5, const std::string& storagePath);
  // An asset's file arrived in staging; `verified` after its md5 check.
  void assetArrived(const std::string& key, bool verified, const std::string& storagePath);
  void assetFailed(const std::string& key, const std::string& message, int easyCode, int multiCode);
  void batchFinished();
  // Every asset is staged: unpack the archives (task pool), then commit.
  void finishUpdate();
  void commitUpdate();
  // How applying a journal ended.
  enum class Replay { COMPLETED, STOPPED, FAILED };
  // Why a journal could not be applied: the file that cannot take its place (relative to the
  // storage folder; empty when no file is to blame) and the reason.
  struct ReplayFault {
    std::string path;
    std::string reason;
  };
  // Applies the journal of a storage folder (ending in "/"), if any. Every file must still be
  // staged or already moved in by a recorded step, and every file still staged must be able
  // to take its place (no file where its folder must go, no folder where it goes), or nothing
  // more moves. When a check or a step fails, every step done (by this run or one a kill cut
  // short) is put back, the journal is dropped and FAILED is returned; the update stays
  // staged for the next try (started afresh when staged files were lost; the journal stays
  // only when something could not be put back, a backup needed that cannot be read among
  // them). The manifest is committed only once every file is in place. STOPPED when the test
  // hook stopped it. Construction applies its own folder's first.
  static Replay replayJournal(const std::string& storage, ReplayFault* fault = nullptr);
  // A commit whose journal is gone or cannot be read (`why`): its backups say what was moved,
  // and it is put back by them, unless the manifest was committed already (then it is whole).
  static Replay undoWithoutJournal(const std::string& storage, const std::string& why, ReplayFault* fault);
  // Reports a commit that did not happen: the file to blame as a failed asset, then the
  // update as incomplete; the next update or check tries again.
  void commitFailed(const ReplayFault& fault);
  // An application manifest newer than the cached one: removes what updaters put in the
  // storage folder (the cached manifest's files, the manifests, staging, journal and
  // temporary files), never the game's own files beside them, nor anything in a protected root.
  void clearStaleContent(const Manifest& cached);
  // Saves the temporary manifest now (with `durable`, flushed to disk) through the no-follow
  // primitive.
  void saveTemporaryManifest(bool durable);
  // A download state changed: saved after the frame's deliveries when a file ended, and at
  // most once per save interval when a file began, so the next run continues each file where
  // it stood.
  void recordDownloadStates(bool fileEnded);
  // The assets the update adds or changes that the temporary manifest records as arrived but
  // whose file is not staged (archives aside, which are gone once unpacked).
  std::vector<std::string> unstagedAssets() const;
  Downloader::DownloadUnit stagedUnit(const std::string& key, const Manifest::Asset& asset) const;
  void setTemporaryManifest(Manifest* manifest);

  std::string _eventName;
  EventDispatcher* _eventDispatcher;  // the director's
  FileUtils* _fileUtils;
  UpdateState _updateState = UpdateState::NOT_CHECKED;
  std::shared_ptr<Downloader> _downloader;
  std::string _storagePath;
  bool _storageUsable = true;  // false for a path holding a zero character: nothing is stored
  std::string _cacheVersionPath;
  std::string _cacheManifestPath;
  std::string _tempManifestPath;
  std::string _remoteManifestPath;  // the remote manifest downloads under its own name
  std::string _stagingPath;         // where assets wait until the commit
  std::string _manifestUrl;
  RefPtr<Manifest> _localManifest;
  RefPtr<Manifest> _tempManifest;  // may be the remote or the local one
  RefPtr<Manifest> _remoteManifest;
  bool _waitToUpdate = false;
  Downloader::DownloadUnits _downloadUnits;
  Downloader::DownloadUnits _failedUnits;
  float _percent = 0;
  float _percentByFile = 0;
  bool _totalEnabled = false;
  int _sizeCollected = 0;
  double _totalSize = 0;
  std::unordered_map<std::string, double> _downloadedSize;
  int _totalToDownload = 0;
  int _totalWaitToDownload = 0;
  bool _inited = false;
  int _pendingChecks = 0;          // md5 checks and unpacking running on the task pool
  bool _batchEndWaiting = false;   // the batch ended while checks ran
  std::chrono::steady_clock::time_point _lastSave;  // of the temporary manifest
  bool _saveWaiting = false;                        // a state changed since the last save
  std::chrono::steady_clock::time_point _saveDue;   // when that save is due
  uint64_t _savePoll = 0;                           // the frame poll that saves it; 0 when none
  std::shared_ptr<bool> _alive;    // false once destroyed: pool completions then do nothing
};

}  // namespace extension
}  // namespace gx
