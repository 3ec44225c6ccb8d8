// The root of the action family. An action changes one node over time: the action manager
// binds it to a target, steps it once per frame with the frame's delta time and drops it
// when it reports done. `FiniteTimeAction` is the timed branch every interval and instant
// action builds on; `Speed` plays an inner interval action at a scaled rate and `Follow` keeps
// a layer placed so that another node stays at the centre of the screen.
#pragma once

#include <new>
#include <string>
#include <utility>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

namespace gx {

class Node;
class Action;
class ActionInterval;

// True when `action` is there; otherwise logs "<where>: an inner action is required" and
// answers false. Composites and wrappers refuse a missing inner action (or a missing
// reverse of one) through it, so none of them ever holds null.
bool checkInnerAction(const Action* action, const char* where);

class Action : public Ref, public Clonable {
 public:
  // The tag of an action that nobody tagged.
  static const int INVALID_TAG = -1;

  // "<Action | Tag = %d" with the tag; deliberately without a closing bracket.
  virtual std::string description() const;
  // Classes that cannot be copied or reversed answer null.
  Action* clone() const override;
  virtual Action* reverse() const;
  virtual bool isDone() const;
  // Called once each time the action is (re)started on a node.
  virtual void startWithTarget(Node* target);
  // Called once when the manager finds the action done; the original target stays.
  virtual void stop();
  // Once per frame, with the frame's delta time in seconds.
  virtual void step(float dt);
  // The normalised progress (0 to 1), for the timed branches.
  virtual void update(float time);

  Node* getTarget() const { return _target; }
  void setTarget(Node* target) { _target = target; }
  Node* getOriginalTarget() const { return _originalTarget; }
  void setOriginalTarget(Node* originalTarget) { _originalTarget = originalTarget; }
  int getTag() const { return _tag; }
  void setTag(int tag) { _tag = tag; }

 protected:
  Action() = default;
  ~Action() override = default;

  Node* _originalTarget = nullptr;  // the node the manager files the action under; not retained
  Node* _target = nullptr;          // the node being changed; cleared by stop; not retained
  int _tag = INVALID_TAG;           // user tag for look-ups
};

// An action with a duration. Never instantiated by itself.
class FiniteTimeAction : public Action {
 public:
  float getDuration() const { return _duration; }
  void setDuration(float duration) { _duration = duration; }

  FiniteTimeAction* clone() const override = 0;
  FiniteTimeAction* reverse() const override = 0;

 protected:
  FiniteTimeAction() = default;
  ~FiniteTimeAction() override = default;

  float _duration = 0;  // seconds
};

// Plays an inner interval action with its time scaled: the inner action sees dt × speed,
// so its own elapsed time, clamping and completion apply unchanged.
class Speed : public Action {
 public:
  // Null when `action` is null (a speed without an inner action has nothing to run).
  static Speed* create(ActionInterval* action, float speed);

  Speed() = default;

  float getSpeed() const { return _speed; }
  void setSpeed(float speed) { _speed = speed; }
  ActionInterval* getInnerAction() const { return _innerAction; }
  // A null inner action is refused: every operation relies on one being there.
  void setInnerAction(ActionInterval* action);

  Speed* clone() const override;
  Speed* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  bool isDone() const override;

 protected:
  ~Speed() override;
  bool initWithAction(ActionInterval* action, float speed);

  float _speed = 0;  // time factor
  RefPtr<ActionInterval> _innerAction;
};

// Keeps its target (a layer) positioned so that the followed node sits at the centre of the
// screen, clamped to a world rectangle when one is given.
class Follow : public Action {
 public:
  // A world rectangle equal to Rect::ZERO means no boundary.
  static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);

  bool isBoundarySet() const { return _boundarySet; }
  void setBoundarySet(bool value) { _boundarySet = value; }

  Follow* clone() const override;
  Follow* reverse() const override;
  void step(float dt) override;
  bool isDone() const override;
  void stop() override;

  bool initWithTarget(Node* followedNode, const Rect& rect = Rect::ZERO);

 protected:
  Follow() = default;
  ~Follow() override;

  // Outside the link rule (see NodeLink.h): the action manager holds the action, not the node
  // that runs it, and lets it go at that node's clean-up and at the director's end.
  RefPtr<Node> _followedNode;
  bool _boundarySet = false;           // a world rectangle limits the movement
  bool _boundaryFullyCovered = false;  // the rectangle leaves no room to move
  Vec2 _halfScreenSize;
  Vec2 _fullScreenSize;
  float _leftBoundary = 0;  // limits of the target's position
  float _rightBoundary = 0;
  float _topBoundary = 0;
  float _bottomBoundary = 0;
  Rect _worldRect;  // as given at creation
};

}  // namespace gx
