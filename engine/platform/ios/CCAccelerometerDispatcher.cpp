/*
 * Brings device motion and game-controller notices into the engine. While updates are on, the
 * motion manager calls back with readings; accelerometer() stores each in the one _acceleration
 * member, turns it in place and dispatches it before returning. Controller notices pass through a
 * single observer registration, made by the first observerConnection() and removed in the
 * destructor, to the callbacks set last. Both classes are singletons made on first use and kept in
 * file-level pointers.
 */
#include "platform/ios/CCAccelerometerDispatcher.h"

#include "base/Director.h"
#include "base/EventDispatcher.h"

namespace gx {
namespace {
CCAccelerometerDispatcher* sharedDispatcher = nullptr;
GCControllerConnectionEventHandler* sharedControllerHandler = nullptr;
}  // namespace

CCAccelerometerDispatcher* CCAccelerometerDispatcher::sharedAccelerometerDispather() {
  if (!sharedDispatcher) sharedDispatcher = new CCAccelerometerDispatcher();
  return sharedDispatcher;
}

CCAccelerometerDispatcher::~CCAccelerometerDispatcher() {
  // The next sharedAccelerometerDispather() then makes a new dispatcher instead of returning a
  // deleted one.
  if (sharedDispatcher == this) sharedDispatcher = nullptr;
}

void CCAccelerometerDispatcher::setAccelerometerEnabled(bool enabled) {
  if (enabled) {
    _motionManager.startAccelerometerUpdates(
        [this](const host::AccelerometerData& reading) { accelerometer(reading); });
  } else {
    _motionManager.stopAccelerometerUpdates();
  }
}

void CCAccelerometerDispatcher::setAccelerometerInterval(float seconds) {
  _motionManager.setAccelerometerUpdateInterval(seconds);
}

void CCAccelerometerDispatcher::remapAxes(host::InterfaceOrientation orientation, double& x, double& y) {
  // Both inputs are copied first because the cases overwrite x before they compute y from its old
  // value. In LandscapeRight a reading of (0.5, -0.2) becomes (0.2, 0.5).
  const double x0 = x;
  const double y0 = y;
  switch (orientation) {
    case host::InterfaceOrientation::PortraitUpsideDown:
      x = -y0;
      y = -x0;
      break;
    case host::InterfaceOrientation::LandscapeRight:
      x = -y0;
      y = x0;
      break;
    case host::InterfaceOrientation::LandscapeLeft:
      x = y0;
      y = -x0;
      break;
    default:  // portrait, and an orientation nobody knows
      break;
  }
}

void CCAccelerometerDispatcher::accelerometer(const host::AccelerometerData& reading) {
  _acceleration.x = reading.x;
  _acceleration.y = reading.y;
  _acceleration.z = reading.z;
  _acceleration.timestamp = reading.timestamp;
  const host::Application* application = host::Application::shared();
  // Without an application object the orientation counts as portrait, which leaves x and y
  // unchanged.
  remapAxes(application ? application->statusBarOrientation() : host::InterfaceOrientation::Portrait,
            _acceleration.x, _acceleration.y);
  // The event lives on the stack, so a listener must not keep a pointer to it.
  EventAcceleration event(_acceleration);
  Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance() {
  if (!sharedControllerHandler) sharedControllerHandler = new GCControllerConnectionEventHandler();
  return sharedControllerHandler;
}

void GCControllerConnectionEventHandler::destroyInstance() {
  delete sharedControllerHandler;
  sharedControllerHandler = nullptr;
}

GCControllerConnectionEventHandler::~GCControllerConnectionEventHandler() {
  // The registered lambdas capture this object, so they must be gone before it is.
  if (_observer != 0) host::GameControllerCenter::shared().removeObserver(_observer);
}

void GCControllerConnectionEventHandler::observerConnection(Block connection, Block disconnection) {
  _connectionBlock = std::move(connection);
  _disconnectionBlock = std::move(disconnection);
  // The registration forwards to the members, so a later call need only replace the callbacks;
  // registering again would deliver each notice twice.
  if (_observer != 0) return;
  _observer = host::GameControllerCenter::shared().addObserver(
      [this](const host::GameController& controller) { onControllerConnected(controller); },
      [this](const host::GameController& controller) { onControllerDisconnected(controller); });
}

void GCControllerConnectionEventHandler::onControllerConnected(const host::GameController& controller) {
  if (_connectionBlock) _connectionBlock(controller);
}

void GCControllerConnectionEventHandler::onControllerDisconnected(const host::GameController& controller) {
  if (_disconnectionBlock) _disconnectionBlock(controller);
}

}  // namespace gx
