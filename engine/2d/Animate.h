// Plays a sprite-frame animation on a sprite: shows the animation's frames at the times
// their delay units give, repeats them for the animation's loops, optionally puts the
// sprite's original frame back when it stops, and announces every frame that carries user
// info through the custom event "CCAnimationFrameDisplayedNotification" on the director's
// event dispatcher, whose user data is the Animate's FrameDisplayedInfo.
#pragma once

#include <vector>

#include "2d/ActionInterval.h"
#include "2d/Animation.h"
#include "2d/SpriteFrame.h"
#include "base/RefPtr.h"
#include "base/Value.h"

namespace gx {

class Animation;
class EventCustom;
class SpriteFrame;

class Animate : public ActionInterval {
 public:
  // What the frame-displayed event carries: the sprite and the shown frame's user info.
  struct FrameDisplayedInfo {
    Node* target;
    const ValueMap* userInfo;
  };

  // Null when the animation is null.
  static Animate* create(Animation* animation);

  Animate() = default;

  bool initWithAnimation(Animation* animation);

  Animation* getAnimation() const { return _animation; }
  // A null animation is refused: every operation relies on one being there.
  void setAnimation(Animation* animation);

  Animate* clone() const override;
  Animate* reverse() const override;
  // The target should be a sprite; any other node is left as it is.
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 protected:
  ~Animate() override;
  // Shows frame `index` on the sprite and announces it when it carries user info.
  void showFrame(size_t index);

  // Per frame of the animation when it was given: the progress within one loop at which it
  // shows. Frames added to the animation later have none and are never shown.
  std::vector<float> _splitTimes;
  int _nextFrame = 0;               // the first frame not yet shown in this loop
  RefPtr<SpriteFrame> _origFrame;   // the sprite's frame at start, when restored
  unsigned int _executedLoops = 0;  // loops completed so far
  RefPtr<Animation> _animation;
  EventCustom* _frameDisplayedEvent = nullptr;  // owned; made on the first announced frame
  FrameDisplayedInfo _frameDisplayedEventInfo{nullptr, nullptr};
};

}  // namespace gx
