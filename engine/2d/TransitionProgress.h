// The progress wipes: a snapshot of one scene, taken when the transition starts, is wiped
// away (or in) by a progress timer: radially either way round, as a horizontal or vertical
// bar, or from and to the centre. The kinds differ only in how their timer is set up; the
// base class has no wipe of its own and cannot be made.
#pragma once

#include "2d/ProgressTimer.h"
#include "2d/Transition.h"

namespace gx {

class TransitionProgress : public TransitionScene {
 public:
  // The tag of the wiping node among the transition's children (0xC001).
  static constexpr int PROGRESS_NODE_TAG = 0xC001;

  // How a kind sets its timer up: the radial kinds set the direction, the bars the midpoint
  // and the change rate; the rest stays the timer's own.
  struct Wipe {
    ProgressTimer::Type type;
    bool setsDirection;
    bool reverseDirection;
    bool setsBar;
    Vec2 midpoint;
    Vec2 barChangeRate;
    float percentage;  // where the timer starts
  };

  // Refused (null, logged): only its kinds know how to wipe.
  static TransitionProgress* create(float t, Scene* scene);

  void onEnter() override;
  void onExit() override;

 protected:
  TransitionProgress() = default;

  void sceneOrder() override;
  // The timer that shows the snapshot; none here.
  virtual ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture);
  // Chooses the scene to snapshot and the percentages of the wipe.
  virtual void setupTransition();

  // A timer over the snapshot's sprite, centred on the window.
  ProgressTimer* makeWipeNode(RenderTexture* texture, const Wipe& wipe) const;

  float _to = 0;                        // the percentage at which the wipe ends
  float _from = 0;                      // the percentage at which it starts
  Scene* _sceneToBeModified = nullptr;  // one of the two scenes; not retained
};

#define GX_DECLARE_PROGRESS_TRANSITION(Class)                                           \
  class Class : public TransitionProgress {                                             \
   public:                                                                              \
    static Class* create(float t, Scene* scene);                                        \
                                                                                        \
   protected:                                                                           \
    Class() = default;                                                                  \
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override; \
  }

// The snapshot of the outgoing scene is wiped away counter-clockwise, or clockwise, from
// twelve o'clock.
GX_DECLARE_PROGRESS_TRANSITION(TransitionProgressRadialCCW);
GX_DECLARE_PROGRESS_TRANSITION(TransitionProgressRadialCW);
// Wiped away towards the right edge, or towards the top.
GX_DECLARE_PROGRESS_TRANSITION(TransitionProgressHorizontal);
GX_DECLARE_PROGRESS_TRANSITION(TransitionProgressVertical);
// Shrinks into the centre.
GX_DECLARE_PROGRESS_TRANSITION(TransitionProgressOutIn);

// The snapshot of the incoming scene grows out of the centre over both scenes.
class TransitionProgressInOut : public TransitionProgress {
 public:
  static TransitionProgressInOut* create(float t, Scene* scene);

 protected:
  TransitionProgressInOut() = default;
  ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
  void sceneOrder() override;
  void setupTransition() override;
};

}  // namespace gx
