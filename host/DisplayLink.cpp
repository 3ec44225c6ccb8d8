#include "host/DisplayLink.h"

#include "host/Clock.h"

namespace host {

DisplayLink::DisplayLink(std::function<void(DisplayLink&)> target) : target_(std::move(target)) {}

DisplayLink::~DisplayLink() {
  invalidate();
}

void DisplayLink::setFrameInterval(int interval) {
  frameInterval_ = interval < 1 ? 1 : interval;
}

void DisplayLink::addToRunLoop(RunLoop& loop) {
  invalidate();
  loop_ = &loop;
  origin_ = clock().nowMicros();
  refresh_ = frameInterval_;
  schedule();
}

void DisplayLink::invalidate() {
  if (loop_) loop_->removeTimer(timer_);
  loop_ = nullptr;
  timer_ = 0;
}

// Whole microseconds on the refresh grid, computed from the origin so rounding never drifts.
int64_t DisplayLink::refreshTime(int64_t refresh) const {
  return origin_ + refresh * 1'000'000 / kRefreshRate;
}

void DisplayLink::schedule() {
  timer_ = loop_->addTimer(refreshTime(refresh_), [this] { tick(); });
}

void DisplayLink::tick() {
  timer_ = 0;
  // A tick that comes late (the loop was busy) belongs to the last refresh of its grid that
  // has passed; the ones it missed are skipped rather than delivered in a burst.
  const int64_t now = clock().nowMicros();
  while (refreshTime(refresh_ + frameInterval_) <= now) refresh_ += frameInterval_;
  timestamp_ = refreshTime(refresh_);
  ++ticks_;
  // Schedule the next tick before calling out: the target may change the interval,
  // invalidate or re-add the link, or destroy it (so it runs from a copy).
  refresh_ += frameInterval_;
  schedule();
  std::function<void(DisplayLink&)> target = target_;
  target(*this);
}

}  // namespace host
