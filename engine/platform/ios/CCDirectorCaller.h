// The frame pump: owns the display link that calls the director's main loop once per tick,
// on the main run loop, every `interval` refreshes of a 60 Hz display (2 at 30 frames per
// second). Each tick makes the GL view's context current first. One shared instance.
#pragma once

#include <memory>

#include "host/DisplayLink.h"

namespace gx {

class CCDirectorCaller {
 public:
  // The shared instance, made on first use.
  static CCDirectorCaller* sharedDirectorCaller();
  // Stops the pump and deletes the shared instance (safe from inside a tick).
  static void destroy();

  // Replaces the display link with a new one at the current interval.
  void startMainLoop();
  void stopMainLoop();
  // Interval = the whole part of seconds × 60, then the pump restarts with it.
  void setAnimationInterval(double seconds);

  // One tick: current context, then Director::mainLoop.
  void doCaller(host::DisplayLink& displayLink);

  int interval() const { return _interval; }
  void setInterval(int interval) { _interval = interval; }
  // The running display link; null when stopped.
  host::DisplayLink* displayLink() const { return _displayLink.get(); }

 private:
  std::unique_ptr<host::DisplayLink> _displayLink;  // the current link; null when stopped
  int _interval = 1;                                // display refreshes per frame
};

}  // namespace gx
