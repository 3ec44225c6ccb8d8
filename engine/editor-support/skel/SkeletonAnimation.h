// A skeleton renderer that plays animations: every scheduled update advances its animation
// state, poses the skeleton and computes the world transforms. The state's notifications
// (start, end, complete, event) reach four callbacks that code, and scripts through their
// bindings, install on the node; they run during the update, before the pose is transformed.
#pragma once

#include <functional>
#include <string>

#include "editor-support/skel/AnimationState.h"
#include "editor-support/skel/SkeletonRenderer.h"

namespace skel {

class SkeletonAnimation : public SkeletonRenderer {
 public:
  using StartListener = std::function<void(int trackIndex)>;
  using EndListener = std::function<void(int trackIndex)>;
  using CompleteListener = std::function<void(int trackIndex, int loopCount)>;
  using EventListener = std::function<void(int trackIndex, spEvent* event)>;

  // The node over the two files, or null (logged) when either does not load.
  static SkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                           float scale = 1);

  void update(float deltaTime) override;

  // Names that no animation has are ignored.
  void setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration);
  // Null (logged) when the skeleton has no such animation.
  spTrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
  spTrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
  spTrackEntry* getCurrent(int trackIndex = 0) const;
  void clearTracks();
  void clearTrack(int trackIndex = 0);

  // An empty function removes the callback.
  void setStartListener(const StartListener& listener) { _startListener = listener; }
  void setEndListener(const EndListener& listener) { _endListener = listener; }
  void setCompleteListener(const CompleteListener& listener) { _completeListener = listener; }
  void setEventListener(const EventListener& listener) { _eventListener = listener; }
  // Listeners of one entry only.
  void setTrackStartListener(spTrackEntry* entry, const StartListener& listener);
  void setTrackEndListener(spTrackEntry* entry, const EndListener& listener);
  void setTrackCompleteListener(spTrackEntry* entry, const CompleteListener& listener);
  void setTrackEventListener(spTrackEntry* entry, const EventListener& listener);

  spAnimationState* getState() const { return _state.get(); }

  virtual void onAnimationStateEvent(int trackIndex, spEventType type, spEvent* event, int loopCount);
  virtual void onTrackEntryEvent(int trackIndex, spEventType type, spEvent* event, int loopCount);

 protected:
  friend class SkeletonRenderer;
  SkeletonAnimation() = default;
  ~SkeletonAnimation() override;
  bool initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale);

  Owned<spAnimationStateData, spAnimationStateData_dispose> _stateData;
  Owned<spAnimationState, spAnimationState_dispose> _state;  // over _stateData
  StartListener _startListener;
  EndListener _endListener;
  CompleteListener _completeListener;
  EventListener _eventListener;

 private:
  void createState();
};

// The state's listener: hands the notification to the node kept in the state.
void animationCallback(spAnimationState* state, int trackIndex, spEventType type, spEvent* event, int loopCount);
// An entry's listener: hands the notification to the node's per-entry dispatch.
void trackEntryCallback(spAnimationState* state, int trackIndex, spEventType type, spEvent* event, int loopCount);
// The state's entry disposal: frees what the node hung on the entry, then the entry.
void disposeTrackEntry(spTrackEntry* entry);

}  // namespace skel
