#include "editor-support/studio/timeline/ActionTimeline.h"

#include "2d/Node.h"
#include "base/ListWalk.h"

namespace studio {
namespace timeline {

void foreachNodeDescendant(gx::Node* node, const std::function<void(gx::Node*)>& callback) {
  if (node == nullptr) return;
  callback(node);
  for (gx::Node* child : node->getChildren()) foreachNodeDescendant(child, callback);
}

ActionTimeline* ActionTimeline::create() {
  auto* action = new ActionTimeline();
  action->init();
  action->autorelease();
  return action;
}

ActionTimeline::~ActionTimeline() {
  // Timelines that scripts still hold must not point back at a freed action.
  for (Timeline* timeline : _timelineList) {
    if (timeline->getActionTimeline() == this) timeline->setActionTimeline(nullptr);
  }
}

// ---------------------------------------------------------------------------
// Playback control
// ---------------------------------------------------------------------------

void ActionTimeline::play(const std::string& animationName, bool loop) {
  auto found = _animationInfos.find(animationName);
  if (found == _animationInfos.end()) return;
  gotoFrameAndPlay(found->second.startIndex, found->second.endIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex) {
  gotoFrameAndPlay(startIndex, true);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop) {
  gotoFrameAndPlay(startIndex, _duration, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop) {
  gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop) {
  _startFrame = startIndex;
  _endFrame = endIndex;
  _currentFrame = currentFrameIndex;
  _loop = loop;
  _time = static_cast<double>(_currentFrame * _frameInternal);
  resume();
  gotoFrame(_currentFrame);
}

void ActionTimeline::gotoFrameAndPause(int startIndex) {
  _startFrame = _currentFrame = startIndex;
  _time = static_cast<double>(_currentFrame * _frameInternal);
  pause();
  gotoFrame(_currentFrame);
}

void ActionTimeline::setCurrentFrame(int frameIndex) {
  if (frameIndex < _startFrame || frameIndex > _endFrame) return;
  _currentFrame = frameIndex;
  _time = static_cast<double>(_currentFrame * _frameInternal);
}

// ---------------------------------------------------------------------------
// Timelines and infos
// ---------------------------------------------------------------------------

void ActionTimeline::addTimeline(Timeline* timeline) {
  if (timeline == nullptr) return;
  gx::Vector<Timeline*>& group = _timelineMap[timeline->getActionTag()];
  if (group.contains(timeline)) return;
  _timelineList.pushBack(timeline);
  group.pushBack(timeline);
  timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline) {
  if (timeline == nullptr) return;
  auto found = _timelineMap.find(timeline->getActionTag());
  if (found == _timelineMap.end() || !found->second.contains(timeline)) return;
  // A timeline let go here lives until the frame's end (the autorelease pool takes over a last
  // release), so it is still there to be told.
  found->second.eraseObject(timeline);
  gx::ListWalk::eraseObject(_timelineList, timeline);
  timeline->setActionTimeline(nullptr);
}

void ActionTimeline::addAnimationInfo(const AnimationInfo& animationInfo) {
  _animationInfos.emplace(animationInfo.name, animationInfo);
}

void ActionTimeline::removeAnimationInfo(const std::string& animationName) {
  _animationInfos.erase(animationName);
}

bool ActionTimeline::IsAnimationInfoExists(const std::string& animationName) const {
  return _animationInfos.count(animationName) != 0;
}

AnimationInfo ActionTimeline::getAnimationInfo(const std::string& animationName) const {
  auto found = _animationInfos.find(animationName);
  return found != _animationInfos.end() ? found->second : AnimationInfo();
}

void ActionTimeline::emitFrameEvent(Frame* frame) {
  if (!_frameEventListener) return;
  // The listener may replace itself; the one called lives until it returns.
  const std::function<void(Frame*)> listener = _frameEventListener;
  listener(frame);
}

// ---------------------------------------------------------------------------
// The action
// ---------------------------------------------------------------------------

ActionTimeline* ActionTimeline::clone() const {
  ActionTimeline* action = create();
  action->setDuration(_duration);
  action->setTimeSpeed(_timeSpeed);
  for (const auto& group : _timelineMap) {
    for (Timeline* timeline : group.second) action->addTimeline(timeline->clone());
  }
  for (const auto& info : _animationInfos) action->addAnimationInfo(info.second);
  return action;
}

void ActionTimeline::startWithTarget(gx::Node* target) {
  gx::Action::startWithTarget(target);
  if (target == nullptr) return;
  setTag(target->getTag());
  foreachNodeDescendant(target, [this](gx::Node* node) {
    auto* data = dynamic_cast<ActionTimelineData*>(node->getUserObject());
    if (data == nullptr) return;
    auto found = _timelineMap.find(data->getActionTag());
    if (found == _timelineMap.end()) return;
    for (Timeline* timeline : found->second) timeline->setNode(node);
  });
}

void ActionTimeline::step(float delta) {
  if (!_playing || _timelineMap.empty() || _duration == 0) return;
  // A listener may stop or remove this action, or let go of its node: neither goes before the
  // frame's end (the autorelease pool takes over a last release), so the step goes on.
  _time += static_cast<double>(delta * _timeSpeed);
  // The frame reached and the test for the end both come from this one quotient: an end time
  // rounded to single precision (60 frames of 0.016666668f make 1.0f, short of the frame's
  // 1.0000000522) would end the range at a time that still counts as frame 59, so that the
  // last frame's values were never shown.
  const double framesPlayed = _time / static_cast<double>(_frameInternal);
  _currentFrame = static_cast<int>(framesPlayed);
  stepToFrame(_currentFrame);

  if (framesPlayed > static_cast<double>(_endFrame)) {
    if (_lastFrameListener) {
      // The listener may replace itself; the one called lives until it returns.
      std::function<void()> listener = _lastFrameListener;
      listener();
    }
    _playing = _loop;
    if (_playing) {
      gotoFrameAndPlay(_startFrame, _endFrame, true);
    } else {
      _time = static_cast<double>(_endFrame * _frameInternal);
    }
  }
}

void ActionTimeline::gotoFrame(int frameIndex) {
  if (_target == nullptr) return;
  // A frame event's listener may add and remove timelines: the walk keeps its place.
  for (gx::ListWalk walk(&_timelineList, _timelineList.size()); Timeline* timeline = walk.next(_timelineList);) {
    timeline->gotoFrame(frameIndex);
  }
}

void ActionTimeline::stepToFrame(int frameIndex) {
  for (gx::ListWalk walk(&_timelineList, _timelineList.size()); Timeline* timeline = walk.next(_timelineList);) {
    timeline->stepToFrame(frameIndex);
  }
}

}  // namespace timeline
}  // namespace studio
