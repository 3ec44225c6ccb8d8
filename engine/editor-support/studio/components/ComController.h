// The per-frame tick and the input of a 1.x scene's game object. InputDelegate owns up to
// three listeners (touch, accelerometer, keyboard), switches each on and off on demand and
// forwards every event to an overridable handler; the handlers do nothing until game code, a
// subclass or a script fills them in. ComController is the scene component that carries it:
// its record is accepted unread, and adding it to a node schedules the node's update, through
// which the node's components get `update` every frame.
#pragma once

#include <vector>

#include "2d/Component.h"
#include "base/Event.h"
#include "base/Macros.h"
#include "base/ObjectFactory.h"
#include "base/RefPtr.h"
#include "base/Touch.h"

namespace gx {
class EventListener;
}

namespace studio {

class InputDelegate {
 public:
  InputDelegate() = default;
  // Removes the three listeners and switches the device's accelerometer off.
  virtual ~InputDelegate();
  InputDelegate(const InputDelegate&) = delete;
  InputDelegate& operator=(const InputDelegate&) = delete;

  virtual bool isTouchEnabled() const;
  virtual void setTouchEnabled(bool value);
  virtual bool isAccelerometerEnabled() const;
  virtual void setAccelerometerEnabled(bool value);
  virtual bool isKeypadEnabled() const;
  virtual void setKeypadEnabled(bool value);
  virtual void setTouchMode(gx::Touch::DispatchMode mode);
  virtual gx::Touch::DispatchMode getTouchMode() const;
  virtual void setTouchPriority(int priority);
  virtual int getTouchPriority() const;

  // Connected to nothing: kept for game code written against the older names.
  virtual void didAccelerate(gx::Acceleration* accelerationValue);
  virtual bool ccTouchBegan(gx::Touch* touch, gx::Event* event);
  virtual void ccTouchMoved(gx::Touch* touch, gx::Event* event);
  virtual void ccTouchEnded(gx::Touch* touch, gx::Event* event);
  virtual void ccTouchCancelled(gx::Touch* touch, gx::Event* event);
  virtual void ccTouchesBegan(const std::vector<gx::Touch*>& touches, gx::Event* event);
  virtual void ccTouchesMoved(const std::vector<gx::Touch*>& touches, gx::Event* event);
  virtual void ccTouchesEnded(const std::vector<gx::Touch*>& touches, gx::Event* event);
  virtual void ccTouchesCancelled(const std::vector<gx::Touch*>& touches, gx::Event* event);

  // What the listeners call.
  virtual void onAcceleration(gx::Acceleration* acc, gx::Event* event);
  virtual void onKeyPressed(gx::EventKeyboard::KeyCode keyCode, gx::Event* event);
  virtual void onKeyReleased(gx::EventKeyboard::KeyCode keyCode, gx::Event* event);
  // Claims every touch unless overridden.
  virtual bool onTouchBegan(gx::Touch* touch, gx::Event* event);
  virtual void onTouchMoved(gx::Touch* touch, gx::Event* event);
  virtual void onTouchEnded(gx::Touch* touch, gx::Event* event);
  virtual void onTouchCancelled(gx::Touch* touch, gx::Event* event);
  virtual void onTouchesBegan(const std::vector<gx::Touch*>& touches, gx::Event* event);
  virtual void onTouchesMoved(const std::vector<gx::Touch*>& touches, gx::Event* event);
  virtual void onTouchesEnded(const std::vector<gx::Touch*>& touches, gx::Event* event);
  virtual void onTouchesCancelled(const std::vector<gx::Touch*>& touches, gx::Event* event);

  // The listener registered now, or null (for tests and tools that inspect the dispatcher).
  gx::EventListener* getTouchListener() const { return _touchListener; }
  gx::EventListener* getAccelerometerListener() const { return _accelerometerListener; }
  gx::EventListener* getKeyboardListener() const { return _keyboardListener; }

 private:
  gx::EventListener* makeTouchListener();
  // Switches touch off and on again, so the listener takes the new mode or priority.
  void rebuildTouchListener();

  bool _touchEnabled = false;
  gx::RefPtr<gx::EventListener> _touchListener;  // registered while held
  bool _accelerometerEnabled = false;
  gx::RefPtr<gx::EventListener> _accelerometerListener;  // registered while held
  bool _keypadEnabled = false;
  gx::RefPtr<gx::EventListener> _keyboardListener;  // registered while held
  int _touchPriority = -1;
  gx::Touch::DispatchMode _touchMode = gx::Touch::DispatchMode::ALL_AT_ONCE;
};

class ComController : public gx::Component, public InputDelegate {
 public:
  GX_CREATE_FUNC(ComController)
  static gx::Ref* createInstance();
  static gx::ObjectFactory::TInfo __Type;

  ComController();

  bool init() override;
  // Schedules the owner's update, which updates its components every frame.
  void onEnter() override;
  void onExit() override;
  void update(float delta) override;
  bool isEnabled() const override;
  void setEnabled(bool enabled) override;

 protected:
  ~ComController() override = default;
};

}  // namespace studio
