// The frame pump that stands in for the platform's display link: it calls its target once
// every `frameInterval` refreshes of a 60 Hz display, on the run loop it was added to. Ticks
// fall on the refresh grid that starts when the link is added; a tick that comes late (the
// loop was busy) skips the refreshes it missed instead of firing in a burst.
#pragma once

#include <cstdint>
#include <functional>

#include "host/RunLoop.h"

namespace host {

class DisplayLink {
 public:
  // Refreshes per second of the display the link follows.
  static constexpr int kRefreshRate = 60;

  explicit DisplayLink(std::function<void(DisplayLink&)> target);
  ~DisplayLink();
  DisplayLink(const DisplayLink&) = delete;
  DisplayLink& operator=(const DisplayLink&) = delete;

  // Refreshes per tick; values below 1 count as 1. The pending tick keeps its time; the ones
  // after it follow the new interval.
  void setFrameInterval(int interval);
  int frameInterval() const { return frameInterval_; }

  // Starts ticking on `loop`: the first tick comes `frameInterval` refreshes from now.
  void addToRunLoop(RunLoop& loop);
  // Stops for good; the target is not called again.
  void invalidate();
  bool isValid() const { return loop_ != nullptr; }

  // host::clock() time of the refresh the current (or last) tick belongs to.
  int64_t timestamp() const { return timestamp_; }
  // Ticks delivered so far.
  uint64_t tickCount() const { return ticks_; }

 private:
  int64_t refreshTime(int64_t refresh) const;
  void schedule();
  void tick();

  std::function<void(DisplayLink&)> target_;  // called once per tick
  int frameInterval_ = 1;                     // refreshes per tick
  RunLoop* loop_ = nullptr;                   // the loop it ticks on; null when not running
  RunLoop::TimerId timer_ = 0;                // the pending tick's timer on loop_
  int64_t origin_ = 0;                        // clock time of refresh 0
  int64_t refresh_ = 0;                       // refresh number of the pending tick
  int64_t timestamp_ = 0;                     // clock time of the last tick's refresh
  uint64_t ticks_ = 0;                        // ticks delivered
};

}  // namespace host
