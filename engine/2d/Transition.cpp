/*
 * Plays the change from the running scene to another by being a scene itself: it holds both, draws
 * both and passes them their life events. Subclasses call TransitionScene::onEnter first, then
 * start tagged actions on the scenes or a fade on a layer, with finish as the last callback.
 * finish puts the scenes back to rest and schedules setNewScene, which has the director replace
 * the transition with the incoming scene. onExit then completes the change for both scenes. Events
 * are off between onEnter and onExit, so an animation has to reach finish.
 */
#include "2d/Transition.h"

#include "2d/ActionBlinkFadeTint.h"
#include "2d/ActionCamera.h"
#include "2d/ActionEase.h"
#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/ActionTransform.h"
#include "2d/Layer.h"
#include "2d/RenderTexture.h"
#include "2d/Sprite.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "host/GLES.h"

namespace gx {

namespace {

// The depth-stencil format of the snapshot textures (GL_DEPTH24_STENCIL8).
const GLuint kSnapshotDepthStencil = 0x88F0;

// The tag of the actions a transition runs on the scenes themselves. A transition that is
// left before it finishes (a script replaces it) stops them, so that none of them calls back
// into a transition that is gone.
const int kSceneActionTag = 0x7A5C;

// A null action is skipped. The tag is set before the action starts, so that onExit can stop it by
// tag and leave the scene's differently tagged actions alone.
void runOnScene(Scene* scene, Action* action) {
  if (action == nullptr) return;
  action->setTag(kSceneActionTag);
  scene->runAction(action);
}

// Puts a scene back to rest after whatever the animation did to it.
void resetScene(Scene* scene, bool visible) {
  scene->setVisible(visible);
  scene->setPosition(0, 0);
  scene->setScale(1.0f);
  scene->setRotation(0.0f);
  // An additional transform is kept apart from position, scale and rotation, so it is cleared on
  // its own.
  scene->setAdditionalTransform(nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// TransitionScene
// ---------------------------------------------------------------------------

GX_DEFINE_TRANSITION_CREATE(TransitionScene)

TransitionScene::TransitionScene() = default;

TransitionScene::~TransitionScene() {
  _inScene.reset();
  _outScene.reset();
}

// The two scenes are held by reference and not added as children, so they are listed here in
// addition to what the base reports.
void TransitionScene::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Scene::appendLinkedNodes(nodes);
  appendLinks(nodes, {_inScene, _outScene});
}

bool TransitionScene::initWithDuration(float t, Scene* scene) {
  if (scene == nullptr) {
    gx::log("TransitionScene: the incoming scene is null");
    return false;
  }
  Scene* running = _director->getRunningScene();
  if (scene == running) {
    gx::log("TransitionScene: the incoming scene is already running");
    return false;
  }
  // Both scenes are drawn and entered from this transition's own visit and life events.
  if (!canLink(scene, "TransitionScene::initWithDuration: the incoming scene") ||
      !canLink(running, "TransitionScene::initWithDuration: the outgoing scene")) {
    return false;
  }
  if (!Scene::init()) return false;

  _duration = t;
  _inScene = scene;

  // With nothing running, an empty scene plays the outgoing part, so later steps can use _outScene
  // without testing it.
  Scene* outgoing = running != nullptr ? running : Scene::create();
  if (outgoing == nullptr) return false;
  _outScene = outgoing;

  // Subclasses that base the order on a field of theirs store it before this call.
  sceneOrder();
  return true;
}

void TransitionScene::sceneOrder() {
  _isInSceneOnTop = true;
}

void TransitionScene::drawInOrder(Node* outgoing, Node* incoming, Renderer* renderer, const Mat4& transform,
                                  uint32_t flags) {
  Node* under = _isInSceneOnTop ? outgoing : incoming;
  Node* over = _isInSceneOnTop ? incoming : outgoing;
  under->visit(renderer, transform, flags);
  over->visit(renderer, transform, flags);
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  Scene::draw(renderer, transform, flags);
  drawInOrder(_outScene, _inScene, renderer, transform, flags);
}

void TransitionScene::finish() {
  resetScene(_inScene, true);
  resetScene(_outScene, false);
  // The interval of 0 puts the hand-over on a scheduler tick. Replacing the scene here would do it
  // from inside the action callback, or the onEnter, that called finish.
  schedule(GX_SCHEDULE_SELECTOR(TransitionScene::setNewScene), 0);
}

void TransitionScene::setNewScene(float) {
  // A scheduled selector repeats, so it is removed first and the hand-over happens once.
  unschedule(GX_SCHEDULE_SELECTOR(TransitionScene::setNewScene));
  // Read before replaceScene, which sets the director's flag.
  _isSendCleanupToScene = _director->isSendCleanupToScene();
  _director->replaceScene(_inScene);
  // finish hid the outgoing scene; it is made visible again for whoever shows it next.
  _outScene->setVisible(true);
}

void TransitionScene::hideOutShowIn() {
  _inScene->setVisible(true);
  _outScene->setVisible(false);
}

void TransitionScene::onEnter() {
  Scene::onEnter();
  // No touch, key or other event reaches anybody while the scenes are in motion.
  _eventDispatcher->setEnabled(false);
  // The outgoing scene only hears that its exit began; its onExit waits for the transition's own
  // onExit. The incoming scene is entered now and gets onEnterTransitionDidFinish then, so both
  // are live during the animation.
  _outScene->onExitTransitionDidStart();
  _inScene->onEnter();
}

void TransitionScene::onExit() {
  Scene::onExit();
  // Stopped before the scenes get their final events: the CallFunc at the end of an unfinished
  // animation holds a bare pointer to this transition.
  _inScene->stopAllActionsByTag(kSceneActionTag);
  _outScene->stopAllActionsByTag(kSceneActionTag);
  _eventDispatcher->setEnabled(true);
  _outScene->onExit();
  _inScene->onEnterTransitionDidFinish();
}

void TransitionScene::cleanup() {
  Scene::cleanup();
  // The outgoing scene is not a child, so Scene::cleanup does not reach it. The flag is the
  // director's, copied in setNewScene; when it is false the scene is left as it is.
  if (_isSendCleanupToScene) _outScene->cleanup();
}

RenderTexture* TransitionScene::createSceneTexture(const char* who) {
  const Size& size = Director::getInstance()->getWinSize();
  RenderTexture* texture = RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height),
                                                 Texture2D::PixelFormat::RGBA8888, kSnapshotDepthStencil);
  // Callers answer null by calling finish, since without a picture no fade would run to end the
  // transition.
  if (texture == nullptr) {
    gx::log("%s: no render texture for the scene snapshot; the transition ends at once", who);
    return nullptr;
  }
  texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
  texture->setPosition(size.width / 2, size.height / 2);
  texture->setAnchorPoint(Vec2(0.5f, 0.5f));
  return texture;
}

// ---------------------------------------------------------------------------
// TransitionSceneOriented
// ---------------------------------------------------------------------------

TransitionSceneOriented* TransitionSceneOriented::create(float t, Scene* scene, Orientation orientation) {
  return gx::createFrom(new (std::nothrow) TransitionSceneOriented(), [&](TransitionSceneOriented* created) {
    return created->initWithDuration(t, scene, orientation);
  });
}

bool TransitionSceneOriented::initWithDuration(float t, Scene* scene, Orientation orientation) {
  if (!TransitionScene::initWithDuration(t, scene)) return false;
  // Stored after the base call, which already runs sceneOrder, so the drawing order cannot depend
  // on the orientation.
  _orientation = orientation;
  return true;
}

TransitionSceneOriented::Flip TransitionSceneOriented::flipFor(bool orientationTest, float inAngleX,
                                                               float outAngleX, bool zoom) {
  // The incoming scene turns from 270 by 90 to 360, or from 90 by -90 to 0, and so ends facing
  // forward. The outgoing one starts at 0 and turns by the same amount to 90 or -90, edge-on.
  if (orientationTest) return Flip{270, 90, inAngleX, outAngleX, zoom};
  return Flip{90, -90, inAngleX, outAngleX, zoom};
}

void TransitionSceneOriented::startFlip(const Flip& flip) {
  // Each scene gets half the time. With a duration of 2 the outgoing scene turns during the first
  // second and is hidden; the incoming one waits that second, appears, turns and calls finish at
  // 2.
  const float half = _duration / 2;
  _inScene->setVisible(false);
  ActionInterval* inTurn = OrbitCamera::create(half, 1, 0, flip.startZ, flip.deltaZ, flip.inAngleX, 0);
  ActionInterval* outTurn = OrbitCamera::create(half, 1, 0, 0, flip.deltaZ, flip.outAngleX, 0);
  FiniteTimeAction* inAction = nullptr;
  FiniteTimeAction* outAction = nullptr;
  if (flip.zoom) {
    // The incoming scene starts at the size the outgoing one shrinks to, so the sizes match when
    // they swap.
    _inScene->setScale(0.5f);
    inAction = Sequence::create(DelayTime::create(half),
                                Spawn::create(inTurn, ScaleTo::create(half, 1.0f), Show::create(), nullptr),
                                CallFunc::create([this] { finish(); }), nullptr);
    outAction = Sequence::create(Spawn::create(outTurn, ScaleTo::create(half, 0.5f), nullptr), Hide::create(),
                                 DelayTime::create(half), nullptr);
  } else {
    inAction = Sequence::create(DelayTime::create(half), Show::create(), inTurn,
                                CallFunc::create([this] { finish(); }), nullptr);
    outAction = Sequence::create(outTurn, Hide::create(), DelayTime::create(half), nullptr);
  }
  runOnScene(_inScene, inAction);
  runOnScene(_outScene, outAction);
}

// ---------------------------------------------------------------------------
// Flips
// ---------------------------------------------------------------------------

GX_DEFINE_ORIENTED_TRANSITION_CREATE(TransitionFlipX, Orientation::RIGHT_OVER)
GX_DEFINE_ORIENTED_TRANSITION_CREATE(TransitionFlipY, Orientation::UP_OVER)
GX_DEFINE_ORIENTED_TRANSITION_CREATE(TransitionFlipAngular, Orientation::RIGHT_OVER)
GX_DEFINE_ORIENTED_TRANSITION_CREATE(TransitionZoomFlipX, Orientation::RIGHT_OVER)
GX_DEFINE_ORIENTED_TRANSITION_CREATE(TransitionZoomFlipY, Orientation::UP_OVER)
GX_DEFINE_ORIENTED_TRANSITION_CREATE(TransitionZoomFlipAngular, Orientation::RIGHT_OVER)

void TransitionFlipX::onEnter() {
  TransitionScene::onEnter();
  startFlip(flipFor(_orientation == Orientation::RIGHT_OVER, 0, 0, false));
}

void TransitionFlipY::onEnter() {
  TransitionScene::onEnter();
  // UP_OVER takes the place RIGHT_OVER has in TransitionFlipX: it selects the turn from 270 to
  // 360, any other value the one from 90 to 0. The angle of 90 instead of 0 sets the two flips
  // apart.
  startFlip(flipFor(_orientation == Orientation::UP_OVER, 90, 90, false));
}

void TransitionFlipAngular::onEnter() {
  TransitionScene::onEnter();
  // The scenes are tilted by opposite angles, -45 for the incoming and 45 for the outgoing.
  startFlip(flipFor(_orientation == Orientation::RIGHT_OVER, -45, 45, false));
}

void TransitionZoomFlipX::onEnter() {
  TransitionScene::onEnter();
  startFlip(flipFor(_orientation == Orientation::RIGHT_OVER, 0, 0, true));
}

void TransitionZoomFlipY::onEnter() {
  TransitionScene::onEnter();
  startFlip(flipFor(_orientation == Orientation::UP_OVER, 90, 90, true));
}

void TransitionZoomFlipAngular::onEnter() {
  TransitionScene::onEnter();
  startFlip(flipFor(_orientation == Orientation::RIGHT_OVER, -45, 45, true));
}

// ---------------------------------------------------------------------------
// Roto-zoom and jump-zoom
// ---------------------------------------------------------------------------

GX_DEFINE_TRANSITION_CREATE(TransitionRotoZoom)

void TransitionRotoZoom::onEnter() {
  TransitionScene::onEnter();
  // Has to equal the factor in ScaleBy below: the reversed action multiplies by 1 / 0.001 = 1000,
  // which brings 0.001 back to 1.
  _inScene->setScale(0.001f);
  _outScene->setScale(1.0f);
  _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
  _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

  const float half = _duration / 2;
  auto* rotoZoom =
      Sequence::create(Spawn::create(ScaleBy::create(half, 0.001f), RotateBy::create(half, 720), nullptr),
                       DelayTime::create(half), nullptr);
  runOnScene(_outScene, rotoZoom);
  // Reversed, the sequence starts with its delay, so the incoming scene waits for half the
  // duration while the outgoing one spins away, then grows over two full turns the other way and
  // ends upright.
  runOnScene(_inScene,
             Sequence::create(rotoZoom->reverse(), CallFunc::create([this] { finish(); }), nullptr));
}

GX_DEFINE_TRANSITION_CREATE(TransitionJumpZoom)

void TransitionJumpZoom::onEnter() {
  TransitionScene::onEnter();
  const Size& size = _director->getWinSize();
  _inScene->setScale(0.5f);
  // One window width to the right, the distance the jump covers, so the scene lands at x 0.
  _inScene->setPosition(size.width, 0);
  _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
  _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

  // With a duration of 4 and a width of 800 the outgoing scene shrinks in second 1 and leaves in
  // two hops 200 high in second 2; the incoming one hops in during second 3 and grows to full size
  // in second 4.
  const float quarter = _duration / 4;
  // The outgoing scene is done with its jump before the incoming one starts its own, but a
  // copy keeps the two scenes from ever sharing one action's state.
  auto* jump = JumpBy::create(quarter, Vec2(-size.width, 0), size.width / 4, 2);
  auto* jumpIn = jump->clone();
  runOnScene(_outScene, Sequence::create(ScaleTo::create(quarter, 0.5f), jump, nullptr));
  runOnScene(_inScene, Sequence::create(DelayTime::create(_duration / 2),
                                        Sequence::create(jumpIn, ScaleTo::create(quarter, 1.0f), nullptr),
                                        CallFunc::create([this] { finish(); }), nullptr));
}

// ---------------------------------------------------------------------------
// Move-in
// ---------------------------------------------------------------------------

GX_DEFINE_TRANSITION_CREATE(TransitionMoveInL)
GX_DEFINE_TRANSITION_CREATE(TransitionMoveInR)
GX_DEFINE_TRANSITION_CREATE(TransitionMoveInT)
GX_DEFINE_TRANSITION_CREATE(TransitionMoveInB)

ActionInterval* TransitionMoveInL::action() {
  // The target is absolute, so the same move serves whichever side initScenes has put the scene
  // on.
  return MoveTo::create(_duration, Vec2(0, 0));
}

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action) {
  return EaseOut::create(action, 2.0f);
}

void TransitionMoveInL::onEnter() {
  TransitionScene::onEnter();
  // Placing comes before the move starts, as the move begins from wherever the scene then stands.
  // The outgoing scene gets no action and is gradually covered.
  initScenes();
  ActionInterval* move = action();
  runOnScene(_inScene,
             Sequence::create(easeActionWithAction(move), CallFunc::create([this] { finish(); }), nullptr));
}

void TransitionMoveInL::initScenes() {
  _inScene->setPosition(-_director->getWinSize().width, 0);
}

void TransitionMoveInR::initScenes() {
  _inScene->setPosition(_director->getWinSize().width, 0);
}

void TransitionMoveInT::initScenes() {
  _inScene->setPosition(0, _director->getWinSize().height);
}

void TransitionMoveInB::initScenes() {
  _inScene->setPosition(0, -_director->getWinSize().height);
}

// ---------------------------------------------------------------------------
// Slide-in
// ---------------------------------------------------------------------------

namespace {

// The scenes travel half a point less than the window, so they overlap and no seam of
// background shows between them.
const float kSlideOverlap = 0.5f;

}  // namespace

GX_DEFINE_TRANSITION_CREATE(TransitionSlideInL)
GX_DEFINE_TRANSITION_CREATE(TransitionSlideInR)
GX_DEFINE_TRANSITION_CREATE(TransitionSlideInT)
GX_DEFINE_TRANSITION_CREATE(TransitionSlideInB)

void TransitionSlideInL::onEnter() {
  TransitionScene::onEnter();
  initScenes();
  // Two separate moves, because a running action keeps the state of one target.
  ActionInterval* inMove = action();
  ActionInterval* outMove = action();
  ActionInterval* inAction = easeActionWithAction(inMove);
  ActionInterval* outAction = easeActionWithAction(outMove);
  runOnScene(_inScene, inAction);
  // Both moves last _duration, so one callback, on the outgoing scene, is enough; a second would
  // run finish twice.
  runOnScene(_outScene, Sequence::create(outAction, CallFunc::create([this] { finish(); }), nullptr));
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action) {
  return EaseOut::create(action, 2.0f);
}

void TransitionSlideInL::sceneOrder() {
  // Decides which scene covers the half point they share: here the outgoing one.
  _isInSceneOnTop = false;
}

void TransitionSlideInL::initScenes() {
  // In a window 800 wide the scene starts at -799.5 and the move of 799.5 brings it to 0, while
  // the outgoing scene goes from 0 to 799.5. This offset and the one in action must stay equal and
  // opposite.
  _inScene->setPosition(-(_director->getWinSize().width - kSlideOverlap), 0);
}

ActionInterval* TransitionSlideInL::action() {
  return MoveBy::create(_duration, Vec2(_director->getWinSize().width - kSlideOverlap, 0));
}

void TransitionSlideInR::sceneOrder() {
  _isInSceneOnTop = true;
}

void TransitionSlideInR::initScenes() {
  _inScene->setPosition(_director->getWinSize().width - kSlideOverlap, 0);
}

ActionInterval* TransitionSlideInR::action() {
  return MoveBy::create(_duration, Vec2(-(_director->getWinSize().width - kSlideOverlap), 0));
}

void TransitionSlideInT::sceneOrder() {
  _isInSceneOnTop = false;
}

void TransitionSlideInT::initScenes() {
  _inScene->setPosition(0, _director->getWinSize().height - kSlideOverlap);
}

ActionInterval* TransitionSlideInT::action() {
  return MoveBy::create(_duration, Vec2(0, -(_director->getWinSize().height - kSlideOverlap)));
}

void TransitionSlideInB::sceneOrder() {
  _isInSceneOnTop = true;
}

void TransitionSlideInB::initScenes() {
  // Starts below the window, at -599.5 for a height of 600, and action moves both scenes up by
  // 599.5.
  _inScene->setPosition(0, -(_director->getWinSize().height - kSlideOverlap));
}

ActionInterval* TransitionSlideInB::action() {
  return MoveBy::create(_duration, Vec2(0, _director->getWinSize().height - kSlideOverlap));
}

// ---------------------------------------------------------------------------
// Shrink-grow
// ---------------------------------------------------------------------------

GX_DEFINE_TRANSITION_CREATE(TransitionShrinkGrow)

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action) {
  return EaseOut::create(action, 2.0f);
}

void TransitionShrinkGrow::onEnter() {
  TransitionScene::onEnter();
  _inScene->setScale(0.001f);
  _outScene->setScale(1.0f);
  // Scaling is centred on the anchors: in a window 900 wide the incoming scene grows out of x 600
  // and the outgoing one shrinks towards x 300.
  _inScene->setAnchorPoint(Vec2(2 / 3.0f, 0.5f));
  _outScene->setAnchorPoint(Vec2(1 / 3.0f, 0.5f));

  ActionInterval* scaleOut = ScaleTo::create(_duration, 0.01f);
  ActionInterval* scaleIn = ScaleTo::create(_duration, 1.0f);
  runOnScene(_inScene, easeActionWithAction(scaleIn));
  runOnScene(_outScene, Sequence::create(easeActionWithAction(scaleOut),
                                         CallFunc::create([this] { finish(); }), nullptr));
}

// ---------------------------------------------------------------------------
// Fade through a colour
// ---------------------------------------------------------------------------

// 0xFADEFADE as a signed tag.
const int TransitionFade::FADE_LAYER_TAG = static_cast<int>(0xFADEFADEu);

TransitionFade* TransitionFade::create(float duration, Scene* scene) {
  return create(duration, scene, Color3B::BLACK);
}

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
  return gx::createFrom(new (std::nothrow) TransitionFade(), [&](TransitionFade* created) {
    return created->initWithDuration(duration, scene, color);
  });
}

bool TransitionFade::initWithDuration(float t, Scene* scene, const Color3B& color) {
  if (!TransitionScene::initWithDuration(t, scene)) return false;
  // With alpha 0 the layer starts clear, so the outgoing scene is fully seen until the fade raises
  // it.
  _color = Color4B(color.r, color.g, color.b, 0);
  return true;
}

void TransitionFade::onEnter() {
  TransitionScene::onEnter();
  LayerColor* layer = LayerColor::create(_color);
  if (layer == nullptr) {
    gx::log("TransitionFade: no colour layer; the transition ends at once");
    // Events are off since the base onEnter; finish leads to the onExit that turns them on again.
    finish();
    return;
  }
  _inScene->setVisible(false);
  // A positive z-order draws the layer after the transition's own draw, where the scenes are
  // visited, so it covers them.
  addChild(layer, 2, FADE_LAYER_TAG);
  Node* fader = getChildByTag(FADE_LAYER_TAG);
  const float half = _duration / 2;
  // With a duration of 2 the colour is solid at 1, where hideOutShowIn swaps the scenes unseen,
  // and then clears until finish at 2. The incoming scene was hidden above because it would
  // otherwise be drawn over the outgoing one.
  fader->runAction(Sequence::create(FadeIn::create(half), CallFunc::create([this] { hideOutShowIn(); }),
                                    FadeOut::create(half), CallFunc::create([this] { finish(); }), nullptr));
}

namespace {

// Takes the fading layer out. Its fade has run out unless the transition was cut short, when
// the paused fade would keep the layer (and the snapshots under it) alive for good.
void removeFadeLayer(Node* transition) {
  Node* layer = transition->getChildByTag(TransitionFade::FADE_LAYER_TAG);
  if (layer == nullptr) return;
  layer->stopAllActions();
  // The cross-fade runs its action on the sprite inside a texture, which stopping the layer's own
  // actions does not reach.
  for (Node* child : layer->getChildren()) {
    if (auto* texture = dynamic_cast<RenderTexture*>(child)) texture->getSprite()->stopAllActions();
  }
  // Passing false skips the layer's cleanup, which is why the actions were stopped by hand above.
  transition->removeChild(layer, false);
}

}  // namespace

void TransitionFade::onExit() {
  TransitionScene::onExit();
  removeFadeLayer(this);
}

// ---------------------------------------------------------------------------
// Cross-fade
// ---------------------------------------------------------------------------

GX_DEFINE_TRANSITION_CREATE(TransitionCrossFade)

void TransitionCrossFade::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  // The snapshots stand for the scenes. Without them (no render texture could be made) the
  // scenes are drawn as they are until the hand-over, which then comes at once.
  if (getChildByTag(TransitionFade::FADE_LAYER_TAG) == nullptr) {
    TransitionScene::draw(renderer, transform, flags);
  }
}

namespace {

// A snapshot of the scene as it stands, drawn into a window-sized texture.
void drawSnapshot(RenderTexture* texture, Scene* scene) {
  texture->begin();
  scene->visit();
  texture->end();
}

}  // namespace

void TransitionCrossFade::onEnter() {
  TransitionScene::onEnter();
  LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
  RenderTexture* inTexture = createSceneTexture("TransitionCrossFade");
  // The second texture is tried only after the first succeeded, so a null outTexture stands for
  // either failure.
  RenderTexture* outTexture = inTexture != nullptr ? createSceneTexture("TransitionCrossFade") : nullptr;
  if (layer == nullptr || outTexture == nullptr) {
    // Without both pictures there is nothing to fade; ending now gives the input back.
    finish();
    return;
  }
  // Taken after TransitionScene::onEnter, so the incoming scene has already been entered when its
  // picture is made.
  drawSnapshot(inTexture, _inScene);
  drawSnapshot(outTexture, _outScene);

  Sprite* inSprite = inTexture->getSprite();
  Sprite* outSprite = outTexture->getSprite();
  // The incoming picture is added to what lies beneath at full strength, and the outgoing one is
  // blended over it. Where the outgoing picture is opaque and its opacity is down to a quarter,
  // the result is 0.25 of the outgoing plus 0.75 of what is under it.
  inSprite->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
  outSprite->setBlendFunc(BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
  // The order matters: the texture added later is drawn on top, and the top picture is the one
  // that fades.
  layer->addChild(inTexture);
  layer->addChild(outTexture);
  inSprite->setOpacity(255);
  outSprite->setOpacity(255);

  outSprite->runAction(Sequence::create(FadeTo::create(_duration, 0),
                                        CallFunc::create([this] { hideOutShowIn(); }),
                                        CallFunc::create([this] { finish(); }), nullptr));
  // From here on draw finds the tag and leaves the live scenes undrawn.
  addChild(layer, 2, TransitionFade::FADE_LAYER_TAG);
}

void TransitionCrossFade::onExit() {
  removeFadeLayer(this);
  TransitionScene::onExit();
}

}  // namespace gx
