/*
 * Plays one video at a time over the GL view and reports its progress to the widget. setURL
 * discards the current player and builds a new one, wired to two callbacks that end in
 * VideoPlayer::onPlayEvent. The frame and the keep-ratio flag are stored here, so they outlive a
 * player and may be set before the first setURL. Playback controls act on the current player and
 * do nothing when there is none.
 */
#include "ui/ios/UIVideoViewWrapperIos.h"

#include "base/Director.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "ui/VideoPlayer.h"

namespace gx::experimental::ui {

namespace {

// Null while the director has no GL view; addToView then leaves the player unattached.
CCEAGLView* eaglView() {
  GLView* view = Director::getInstance()->getOpenGLView();
  return view != nullptr ? static_cast<CCEAGLView*>(view->getEAGLView()) : nullptr;
}

// The platform's streaming and file source types.
constexpr host::MovieSourceType kStreaming = host::MovieSourceType::Streaming;
constexpr host::MovieSourceType kFile = host::MovieSourceType::File;
constexpr int kControlStyleEmbedded = 1;

}  // namespace

// ---------------------------------------------------------------------------
// The movie player's view
// ---------------------------------------------------------------------------

MoviePlayerController::~MoviePlayerController() {
  removeFromSuperview();
}

void MoviePlayerController::addToView(CCEAGLView* view) {
  // Detaching first means the player is never listed in two views, and a null view simply leaves
  // it detached.
  removeFromSuperview();
  if (view == nullptr) return;
  view->addSubview(this);
  _superview = view;
}

void MoviePlayerController::removeFromSuperview() {
  // superviewDestroyed() clears this pointer when the view goes first, so a dead view is not
  // called.
  if (_superview != nullptr) _superview->removeSubview(this);
  _superview = nullptr;
}

// ---------------------------------------------------------------------------
// UIVideoViewWrapperIos
// ---------------------------------------------------------------------------

UIVideoViewWrapperIos::UIVideoViewWrapperIos(VideoPlayer* videoPlayer) : _videoPlayer(videoPlayer) {}

UIVideoViewWrapperIos::~UIVideoViewWrapperIos() {
  dropMoviePlayer();
  _videoPlayer = nullptr;
}

// Stops observing, stops, and takes the view away.
void UIVideoViewWrapperIos::dropMoviePlayer() {
  if (!_moviePlayer) return;
  // Both callbacks go before stop(), so tearing a player down raises no event on the widget.
  _moviePlayer->setPlaybackStateDidChange(nullptr);
  _moviePlayer->setPlaybackDidFinish(nullptr);
  _moviePlayer->stop();
  _moviePlayer->removeFromSuperview();
  _moviePlayer.reset();
}

void UIVideoViewWrapperIos::setFrame(int left, int top, int width, int height) {
  _left = left;
  _top = top;
  _width = width;
  _height = height;
  applyFrame();
}

// Without a player the numbers just wait in the fields until play() applies them.
void UIVideoViewWrapperIos::applyFrame() {
  if (_moviePlayer) {
    _moviePlayer->setFrame({static_cast<float>(_left), static_cast<float>(_top), static_cast<float>(_width),
                            static_cast<float>(_height)});
  }
}

void UIVideoViewWrapperIos::setFullScreenEnabled(bool enabled) {
  if (_moviePlayer) _moviePlayer->setFullscreen(enabled, true);
}

bool UIVideoViewWrapperIos::isFullScreenEnabled() const {
  return _moviePlayer && _moviePlayer->isFullscreen();
}

void UIVideoViewWrapperIos::setURL(int sourceKind, const std::string& videoURL) {
  dropMoviePlayer();
  // Any kind other than kSourceURL counts as a file, whose path is resolved through FileUtils; a
  // URL is passed on unchanged.
  if (sourceKind == kSourceURL) {
    _moviePlayer = std::make_unique<MoviePlayerController>(videoURL, kStreaming);
  } else {
    _moviePlayer = std::make_unique<MoviePlayerController>(fullPathFromRelativePath(videoURL), kFile);
  }
  _moviePlayer->setAllowsAirPlay(false);
  _moviePlayer->setControlStyle(kControlStyleEmbedded);
  _moviePlayer->setScalingMode(_keepRatioEnabled ? host::MovieScalingMode::AspectFit : host::MovieScalingMode::Fill);
  _moviePlayer->addToView(eaglView());
  // Capturing this is sound because dropMoviePlayer(), which the destructor also runs, clears both
  // callbacks before the wrapper goes.
  _moviePlayer->setPlaybackDidFinish([this](host::MoviePlaybackState state) { videoFinished(state); });
  _moviePlayer->setPlaybackStateDidChange([this](host::MoviePlaybackState state) { playStateChange(state); });
}

void UIVideoViewWrapperIos::playStateChange(host::MoviePlaybackState state) {
  if (_videoPlayer == nullptr) return;
  switch (state) {
    case host::MoviePlaybackState::Playing:
      _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PLAYING));
      break;
    case host::MoviePlaybackState::Paused:
      _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PAUSED));
      break;
    case host::MoviePlaybackState::Stopped:
      _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::STOPPED));
      break;
    default:  // interrupted, seeking: nothing
      break;
  }
}

void UIVideoViewWrapperIos::videoFinished(host::MoviePlaybackState state) {
  // A finish that arrives in the Stopped state is not a completion, so COMPLETED is withheld;
  // STOPPED comes from playStateChange instead.
  if (_videoPlayer != nullptr && state != host::MoviePlaybackState::Stopped) {
    _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::COMPLETED));
  }
}

void UIVideoViewWrapperIos::seekTo(float seconds) {
  if (_moviePlayer) _moviePlayer->setCurrentPlaybackTime(static_cast<double>(seconds));
}

void UIVideoViewWrapperIos::setVisible(bool visible) {
  if (_moviePlayer) _moviePlayer->setHidden(!visible);
}

void UIVideoViewWrapperIos::setKeepRatioEnabled(bool enabled) {
  // Kept even without a player, since setURL reads it to choose the scaling mode of the next one.
  _keepRatioEnabled = enabled;
  if (_moviePlayer) {
    _moviePlayer->setScalingMode(enabled ? host::MovieScalingMode::AspectFit : host::MovieScalingMode::Fill);
  }
}

void UIVideoViewWrapperIos::play() {
  if (!_moviePlayer) return;
  // setURL gives a new player no frame, so the stored one is applied here before playback starts.
  applyFrame();
  _moviePlayer->play();
}

void UIVideoViewWrapperIos::pause() {
  if (_moviePlayer) _moviePlayer->pause();
}

void UIVideoViewWrapperIos::resume() {
  // Only a paused player continues; a stopped one needs play().
  if (_moviePlayer && _moviePlayer->playbackState() == host::MoviePlaybackState::Paused) _moviePlayer->play();
}

void UIVideoViewWrapperIos::stop() {
  if (_moviePlayer) _moviePlayer->stop();
}

std::string UIVideoViewWrapperIos::fullPathFromRelativePath(const std::string& relativePath) {
  return FileUtils::getInstance()->fullPathForFilename(relativePath);
}

}  // namespace gx::experimental::ui
