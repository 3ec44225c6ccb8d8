// The process's notification centre, standing in for the platform's: observers register a
// function under a notification name and an owner, and a post calls every observer of that
// name on the posting thread, in the order they were added. The application posts its
// resign-active, become-active and terminate notifications here; the audio engines post
// theirs. Observers may add and remove observers (themselves included) while a post runs.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace host {

// The application's notifications, posted on the main run loop after the delegate's call.
extern const char* const kApplicationWillResignActiveNotification;
extern const char* const kApplicationDidBecomeActiveNotification;
extern const char* const kApplicationWillTerminateNotification;

class NotificationCenter {
 public:
  using Observer = std::function<void()>;

  static NotificationCenter& defaultCenter();

  // `owner` names the observer for removal; it is never dereferenced.
  void addObserver(const void* owner, const std::string& name, Observer observer);
  // Removes every observer of `owner`, or only those of `name` when it is given.
  void removeObserver(const void* owner);
  void removeObserver(const void* owner, const std::string& name);
  bool isObserving(const void* owner, const std::string& name) const;

  // Calls the observers of `name` that are registered when the post starts and still
  // registered when their turn comes. Any thread.
  void post(const std::string& name);

 private:
  struct Entry {
    uint64_t id;
    const void* owner;
    std::string name;
    Observer observer;
  };

  mutable std::mutex mutex_;    // guards entries_ and nextId_
  std::vector<Entry> entries_;  // in the order they were added
  uint64_t nextId_ = 1;
};

}  // namespace host
