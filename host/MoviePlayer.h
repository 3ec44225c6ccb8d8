// The movie player, standing where the platform's movie player stands: it plays a movie file or
// a streamed URL in a view laid over the GL view. A worker thread opens the source with
// libavformat, decodes the first video stream with libavcodec into a queue of at most three
// pictures converted by libswscale to RGBA at the view's size in pixels (fitted with clear bars,
// or filling the view cropped), and plays the first audio stream through libswresample into
// streaming buffers of the shared OpenAL context. The main thread shows the picture whose time
// has come by the host clock (`update`, called by the view once per frame) and uploads it once.
//
// Playback-state and playback-finished notifications reach their observers in a later frame
// (the main run loop's frame queue, as the worker's wake-ups do), carrying the state the player was in when they were posted. A source that
// cannot be opened or decoded, or breaks off, is logged and ends stopped, never finished.
// Everything but the worker's own work runs on the main thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

// Numbered as the platform's states.
enum class MoviePlaybackState : int {
  Stopped = 0,
  Playing = 1,
  Paused = 2,
  Interrupted = 3,
  SeekingForward = 4,
  SeekingBackward = 5,
};

enum class MovieSourceType : int { Unknown = 0, File = 1, Streaming = 2 };

// 1 fits the picture inside the view with clear bars; any other mode fills the view, cropped.
enum class MovieScalingMode : int { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };

// The view's frame in points of the GL view, origin top-left.
struct MovieViewFrame {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const MovieViewFrame& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

class MovieDecoder;

class MoviePlayer {
 public:
  using Observer = std::function<void(MoviePlaybackState stateWhenPosted)>;

  // Pictures wider or taller than this are refused, as the engine refuses such images.
  static constexpr int kMaxPictureSide = 16384;
  // Decoded pictures waiting to be shown.
  static constexpr size_t kQueuedPictures = 3;

  // The worker starts opening the source at once; `url` is a path for a file source.
  MoviePlayer(const std::string& url, MovieSourceType sourceType);
  ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  const std::string& contentURL() const { return url_; }
  MovieSourceType movieSourceType() const { return sourceType_; }

  // --- notifications (empty: none) ---
  void setPlaybackStateDidChange(Observer observer) { stateObserver_ = std::move(observer); }
  void setPlaybackDidFinish(Observer observer) { finishObserver_ = std::move(observer); }

  // --- playback ---
  // From stopped or paused. A source still opening starts once it is open.
  void play();
  void pause();
  // Back to the start; posts the state change and a finish notification in the stopped state.
  void stop();
  MoviePlaybackState playbackState() const { return state_; }
  // Seconds; a negative time seeks to 0, a time that is not finite is ignored. The picture of
  // that time is shown next (decoding resumes at the nearest earlier key frame).
  void setCurrentPlaybackTime(double seconds);
  double currentPlaybackTime();
  // Seconds; 0 until the source is open.
  double duration() const;
  // Whether the source was opened and its first video stream set up (false while opening).
  bool isOpen() const;
  bool hasFailed() const;

  // --- the view ---
  void setFrame(const MovieViewFrame& frame) { frame_ = frame; }
  const MovieViewFrame& frame() const { return frame_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  bool isHidden() const { return hidden_; }
  void setScalingMode(MovieScalingMode mode);
  MovieScalingMode scalingMode() const { return scalingMode_; }
  // Full screen covers the whole GL view.
  void setFullscreen(bool fullscreen, bool /*animated*/) { fullscreen_ = fullscreen; }
  bool isFullscreen() const { return fullscreen_; }
  // Recorded only: no control bar is drawn, the game drives playback.
  void setControlStyle(int style) { controlStyle_ = style; }
  int controlStyle() const { return controlStyle_; }
  void setAllowsAirPlay(bool allows) { allowsAirPlay_ = allows; }
  bool allowsAirPlay() const { return allowsAirPlay_; }

  // --- drawing (main thread, once per frame, by the view) ---
  // Moves playback to `nowMicros` (host clock): takes the picture whose time has come and
  // notices the end and failures. Pictures are converted once a view has given their size
  // through this call. `viewWidth` × `viewHeight` is the GL view in pixels and
  // `scale` its pixels per point, which give the pictures' size. True when the picture changed.
  bool update(int64_t nowMicros, int viewWidth, int viewHeight, float scale);
  // Whether there is a picture to show: playing or paused, with one decoded.
  bool hasPicture() const { return state_ != MoviePlaybackState::Stopped && !picture_.empty(); }
  // Premultiplied RGBA, rows top-down; empty before the first picture.
  const std::vector<uint8_t>& picture() const { return picture_; }
  int pictureWidth() const { return pictureWidth_; }
  int pictureHeight() const { return pictureHeight_; }
  // Moves with every new picture.
  uint64_t pictureRevision() const { return pictureRevision_; }
  // The time of the picture shown, seconds; -1 before the first.
  double pictureTime() const { return pictureTime_; }
  // Where the picture goes, in view points: the frame, or the whole view in full screen.
  MovieViewFrame displayFrame(float viewWidthPoints, float viewHeightPoints) const;

  // Tests: with catch-up on, `update` first waits (up to a few seconds of real time) until the
  // worker has decoded past the time shown, ended or failed, so pictures are exact on a clock
  // that runs faster than the decoder.
  static void setDecoderCatchUp(bool on);

 private:
  struct Picture;

  void startPlaying(int64_t nowMicros);
  void post(const Observer& observer, MoviePlaybackState state);
  void postStateChange() { post(stateObserver_, state_); }
  void serviceWorker(int64_t nowMicros);
  void fail();
  double positionAt(int64_t nowMicros) const;
  void requestSeek(double seconds);

  std::string url_;
  MovieSourceType sourceType_;
  Observer stateObserver_;
  Observer finishObserver_;
  MoviePlaybackState state_ = MoviePlaybackState::Stopped;
  bool playWanted_ = false;   // play asked while the source is still opening
  bool failureSeen_ = false;  // the worker's failure was handled
  int64_t anchorMicros_ = 0;  // host time of position 0 while playing
  double position_ = 0;       // seconds, while not playing
  bool seekPending_ = false;  // the next picture is shown whatever its time
  bool restartPending_ = false;  // ended by itself: the next play starts from the beginning

  MovieViewFrame frame_;
  bool hidden_ = false;
  MovieScalingMode scalingMode_ = MovieScalingMode::AspectFit;
  bool fullscreen_ = false;
  int controlStyle_ = 0;
  bool allowsAirPlay_ = true;

  std::vector<uint8_t> picture_;  // the picture shown (its buffer returns to the decoder's pool)
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  uint64_t pictureRevision_ = 0;
  double pictureTime_ = -1;

  std::unique_ptr<MovieDecoder> decoder_;                       // the worker and its queue
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // posted notifications check it
};

}  // namespace host
