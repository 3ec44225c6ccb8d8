#include "editor-support/studio/timeline/Timeline.h"

namespace studio {
namespace timeline {

Timeline* Timeline::create() {
  auto* timeline = new Timeline();
  timeline->autorelease();
  return timeline;
}

Timeline::~Timeline() {
  // Frames that scripts still hold must not point back at a freed timeline.
  for (Frame* frame : _frames) {
    if (frame->getTimeline() == this) frame->setTimeline(nullptr);
  }
}

// ---------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------

void Timeline::addFrame(Frame* frame) {
  if (frame == nullptr) return;
  _frames.pushBack(frame);
  frame->setTimeline(this);
}

void Timeline::insertFrame(Frame* frame, int index) {
  if (frame == nullptr || index < 0 || index > _frames.size()) return;
  _frames.insert(index, frame);
  frame->setTimeline(this);
}

void Timeline::removeFrame(Frame* frame) {
  if (frame == nullptr) return;
  // A frame let go here lives until the frame's end (the autorelease pool takes over a last
  // release), so it is still there to be told.
  _frames.eraseObject(frame);
  frame->setTimeline(nullptr);
}

void Timeline::setNode(gx::Node* node) {
  _node.reset(node);
  for (Frame* frame : _frames) frame->setNode(node);
}

Timeline* Timeline::clone() const {
  Timeline* timeline = create();
  timeline->_actionTag = _actionTag;
  for (Frame* frame : _frames) timeline->addFrame(frame->clone());
  return timeline;
}

// ---------------------------------------------------------------------------
// Seek and step
// ---------------------------------------------------------------------------

void Timeline::gotoFrame(int frameIndex) {
  if (_frames.empty()) return;
  // A frame event's listener may let go of the action, its timelines and frames: none goes before
  // the frame's end (the autorelease pool takes over a last release), so this call goes on.
  binarySearchKeyFrame(frameIndex);
  apply(frameIndex);
}

void Timeline::stepToFrame(int frameIndex) {
  if (_frames.empty()) return;
  updateCurrentKeyFrame(frameIndex);
  apply(frameIndex);
}

void Timeline::apply(int frameIndex) {
  if (!_currentKeyFrame) return;
  float percent = 0;
  if (_betweenDuration != 0) {
    percent = static_cast<float>(frameIndex - static_cast<int>(_currentKeyFrameIndex)) /
              static_cast<float>(_betweenDuration);
  }
  _currentKeyFrame->apply(percent);
}

void Timeline::enter(Frame* from, Frame* to, int frameIndex) {
  _currentKeyFrame = from;
  from->onEnter(to, frameIndex);
}

void Timeline::binarySearchKeyFrame(int frameIndex) {
  const size_t count = static_cast<size_t>(_frames.size());
  const auto index = static_cast<unsigned int>(frameIndex);
  Frame* from = nullptr;
  Frame* to = nullptr;
  bool forceEnter = false;

  if (indexAt(0) > index) {
    from = to = _frames.at(0);
    forceEnter = _currentKeyFrameIndex >= indexAt(0);
    _fromIndex = _toIndex = 0;
    _currentKeyFrameIndex = 0;
    _betweenDuration = indexAt(0);
  } else if (indexAt(count - 1) <= index) {
    from = to = _frames.at(static_cast<ssize_t>(count - 1));
    _fromIndex = static_cast<unsigned int>(count - 1);
    _toIndex = 0;
    _currentKeyFrameIndex = indexAt(count - 1);
    _betweenDuration = 0;
  } else {
    // Each round narrows [low, high], so the search ends whatever the order of the frames.
    long low = 0;
    long high = static_cast<long>(count) - 1;
    long target = -1;
    while (low <= high) {
      const long mid = (low + high) / 2;
      const bool hasNext = static_cast<size_t>(mid) + 1 < count;
      if (hasNext && indexAt(mid) <= index && index < indexAt(mid + 1)) {
        target = mid;
        break;
      }
      if (indexAt(mid) > index) {
        high = mid - 1;
      } else {
        low = mid + 1;
      }
    }
    if (target < 0) return;  // frames out of order: no interval holds the index
    from = _frames.at(target);
    to = _frames.at(target + 1);
    forceEnter = target == 0 && _currentKeyFrameIndex < indexAt(0);
    _fromIndex = static_cast<unsigned int>(target);
    _toIndex = static_cast<unsigned int>(target + 1);
    _currentKeyFrameIndex = indexAt(target);
    _betweenDuration = indexAt(target + 1) - indexAt(target);
  }

  if (forceEnter || from != _currentKeyFrame.get()) enter(from, to, frameIndex);
}

void Timeline::updateCurrentKeyFrame(int frameIndex) {
  // Still inside the current interval: nothing to enter.
  if (static_cast<long long>(_currentKeyFrameIndex) <= frameIndex &&
      frameIndex < static_cast<long long>(_currentKeyFrameIndex) + _betweenDuration) {
    return;
  }
  const size_t count = static_cast<size_t>(_frames.size());
  Frame* from = nullptr;
  Frame* to = nullptr;

  if (indexAt(0) > static_cast<unsigned int>(frameIndex)) {
    from = to = _frames.at(0);
    _currentKeyFrameIndex = 0;
    _betweenDuration = indexAt(0);
    enter(from, to, frameIndex);
    return;
  }
  if (indexAt(count - 1) <= static_cast<unsigned int>(frameIndex)) {
    frameIndex = static_cast<int>(indexAt(count - 1));
    if (static_cast<int>(_currentKeyFrameIndex) >= frameIndex) return;
  }

  // Walk forward from the key frame after the current one, entering the passed frames that
  // ask for it. A listener may change the list meanwhile, so positions are checked each round;
  // the walk visits each position at most once.
  const unsigned int savedFrom = _fromIndex, savedTo = _toIndex, savedStart = _currentKeyFrameIndex;
  const auto wanted = static_cast<unsigned int>(frameIndex);
  bool found = false;
  for (size_t round = 0; round < count; ++round) {
    const size_t size = static_cast<size_t>(_frames.size());
    if (size == 0) return;
    _fromIndex = _toIndex < size ? _toIndex : 0;
    from = _frames.at(_fromIndex);
    _currentKeyFrameIndex = from->getFrameIndex();
    _toIndex = _fromIndex + 1 == size ? 0 : _fromIndex + 1;
    to = _frames.at(_toIndex);
    if (wanted == _currentKeyFrameIndex || (_currentKeyFrameIndex < wanted && wanted < to->getFrameIndex())) {
      found = true;
      break;
    }
    if (from->isEnterWhenPassed()) from->onEnter(to, static_cast<int>(_currentKeyFrameIndex));
  }
  if (!found || static_cast<size_t>(_frames.size()) <= _fromIndex) {
    // Frames out of order: the current key frame stays.
    _fromIndex = savedFrom;
    _toIndex = savedTo;
    _currentKeyFrameIndex = savedStart;
    return;
  }
  if (_fromIndex + 1 == static_cast<unsigned int>(_frames.size())) to = from;
  _betweenDuration = to->getFrameIndex() >= from->getFrameIndex() ? to->getFrameIndex() - from->getFrameIndex() : 0;
  enter(from, to, frameIndex);
}

}  // namespace timeline
}  // namespace studio
