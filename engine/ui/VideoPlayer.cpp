/*
 * Hosts a native movie view and keeps it in step with a scene-graph widget. The source setters
 * record a path or URL with its kind and hand it to the wrapper; play, stop, seek, pause and
 * resume reach the wrapper only once that string is non-empty. In the other direction,
 * notifications arrive at onPlayEvent, which updates the playing flag and then calls the listener.
 * A draw with a changed transform turns the widget's corners into a native frame.
 */
#include "ui/VideoPlayer.h"

#include <new>

#include "base/Director.h"
#include "math/NumberCasts.h"
#include "platform/GLView.h"
#include "platform/ios/CCEAGLView.h"
#include "ui/ios/UIVideoViewWrapperIos.h"

namespace gx::experimental::ui {

// The wrapper is given a raw pointer to this widget, so it must not outlive it.
VideoPlayer::VideoPlayer() : _videoView(std::make_unique<UIVideoViewWrapperIos>(this)) {}

VideoPlayer::~VideoPlayer() {
  _videoView.reset();  // stops the movie and takes its view away while the widget still stands
}

VideoPlayer* VideoPlayer::create() {
  return gx::createFrom(new (std::nothrow) VideoPlayer(), [](VideoPlayer* made) { return made->init(); });
}

void VideoPlayer::setFileName(const std::string& videoPath) {
  _videoURL = videoPath;
  // The kind is kept beside the string because a clone needs it to choose between setFileName and
  // setURL.
  _videoSource = Source::FILENAME;
  _videoView->setURL(UIVideoViewWrapperIos::kSourceFile, _videoURL);
}

void VideoPlayer::setURL(const std::string& videoURL) {
  _videoURL = videoURL;
  _videoSource = Source::URL;
  _videoView->setURL(UIVideoViewWrapperIos::kSourceURL, _videoURL);
}

void VideoPlayer::play() {
  if (!_videoURL.empty()) _videoView->play();
}

void VideoPlayer::stop() {
  if (!_videoURL.empty()) _videoView->stop();
}

void VideoPlayer::seekTo(float sec) {
  if (!_videoURL.empty()) _videoView->seekTo(sec);
}

// The node's own pause runs too: actions, schedules and listeners given before the widget
// entered a scene would otherwise stay paused for ever.
void VideoPlayer::pause() {
  Widget::pause();
  if (!_videoURL.empty()) _videoView->pause();
}

void VideoPlayer::resume() {
  Widget::resume();
  if (!_videoURL.empty()) _videoView->resume();
}

void VideoPlayer::setKeepAspectRatioEnabled(bool enable) {
  if (_keepAspectRatioEnabled == enable) return;
  _keepAspectRatioEnabled = enable;
  _videoView->setKeepRatioEnabled(enable);
}

void VideoPlayer::setFullScreenEnabled(bool enabled) {
  _videoView->setFullScreenEnabled(enabled);
}

bool VideoPlayer::isFullScreenEnabled() const {
  return _videoView->isFullScreenEnabled();
}

void VideoPlayer::onPlayEvent(int event) {
  // Set before the callback, so a listener that asks isPlaying() already sees the new state;
  // PAUSED, STOPPED and COMPLETED all clear it.
  _isPlaying = event == static_cast<int>(EventType::PLAYING);
  if (_eventCallback) _eventCallback(this, static_cast<EventType>(event));
}

void VideoPlayer::setVisible(bool visible) {
  Widget::setVisible(visible);
  if (!_videoURL.empty()) _videoView->setVisible(visible);
}

void VideoPlayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  Widget::draw(renderer, transform, flags);
  if ((flags & DIRTY_TRANSFORM) == 0) return;
  GLView* glView = Director::getInstance()->getOpenGLView();
  if (glView == nullptr) return;
  auto* eaglView = static_cast<CCEAGLView*>(glView->getEAGLView());
  const float contentScale = eaglView != nullptr ? eaglView->contentScaleFactor() : glView->getContentScaleFactor();
  const Size frameSize = glView->getFrameSize();
  const Size winSize = Director::getInstance()->getWinSize();
  const Vec2 leftBottom = convertToWorldSpace(Vec2::ZERO);
  const Vec2 rightTop = convertToWorldSpace(Vec2(_contentSize.width, _contentSize.height));
  const float scaleX = glView->getScaleX();
  const float scaleY = glView->getScaleY();
  // A widget placed far outside the int range (a script's position) saturates at its ends.
  const auto truncated = [contentScale](float points) { return saturatingCast<int>(points / contentScale); };
  // The native frame starts at its top left with y running down, so the top comes from rightTop.y
  // with the sign turned. With a 960x640 frame, a 480x320 window, both scales and the content
  // scale at 2, and corners (100, 50) and (300, 200): left is (480 - 280) / 2 = 100, top is (320 -
  // 80) / 2 = 120, width is 400 / 2 = 200 and height is 300 / 2 = 150.
  _videoView->setFrame(truncated(frameSize.width / 2 + scaleX * (leftBottom.x - winSize.width / 2)),
                       truncated(frameSize.height / 2 - scaleY * (rightTop.y - winSize.height / 2)),
                       truncated(scaleX * (rightTop.x - leftBottom.x)),
                       truncated(scaleY * (rightTop.y - leftBottom.y)));
}

gx::ui::Widget* VideoPlayer::createCloneInstance() {
  return VideoPlayer::create();
}

// The clone gets its own movie player for the same source; it is not playing until that
// player says so.
void VideoPlayer::copySpecialProperties(gx::ui::Widget* model) {
  auto* videoPlayer = dynamic_cast<VideoPlayer*>(model);
  if (videoPlayer == nullptr) return;
  _isPlaying = false;
  // Goes through the setter so that the clone's own player is told as well.
  setKeepAspectRatioEnabled(videoPlayer->_keepAspectRatioEnabled);
  _eventCallback = videoPlayer->_eventCallback;
  if (videoPlayer->_videoURL.empty()) return;
  if (videoPlayer->_videoSource == Source::URL) {
    setURL(videoPlayer->_videoURL);
  } else {
    setFileName(videoPlayer->_videoURL);
  }
}

}  // namespace gx::experimental::ui
