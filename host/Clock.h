// Time of day for the frame loop. The engine reads time only through `host::clock()`,
// so a test can install a FixedStepClock and get the same deltas on every run.
#pragma once

#include <cstdint>

namespace host {

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since an arbitrary, fixed origin; never decreases.
  virtual int64_t nowMicros() = 0;
};

// The machine's monotonic clock.
class RealClock final : public Clock {
 public:
  int64_t nowMicros() override;
};

// A clock that moves only when told: each read returns the same time until `advance`,
// or, with auto-step on, moves by the step after every read.
class FixedStepClock final : public Clock {
 public:
  explicit FixedStepClock(int64_t stepMicros, bool autoStep = false)
      : step_(stepMicros), autoStep_(autoStep) {}
  int64_t nowMicros() override;
  void advance() { now_ += step_; }
  void advanceBy(int64_t micros) { now_ += micros; }
  int64_t step() const { return step_; }

 private:
  int64_t now_ = 1'000'000;  // start away from zero: zero often means "never set"
  int64_t step_;             // microseconds per advance
  bool autoStep_;            // advance after each read
};

// The clock the engine reads; the real one unless a test installed another.
Clock& clock();
// Installs a clock (not owned; null restores the real clock). Main thread only.
void setClock(Clock* clock);

}  // namespace host
