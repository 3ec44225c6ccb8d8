// Tweens any named float property of a node: the node implements `ActionTweenDelegate` and
// receives the current value with the property's key every frame, applying it itself (a
// scroll view's "zoomScale", a switch's "sliderXPosition"). The value is computed as
// to − delta·(1 − t), so the last frame hands over exactly the end value.
#pragma once

#include <string>

#include "2d/ActionInterval.h"

namespace gx {

class ActionTweenDelegate {
 public:
  virtual ~ActionTweenDelegate() = default;
  virtual void updateTweenAction(float value, const std::string& key) = 0;
};

class ActionTween : public ActionInterval {
 public:
  static ActionTween* create(float duration, const std::string& key, float from, float to);
  bool initWithDuration(float duration, const std::string& key, float from, float to);

  ActionTween* clone() const override;
  // The same key from `to` back to `from`.
  ActionTween* reverse() const override;
  // On a node that does not implement ActionTweenDelegate: logged, and the action does nothing.
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  std::string _key;
  float _from = 0;
  float _to = 0;
  float _delta = 0;  // to − from, set at each start
};

}  // namespace gx
