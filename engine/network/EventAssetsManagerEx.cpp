#include "network/EventAssetsManagerEx.h"

#include <new>

#include "network/AssetsManagerEx.h"

namespace gx {
namespace extension {

const std::string EventListenerAssetsManagerEx::LISTENER_ID = "__cc_assets_manager_";

EventAssetsManagerEx::EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager,
                                           const EventCode& code, float percent, float percentByFile,
                                           const std::string& assetId, const std::string& message, int easyCode,
                                           int multiCode)
    : EventCustom(eventName),
      _code(code),
      _manager(manager),
      _message(message),
      _assetId(assetId),
      _curleCode(easyCode),
      _curlmCode(multiCode),
      _percent(percent),
      _percentByFile(percentByFile) {}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::create(AssetsManagerEx* manager,
                                                                   const Callback& callback) {
  auto* listener = new (std::nothrow) EventListenerAssetsManagerEx();
  if (listener == nullptr) return nullptr;
  if (!listener->init(manager, callback)) {
    delete listener;
    return nullptr;
  }
  listener->autorelease();
  return listener;
}

bool EventListenerAssetsManagerEx::init(const AssetsManagerEx* manager, const Callback& callback) {
  _AssetsManagerEx = manager;
  _onAssetsManagerExEvent = callback;
  // A listener without an updater gets a name no updater uses.
  const std::string id = manager != nullptr ? manager->getEventName() : LISTENER_ID + "none";
  auto forward = [this](EventCustom* event) {
    if (_onAssetsManagerExEvent) _onAssetsManagerExEvent(dynamic_cast<EventAssetsManagerEx*>(event));
  };
  return EventListenerCustom::init(id, forward);
}

bool EventListenerAssetsManagerEx::checkAvailable() {
  return EventListenerCustom::checkAvailable() && _AssetsManagerEx != nullptr && _onAssetsManagerExEvent != nullptr;
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::clone() {
  auto* listener = new (std::nothrow) EventListenerAssetsManagerEx();
  if (listener == nullptr) return nullptr;
  if (!listener->init(_AssetsManagerEx, _onAssetsManagerExEvent)) {
    delete listener;
    return nullptr;
  }
  listener->autorelease();
  return listener;
}

}  // namespace extension
}  // namespace gx
