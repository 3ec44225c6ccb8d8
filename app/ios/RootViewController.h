// The window's root view controller: it owns the engine's view and fixes the screen's
// orientation from "config.json" (landscape unless the file says portrait).
#pragma once

#include <memory>

#include "host/Application.h"
#include "platform/ios/CCEAGLView.h"

class RootViewController {
 public:
  // The platform's orientation mask bits.
  static constexpr int kMaskPortrait = 1 << 1;
  static constexpr int kMaskLandscape = (1 << 3) | (1 << 4);

  RootViewController() = default;

  // The controller owns its view.
  void setView(std::unique_ptr<gx::CCEAGLView> view) { _view = std::move(view); }
  gx::CCEAGLView* view() const { return _view.get(); }

  bool shouldAutorotateToInterfaceOrientation(host::InterfaceOrientation orientation) const;
  int supportedInterfaceOrientations() const;
  bool shouldAutorotate() const;
  // The orientation the window takes for this controller.
  host::InterfaceOrientation preferredInterfaceOrientation() const;
  // Tells the application the new surface size when the director's view is this one's.
  void didRotateFromInterfaceOrientation(host::InterfaceOrientation from);
  bool prefersStatusBarHidden() const { return true; }

 private:
  std::unique_ptr<gx::CCEAGLView> _view;  // the engine's view, owned
};
