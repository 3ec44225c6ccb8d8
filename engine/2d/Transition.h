// Scene transitions: a scene that the director runs for a while between two scenes. A
// transition holds the scene that was running when it was made (the outgoing scene) and the
// scene that runs after it (the incoming scene), animates both, and when its last action
// calls `finish` hands the director over to the incoming scene. The director knows a
// transition when it switches scenes: switching to one does not exit the outgoing scene,
// and switching away from one does not enter the incoming scene, because the transition's
// own onEnter and onExit make those calls. Input is off while a transition runs.
//
// This header holds the base, its oriented variant and easing interface, the transitions
// that move, zoom and flip the scenes themselves, and the colour and cross-fade
// transitions. The page turn, the progress wipes and the tile transitions have their own
// headers beside this one.
#pragma once

#include <cstdint>
#include <new>

#include "2d/NodeLink.h"
#include "2d/Scene.h"
#include "base/RefPtr.h"
#include "base/Types.h"

namespace gx {

// The `create` (duration, incoming scene) of a transition class whose initialisation is the
// base one.
#define GX_DEFINE_TRANSITION_CREATE(Class)                                  \
  Class* Class::create(float t, Scene* scene) {                             \
    return gx::createFrom(new (std::nothrow) Class(), [&](Class* created) { \
      return created->TransitionScene::initWithDuration(t, scene);          \
    });                                                                     \
  }

class ActionInterval;
class RenderTexture;

class TransitionScene : public Scene {
 public:
  // What an oriented transition does with each value is its own: the flips test for one of
  // the two values and turn the other way for anything else.
  enum class Orientation : int32_t {
    LEFT_OVER = 0,
    RIGHT_OVER = 1,
    UP_OVER = 0,
    DOWN_OVER = 1,
  };

  // A transition of `t` seconds to `scene`; null (logged) when the scene is missing or is
  // the scene already running, which the transition would both exit and enter.
  static TransitionScene* create(float t, Scene* scene);

  // False (logged), with the transition as it was, also when either scene would lead back to
  // the transition or one of its ancestors: a transition made again inside a scene it draws.
  bool initWithDuration(float t, Scene* scene);

  // Ends the animation: both scenes are put back to rest and the hand-over is scheduled for
  // the scheduler's next pass, so it never happens inside the action that called this.
  void finish();
  void hideOutShowIn();
  // The scheduled hand-over to the incoming scene; the delta is not used.
  void setNewScene(float dt);

  Scene* getInScene() const { return _inScene; }
  Scene* getOutScene() const { return _outScene; }
  float getDuration() const { return _duration; }
  bool isInSceneOnTop() const { return _isInSceneOnTop; }

  void onEnter() override;
  void onExit() override;
  void cleanup() override;
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
  // The transition draws and enters both its scenes (and keeps its default camera).
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

  // Chooses which scene is drawn over the other; the incoming one here.
  virtual void sceneOrder();

 protected:
  TransitionScene();
  ~TransitionScene() override;

  // A window-sized render texture centred on the window, for a snapshot of a scene; null
  // (logged by `who`) when it cannot be made.
  static RenderTexture* createSceneTexture(const char* who);
  // Visits what stands for each scene, the incoming one last when it is on top.
  void drawInOrder(Node* outgoing, Node* incoming, Renderer* renderer, const Mat4& transform, uint32_t flags);

  NodeLink<Scene> _inScene{this};
  NodeLink<Scene> _outScene{this};
  float _duration = 0;  // seconds
  bool _isInSceneOnTop = false;
  // The director's send-cleanup flag at the hand-over: a transition started by pushScene
  // leaves the outgoing scene uncleaned.
  bool _isSendCleanupToScene = false;
};

// The base of the transitions that can turn one of two ways.
class TransitionSceneOriented : public TransitionScene {
 public:
  static TransitionSceneOriented* create(float t, Scene* scene, Orientation orientation);

  bool initWithDuration(float t, Scene* scene, Orientation orientation);

 protected:
  TransitionSceneOriented() = default;

  // The flips: the outgoing scene turns away edge-on during the first half and is hidden;
  // the incoming one, hidden until then, turns in from edge-on during the second half. The
  // camera starts at `startZ` and turns by `deltaZ` about an axis tilted by the angles.
  // Zooming flips also shrink the outgoing scene to half and grow the incoming one back.
  struct Flip {
    float startZ, deltaZ;  // degrees
    float inAngleX, outAngleX;
    bool zoom;
  };
  // The turn of a flip whose class test of the orientation gave `orientationTest`.
  static Flip flipFor(bool orientationTest, float inAngleX, float outAngleX, bool zoom);
  void startFlip(const Flip& flip);

  Orientation _orientation = Orientation::LEFT_OVER;
};

// The `create` functions of an oriented transition class: with an orientation, and with the
// class's default one.
#define GX_DEFINE_ORIENTED_TRANSITION_CREATE(Class, defaultOrientation)                                      \
  Class* Class::create(float t, Scene* scene, Orientation orientation) {                                     \
    return gx::createFrom(new (std::nothrow) Class(),                                                        \
                          [&](Class* created) { return created->initWithDuration(t, scene, orientation); }); \
  }                                                                                                          \
  Class* Class::create(float t, Scene* scene) {                                                              \
    return create(t, scene, defaultOrientation);                                                             \
  }

#define GX_DECLARE_FLIP_TRANSITION(Class)                                 \
  class Class : public TransitionSceneOriented {                          \
   public:                                                                \
    static Class* create(float t, Scene* scene, Orientation orientation); \
    static Class* create(float t, Scene* scene);                          \
    void onEnter() override;                                              \
                                                                          \
   protected:                                                             \
    Class() = default;                                                    \
  }

// The easing a transition puts around its main action.
class TransitionEaseScene {
 public:
  virtual ~TransitionEaseScene() = default;
  virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

// ---------------------------------------------------------------------------
// Transitions that move, zoom and flip the scenes
// ---------------------------------------------------------------------------

// The outgoing scene spins and shrinks away, then the incoming one spins and grows in.
class TransitionRotoZoom : public TransitionScene {
 public:
  static TransitionRotoZoom* create(float t, Scene* scene);
  void onEnter() override;

 protected:
  TransitionRotoZoom() = default;
};

// The outgoing scene shrinks and jumps away to the left; the incoming one jumps in from the
// right and grows.
class TransitionJumpZoom : public TransitionScene {
 public:
  static TransitionJumpZoom* create(float t, Scene* scene);
  void onEnter() override;

 protected:
  TransitionJumpZoom() = default;
};

// The incoming scene moves in from the left over the outgoing one, which stays.
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {
 public:
  static TransitionMoveInL* create(float t, Scene* scene);

  virtual ActionInterval* action();
  ActionInterval* easeActionWithAction(ActionInterval* action) override;
  // Places the incoming scene where it starts.
  virtual void initScenes();
  void onEnter() override;

 protected:
  TransitionMoveInL() = default;
};

// From the right.
class TransitionMoveInR : public TransitionMoveInL {
 public:
  static TransitionMoveInR* create(float t, Scene* scene);
  void initScenes() override;

 protected:
  TransitionMoveInR() = default;
};

// From the top.
class TransitionMoveInT : public TransitionMoveInL {
 public:
  static TransitionMoveInT* create(float t, Scene* scene);
  void initScenes() override;

 protected:
  TransitionMoveInT() = default;
};

// From the bottom.
class TransitionMoveInB : public TransitionMoveInL {
 public:
  static TransitionMoveInB* create(float t, Scene* scene);
  void initScenes() override;

 protected:
  TransitionMoveInB() = default;
};

// Both scenes slide together: the incoming one enters from the left and pushes the
// outgoing one out to the right. The scenes overlap by half a point, so no seam shows.
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
 public:
  static TransitionSlideInL* create(float t, Scene* scene);

  void sceneOrder() override;
  ActionInterval* easeActionWithAction(ActionInterval* action) override;
  // A new move of both scenes at each call.
  virtual ActionInterval* action();
  virtual void initScenes();
  void onEnter() override;

 protected:
  TransitionSlideInL() = default;
};

class TransitionSlideInR : public TransitionSlideInL {
 public:
  static TransitionSlideInR* create(float t, Scene* scene);
  void sceneOrder() override;
  void initScenes() override;
  ActionInterval* action() override;

 protected:
  TransitionSlideInR() = default;
};

class TransitionSlideInT : public TransitionSlideInL {
 public:
  static TransitionSlideInT* create(float t, Scene* scene);
  void sceneOrder() override;
  void initScenes() override;
  ActionInterval* action() override;

 protected:
  TransitionSlideInT() = default;
};

class TransitionSlideInB : public TransitionSlideInL {
 public:
  static TransitionSlideInB* create(float t, Scene* scene);
  void sceneOrder() override;
  void initScenes() override;
  ActionInterval* action() override;

 protected:
  TransitionSlideInB() = default;
};

// The outgoing scene shrinks towards its left third while the incoming one grows from its
// right third.
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {
 public:
  static TransitionShrinkGrow* create(float t, Scene* scene);

  ActionInterval* easeActionWithAction(ActionInterval* action) override;
  void onEnter() override;

 protected:
  TransitionShrinkGrow() = default;
};

// The flips turn the scenes over about the vertical axis (X), the horizontal axis (Y) or a
// diagonal (Angular), in place or while zooming out and back in. The X and angular flips
// turn one way for orientation 1 (their default) and the other way for anything else; the
// Y flips turn the first way for orientation 0 (their default).
GX_DECLARE_FLIP_TRANSITION(TransitionFlipX);
GX_DECLARE_FLIP_TRANSITION(TransitionFlipY);
GX_DECLARE_FLIP_TRANSITION(TransitionFlipAngular);
GX_DECLARE_FLIP_TRANSITION(TransitionZoomFlipX);
GX_DECLARE_FLIP_TRANSITION(TransitionZoomFlipY);
GX_DECLARE_FLIP_TRANSITION(TransitionZoomFlipAngular);

// ---------------------------------------------------------------------------
// Colour and cross-fade
// ---------------------------------------------------------------------------

// A plain colour fades in over the outgoing scene and out over the incoming one.
class TransitionFade : public TransitionScene {
 public:
  // The tag of the colour layer (and of the cross-fade's snapshot layer).
  static const int FADE_LAYER_TAG;

  // Through black.
  static TransitionFade* create(float duration, Scene* scene);
  static TransitionFade* create(float duration, Scene* scene, const Color3B& color);

  bool initWithDuration(float t, Scene* scene, const Color3B& color);

  void onEnter() override;
  void onExit() override;

 protected:
  TransitionFade() = default;

  Color4B _color;  // the colour with alpha 0: the layer starts transparent
};

// Snapshots of both scenes, the outgoing one fading away over the incoming one. The scenes
// themselves are not drawn while it runs.
class TransitionCrossFade : public TransitionScene {
 public:
  static TransitionCrossFade* create(float t, Scene* scene);

  void onEnter() override;
  void onExit() override;
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

 protected:
  TransitionCrossFade() = default;
};

}  // namespace gx
