// The process-wide owner of the frame loop and of everything one frame needs: the GL view,
// the running scene and the scene stack, the scheduler, the action manager, the event
// dispatcher, the renderer, the texture cache, three matrix stacks, the projection and the
// window size. `DisplayLinkDirector` is the concrete director: the platform frame pump
// calls its `mainLoop` once per tick and it draws one frame per call. The director also
// converts between view and GL coordinates and tears down or restarts the engine.
// Everything here runs on the main thread, which is also the GL thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "math/Geometry.h"
#include "math/Mat4.h"
#include "math/Vec2.h"

namespace gx {

class ActionManager;
class EventCustom;
class EventDispatcher;
class GLView;
class Node;
class Console;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

// The director's three matrix stacks.
enum class MATRIX_STACK_TYPE {
  MODELVIEW_STACK = 0,
  PROJECTION_STACK = 1,
  TEXTURE_STACK = 2,
};

class Director : public Ref {
  friend class GLView;

 public:
  // Custom events dispatched by the director; each carries the director as user data.
  static const char* EVENT_PROJECTION_CHANGED;
  static const char* EVENT_AFTER_DRAW;
  static const char* EVENT_AFTER_VISIT;
  static const char* EVENT_AFTER_UPDATE;

  enum Projection {
    PROJECTION_2D = 0,      // orthographic
    PROJECTION_3D = 1,      // perspective
    PROJECTION_CUSTOM = 2,  // only the viewport; whoever chose it loads the matrices
  };

  // The shared director, created and initialised on the first call.
  static Director* getInstance();
  // The shared director when one exists, else null; never creates one (safe from code that
  // may run before the director, or off the main thread).
  static Director* getInstanceIfCreated();

  virtual bool init();

  // --- the frame ------------------------------------------------------------------------
  virtual void setAnimationInterval(double interval) = 0;
  virtual void stopAnimation() = 0;
  virtual void startAnimation() = 0;
  virtual void mainLoop() = 0;

  // Draws one frame. A call from inside a frame (a script's update calling it) is refused with
  // a log: a nested frame would render into the frame being built.
  void drawScene();
  bool isDrawingFrame() const { return _drawingFrame; }
  float getDeltaTime() const { return _deltaTime; }
  // The next frame's delta time is forced to 0.
  void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
  bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }

  // Four frames per second without scheduler updates, until resume.
  void pause();
  void resume();
  bool isPaused() const { return _paused; }
  double getAnimationInterval() const { return _animationInterval; }
  bool isDisplayStats() const { return _displayStats; }
  void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
  float getSecondsPerFrame() const { return _secondsPerFrame; }
  float getFrameRate() const { return _frameRate; }
  unsigned int getTotalFrames() const { return _totalFrames; }

  // Take effect at the next mainLoop, after the frame that called them: end purges the
  // director, restart rebuilds it.
  void end();
  void restart();

  // --- scenes ---------------------------------------------------------------------------
  Scene* getRunningScene() const { return _runningScene; }
  void runWithScene(Scene* scene);
  void pushScene(Scene* scene);
  void replaceScene(Scene* scene);
  void popScene();
  void popToRootScene();
  void popToSceneStackLevel(int level);
  bool isSendCleanupToScene() const { return _sendCleanupToScene; }
  // The number of scenes on the stack.
  ssize_t getSceneStackSize() const { return _scenesStack.size(); }

  Node* getNotificationNode() const { return _notificationNode; }
  void setNotificationNode(Node* node);

  // --- services -------------------------------------------------------------------------
  GLView* getOpenGLView() const { return _openGLView; }
  void setOpenGLView(GLView* openGLView);
  Scheduler* getScheduler() const { return _scheduler; }
  void setScheduler(Scheduler* scheduler);
  ActionManager* getActionManager() const { return _actionManager; }
  void setActionManager(ActionManager* actionManager);
  EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
  void setEventDispatcher(EventDispatcher* dispatcher);
  Renderer* getRenderer() const { return _renderer.get(); }
  // The debug console, idle until a script asks it to listen.
  Console* getConsole() const { return _console; }
  TextureCache* getTextureCache() const { return _textureCache; }

  void purgeCachedData();
  void setClearColor(const Color4F& clearColor);
  void setDepthTest(bool on);
  void setAlphaBlending(bool on);
  void setGLDefaultValues();

  // --- sizes and coordinates ------------------------------------------------------------
  const Size& getWinSize() const { return _winSizeInPoints; }
  Size getWinSizeInPixels() const;
  Size getVisibleSize() const;
  Vec2 getVisibleOrigin() const;
  float getZEye() const;
  void setViewport();
  Projection getProjection() const { return _projection; }
  void setProjection(Projection projection);
  float getContentScaleFactor() const { return _contentScaleFactor; }
  void setContentScaleFactor(float scaleFactor);
  // View points (y down, design resolution) to GL points and back.
  Vec2 convertToGL(const Vec2& point);
  Vec2 convertToUI(const Vec2& point);

  // --- matrix stacks (a type outside the three is ignored; getMatrix then answers the
  // model-view top) ------------------------------------------------------------------------
  void pushMatrix(MATRIX_STACK_TYPE type);
  void popMatrix(MATRIX_STACK_TYPE type);
  void loadIdentityMatrix(MATRIX_STACK_TYPE type);
  void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
  void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
  const Mat4& getMatrix(MATRIX_STACK_TYPE type);
  // Matrices on the stack, its bottom one included: 1 when nothing is pushed (0 for a type
  // outside the three).
  size_t getMatrixStackDepth(MATRIX_STACK_TYPE type);
  void resetMatrixStack();

  // Reads the configured defaults (frame rate, statistics, projection, pixel format…).
  void setDefaultValues();

 protected:
  Director();
  ~Director() override;

  void purgeDirector();
  void restartDirector();
  void reset();
  // Within reset, once the scenes are gone: the services (which survive a reset) let go of
  // what they still hold, so that nothing started under this director keeps itself alive.
  void releaseServiceHolds();
  void setNextScene();
  void calculateDeltaTime();
  void showStats();
  void calculateMPF();
  void initMatrixStack();
  void initTextureCache();
  void destroyTextureCache();
  // The stack of a type, or null for a value outside the three.
  std::vector<Mat4>* stackFor(MATRIX_STACK_TYPE type);
  void scheduleActionManager();

  bool _purgeDirectorInNextLoop = false;    // end was called
  bool _restartDirectorInNextLoop = false;  // restart was called
  bool _drawingFrame = false;               // drawScene is running

  // The three matrix stacks; the top is the last element. Vectors rather than deques:
  // they keep their storage, so pushing and popping during the visit never allocates.
  std::vector<Mat4> _modelViewMatrixStack;
  std::vector<Mat4> _projectionMatrixStack;
  std::vector<Mat4> _textureMatrixStack;

  RefPtr<Scheduler> _scheduler;
  RefPtr<ActionManager> _actionManager;
  RefPtr<EventDispatcher> _eventDispatcher;
  // The director's own events, dispatched again and again.
  std::unique_ptr<EventCustom> _eventProjectionChanged;
  std::unique_ptr<EventCustom> _eventAfterDraw;
  std::unique_ptr<EventCustom> _eventAfterVisit;
  std::unique_ptr<EventCustom> _eventAfterUpdate;

  float _deltaTime = 0;  // seconds between the last two frames
  RefPtr<GLView> _openGLView;
  RefPtr<TextureCache> _textureCache;

  double _animationInterval = 0;     // seconds between frames
  double _oldAnimationInterval = 0;  // restored by resume
  bool _displayStats = false;
  float _accumDt = 0;    // time since the frame-rate text was last rewritten
  float _frameRate = 0;  // frames per second, smoothed
  bool _paused = false;
  unsigned int _totalFrames = 0;
  float _secondsPerFrame = 1.0f;  // time spent inside one frame, smoothed

  RefPtr<Scene> _runningScene;
  Scene* _nextScene = nullptr;  // held by the stack
  bool _sendCleanupToScene = false;
  Vector<Scene*> _scenesStack;  // retained

  int64_t _lastUpdateMicros = 0;  // host clock at the start of the last frame
  bool _nextDeltaTimeZero = false;
  Projection _projection = PROJECTION_3D;
  Size _winSizeInPoints;
  float _contentScaleFactor = 1.0f;
  RefPtr<Node> _notificationNode;  // drawn on top of every scene
  std::unique_ptr<Renderer> _renderer;
  RefPtr<Console> _console;
};

// The director of the display link: one frame per tick while the animation runs.
class DisplayLinkDirector : public Director {
 public:
  DisplayLinkDirector() = default;

  void mainLoop() override;
  void setAnimationInterval(double interval) override;
  void startAnimation() override;
  void stopAnimation() override;

 protected:
  // The frame's end: clears the current pool, and drops what destructors queued meanwhile.
  void clearPoolOnceDrawn();

  bool _invalid = false;  // the animation is stopped; mainLoop draws nothing
};

// out = projection top × model-view top of the shared director; nothing for null.
void GLToClipTransform(Mat4* transformOut);

// The deprecated matrix functions, on the stack below (which nothing changes).
extern MATRIX_STACK_TYPE currentActiveStackType;
void kmGLPushMatrix();
void kmGLPopMatrix();
void kmGLLoadMatrix(const Mat4* pIn);
void kmGLTranslatef(float x, float y, float z);

}  // namespace gx
