/*
 * Keeps pairs of connect and disconnect callbacks under increasing ids and passes an announced
 * controller to the matching callbacks synchronously, in id order. Nothing is locked, so calls
 * must stay on one thread.
 */
#include "host/GameController.h"

#include <vector>

namespace host {

GameControllerCenter& GameControllerCenter::shared() {
  static GameControllerCenter center;
  return center;
}

GameControllerCenter::ObserverId GameControllerCenter::addObserver(Observer onConnect,
                                                                   Observer onDisconnect) {
  const ObserverId id = nextId_++;
  observers_.emplace(id, Entry{std::move(onConnect), std::move(onDisconnect)});
  return id;
}

void GameControllerCenter::removeObserver(ObserverId id) {
  observers_.erase(id);
}

void GameControllerCenter::connect(const GameController& controller) {
  notify(controller, true);
}

void GameControllerCenter::disconnect(const GameController& controller) {
  notify(controller, false);
}

void GameControllerCenter::notify(const GameController& controller, bool connected) {
  // An observer may remove itself or others while it is told.
  std::vector<ObserverId> ids;
  // Observers added during a notice miss it, being absent from this snapshot.
  for (const auto& [id, entry] : observers_) ids.push_back(id);
  for (ObserverId id : ids) {
    auto found = observers_.find(id);
    if (found == observers_.end()) continue;
    // Copied because the callback may erase its own entry, which would destroy the function while
    // it runs.
    Observer observer = connected ? found->second.onConnect : found->second.onDisconnect;
    if (observer) observer(controller);
  }
}

}  // namespace host
