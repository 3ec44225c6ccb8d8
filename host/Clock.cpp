/*
 * Reads time from the installed clock, or from the machine's steady clock when none is set.
 */
#include "host/Clock.h"

#include <chrono>

namespace host {
namespace {
Clock* installedClock = nullptr;
}

int64_t RealClock::nowMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t FixedStepClock::nowMicros() {
  const int64_t now = now_;
  // Steps after the read: with step 5, auto-stepped reads give 1000000, then 1000005.
  if (autoStep_) now_ += step_;
  return now;
}

Clock& clock() {
  static RealClock realClock;
  return installedClock ? *installedClock : realClock;
}

void setClock(Clock* clock) {
  installedClock = clock;
}

}  // namespace host
