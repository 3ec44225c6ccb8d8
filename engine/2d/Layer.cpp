/*
 * Implements a node that can listen for touch, key and motion input, and three nodes built on it:
 * a filled rectangle, a two-colour gradient and a holder that switches between layers. Input
 * arrives through listeners that exist while the matching switch is on; their callbacks pass
 * events to the script engine for Lua layers. The coloured layers keep four corner positions and
 * colours, queue a command in draw() and issue the GL calls later in onDraw(). The holder keeps
 * its layers in a list and makes the chosen one its child.
 */
#include "2d/Layer.h"

#include <cmath>
#include <new>

#include "base/Console.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/RefPtr.h"
#include "base/ScriptSupport.h"
#include "base/StringUtils.h"
#include "math/Vec4.h"
#include "platform/Device.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace gx {

namespace {

// The callers here build data on their stack, so the pointer is valid only during this call. A
// result of 0 can also mean that no script engine is set.
int sendScriptEvent(ScriptEventKind kind, void* data) {
  ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
  if (engine == nullptr) return 0;
  ScriptEvent event(kind, data);
  return engine->sendEvent(&event);
}

}  // namespace

// ---------------------------------------------------------------------------
// Layer
// ---------------------------------------------------------------------------

Layer::Layer() {
  _ignoreAnchorPointForPosition = true;
  setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() = default;

Layer* Layer::create() {
  return gx::createFrom(new (std::nothrow) Layer(), [](Layer* layer) { return layer->init(); });
}

bool Layer::init() {
  setContentSize(_director->getWinSize());
  return true;
}

std::string Layer::getDescription() const {
  return StringUtils::format("<Layer | Tag = %d>", _tag);
}

bool Layer::isScriptedByLua() const {
  return _scriptType == kScriptTypeLUA;
}

// Takes the address of the member so that it can be cleared as well as unregistered.
// setTouchEnabled() relies on this, as it builds a touch listener only when the pointer is null.
void Layer::removeListener(EventListener** listener) {
  if (*listener == nullptr) return;
  if (_eventDispatcher != nullptr) _eventDispatcher->removeEventListener(*listener);
  *listener = nullptr;
}

// Builds the listener for the current touch mode and ties it to this layer's place in the scene
// graph. Mode and swallowing are applied only here, so a later change needs a new listener;
// swallowing affects the one-by-one form alone. The callbacks hold a bare this pointer, so the
// listener must not fire after the layer is gone.
void Layer::addTouchListener() {
  if (_touchMode == Touch::DispatchMode::ONE_BY_ONE) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(_swallowsTouches);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    _touchListener = listener;
  } else {
    auto* listener = EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
      onTouchesBegan(touches, event);
    };
    listener->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
      onTouchesMoved(touches, event);
    };
    listener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
      onTouchesEnded(touches, event);
    };
    listener->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
      onTouchesCancelled(touches, event);
    };
    _touchListener = listener;
  }
  if (_eventDispatcher != nullptr)
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

void Layer::setTouchEnabled(bool enabled) {
  if (_touchEnabled == enabled) return;
  _touchEnabled = enabled;
  if (!enabled) {
    removeListener(&_touchListener);
  } else if (_touchListener == nullptr) {
    addTouchListener();
  }
}

void Layer::setTouchMode(Touch::DispatchMode mode) {
  if (_touchMode == mode) return;
  _touchMode = mode;
  if (_touchEnabled) {
    // Switching off and on replaces the listener, since setTouchEnabled() ignores a value it
    // already has. With touch off, the new mode waits for the next switch-on.
    setTouchEnabled(false);
    setTouchEnabled(true);
  }
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
  if (_swallowsTouches == swallowsTouches) return;
  _swallowsTouches = swallowsTouches;
  if (_touchEnabled) {
    setTouchEnabled(false);
    setTouchEnabled(true);
  }
}

void Layer::setAccelerometerEnabled(bool enabled) {
  if (_accelerometerEnabled == enabled) return;
  _accelerometerEnabled = enabled;
  Device::setAccelerometerEnabled(enabled);
  removeListener(&_accelerationListener);
  if (!enabled) return;
  _accelerationListener = EventListenerAcceleration::create(
      [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
  if (_eventDispatcher != nullptr) {
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_accelerationListener, this);
  }
}

void Layer::setAccelerometerInterval(double interval) {
  // The interval is not stored: a call made while the accelerometer is off or the layer is not
  // running has no effect.
  if (_accelerometerEnabled && _running) Device::setAccelerometerInterval(static_cast<float>(interval));
}

void Layer::setKeyboardEnabled(bool enabled) {
  if (_keyboardEnabled == enabled) return;
  _keyboardEnabled = enabled;
  removeListener(&_keyboardListener);
  if (!enabled) return;
  auto* listener = EventListenerKeyboard::create();
  listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) { onKeyPressed(key, event); };
  listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event) { onKeyReleased(key, event); };
  _keyboardListener = listener;
  if (_eventDispatcher != nullptr) _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

// --- script forwarding -----------------------------------------------------------------

int Layer::executeScriptTouchHandler(int phase, Touch* touch, Event* event) {
  if (!isScriptedByLua()) return 0;
  TouchEventData data(phase, this, touch, event);
  return sendScriptEvent(SCRIPT_EVENT_SINGLE_TOUCH, &data);
}

int Layer::executeScriptTouchesHandler(int phase, const std::vector<Touch*>& touches, Event* event) {
  if (!isScriptedByLua()) return 0;
  TouchesEventData data(phase, this, &touches, event);
  return sendScriptEvent(SCRIPT_EVENT_MULTI_TOUCH, &data);
}

bool Layer::onTouchBegan(Touch* touch, Event* event) {
  // A plain layer claims every touch it is offered.
  if (!isScriptedByLua()) return true;
  // A Lua layer claims the touch only if the script returns non-zero. With no engine the result is
  // 0, so the touch is refused.
  return executeScriptTouchHandler(TOUCH_PHASE_BEGAN, touch, event) != 0;
}

void Layer::onTouchMoved(Touch* touch, Event* event) {
  executeScriptTouchHandler(TOUCH_PHASE_MOVED, touch, event);
}

void Layer::onTouchEnded(Touch* touch, Event* event) {
  executeScriptTouchHandler(TOUCH_PHASE_ENDED, touch, event);
}

void Layer::onTouchCancelled(Touch* touch, Event* event) {
  executeScriptTouchHandler(TOUCH_PHASE_CANCELLED, touch, event);
}

void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
  executeScriptTouchesHandler(TOUCH_PHASE_BEGAN, touches, event);
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
  executeScriptTouchesHandler(TOUCH_PHASE_MOVED, touches, event);
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
  executeScriptTouchesHandler(TOUCH_PHASE_ENDED, touches, event);
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
  executeScriptTouchesHandler(TOUCH_PHASE_CANCELLED, touches, event);
}

void Layer::onAcceleration(Acceleration* acceleration, Event*) {
  if (!isScriptedByLua()) return;
  LayerAccelerationEventData data(this, acceleration);
  sendScriptEvent(SCRIPT_EVENT_ACCELERATION, &data);
}

// Scripts see key releases only.
void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}

void Layer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event*) {
  if (!isScriptedByLua()) return;
  KeypadEventData data(static_cast<int>(keyCode), this);
  sendScriptEvent(SCRIPT_EVENT_KEYPAD, &data);
}

// ---------------------------------------------------------------------------
// LayerColor
// ---------------------------------------------------------------------------

LayerColor::LayerColor() : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED) {}

LayerColor* LayerColor::create() {
  return gx::createFrom(new (std::nothrow) LayerColor(), [](LayerColor* layer) { return layer->init(); });
}

LayerColor* LayerColor::create(const Color4B& color) {
  return gx::createFrom(new (std::nothrow) LayerColor(),
                        [&](LayerColor* layer) { return layer->initWithColor(color); });
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
  return gx::createFrom(new (std::nothrow) LayerColor(),
                        [&](LayerColor* layer) { return layer->initWithColor(color, width, height); });
}

bool LayerColor::init() {
  const Size& window = _director->getWinSize();
  return initWithColor(Color4B(0, 0, 0, 0), window.width, window.height);
}

bool LayerColor::initWithColor(const Color4B& color) {
  const Size& window = _director->getWinSize();
  return initWithColor(color, window.width, window.height);
}

// The displayed colour is stored before updateColor() reads it, and the corners are zeroed before
// setContentSize(), which writes only some of their coordinates.
bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
  if (!Layer::init()) return false;
  // Corner colours are not multiplied by their alpha, so the blend must do it; this replaces the
  // premultiplied mode from the constructor.
  _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
  _displayedColor = _realColor = Color3B(color.r, color.g, color.b);
  _displayedOpacity = _realOpacity = color.a;
  for (Vec2& vertex : _squareVertices) vertex = Vec2::ZERO;
  updateColor();
  setContentSize(Size(width, height));
  setGLProgramState(
      GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
  return true;
}

// Corners are ordered for a triangle strip: at 200 by 100 they are (0, 0), (200, 0), (0, 100) and
// (200, 100). Coordinates not written here stay 0 from initWithColor().
void LayerColor::setContentSize(const Size& size) {
  _squareVertices[1].x = size.width;
  _squareVertices[2].y = size.height;
  _squareVertices[3] = Vec2(size.width, size.height);
  Layer::setContentSize(size);
}

void LayerColor::changeWidthAndHeight(float width, float height) {
  setContentSize(Size(width, height));
}

void LayerColor::changeWidth(float width) {
  setContentSize(Size(width, _contentSize.height));
}

void LayerColor::changeHeight(float height) {
  setContentSize(Size(_contentSize.width, height));
}

// Turns bytes into floats from 0 to 1, so 51 becomes 0.2, and gives the four corners the same
// colour. LayerGradient uses this as its first step.
void LayerColor::updateColor() {
  const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                      _displayedOpacity / 255.0f);
  for (Color4F& corner : _squareColors) corner = color;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  // The command runs later, when the renderer works through its queue, so the transform and flags
  // are kept in members for the callback. The command is a member too, and the layer must stay
  // alive until it has run.
  _drawTransform = transform;
  _drawFlags = flags;
  _customCommand.init(_globalZOrder, transform, flags);
  _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
  renderer->addCommand(&_customCommand);

  // The program takes eye-space positions, so the square is transformed here once per visit.
  for (int i = 0; i < 4; ++i) {
    Vec4 position(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
    transform.transformVector(&position);
    // The division matters only for transforms with perspective: with w at 2, an x of 10 becomes
    // 5. Otherwise w is 1 and the values stay.
    _noMVPVertices[i] = Vec3(position.x / position.w, position.y / position.w, position.z / position.w);
  }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t) {
  GLProgram* program = getGLProgram();
  if (program == nullptr) return;
  program->use();
  program->setUniformsForBuiltins(transform);

  GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
  // With no buffer bound, GL takes the two pointers below as client memory addresses; with one
  // bound it would read them as offsets into it. A stride of 0 means tightly packed values, 3
  // floats per position and 4 per colour.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
  glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);
  GL::blendFunc(_blendFunc.src, _blendFunc.dst);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

  Renderer* renderer = _director->getRenderer();
  renderer->addDrawnBatches(1);
  renderer->addDrawnVertices(4);
}

std::string LayerColor::getDescription() const {
  return StringUtils::format("<LayerColor | Tag = %d>", _tag);
}

// ---------------------------------------------------------------------------
// LayerGradient
// ---------------------------------------------------------------------------

LayerGradient* LayerGradient::create() {
  return gx::createFrom(new (std::nothrow) LayerGradient(),
                        [](LayerGradient* layer) { return layer->init(); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
  return gx::createFrom(new (std::nothrow) LayerGradient(),
                        [&](LayerGradient* layer) { return layer->initWithColor(start, end); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& along) {
  return gx::createFrom(new (std::nothrow) LayerGradient(),
                        [&](LayerGradient* layer) { return layer->initWithColor(start, end, along); });
}

bool LayerGradient::init() {
  return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
  // Pointing down puts the start colour on the upper edge and the end colour on the lower one.
  return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

// The gradient's fields are set before the base initialiser runs, because its updateColor() call
// needs them to colour the corners.
bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& along) {
  _endColor = Color3B(end.r, end.g, end.b);
  _endOpacity = end.a;
  _startOpacity = start.a;
  _alongVector = along;
  _compressedInterpolation = true;
  // The node's colour is the start colour at full opacity; the start alpha lives apart.
  return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

// Gives each corner a mix of start and end colour by its place along the direction vector; GL
// blends between the corners. The base call comes first so that a zero-length vector, which has no
// direction, leaves the plain node colour on all four.
void LayerGradient::updateColor() {
  LayerColor::updateColor();

  const float length = _alongVector.length();
  if (length == 0.0f) return;

  constexpr float c = 1.41421356237f;  // sqrt(2)
  // Only the direction counts, not the length: (0, -5) becomes (0, -1). Compression then rescales
  // it until the absolute parts add up to c, here (0, -1.414), so the weights below run from 0 to
  // 1. Without it the same vector gives about 0.146 and 0.854, and neither colour is reached in
  // full. At 45 degrees the sum is c already and nothing changes.
  Vec2 u = _alongVector / length;
  // Stretch diagonal gradients so that the corners reach the full start and end colours.
  if (_compressedInterpolation) u = u * (c / (std::fabs(u.x) + std::fabs(u.y)));

  // Node opacity fades both ends on top of their own alphas: a start opacity of 255 under a
  // displayed opacity of 51 gives an alpha of 0.2.
  const float opacity = _displayedOpacity / 255.0f;
  const Color4F start(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                      _startOpacity * opacity / 255.0f);
  const Color4F end(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                    _endOpacity * opacity / 255.0f);

  // Each weight is the share of the start colour. With compression on, the vector (1, 1) gives 1,
  // 0.5, 0.5 and 0 in this order.
  const float weights[4] = {
      (c + u.x + u.y) / (2.0f * c),  // (0, 0)
      (c - u.x + u.y) / (2.0f * c),  // (w, 0)
      (c + u.x - u.y) / (2.0f * c),  // (0, h)
      (c - u.x - u.y) / (2.0f * c),  // (w, h)
  };
  for (int i = 0; i < 4; ++i) {
    const float t = weights[i];
    _squareColors[i] = Color4F(end.r + (start.r - end.r) * t, end.g + (start.g - end.g) * t,
                               end.b + (start.b - end.b) * t, end.a + (start.a - end.a) * t);
  }
}

void LayerGradient::setEndColor(const Color3B& color) {
  _endColor = color;
  updateColor();
}

void LayerGradient::setStartOpacity(uint8_t opacity) {
  _startOpacity = opacity;
  updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity) {
  _endOpacity = opacity;
  updateColor();
}

void LayerGradient::setVector(const Vec2& along) {
  _alongVector = along;
  updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compress) {
  _compressedInterpolation = compress;
  updateColor();
}

std::string LayerGradient::getDescription() const {
  return StringUtils::format("<LayerGradient | Tag = %d>", _tag);
}

// ---------------------------------------------------------------------------
// LayerMultiplex
// ---------------------------------------------------------------------------

LayerMultiplex* LayerMultiplex::create() {
  return gx::createFrom(new (std::nothrow) LayerMultiplex(),
                        [](LayerMultiplex* layer) { return layer->init(); });
}

LayerMultiplex* LayerMultiplex::createWithArray(const Vector<Layer*>& layers) {
  return gx::createFrom(new (std::nothrow) LayerMultiplex(),
                        [&](LayerMultiplex* layer) { return layer->initWithArray(layers); });
}

// Layers that are not shown are not children, so the node tree does not clean them up; it is done
// here. Slots emptied by switchToAndReleaseMe() are null and skipped.
LayerMultiplex::~LayerMultiplex() {
  for (Layer* layer : _layers.nodes()) {
    if (layer != nullptr) layer->cleanup();
  }
  _layers.clear();
}

bool LayerMultiplex::init() {
  if (!Layer::init()) return false;
  _enabledLayer = 0;
  return true;
}

bool LayerMultiplex::initWithArray(const Vector<Layer*>& layers) {
  if (!Layer::init()) return false;
  _layers.reserve(layers.size());
  // A refused layer takes no slot, so the ones after it move up: if the second of three is
  // refused, the third gets index 1.
  for (Layer* layer : layers) addLayer(layer);
  _enabledLayer = 0;
  if (!_layers.empty()) addChild(_layers.at(0));
  return true;
}

// Only stores the layer, at the end of the list; switchTo() with its index shows it.
void LayerMultiplex::addLayer(Layer* layer) {
  // A layer is shown as a child one day: one that leads back to this multiplexer or one of its
  // ancestors could never be, and would hold them in a circle of references.
  if (layer == nullptr || !canLink(layer, "LayerMultiplex::addLayer: the layer")) return;
  _layers.pushBack(layer);
}

void LayerMultiplex::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  _layers.appendTo(nodes);
}

bool LayerMultiplex::isShowable(int n) const {
  // The sign is tested before the cast, which would turn -1 into a huge index. A null slot is one
  // whose layer was released.
  return n >= 0 && static_cast<size_t>(n) < _layers.size() && _layers.at(static_cast<size_t>(n)) != nullptr;
}

// The layer leaves the tree with cleanup but stays in the list, so it can be shown again. The
// index is left for the callers to change.
void LayerMultiplex::hideEnabledLayer() {
  if (_enabledLayer < _layers.size() && _layers.at(_enabledLayer) != nullptr) {
    removeChild(_layers.at(_enabledLayer), true);
  }
}

// Called before the shown layer is touched, so that a refused switch changes nothing. The layer
// already shown passes by the parent test.
bool LayerMultiplex::canShow(int n, const char* caller) const {
  if (!isShowable(n)) {
    log("LayerMultiplex: no layer to show at index %d", n);
    return false;
  }
  // A layer the tree refuses as a child (one with another parent) leaves the shown one.
  const Layer* layer = _layers.at(static_cast<size_t>(n));
  return layer->getParent() == this || canAddChild(layer, caller);
}

void LayerMultiplex::switchTo(int n) {
  if (!canShow(n, "LayerMultiplex::switchTo")) return;
  // Hiding uses the old index, so it must come before the assignment. Switching to the layer
  // already shown takes it out with cleanup and adds it again.
  hideEnabledLayer();
  _enabledLayer = static_cast<unsigned int>(n);
  addChild(_layers.at(static_cast<size_t>(n)));
}

void LayerMultiplex::switchToAndReleaseMe(int n) {
  if (!canShow(n, "LayerMultiplex::switchToAndReleaseMe")) return;
  hideEnabledLayer();
  // The outgoing layer is released only after it has left the tree, as hiding needs its slot.
  // Choosing the index already shown skips the release, or there would be no layer left to add.
  if (_enabledLayer < _layers.size() && _layers.at(_enabledLayer) != nullptr &&
      _enabledLayer != static_cast<unsigned int>(n)) {
    // The slot is emptied and the other indexes hold, which the use of n below depends on. With
    // three layers, going from 0 to 2 leaves slot 0 null, and a later switch to 0 is refused.
    _layers.release(_enabledLayer);
  }
  _enabledLayer = static_cast<unsigned int>(n);
  addChild(_layers.at(static_cast<size_t>(n)));
}

std::string LayerMultiplex::getDescription() const {
  return StringUtils::format("<LayerMultiplex | Tag = %d, Layers = %d", _tag,
                             static_cast<int>(_layers.size()));
}

}  // namespace gx
