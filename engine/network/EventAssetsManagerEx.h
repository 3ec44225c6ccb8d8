// What the manifest-based updater reports: every step of its work is an EventAssetsManagerEx,
// a custom event dispatched under the updater's own name, and an EventListenerAssetsManagerEx
// is a custom listener bound to one updater through that name. The name carries a serial
// number of the process, never the updater's address, so a later updater created where an
// earlier one lived never reaches the earlier one's listeners.
#pragma once

#include <functional>
#include <string>

#include "base/Event.h"
#include "base/EventListener.h"

namespace gx {
namespace extension {

class AssetsManagerEx;

class EventAssetsManagerEx : public EventCustom {
 public:
  enum class EventCode : int32_t {
    ERROR_NO_LOCAL_MANIFEST = 0,
    LOCAL_MANIFEST_MISSING = 0,
    MANIFEST_DOWNLOAD_FAILED = 1,
    MANIFEST_PARSE_FAILED = 2,
    NEWER_VERSION_AVAILABLE = 3,
    VERSION_CURRENT = 4,
    PROGRESS_CHANGED = 5,
    ASSET_DOWNLOADED = 6,
    ASSET_DOWNLOAD_FAILED = 7,
    ALL_ASSETS_UPDATED = 8,
    UPDATE_INCOMPLETE = 9,
    UNZIP_FAILED = 10,
  };

  EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, const EventCode& code,
                       float percent = 0, float percentByFile = 0, const std::string& assetId = "",
                       const std::string& message = "", int easyCode = 0, int multiCode = 0);

  AssetsManagerEx* getAssetsManagerEx() const { return _manager; }
  EventCode getEventCode() const { return _code; }
  const std::string& getAssetId() const { return _assetId; }
  const std::string& getMessage() const { return _message; }
  int getCURLECode() const { return _curleCode; }
  int getCURLMCode() const { return _curlmCode; }
  float getPercent() const { return _percent; }
  float getPercentByFile() const { return _percentByFile; }

 private:
  EventCode _code;
  AssetsManagerEx* _manager;  // not retained; valid while the event is dispatched
  std::string _message;
  std::string _assetId;
  int _curleCode;
  int _curlmCode;
  float _percent;
  float _percentByFile;
};

class EventListenerAssetsManagerEx : public EventListenerCustom {
 public:
  using Callback = std::function<void(EventAssetsManagerEx*)>;

  static const std::string LISTENER_ID;

  static EventListenerAssetsManagerEx* create(AssetsManagerEx* manager, const Callback& callback);

  bool checkAvailable() override;
  EventListenerAssetsManagerEx* clone() override;

 protected:
  EventListenerAssetsManagerEx() = default;
  bool init(const AssetsManagerEx* manager, const Callback& callback);

 private:
  Callback _onAssetsManagerExEvent;
  const AssetsManagerEx* _AssetsManagerEx = nullptr;  // not retained
};

}  // namespace extension
}  // namespace gx
