#include "host/Motion.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "host/RunLoop.h"

namespace host {
namespace {

// Live managers, so a posted reading never reaches one that was destroyed meanwhile.
std::mutex managersMutex;
std::vector<MotionManager*> managers;

}  // namespace

MotionManager::MotionManager() {
  std::lock_guard<std::mutex> lock(managersMutex);
  managers.push_back(this);
}

MotionManager::~MotionManager() {
  std::lock_guard<std::mutex> lock(managersMutex);
  managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

void MotionManager::startAccelerometerUpdates(Handler handler) {
  handler_ = std::move(handler);
}

void MotionManager::stopAccelerometerUpdates() {
  handler_ = nullptr;
}

void MotionManager::injectReading(const AccelerometerData& reading) {
  RunLoop::main().postToFrame([reading] {
    // Main thread: managers are made and destroyed here too, so the list is stable while we
    // walk a copy of it; a handler may stop or destroy another manager.
    std::vector<MotionManager*> live;
    {
      std::lock_guard<std::mutex> lock(managersMutex);
      live = managers;
    }
    for (MotionManager* manager : live) {
      bool stillLive = false;
      {
        std::lock_guard<std::mutex> lock(managersMutex);
        stillLive = std::find(managers.begin(), managers.end(), manager) != managers.end();
      }
      if (stillLive && manager->handler_) {
        Handler handler = manager->handler_;
        handler(reading);
      }
    }
  });
}

}  // namespace host
