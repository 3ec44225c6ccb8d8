// Layers: full-window nodes for input and flat colour.
//
// `Layer` is a node the size of the window that can own a touch, a keyboard and an
// accelerometer listener. A layer made while a Lua engine is installed forwards every touch,
// key release and acceleration sample to the script engine, so scripts can use a plain layer
// as an input surface. `LayerColor` fills its content size with one colour, `LayerGradient`
// colours the same rectangle's corners to form a linear gradient, and `LayerMultiplex` shows
// one of several layers at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/NodeLink.h"
#include "base/Event.h"
#include "base/Set.h"
#include "base/Protocols.h"
#include "base/Touch.h"
#include "base/Types.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "renderer/CustomCommand.h"

namespace gx {

class EventListener;
class Renderer;

class Layer : public Node {
 public:
  static Layer* create();

  bool init() override;
  std::string getDescription() const override;

  // Kept so that code written for the older input API still overrides something; none of
  // them is called by the engine.
  virtual bool ccTouchBegan(Touch*, Event*) { return false; }
  virtual void ccTouchMoved(Touch*, Event*) {}
  virtual void ccTouchEnded(Touch*, Event*) {}
  virtual void ccTouchCancelled(Touch*, Event*) {}
  virtual void ccTouchesBegan(__Set*, Event*) {}
  virtual void ccTouchesMoved(__Set*, Event*) {}
  virtual void ccTouchesEnded(__Set*, Event*) {}
  virtual void ccTouchesCancelled(__Set*, Event*) {}

  // The listener callbacks. Without a Lua engine the one-by-one began callback claims every
  // touch and the others do nothing; with one they forward to the script engine.
  virtual bool onTouchBegan(Touch* touch, Event* event);
  virtual void onTouchMoved(Touch* touch, Event* event);
  virtual void onTouchEnded(Touch* touch, Event* event);
  virtual void onTouchCancelled(Touch* touch, Event* event);
  virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
  virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
  virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
  virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

  virtual void didAccelerate(Acceleration*) {}
  virtual void onAcceleration(Acceleration* acceleration, Event* event);
  virtual void registerWithTouchDispatcher() {}

  virtual void setTouchMode(Touch::DispatchMode mode);
  virtual Touch::DispatchMode getTouchMode() const { return _touchMode; }
  virtual void setSwallowsTouches(bool swallowsTouches);
  virtual bool isSwallowsTouches() const { return _swallowsTouches; }

  virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
  virtual void setAccelerometerEnabled(bool enabled);
  virtual void setAccelerometerInterval(double interval);

  virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
  virtual void setKeyboardEnabled(bool enabled);
  virtual void keyPressed(int) {}
  virtual void keyReleased(int) {}
  virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
  virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);

  virtual bool isKeypadEnabled() const { return _keyboardEnabled; }
  virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }
  virtual void keyBackClicked() {}
  virtual void keyMenuClicked() {}

  bool isTouchEnabled() const { return _touchEnabled; }
  void setTouchEnabled(bool enabled);

  // The listeners, null while the matching input is off (for tests and bindings).
  EventListener* getTouchListener() const { return _touchListener; }
  EventListener* getKeyboardListener() const { return _keyboardListener; }
  EventListener* getAccelerationListener() const { return _accelerationListener; }

 protected:
  Layer();
  ~Layer() override;

  // Send one touch or a touch list to the script engine when the layer belongs to Lua; the
  // engine's answer, 0 otherwise.
  int executeScriptTouchHandler(int phase, Touch* touch, Event* event);
  int executeScriptTouchesHandler(int phase, const std::vector<Touch*>& touches, Event* event);

  bool _touchEnabled = false;
  bool _accelerometerEnabled = false;
  bool _keyboardEnabled = false;
  EventListener* _touchListener = nullptr;         // held by the event dispatcher while registered
  EventListener* _keyboardListener = nullptr;      // likewise
  EventListener* _accelerationListener = nullptr;  // likewise
  Touch::DispatchMode _touchMode = Touch::DispatchMode::ALL_AT_ONCE;
  bool _swallowsTouches = true;  // given to one-by-one listeners

 private:
  // Builds and registers the touch listener of the current mode.
  void addTouchListener();
  void removeListener(EventListener** listener);
  bool isScriptedByLua() const;
};

// A rectangle of one colour, the layer's content size.
class LayerColor : public Layer, public BlendProtocol {
 public:
  // Transparent black over the window.
  static LayerColor* create();
  // The colour over the window, or over width x height.
  static LayerColor* create(const Color4B& color);
  static LayerColor* create(const Color4B& color, float width, float height);

  bool init() override;
  virtual bool initWithColor(const Color4B& color, float width, float height);
  bool initWithColor(const Color4B& color);

  void setContentSize(const Size& size) override;
  void changeWidthAndHeight(float width, float height);
  void changeWidth(float width);
  void changeHeight(float height);

  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
  std::string getDescription() const override;

  const BlendFunc& getBlendFunc() const override { return _blendFunc; }
  void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }

  // The four corner colours, in the order (0, 0), (w, 0), (0, h), (w, h).
  const Color4F* getSquareColors() const { return _squareColors; }

 protected:
  LayerColor();
  ~LayerColor() override = default;

  void updateColor() override;
  void onDraw(const Mat4& transform, uint32_t flags);

  BlendFunc _blendFunc;      // the layer's blend; non-premultiplied once coloured
  Vec2 _squareVertices[4];   // (0, 0), (w, 0), (0, h), (w, h)
  Color4F _squareColors[4];  // one per vertex, from the displayed colour and opacity
  CustomCommand _customCommand;
  Mat4 _drawTransform;      // the transform of the last visit, for the callback (bound by value
                            // it would allocate every frame)
  uint32_t _drawFlags = 0;  // the flags of the last visit
  Vec3 _noMVPVertices[4];   // the square in eye space, computed each visit
};

// A linear gradient over the layer's rectangle, from the start colour (the node's colour) to
// the end colour along a vector.
class LayerGradient : public LayerColor {
 public:
  // Opaque black to opaque black.
  static LayerGradient* create();
  // Along (0, -1): the start colour on top, the end colour at the bottom.
  static LayerGradient* create(const Color4B& start, const Color4B& end);
  static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& along);

  bool init() override;
  bool initWithColor(const Color4B& start, const Color4B& end);
  bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& along);

  void setStartColor(const Color3B& color) { setColor(color); }
  const Color3B& getStartColor() const { return _realColor; }
  void setEndColor(const Color3B& color);
  const Color3B& getEndColor() const { return _endColor; }
  void setStartOpacity(uint8_t opacity);
  uint8_t getStartOpacity() const { return _startOpacity; }
  void setEndOpacity(uint8_t opacity);
  uint8_t getEndOpacity() const { return _endOpacity; }
  void setVector(const Vec2& along);
  const Vec2& getVector() const { return _alongVector; }
  // When on, diagonal gradients are stretched so the corners reach the full colours.
  void setCompressedInterpolation(bool compress);
  bool isCompressedInterpolation() const { return _compressedInterpolation; }

  std::string getDescription() const override;

 protected:
  LayerGradient() = default;
  ~LayerGradient() override = default;

  void updateColor() override;

  Color3B _endColor = Color3B::BLACK;
  uint8_t _startOpacity = 255;
  uint8_t _endOpacity = 255;
  Vec2 _alongVector = Vec2(0.0f, -1.0f);  // direction from start to end
  bool _compressedInterpolation = true;
};

// Holds several layers and shows one of them as its only child.
class LayerMultiplex : public Layer {
 public:
  static LayerMultiplex* create();
  // Shows the first layer of the list (nothing for an empty list).
  static LayerMultiplex* createWithArray(const Vector<Layer*>& layers);

  bool init() override;
  bool initWithArray(const Vector<Layer*>& layers);

  // Appends `layer` (retained). A layer that is this multiplexer or one of its ancestors, or
  // leads back to one, is refused with a logged reason: it could never be shown.
  void addLayer(Layer* layer);
  // Shows layer n instead of the shown one. An index outside the list, or of a slot that
  // switchToAndReleaseMe emptied, or a layer the tree refuses as a child (one with another
  // parent), is refused (logged) and nothing changes.
  void switchTo(int n);
  // As switchTo, and drops the multiplexer's reference to the layer that was shown.
  void switchToAndReleaseMe(int n);

  int getEnabledLayer() const { return static_cast<int>(_enabledLayer); }
  // The held layers; a released slot is null.
  std::vector<Layer*> getLayers() const { return _layers.nodes(); }

  std::string getDescription() const override;
  // The held layers: links (see NodeLink.h), so that this multiplexer cannot go under one.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  LayerMultiplex() = default;
  ~LayerMultiplex() override;

  bool isShowable(int n) const;
  // Whether layer n can be shown now (logged as `caller`'s when not).
  bool canShow(int n, const char* caller) const;
  void hideEnabledLayer();

  unsigned int _enabledLayer = 0;  // index of the shown layer
  // Null marks a released slot.
  NodeLinkList<Layer> _layers{this};
};

}  // namespace gx
