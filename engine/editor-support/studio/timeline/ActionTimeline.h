// The action that plays the timelines of one editor animation on a node tree. Run on the root
// of a loaded tree, it binds each timeline to the descendant carrying the timeline's action
// tag; the action manager then steps it every frame. Playback counts frames of 1/60 s scaled
// by the time speed over a range of frames, loops or stops at its end, reports event frames
// and the end of the range to listeners, and can play named ranges (animation infos).
//
// The action never finishes by itself: it runs until it is stopped or removed.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "2d/Action.h"
#include "base/Vector.h"
#include "editor-support/studio/timeline/ActionTimelineData.h"
#include "editor-support/studio/timeline/Timeline.h"

namespace studio {
namespace timeline {

// A named range of frames.
struct AnimationInfo {
  AnimationInfo() = default;
  AnimationInfo(const std::string& otherName, int otherStartIndex, int otherEndIndex)
      : name(otherName), startIndex(otherStartIndex), endIndex(otherEndIndex) {}

  std::string name;
  int startIndex = 0;
  int endIndex = 0;
};

// Calls `callback` on `node`, then on each of its descendants, pre-order, depth first.
void foreachNodeDescendant(gx::Node* node, const std::function<void(gx::Node*)>& callback);

class ActionTimeline : public gx::Action {
 public:
  // Seconds per frame.
  static constexpr float kFrameInterval = 1.0f / 60.0f;

  static ActionTimeline* create();

  ActionTimeline() = default;
  ~ActionTimeline() override;

  virtual bool init() { return true; }

  // Plays the range registered under `animationName`; nothing for a name not registered.
  virtual void play(const std::string& animationName, bool loop);

  virtual void gotoFrameAndPlay(int startIndex);
  virtual void gotoFrameAndPlay(int startIndex, bool loop);
  virtual void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
  virtual void gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop);
  virtual void gotoFrameAndPause(int startIndex);

  virtual void pause() { _playing = false; }
  virtual void resume() { _playing = true; }
  virtual bool isPlaying() const { return _playing; }

  virtual void setTimeSpeed(float speed) { _timeSpeed = speed; }
  virtual float getTimeSpeed() const { return _timeSpeed; }
  virtual void setDuration(int duration) { _duration = duration; }
  virtual int getDuration() const { return _duration; }
  virtual int getStartFrame() const { return _startFrame; }
  virtual int getEndFrame() const { return _endFrame; }
  // Only inside the play range; the timelines do not move.
  virtual void setCurrentFrame(int frameIndex);
  virtual int getCurrentFrame() const { return _currentFrame; }

  virtual void addTimeline(Timeline* timeline);
  virtual void removeTimeline(Timeline* timeline);
  virtual const gx::Vector<Timeline*>& getTimelines() const { return _timelineList; }

  // Keeps the first info of a name; a later one of the same name is ignored.
  virtual void addAnimationInfo(const AnimationInfo& animationInfo);
  virtual void removeAnimationInfo(const std::string& animationName);
  virtual bool IsAnimationInfoExists(const std::string& animationName) const;
  // The info of that name; one with an empty name and indexes 0 when there is none.
  virtual AnimationInfo getAnimationInfo(const std::string& animationName) const;

  void setFrameEventCallFunc(std::function<void(Frame*)> listener) { _frameEventListener = std::move(listener); }
  void clearFrameEventCallFunc() { _frameEventListener = nullptr; }
  void setLastFrameCallFunc(std::function<void()> listener) { _lastFrameListener = std::move(listener); }
  void clearLastFrameCallFunc() { _lastFrameListener = nullptr; }

  // The playback position in seconds.
  double getTime() const { return _time; }

  // Same duration, speed, timelines (cloned, in ascending tag order) and infos; not playing.
  ActionTimeline* clone() const override;
  gx::Action* reverse() const override { return nullptr; }
  bool isDone() const override { return false; }
  void startWithTarget(gx::Node* target) override;
  void step(float delta) override;

  // Calls the frame-event listener with an event frame that fired.
  virtual void emitFrameEvent(Frame* frame);

 protected:
  virtual void gotoFrame(int frameIndex);
  virtual void stepToFrame(int frameIndex);

  std::map<int, gx::Vector<Timeline*>> _timelineMap;  // timelines by action tag, retained
  gx::Vector<Timeline*> _timelineList;                // every timeline in the order added, retained
  int _duration = 0;                                  // frames
  double _time = 0;                                   // playback position, seconds
  float _timeSpeed = 1;                               // factor on elapsed time
  float _frameInternal = kFrameInterval;              // seconds per frame
  bool _playing = false;
  int _currentFrame = 0;
  int _startFrame = 0;
  int _endFrame = 0;
  bool _loop = false;
  std::function<void(Frame*)> _frameEventListener;
  std::function<void()> _lastFrameListener;
  std::map<std::string, AnimationInfo> _animationInfos;
};

}  // namespace timeline
}  // namespace studio
