// The video player's native side: a host movie player shown as a subview of the GL view, set
// up for each source the widget is given, and the player's two notifications turned into the
// widget's events. Everything runs on the main thread.
#pragma once

#include <memory>
#include <string>

#include "host/MoviePlayer.h"
#include "platform/ios/CCEAGLView.h"

namespace gx::experimental::ui {

class VideoPlayer;

// The movie player with its view, a subview of the GL view.
class MoviePlayerController : public host::MoviePlayer, public CCEAGLView::Subview {
 public:
  using host::MoviePlayer::MoviePlayer;
  ~MoviePlayerController() override;

  const char* className() const override { return "MPMoviePlayerController"; }
  bool isFirstResponder() const override { return false; }
  void resignFirstResponder() override {}
  host::MoviePlayer* nativeMovie() override { return this; }
  void superviewDestroyed() override { _superview = nullptr; }

  void addToView(CCEAGLView* view);
  void removeFromSuperview();

 private:
  CCEAGLView* _superview = nullptr;  // not owned
};

class UIVideoViewWrapperIos {
 public:
  // Source kinds of setURL.
  static constexpr int kSourceFile = 0;
  static constexpr int kSourceURL = 1;

  explicit UIVideoViewWrapperIos(VideoPlayer* videoPlayer);
  ~UIVideoViewWrapperIos();
  UIVideoViewWrapperIos(const UIVideoViewWrapperIos&) = delete;
  UIVideoViewWrapperIos& operator=(const UIVideoViewWrapperIos&) = delete;

  // The frame in points of the GL view; stored, and applied to a movie player.
  void setFrame(int left, int top, int width, int height);
  void setFullScreenEnabled(bool enabled);
  bool isFullScreenEnabled() const;
  // Replaces the movie player with one for the source.
  void setURL(int sourceKind, const std::string& videoURL);
  void seekTo(float seconds);
  void setVisible(bool visible);
  void setKeepRatioEnabled(bool enabled);
  void play();
  void pause();
  void resume();
  void stop();

  // The notifications, with the state the player was in when it sent them.
  void playStateChange(host::MoviePlaybackState state);
  void videoFinished(host::MoviePlaybackState state);

  static std::string fullPathFromRelativePath(const std::string& relativePath);

  MoviePlayerController* moviePlayer() const { return _moviePlayer.get(); }
  int left() const { return _left; }
  int top() const { return _top; }
  int width() const { return _width; }
  int height() const { return _height; }

 private:
  void applyFrame();
  void dropMoviePlayer();

  VideoPlayer* _videoPlayer;  // the widget served (not retained); null once disposed
  bool _keepRatioEnabled = false;
  int _left = 0, _width = 0, _top = 0, _height = 0;  // the last frame given, points
  std::unique_ptr<MoviePlayerController> _moviePlayer;
};

}  // namespace gx::experimental::ui
