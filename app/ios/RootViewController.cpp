/*
 * Answers the platform's orientation questions from one configuration flag, asked anew each time
 * so that the answers agree, and passes the view's size on after a rotation.
 */
#include "ios/RootViewController.h"

#include "base/Director.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "shell/SimpleConfigParser.h"

namespace {

bool landscape() {
  return SimpleConfigParser::getInstance()->isLanscape();
}

}  // namespace

bool RootViewController::shouldAutorotateToInterfaceOrientation(
    host::InterfaceOrientation orientation) const {
  if (landscape()) {
    return orientation == host::InterfaceOrientation::LandscapeLeft ||
           orientation == host::InterfaceOrientation::LandscapeRight;
  }
  return orientation == host::InterfaceOrientation::Portrait ||
         orientation == host::InterfaceOrientation::PortraitUpsideDown;
}

// Landscape gives 8 + 16 = 24, which covers both sides; portrait gives 2, a single orientation.
int RootViewController::supportedInterfaceOrientations() const {
  return landscape() ? kMaskLandscape : kMaskPortrait;
}

// Only a landscape game turns, between its two sides.
bool RootViewController::shouldAutorotate() const {
  return landscape();
}

// Must stay one of the supported orientations; the launch also sets the status bar by it.
host::InterfaceOrientation RootViewController::preferredInterfaceOrientation() const {
  return landscape() ? host::InterfaceOrientation::LandscapeRight : host::InterfaceOrientation::Portrait;
}

// Goes through the director's GL view rather than `_view`, and does nothing once either link is
// null.
void RootViewController::didRotateFromInterfaceOrientation(host::InterfaceOrientation) {
  gx::GLView* glView = gx::Director::getInstance()->getOpenGLView();
  if (!glView || !glView->getEAGLView()) return;
  auto* view = static_cast<gx::CCEAGLView*>(glView->getEAGLView());
  if (gx::Application* application = gx::Application::getInstance()) {
    application->applicationScreenSizeChanged(view->getWidth(), view->getHeight());
  }
}
