// The video player widget: a movie, from a file of the game or a streamed URL, played in a
// native movie view laid over the GL view at the rectangle the widget covers. The engine draws
// nothing for it; the widget keeps the native view's frame in step with its own position and
// size, forwards playback, visibility, aspect and full-screen requests, and turns the native
// player's notifications into four events for one listener.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/Widget.h"

namespace gx::experimental::ui {

class UIVideoViewWrapperIos;

class VideoPlayer : public gx::ui::Widget {
 public:
  enum class EventType { PLAYING = 0, PAUSED = 1, STOPPED = 2, COMPLETED = 3 };
  using ccVideoPlayerCallback = std::function<void(Ref*, EventType)>;

  // Null on failure.
  static VideoPlayer* create();

  // The source: a file of the game, or a URL; the native player is replaced at once.
  virtual void setFileName(const std::string& videoPath);
  virtual const std::string& getFileName() const { return _videoURL; }
  virtual void setURL(const std::string& videoURL);
  virtual const std::string& getURL() const { return _videoURL; }

  // Each does nothing until a source is set.
  virtual void play();
  virtual void stop();
  virtual void seekTo(float sec);
  // The node's pause and resume (leaving and entering the scene) also pause and resume the
  // movie; the movie resumes only from paused.
  void pause() override;
  void resume() override;

  // True exactly after the last event was PLAYING.
  virtual bool isPlaying() const { return _isPlaying; }
  virtual void setKeepAspectRatioEnabled(bool enable);
  virtual bool isKeepAspectRatioEnabled() const { return _keepAspectRatioEnabled; }
  virtual void setFullScreenEnabled(bool enabled);
  virtual bool isFullScreenEnabled() const;

  // Replaces the one listener.
  virtual void addEventListener(const ccVideoPlayerCallback& callback) { _eventCallback = callback; }
  virtual void onPlayEvent(int event);

  void setVisible(bool visible) override;
  // Moves the native view to the widget's rectangle when the transform changed.
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

  // The native side (never null).
  UIVideoViewWrapperIos* nativeView() const { return _videoView.get(); }

 protected:
  VideoPlayer();
  ~VideoPlayer() override;

  gx::ui::Widget* createCloneInstance() override;
  void copySpecialProperties(gx::ui::Widget* model) override;

  enum class Source { FILENAME = 0, URL = 1 };

  bool _isPlaying = false;
  bool _keepAspectRatioEnabled = false;
  std::string _videoURL;  // the file name or URL last given; empty: no source
  Source _videoSource = Source::FILENAME;
  ccVideoPlayerCallback _eventCallback;
  std::unique_ptr<UIVideoViewWrapperIos> _videoView;  // owned, one per widget
};

}  // namespace gx::experimental::ui
