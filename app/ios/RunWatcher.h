// The launcher's watch over a run: it ends the application when enough frames were shown, the
// window was closed or the game ended the director, and takes the screenshot asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "shell/LaunchOptions.h"

namespace gx {
class CCEAGLView;
}
namespace host {
class RunLoop;
}
class AppController;

class RunWatcher {
 public:
  // `controller` is read at every check: the application makes the delegate after the watcher.
  RunWatcher(const gx::LaunchOptions& options, AppController*& controller);
  ~RunWatcher();
  RunWatcher(const RunWatcher&) = delete;
  RunWatcher& operator=(const RunWatcher&) = delete;

  // Checks at the start of every turn of `loop`, and on a slow heartbeat: once the game ended
  // the director no frame wakes the loop, which sleeps while nothing is due.
  void watch(host::RunLoop& loop);
  // Ends the run when it is over. Frames are counted as each is presented: a turn of the run
  // loop can draw more than one (the first layout's and the display link's), and the run shows
  // as many as were asked for, not one or two more.
  void check();

  bool done() const { return done_; }
  bool directorEnded() const { return directorEnded_; }
  bool failed() const { return failed_; }

 private:
  const gx::LaunchOptions& options_;
  AppController*& controller_;             // the delegate once the application made it
  gx::CCEAGLView* watchedView_ = nullptr;  // the view that reports its frames to check()
  host::RunLoop* loop_ = nullptr;          // the loop watched, once `watch` was called
  uint64_t observerId_ = 0;                // the per-turn check on it
  uint64_t heartbeatId_ = 0;               // the heartbeat's next timer on it
  std::function<void()> heartbeat_;        // re-arms itself until the run is over
  int frames_ = 0;                         // frames to show; -1 until the window closes
  bool done_ = false;
  bool directorEnded_ = false;             // the run ended because the game ended the director
  bool failed_ = false;                    // the screenshot could not be written
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // expires with the watcher
};
