#include "editor-support/skel/SkeletonAnimation.h"

#include "base/ConsoleLog.h"

namespace skel {

namespace {

// The listeners of one entry, hung on its rendererHandle.
struct TrackEntryListeners {
  SkeletonAnimation::StartListener startListener;
  SkeletonAnimation::EndListener endListener;
  SkeletonAnimation::CompleteListener completeListener;
  SkeletonAnimation::EventListener eventListener;
};

TrackEntryListeners* listenersOf(spTrackEntry* entry) {
  if (entry->rendererHandle == nullptr) {
    entry->rendererHandle = new TrackEntryListeners();
    entry->listener = trackEntryCallback;
  }
  return static_cast<TrackEntryListeners*>(entry->rendererHandle);
}

// Calls the listener of the notification's kind when it is set.
template <class Listeners>
void dispatch(const Listeners& listeners, int trackIndex, spEventType type, spEvent* event, int loopCount) {
  switch (type) {
    case SP_ANIMATION_START:
      if (listeners.startListener) listeners.startListener(trackIndex);
      break;
    case SP_ANIMATION_END:
      if (listeners.endListener) listeners.endListener(trackIndex);
      break;
    case SP_ANIMATION_COMPLETE:
      if (listeners.completeListener) listeners.completeListener(trackIndex, loopCount);
      break;
    case SP_ANIMATION_EVENT:
      if (listeners.eventListener) listeners.eventListener(trackIndex, event);
      break;
  }
}

}  // namespace

void animationCallback(spAnimationState* state, int trackIndex, spEventType type, spEvent* event, int loopCount) {
  static_cast<SkeletonAnimation*>(state->rendererHandle)->onAnimationStateEvent(trackIndex, type, event, loopCount);
}

void trackEntryCallback(spAnimationState* state, int trackIndex, spEventType type, spEvent* event, int loopCount) {
  static_cast<SkeletonAnimation*>(state->rendererHandle)->onTrackEntryEvent(trackIndex, type, event, loopCount);
}

void disposeTrackEntry(spTrackEntry* entry) {
  delete static_cast<TrackEntryListeners*>(entry->rendererHandle);
  entry->rendererHandle = nullptr;
  _spTrackEntry_dispose(entry);
}

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                     float scale) {
  return createLoaded<SkeletonAnimation>(skeletonDataFile, atlasFile, scale);
}

bool SkeletonAnimation::initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) {
  if (!SkeletonRenderer::initWithFile(skeletonDataFile, atlasFile, scale)) return false;
  createState();
  return true;
}

void SkeletonAnimation::createState() {
  _stateData.reset(spAnimationStateData_create(_skeleton->data));
  _state.reset(spAnimationState_create(_stateData.get()));
  _state->rendererHandle = this;
  _state->listener = animationCallback;
  _state->disposeTrackEntry = disposeTrackEntry;
}

// The state goes while the node is whole: disposing its entries frees what the listeners
// hung on them.
SkeletonAnimation::~SkeletonAnimation() {
  _state.reset();
  _stateData.reset();
}

void SkeletonAnimation::update(float deltaTime) {
  if (_state == nullptr) return;
  deltaTime *= _timeScale;
  spSkeleton_update(_skeleton.get(), deltaTime);
  spAnimationState_update(_state.get(), deltaTime);
  spAnimationState_apply(_state.get(), _skeleton.get());
  spSkeleton_updateWorldTransform(_skeleton.get());
}

void SkeletonAnimation::setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration) {
  if (_state != nullptr) spAnimationStateData_setMixByName(_state->data, fromAnimation.c_str(), toAnimation.c_str(), duration);
}

spTrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop) {
  const spAnimation* animation = _state != nullptr ? spSkeletonData_findAnimation(_skeleton->data, name.c_str()) : nullptr;
  if (animation == nullptr) {
    gx::log("Skel: Animation not found: %s", name.c_str());
    return nullptr;
  }
  return spAnimationState_setAnimation(_state.get(), trackIndex, animation, loop);
}

spTrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
  const spAnimation* animation = _state != nullptr ? spSkeletonData_findAnimation(_skeleton->data, name.c_str()) : nullptr;
  if (animation == nullptr) {
    gx::log("Skel: Animation not found: %s", name.c_str());
    return nullptr;
  }
  return spAnimationState_addAnimation(_state.get(), trackIndex, animation, loop, delay);
}

spTrackEntry* SkeletonAnimation::getCurrent(int trackIndex) const {
  return _state != nullptr ? spAnimationState_getCurrent(_state.get(), trackIndex) : nullptr;
}

void SkeletonAnimation::clearTracks() {
  if (_state != nullptr) spAnimationState_clearTracks(_state.get());
}

void SkeletonAnimation::clearTrack(int trackIndex) {
  if (_state != nullptr) spAnimationState_clearTrack(_state.get(), trackIndex);
}

void SkeletonAnimation::setTrackStartListener(spTrackEntry* entry, const StartListener& listener) {
  if (entry != nullptr) listenersOf(entry)->startListener = listener;
}
void SkeletonAnimation::setTrackEndListener(spTrackEntry* entry, const EndListener& listener) {
  if (entry != nullptr) listenersOf(entry)->endListener = listener;
}
void SkeletonAnimation::setTrackCompleteListener(spTrackEntry* entry, const CompleteListener& listener) {
  if (entry != nullptr) listenersOf(entry)->completeListener = listener;
}
void SkeletonAnimation::setTrackEventListener(spTrackEntry* entry, const EventListener& listener) {
  if (entry != nullptr) listenersOf(entry)->eventListener = listener;
}

void SkeletonAnimation::onAnimationStateEvent(int trackIndex, spEventType type, spEvent* event, int loopCount) {
  struct NodeListeners {
    const StartListener& startListener;
    const EndListener& endListener;
    const CompleteListener& completeListener;
    const EventListener& eventListener;
  };
  // Copies: a listener may replace itself while it runs.
  const StartListener start = _startListener;
  const EndListener end = _endListener;
  const CompleteListener complete = _completeListener;
  const EventListener eventListener = _eventListener;
  dispatch(NodeListeners{start, end, complete, eventListener}, trackIndex, type, event, loopCount);
}

void SkeletonAnimation::onTrackEntryEvent(int trackIndex, spEventType type, spEvent* event, int loopCount) {
  spTrackEntry* entry = getCurrent(trackIndex);
  if (entry == nullptr || entry->rendererHandle == nullptr) return;
  const TrackEntryListeners listeners = *static_cast<TrackEntryListeners*>(entry->rendererHandle);
  dispatch(listeners, trackIndex, type, event, loopCount);
}

}  // namespace skel
