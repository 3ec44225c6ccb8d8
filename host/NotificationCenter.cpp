#include "host/NotificationCenter.h"

#include <algorithm>

namespace host {

const char* const kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

// Never destroyed, like the other process-wide audio state: objects of static storage
// (an application object) still remove their observers while the process exits.
NotificationCenter& NotificationCenter::defaultCenter() {
  static auto* center = new NotificationCenter();
  return *center;
}

void NotificationCenter::addObserver(const void* owner, const std::string& name, Observer observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(Entry{nextId_++, owner, name, std::move(observer)});
}

void NotificationCenter::removeObserver(const void* owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(), [owner](const Entry& e) { return e.owner == owner; }),
      entries_.end());
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const Entry& e) { return e.owner == owner && e.name == name; }),
                 entries_.end());
}

bool NotificationCenter::isObserving(const void* owner, const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::post(const std::string& name) {
  std::vector<uint64_t> ids;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& entry : entries_)
      if (entry.name == name) ids.push_back(entry.id);
  }
  // Each observer is looked up again at its turn: one removed by an earlier observer of
  // this post is not called. It runs outside the lock, so it may post and observe.
  for (uint64_t id : ids) {
    Observer observer;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto found =
          std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
      if (found == entries_.end()) continue;
      observer = found->observer;
    }
    observer();
  }
}

}  // namespace host
