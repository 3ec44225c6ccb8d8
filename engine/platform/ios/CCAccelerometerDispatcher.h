// The device's motion and controller services for the engine. CCAccelerometerDispatcher owns
// the motion manager and turns each reading, remapped from the device's axes to the screen's
// by the status bar's orientation, into an acceleration event for the director's event
// dispatcher, on the main thread. GCControllerConnectionEventHandler passes game-controller
// connection notices to two callbacks.
#pragma once

#include <functional>

#include "base/Event.h"
#include "host/Application.h"
#include "host/GameController.h"
#include "host/Motion.h"

namespace gx {

class CCAccelerometerDispatcher {
 public:
  // Spelled so: the one dispatcher, made on first use.
  static CCAccelerometerDispatcher* sharedAccelerometerDispather();
  ~CCAccelerometerDispatcher();

  void setAccelerometerEnabled(bool enabled);
  // Seconds between readings; until set, the platform's default.
  void setAccelerometerInterval(float seconds);
  // One reading: copied, remapped to the screen's axes and dispatched at once.
  void accelerometer(const host::AccelerometerData& reading);

  // The screen's axes for a reading (x0, y0) taken in `orientation`; z never changes. An
  // orientation the table does not know leaves the reading as it is.
  static void remapAxes(host::InterfaceOrientation orientation, double& x, double& y);

  const host::MotionManager& motionManager() const { return _motionManager; }

 private:
  CCAccelerometerDispatcher() = default;

  Acceleration _acceleration;          // the last reading, remapped
  host::MotionManager _motionManager;  // the host's motion source
};

class GCControllerConnectionEventHandler {
 public:
  using Block = std::function<void(const host::GameController&)>;

  static GCControllerConnectionEventHandler* getInstance();
  static void destroyInstance();
  ~GCControllerConnectionEventHandler();

  // Keeps both callbacks and starts listening for connections and disconnections.
  void observerConnection(Block connection, Block disconnection);

 private:
  GCControllerConnectionEventHandler() = default;
  void onControllerConnected(const host::GameController& controller);
  void onControllerDisconnected(const host::GameController& controller);

  Block _connectionBlock;
  Block _disconnectionBlock;
  host::GameControllerCenter::ObserverId _observer = 0;  // 0 while not observing
};

}  // namespace gx
