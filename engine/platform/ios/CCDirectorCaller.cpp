#include "platform/ios/CCDirectorCaller.h"

#include "base/Director.h"
#include "host/RunLoop.h"
#include "platform/ios/CCEAGLView.h"
#include "platform/ios/GLViewImpl.h"

namespace gx {
namespace {
CCDirectorCaller* sharedCaller = nullptr;
}

CCDirectorCaller* CCDirectorCaller::sharedDirectorCaller() {
  if (!sharedCaller) sharedCaller = new CCDirectorCaller();
  return sharedCaller;
}

void CCDirectorCaller::destroy() {
  if (!sharedCaller) return;
  sharedCaller->stopMainLoop();
  delete sharedCaller;
  sharedCaller = nullptr;
}

void CCDirectorCaller::startMainLoop() {
  stopMainLoop();
  _displayLink = std::make_unique<host::DisplayLink>([this](host::DisplayLink& link) { doCaller(link); });
  _displayLink->setFrameInterval(_interval);
  _displayLink->addToRunLoop(host::RunLoop::main());
}

// The link may be the one ticking right now; it is built for being destroyed from its target.
void CCDirectorCaller::stopMainLoop() {
  if (_displayLink) _displayLink->invalidate();
  _displayLink.reset();
}

void CCDirectorCaller::setAnimationInterval(double seconds) {
  stopMainLoop();
  _interval = static_cast<int>(seconds * 60.0);
  startMainLoop();
}

void CCDirectorCaller::doCaller(host::DisplayLink&) {
  Director* director = Director::getInstance();
  if (auto* view = dynamic_cast<GLViewImpl*>(director->getOpenGLView())) {
    if (auto* eaglView = static_cast<CCEAGLView*>(view->getEAGLView())) eaglView->makeContextCurrent();
  }
  // Nothing of this object is used after the main loop: a purge inside it destroys the caller.
  director->mainLoop();
}

}  // namespace gx
