/*
 * Carries an updater's reports to its listeners. The listener registers under the updater's event
 * name, and a forwarding function casts each arriving custom event to the updater's event type
 * before passing it to the callback. Creating and cloning both go through init, which sets up
 * name, updater and callback together.
 */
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
  return gx::createFrom(new (std::nothrow) EventListenerAssetsManagerEx(),
                        &EventListenerAssetsManagerEx::init, manager, callback);
}

bool EventListenerAssetsManagerEx::init(const AssetsManagerEx* manager, const Callback& callback) {
  // Both members are set before the base class init, because the forwarding function and
  // checkAvailable read them from this object.
  _AssetsManagerEx = manager;
  _onAssetsManagerExEvent = callback;
  // A listener without an updater gets a name no updater uses.
  const std::string id = manager != nullptr ? manager->getEventName() : LISTENER_ID + "none";
  auto forward = [this](EventCustom* event) {
    // The cast gives null for an event of another type sent under the same name, so a callback can
    // be handed null.
    if (_onAssetsManagerExEvent) _onAssetsManagerExEvent(dynamic_cast<EventAssetsManagerEx*>(event));
  };
  return EventListenerCustom::init(id, forward);
}

bool EventListenerAssetsManagerEx::checkAvailable() {
  // A listener made with a null updater can be created but never counts as available.
  return EventListenerCustom::checkAvailable() && _AssetsManagerEx != nullptr && _onAssetsManagerExEvent != nullptr;
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::clone() {
  // Running init again gives the copy a forwarding function bound to itself; copying the
  // original's would leave it pointing at the original listener.
  return gx::createFrom(new (std::nothrow) EventListenerAssetsManagerEx(),
                        &EventListenerAssetsManagerEx::init, _AssetsManagerEx, _onAssetsManagerExEvent);
}

}  // namespace extension
}  // namespace gx
