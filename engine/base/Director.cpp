#include "base/Director.h"

#include <new>
#include <string>

#include "2d/ActionManager.h"
#include "2d/AnimationCache.h"
#include "2d/Camera.h"
#include "2d/DrawPrimitives.h"
#include "2d/FontAtlasCache.h"
#include "2d/FontFNT.h"
#include "2d/FontFreeType.h"
#include "2d/Light.h"
#include "2d/PhysicsProtocol.h"
#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "2d/Transition.h"
#include "base/AsyncTaskPool.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "base/Console.h"
#include "base/Event.h"
#include "base/EventDispatcher.h"
#include "base/Scheduler.h"
#include "base/ScopedFlag.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"
#include "base/UserDefault.h"
#include "base/Value.h"
#include "host/Clock.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "platform/Image.h"
#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace gx {

namespace {

Director* s_sharedDirector = nullptr;

// The ratio of the window height to the eye distance that gives a 60 degree view.
constexpr float kZEyeRatio = 1.1566f;
// A paused director still draws, four times a second.
constexpr double kPausedAnimationInterval = 1.0 / 4;
constexpr int kSceneStackCapacity = 15;
// Room for the matrix stacks of a deep tree; they grow beyond it once and stay grown.
constexpr size_t kMatrixStackCapacity = 32;

// The smoothed seconds per frame.
float s_prevSecondsPerFrame = 0.0f;

// Configuration names of the projection and of the default PNG pixel format.
struct ProjectionName {
  const char* name;
  Director::Projection projection;
};
constexpr ProjectionName kProjectionNames[] = {
    {"3d", Director::PROJECTION_3D},
    {"2d", Director::PROJECTION_2D},
    {"custom", Director::PROJECTION_CUSTOM},
};

struct PixelFormatName {
  const char* name;
  Texture2D::PixelFormat format;
};
const PixelFormatName kPngPixelFormatNames[] = {
    {"rgba8888", Texture2D::PixelFormat::RGBA8888},
    {"rgba4444", Texture2D::PixelFormat::RGBA4444},
    {"rgba5551", Texture2D::PixelFormat::RGB5A1},
};

// What the event dispatcher reads of the node tree: the running scene and, per node, its
// children in stored order, its z-orders and whether it runs.
class DirectorSceneGraph final : public EventDispatcher::SceneGraph {
 public:
  Node* getRunningScene() override {
    return s_sharedDirector != nullptr ? s_sharedDirector->getRunningScene() : nullptr;
  }
  ssize_t getChildrenCount(Node* node) override { return node->getChildrenCount(); }
  Node* getChildAt(Node* node, ssize_t index) override { return node->getChildren().at(index); }
  int getLocalZOrder(Node* node) override { return node->getLocalZOrder(); }
  float getGlobalZOrder(Node* node) override { return node->getGlobalZOrder(); }
  bool isRunning(Node* node) override { return node->isRunning(); }
};

DirectorSceneGraph s_sceneGraph;

// What the drawing layer reads from the frame loop while it draws: the director's matrix
// tops, clock, window, renderer, the camera being visited and the running scene's lights.
class DirectorRenderContext final : public RenderContext {
 public:
  const Mat4& getProjectionMatrix() const override {
    return director()->getMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);
  }
  const Mat4& getModelViewMatrix() const override {
    return director()->getMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  }
  unsigned int getTotalFrames() const override { return director()->getTotalFrames(); }
  double getAnimationInterval() const override { return director()->getAnimationInterval(); }
  void resetMatrixStack() override { director()->resetMatrixStack(); }
  Renderer* getRenderer() const override { return director()->getRenderer(); }
  float getWinWidth() const override { return director()->getWinSize().width; }
  float getWinHeight() const override { return director()->getWinSize().height; }
  bool isVisitingNonDefaultCamera() const override {
    const Camera* visiting = Camera::getVisitingCamera();
    Scene* scene = director()->getRunningScene();
    return visiting != nullptr && (scene == nullptr || visiting != scene->getDefaultCamera());
  }
  float getDepthInView(const Mat4& transform) const override {
    const Camera* visiting = Camera::getVisitingCamera();
    return visiting != nullptr ? visiting->getDepthInView(transform) : 0.0f;
  }
  const std::vector<SceneLight>& getSceneLights() const override;

 private:
  static Director* director() { return s_sharedDirector; }
  // Refilled on every call; keeps its storage, so a steady frame does not allocate.
  mutable std::vector<SceneLight> _lights;
};

const std::vector<SceneLight>& DirectorRenderContext::getSceneLights() const {
  static const SceneLight::Kind kKinds[] = {SceneLight::Kind::DIRECTIONAL, SceneLight::Kind::POINT,
                                            SceneLight::Kind::SPOT, SceneLight::Kind::AMBIENT};
  _lights.clear();
  Scene* scene = director()->getRunningScene();
  if (scene == nullptr) return _lights;
  for (BaseLight* light : scene->getLights()) {
    SceneLight entry;
    entry.kind = kKinds[static_cast<int>(light->getLightType())];
    entry.enabled = light->isEnabled();
    entry.lightFlag = static_cast<unsigned int>(light->getLightFlag());
    entry.color = light->getDisplayedColor();
    entry.intensity = light->getIntensity();
    const Mat4 world = light->getNodeToWorldTransform();
    entry.position = Vec3(world.m[12], world.m[13], world.m[14]);
    if (auto* spot = dynamic_cast<SpotLight*>(light)) {
      entry.direction = spot->getDirectionInWorld();
      entry.range = spot->getRange();
      entry.innerAngleCos = spot->getCosInnerAngle();
      entry.outerAngleCos = spot->getCosOuterAngle();
    } else if (auto* directional = dynamic_cast<DirectionLight*>(light)) {
      entry.direction = directional->getDirectionInWorld();
    } else if (auto* point = dynamic_cast<PointLight*>(light)) {
      entry.range = point->getRange();
    }
    _lights.push_back(entry);
  }
  return _lights;
}

DirectorRenderContext s_renderContext;

// Touch points are kept in view coordinates and converted when listeners ask for them.
Vec2 viewToGL(const Vec2& viewPoint) {
  Director* director = s_sharedDirector;
  if (director == nullptr || director->getOpenGLView() == nullptr) return viewPoint;
  return director->convertToGL(viewPoint);
}

}  // namespace

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";

MATRIX_STACK_TYPE currentActiveStackType = MATRIX_STACK_TYPE::MODELVIEW_STACK;

// ---------------------------------------------------------------------------
// Creation and life
// ---------------------------------------------------------------------------

Director* Director::getInstance() {
  if (s_sharedDirector == nullptr) {
    auto* director = new (std::nothrow) DisplayLinkDirector();
    if (director == nullptr) return nullptr;
    s_sharedDirector = director;
    director->init();
  }
  return s_sharedDirector;
}

Director* Director::getInstanceIfCreated() {
  return s_sharedDirector;
}

Director::Director() = default;

bool Director::init() {
  setDefaultValues();

  _runningScene.reset();
  _nextScene = nullptr;
  _notificationNode.reset();
  _scenesStack.reserve(kSceneStackCapacity);
  _totalFrames = 0;
  _accumDt = 0;
  _frameRate = 0;
  _lastUpdateMicros = 0;
  _secondsPerFrame = 1.0f;
  _paused = false;
  _purgeDirectorInNextLoop = false;
  _restartDirectorInNextLoop = false;
  _winSizeInPoints = Size::ZERO;
  _openGLView.reset();
  _contentScaleFactor = 1.0f;

  _scheduler = RefPtr<Scheduler>::adopt(new (std::nothrow) Scheduler());
  _actionManager = RefPtr<ActionManager>::adopt(new (std::nothrow) ActionManager());
  scheduleActionManager();
  _eventDispatcher = RefPtr<EventDispatcher>::adopt(new (std::nothrow) EventDispatcher());
  EventDispatcher::setSceneGraph(&s_sceneGraph);
  RenderContext::setCurrent(&s_renderContext);
  setViewToGLConverter(&viewToGL);

  _eventAfterDraw = std::make_unique<EventCustom>(EVENT_AFTER_DRAW);
  _eventAfterDraw->setUserData(this);
  _eventAfterVisit = std::make_unique<EventCustom>(EVENT_AFTER_VISIT);
  _eventAfterVisit->setUserData(this);
  _eventAfterUpdate = std::make_unique<EventCustom>(EVENT_AFTER_UPDATE);
  _eventAfterUpdate->setUserData(this);
  _eventProjectionChanged = std::make_unique<EventCustom>(EVENT_PROJECTION_CHANGED);
  _eventProjectionChanged->setUserData(this);

  initTextureCache();
  initMatrixStack();

  _renderer = std::make_unique<Renderer>();
  _console = RefPtr<Console>::adopt(new (std::nothrow) Console());
  return true;
}

void Director::scheduleActionManager() {
  ActionManager* actionManager = _actionManager;
  if (actionManager == nullptr || _scheduler == nullptr) return;
  // The entry goes with the manager (setActionManager unschedules it), so the pointer it holds
  // is always the director's live manager.
  _scheduler->schedulePerFrame([actionManager](float dt) { actionManager->update(dt); }, actionManager,
                               Scheduler::PRIORITY_SYSTEM, false);
}

Director::~Director() {
  // Released in this order, which the fields' order would not give.
  _notificationNode.reset();
  _runningScene.reset();
  _scheduler.reset();
  _actionManager.reset();
  _eventAfterUpdate.reset();
  _eventAfterDraw.reset();
  _eventAfterVisit.reset();
  _eventProjectionChanged.reset();
  _renderer.reset();
  // The console's thread stops before the engine it serves goes.
  _console.reset();
  _eventDispatcher.reset();
  Configuration::destroyInstance();
  RenderContext::setCurrent(nullptr);
  s_sharedDirector = nullptr;
}

void Director::setDefaultValues() {
  Configuration* conf = Configuration::getInstance();

  const double fps = conf->getValue("gx.fps", Value(60)).asDouble();
  _oldAnimationInterval = _animationInterval = 1.0 / fps;

  _displayStats = conf->getValue("gx.display_fps", Value(false)).asBool();

  const std::string projection = conf->getValue("gx.gl.projection", Value("3d")).asString();
  for (const auto& entry : kProjectionNames) {
    if (projection == entry.name) _projection = entry.projection;
  }

  const std::string pixelFormat =
      conf->getValue("gx.texture.pixel_format_for_png", Value("rgba8888")).asString();
  for (const auto& entry : kPngPixelFormatNames) {
    if (pixelFormat == entry.name) Texture2D::setDefaultAlphaPixelFormat(entry.format);
  }

  const bool pvrAlphaPremultiplied =
      conf->getValue("gx.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool();
  Image::setPVRImagesHavePremultipliedAlpha(pvrAlphaPremultiplied);
}

void Director::end() {
  _purgeDirectorInNextLoop = true;
}

void Director::restart() {
  _restartDirectorInNextLoop = true;
}

void Director::reset() {
  _scheduler->unscheduleAll();
  if (_eventDispatcher != nullptr) _eventDispatcher->removeAllEventListeners();

  if (_runningScene != nullptr) {
    _runningScene->onExit();
    _runningScene->cleanup();
  }
  // What the frames and the exit calls let go is freed now, while every cache it may use
  // still exists; from here on no script runs, and what goes is freed at once, in this order
  // (the scenes before the caches they draw with).
  PoolManager::getInstance()->getCurrentPool()->clear();
  {
    const PoolManager::ReleasingAtOnce atOnce;
    _runningScene.reset();
    _nextScene = nullptr;
    _scenesStack.clear();
  }
  // Script code that the scenes' destructors reached (a "cleanup" sent to items that are no
  // children) deferred what it let go: that goes now too, while the caches it draws with exist.
  PoolManager::getInstance()->getCurrentPool()->clear();
  const PoolManager::ReleasingAtOnce atOnce;

  stopAnimation();

  // Before the caches: what the services let go may be nodes that draw with them, and the
  // loader thread resolves paths through the file utilities.
  releaseServiceHolds();

  // The immediate drawing functions hold a program of the cache.
  DrawPrimitives::free();
  FontFNT::purgeCachedData();
  FontFreeType::shutdownFreeType();
  AnimationCache::destroyInstance();
  SpriteFrameCache::destroyInstance();
  GLProgramCache::destroyInstance();
  GLProgramStateCache::destroyInstance();
  FileUtils::destroyInstance();
  AsyncTaskPool::destoryInstance();
  UserDefault::destroyInstance();
  GL::invalidateStateCache();

  destroyTextureCache();
  // What an after-draw listener queued for the next frame reads what went here.
  _renderer->discardQueuedCommands();
}

void Director::releaseServiceHolds() {
  // A node that runs an action and never got cleanup (never shown, or removed without it)
  // and its action manager hold each other, and through the node the scheduler and the event
  // dispatcher: every manager lets its targets go (a node holds the one it was made with,
  // which may be one the director replaced). What the exit calls scheduled or listened for
  // since the start of the end goes too.
  ActionManager::removeAllActionsOfEveryManager();
  if (_scheduler != nullptr) _scheduler->unscheduleAll();
  if (_eventDispatcher != nullptr) _eventDispatcher->removeAllEventListeners();
  // Asynchronous loads still queued, both ways, go unanswered.
  if (_textureCache != nullptr) _textureCache->endAsyncLoading();
}

void Director::purgeDirector() {
  reset();
  // The view, then the director itself, go at once: nothing runs on them after this.
  const PoolManager::ReleasingAtOnce atOnce;
  if (_openGLView != nullptr) {
    // Ending the view lets go of the reference the director held.
    _openGLView.detach()->end();
  }
  release();
}

void Director::restartDirector() {
  reset();
  initTextureCache();
  scheduleActionManager();
  PoolManager::getInstance()->getCurrentPool()->clear();
  if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
    ScriptEvent event(SCRIPT_EVENT_RESTART_GAME, nullptr);
    engine->sendEvent(&event);
  }
}

// ---------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------

void Director::calculateDeltaTime() {
  const int64_t now = host::clock().nowMicros();
  if (_nextDeltaTimeZero) {
    _deltaTime = 0;
    _nextDeltaTimeZero = false;
  } else {
    _deltaTime = static_cast<float>(now - _lastUpdateMicros) / 1000000.0f;
    if (!(_deltaTime > 0)) _deltaTime = 0;  // a clock that went backwards
  }
  _lastUpdateMicros = now;
}

void Director::drawScene() {
  if (_drawingFrame) {
    log("Director::drawScene: called from inside a frame; ignored");
    return;
  }
  // Held whichever way the frame ends: one left early must not leave every later one refused.
  const ScopedFlag drawing(_drawingFrame);
  calculateDeltaTime();

  if (_openGLView != nullptr) _openGLView->pollEvents();

  if (!_paused) {
    _scheduler->update(_deltaTime);
    // The texture cache's answers are polled by the frame, not by a timer of one scheduler:
    // a script that replaces the scheduler or unschedules everything would strand them.
    if (_textureCache != nullptr) _textureCache->addImageAsyncCallBack(_deltaTime);
    _eventDispatcher->dispatchEvent(_eventAfterUpdate.get());
  }

  _renderer->clear();

  if (_nextScene != nullptr) setNextScene();

  pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);

  if (_runningScene != nullptr) {
    PhysicsWorldProtocol* physicsWorld = _runningScene->getPhysicsWorldProtocol();
    if (physicsWorld != nullptr && physicsWorld->isAutoStep()) physicsWorld->update(_deltaTime, false);
    _renderer->clearDrawStats();
    _runningScene->render(_renderer.get());
    _eventDispatcher->dispatchEvent(_eventAfterVisit.get());
    // The visit moved the nodes onto their bodies; that is no change for the bodies to take.
    if (physicsWorld != nullptr) physicsWorld->setBodyTransformsDirty(false);
  }

  if (_notificationNode != nullptr) _notificationNode->visit(_renderer.get(), Mat4::IDENTITY, 0);

  if (_displayStats) showStats();

  _renderer->render();

  _eventDispatcher->dispatchEvent(_eventAfterDraw.get());
  // What the after-draw listeners queued (a visit, into a render texture or onto the frame) is
  // drawn now, over the frame: its commands read nodes and buffers that the end of the frame
  // may free, so none may wait for the next frame's render.
  if (_renderer->hasQueuedCommands()) _renderer->render();

  popMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);

  _totalFrames++;

  if (_openGLView != nullptr) _openGLView->swapBuffers();

  if (_displayStats) calculateMPF();
}

void Director::setNextScene() {
  // A transition makes the enter and exit calls of the scenes it joins itself: switching to
  // one leaves the outgoing scene running, and switching away from one does not enter the
  // incoming scene a second time.
  const bool runningIsTransition = dynamic_cast<TransitionScene*>(_runningScene.get()) != nullptr;
  const bool nextIsTransition = dynamic_cast<TransitionScene*>(_nextScene) != nullptr;
  if (_runningScene != nullptr) {
    if (!nextIsTransition) {
      _runningScene->onExitTransitionDidStart();
      _runningScene->onExit();
      if (_sendCleanupToScene) _runningScene->cleanup();
    }
  }
  _runningScene = _nextScene;
  _nextScene = nullptr;

  if (_runningScene != nullptr && !runningIsTransition) {
    _runningScene->onEnter();
    _runningScene->onEnterTransitionDidFinish();
  }
}

void Director::showStats() {
  // The statistics labels join with the label atlas; until then only the time adds up.
  _accumDt += _deltaTime;
}

void Director::calculateMPF() {
  const int64_t now = host::clock().nowMicros();
  const float secondsPerFrame = static_cast<float>(now - _lastUpdateMicros) / 1000000.0f;
  _secondsPerFrame = secondsPerFrame * 0.1f + s_prevSecondsPerFrame * 0.9f;
  s_prevSecondsPerFrame = _secondsPerFrame;
}

void Director::pause() {
  if (_paused) return;
  _oldAnimationInterval = _animationInterval;
  setAnimationInterval(kPausedAnimationInterval);
  _paused = true;
}

void Director::resume() {
  if (!_paused) return;
  setAnimationInterval(_oldAnimationInterval);
  _paused = false;
  _deltaTime = 0;
  setNextDeltaTimeZero(true);
}

// ---------------------------------------------------------------------------
// Scenes
// ---------------------------------------------------------------------------

void Director::runWithScene(Scene* scene) {
  if (scene == nullptr) {
    gx::log("Director::runWithScene: the scene is null");
    return;
  }
  pushScene(scene);
  startAnimation();
}

void Director::pushScene(Scene* scene) {
  if (scene == nullptr) {
    gx::log("Director::pushScene: the scene is null");
    return;
  }
  _sendCleanupToScene = false;
  _scenesStack.pushBack(scene);
  _nextScene = scene;
}

void Director::replaceScene(Scene* scene) {
  if (scene == nullptr) {
    gx::log("Director::replaceScene: the scene is null");
    return;
  }
  if (_runningScene == nullptr) {
    runWithScene(scene);
    return;
  }
  if (scene == _nextScene) return;
  if (_scenesStack.empty()) {
    gx::log("Director::replaceScene: the scene stack is empty");
    return;
  }
  if (_nextScene != nullptr) {
    if (_nextScene->isRunning()) _nextScene->onExit();
    _nextScene->cleanup();
    _nextScene = nullptr;
  }
  const ssize_t index = _scenesStack.size() - 1;
  _sendCleanupToScene = true;
  _scenesStack.replace(index, scene);
  _nextScene = scene;
}

void Director::popScene() {
  if (_scenesStack.empty()) {
    gx::log("Director::popScene: the scene stack is empty");
    return;
  }
  _scenesStack.popBack();
  if (_scenesStack.empty()) {
    end();
  } else {
    _sendCleanupToScene = true;
    _nextScene = _scenesStack.back();
  }
}

void Director::popToRootScene() {
  popToSceneStackLevel(1);
}

void Director::popToSceneStackLevel(int level) {
  if (level == 0) {
    end();
    return;
  }
  ssize_t size = _scenesStack.size();
  if (level < 0 || level >= size) return;

  Scene* top = _scenesStack.back();
  if (top == _runningScene) {
    // The running scene leaves through setNextScene at the next frame.
    _scenesStack.popBack();
    --size;
  }
  while (size > level) {
    Scene* current = _scenesStack.back();
    if (current->isRunning()) current->onExit();
    current->cleanup();
    _scenesStack.popBack();
    --size;
  }
  _nextScene = _scenesStack.back();
  _sendCleanupToScene = true;
}

void Director::setNotificationNode(Node* node) {
  _notificationNode = node;
}

// ---------------------------------------------------------------------------
// Services
// ---------------------------------------------------------------------------

void Director::setOpenGLView(GLView* openGLView) {
  if (openGLView == nullptr) {
    gx::log("Director::setOpenGLView: the view is null");
    return;
  }
  if (openGLView == _openGLView) return;

  // The frames go to the adopted view from now on.
  openGLView->makeContextCurrent();
  Configuration::getInstance()->gatherGPUInfo();

  _openGLView = openGLView;

  _winSizeInPoints = _openGLView->getDesignResolutionSize();
  setGLDefaultValues();
  _renderer->initGLView();
  if (_eventDispatcher != nullptr) _eventDispatcher->setEnabled(true);
}

void Director::setScheduler(Scheduler* scheduler) {
  if (scheduler == _scheduler) return;
  _scheduler = scheduler;
}

void Director::setActionManager(ActionManager* actionManager) {
  if (actionManager == _actionManager) return;
  if (ActionManager* previous = _actionManager) {
    if (_scheduler != nullptr) _scheduler->unscheduleUpdate(previous);
    // A script may swap managers from inside the old one's update: it lives to the frame's end.
    previous->retain();
    previous->autorelease();
  }
  _actionManager = actionManager;
  scheduleActionManager();
}

void Director::setEventDispatcher(EventDispatcher* dispatcher) {
  if (dispatcher == _eventDispatcher) return;
  _eventDispatcher = dispatcher;
}

void Director::initTextureCache() {
  _textureCache = RefPtr<TextureCache>::adopt(new (std::nothrow) TextureCache());
}

void Director::destroyTextureCache() {
  if (_textureCache == nullptr) return;
  _textureCache->waitForQuit();
  _textureCache.reset();
}

void Director::purgeCachedData() {
  // Bitmap-font descriptions first: multi-page TrueType atlases then make their labels start
  // over with fresh ones.
  FontFNT::purgeCachedData();
  FontAtlasCache::purgeCachedData();
  if (s_sharedDirector->getOpenGLView() != nullptr && _textureCache != nullptr) {
    SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    _textureCache->removeUnusedTextures();
    gx::log("%s\n", _textureCache->getCachedTextureInfo().c_str());
  }
  FileUtils::getInstance()->purgeCachedEntries();
}

void Director::setClearColor(const Color4F& clearColor) {
  _renderer->setClearColor(clearColor);
}

void Director::setDepthTest(bool on) {
  _renderer->setDepthTest(on);
}

void Director::setAlphaBlending(bool on) {
  if (on) {
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    GL::blendFunc(GL_ONE, GL_ZERO);
  }
}

void Director::setGLDefaultValues() {
  setAlphaBlending(true);
  setDepthTest(false);
  setProjection(_projection);
}

// ---------------------------------------------------------------------------
// Sizes, projection and coordinates
// ---------------------------------------------------------------------------

Size Director::getWinSizeInPixels() const {
  return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const {
  return _openGLView != nullptr ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const {
  return _openGLView != nullptr ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

float Director::getZEye() const {
  return _winSizeInPoints.height / kZEyeRatio;
}

void Director::setViewport() {
  if (_openGLView != nullptr) {
    _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
  }
}

void Director::setContentScaleFactor(float scaleFactor) {
  // The statistics labels, which this rescales, join with the label atlas.
  if (scaleFactor != _contentScaleFactor) _contentScaleFactor = scaleFactor;
}

void Director::setProjection(Projection projection) {
  const Size size = _winSizeInPoints;
  setViewport();

  switch (projection) {
    case PROJECTION_2D: {
      loadIdentityMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);
      Mat4 orthoMatrix;
      Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthoMatrix);
      multiplyMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK, orthoMatrix);
      loadIdentityMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
      break;
    }
    case PROJECTION_3D: {
      const float zeye = getZEye();
      Mat4 perspective;
      Mat4 lookAt;
      loadIdentityMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);
      Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &perspective);
      multiplyMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK, perspective);
      const Vec3 eye(size.width / 2, size.height / 2, zeye);
      const Vec3 center(size.width / 2, size.height / 2, 0.0f);
      const Vec3 up(0.0f, 1.0f, 0.0f);
      Mat4::createLookAt(eye, center, up, &lookAt);
      multiplyMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK, lookAt);
      loadIdentityMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
      break;
    }
    default:
      break;  // a custom projection: whoever chose it loads the matrices
  }

  _projection = projection;
  GL::setProjectionMatrixDirty();
  _eventDispatcher->dispatchEvent(_eventProjectionChanged.get());
}

void GLToClipTransform(Mat4* transformOut) {
  if (transformOut == nullptr) return;
  Director* director = Director::getInstance();
  const Mat4& projection = director->getMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);
  const Mat4& modelview = director->getMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  *transformOut = projection * modelview;
}

Vec2 Director::convertToGL(const Vec2& uiPoint) {
  Mat4 transform;
  GLToClipTransform(&transform);
  const Mat4 transformInv = transform.getInversed();

  // The z of the clip-space origin keeps the point on the plane z = 0 of the scene.
  const float zClip = transform.m[14] / transform.m[15];
  const Size glSize = _openGLView->getDesignResolutionSize();
  const Vec4 clipCoord(2.0f * uiPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / glSize.height, zClip,
                       1);
  Vec4 glCoord;
  transformInv.transformVector(clipCoord, &glCoord);
  const float factor = 1.0f / glCoord.w;
  return Vec2(glCoord.x * factor, glCoord.y * factor);
}

Vec2 Director::convertToUI(const Vec2& glPoint) {
  Mat4 transform;
  GLToClipTransform(&transform);
  Vec4 clipCoord;
  transform.transformVector(Vec4(glPoint.x, glPoint.y, 0.0f, 1.0f), &clipCoord);
  const float factor = 1.0f / clipCoord.w;
  clipCoord.x *= factor;
  clipCoord.y *= factor;
  const Size glSize = _openGLView->getDesignResolutionSize();
  return Vec2(glSize.width * (clipCoord.x * 0.5f + 0.5f), glSize.height * (-clipCoord.y * 0.5f + 0.5f));
}

// ---------------------------------------------------------------------------
// Matrix stacks
// ---------------------------------------------------------------------------

std::vector<Mat4>* Director::stackFor(MATRIX_STACK_TYPE type) {
  switch (type) {
    case MATRIX_STACK_TYPE::MODELVIEW_STACK:
      return &_modelViewMatrixStack;
    case MATRIX_STACK_TYPE::PROJECTION_STACK:
      return &_projectionMatrixStack;
    case MATRIX_STACK_TYPE::TEXTURE_STACK:
      return &_textureMatrixStack;
  }
  return nullptr;
}

void Director::initMatrixStack() {
  for (auto* stack : {&_modelViewMatrixStack, &_projectionMatrixStack, &_textureMatrixStack}) {
    stack->clear();
    stack->reserve(kMatrixStackCapacity);
    stack->push_back(Mat4::IDENTITY);
  }
}

void Director::resetMatrixStack() {
  initMatrixStack();
}

void Director::pushMatrix(MATRIX_STACK_TYPE type) {
  if (auto* stack = stackFor(type)) {
    // A copy first: push_back of an element of the same vector may reallocate under it.
    const Mat4 top = stack->back();
    stack->push_back(top);
  }
}

void Director::popMatrix(MATRIX_STACK_TYPE type) {
  auto* stack = stackFor(type);
  // The bottom matrix stays: every stack always has a top to answer with.
  if (stack != nullptr && stack->size() > 1) stack->pop_back();
}

size_t Director::getMatrixStackDepth(MATRIX_STACK_TYPE type) {
  const auto* stack = stackFor(type);
  return stack != nullptr ? stack->size() : 0;
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type) {
  if (auto* stack = stackFor(type)) stack->back() = Mat4::IDENTITY;
}

void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
  if (auto* stack = stackFor(type)) stack->back() = mat;
}

void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
  if (auto* stack = stackFor(type)) stack->back() = stack->back() * mat;
}

const Mat4& Director::getMatrix(MATRIX_STACK_TYPE type) {
  auto* stack = stackFor(type);
  return stack != nullptr ? stack->back() : _modelViewMatrixStack.back();
}

void kmGLPushMatrix() {
  Director::getInstance()->pushMatrix(currentActiveStackType);
}

void kmGLPopMatrix() {
  Director::getInstance()->popMatrix(currentActiveStackType);
}

void kmGLLoadMatrix(const Mat4* pIn) {
  Director::getInstance()->loadMatrix(currentActiveStackType, *pIn);
}

void kmGLTranslatef(float x, float y, float z) {
  Mat4 mat;
  Mat4::createTranslation(Vec3(x, y, z), &mat);
  Director::getInstance()->multiplyMatrix(currentActiveStackType, mat);
}

// ---------------------------------------------------------------------------
// DisplayLinkDirector
// ---------------------------------------------------------------------------

void DisplayLinkDirector::startAnimation() {
  _lastUpdateMicros = host::clock().nowMicros();
  _invalid = false;
  // The platform frame pump restarts at the director's interval.
  if (Application* application = Application::getInstance())
    application->setAnimationInterval(_animationInterval);
  setNextDeltaTimeZero(true);
}

void DisplayLinkDirector::mainLoop() {
  // From inside a frame, purging or restarting would free what the frame is using.
  if (_drawingFrame) {
    log("Director::mainLoop: called from inside a frame; ignored");
    return;
  }
  // Called by script code that engine code waits on (a handler, a finalizer): the engine code
  // below that script may still use what the pool holds or what an end or a restart frees.
  // Such a call draws its frame; the clear, the end and the restart wait for the loop that no
  // such script code runs under (the frame pump, or a chunk the shell runs at the top).
  if (PoolManager::isScriptCodeRunning()) {
    if (!_invalid) drawScene();
    return;
  }
  if (_purgeDirectorInNextLoop) {
    _purgeDirectorInNextLoop = false;
    purgeDirector();
  } else if (_restartDirectorInNextLoop) {
    _restartDirectorInNextLoop = false;
    restartDirector();
  } else if (!_invalid) {
    drawScene();
    clearPoolOnceDrawn();
    // A value changed during the frame is saved now, so a crash later loses nothing.
    UserDefault::flushIfDirty();
  }
}

// The frame's end. The frame drew everything queued before it ended (drawScene), so nothing
// queued reads what the clear frees; but a destructor that the clear runs may reach script code
// that queues a draw of what the same clear frees: that is not drawn.
void DisplayLinkDirector::clearPoolOnceDrawn() {
  PoolManager::getInstance()->getCurrentPool()->clear();
  if (!_renderer->hasQueuedCommands()) return;
  log("Director: what was queued for drawing while the frame's objects were freed is not drawn");
  _renderer->discardQueuedCommands();
}

void DisplayLinkDirector::stopAnimation() {
  _invalid = true;
}

void DisplayLinkDirector::setAnimationInterval(double interval) {
  _animationInterval = interval;
  if (!_invalid) {
    stopAnimation();
    startAnimation();
  }
}

}  // namespace gx
