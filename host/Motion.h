// The motion source that stands in for the platform's motion manager: accelerometer readings
// that code (tests, or the shell's window keys) injects. A started manager hands each reading
// to its handler on the main thread's next frame (the run loop's frame queue), as the platform
// does on the queue that started it.
#pragma once

#include <functional>

namespace host {

// One accelerometer reading: acceleration in g along the device's axes, and its time in seconds.
struct AccelerometerData {
  double x = 0;
  double y = 0;
  double z = 0;
  double timestamp = 0;
};

class MotionManager {
 public:
  using Handler = std::function<void(const AccelerometerData&)>;

  MotionManager();
  ~MotionManager();
  MotionManager(const MotionManager&) = delete;
  MotionManager& operator=(const MotionManager&) = delete;

  // Readings go to `handler` until `stopAccelerometerUpdates`.
  void startAccelerometerUpdates(Handler handler);
  void stopAccelerometerUpdates();
  bool isAccelerometerActive() const { return static_cast<bool>(handler_); }

  // Seconds between readings the device would deliver; recorded only, since readings here
  // come when they are injected. 0.01 until set, as a platform default.
  void setAccelerometerUpdateInterval(double seconds) { updateInterval_ = seconds; }
  double accelerometerUpdateInterval() const { return updateInterval_; }

  // Hands a reading to every active manager, in the main thread's next frame (thread-safe).
  static void injectReading(const AccelerometerData& reading);

 private:
  Handler handler_;               // the started handler; empty when stopped
  double updateInterval_ = 0.01;  // seconds, recorded
};

}  // namespace host
