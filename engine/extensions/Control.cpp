/*
 * Turns touches and flag changes into control events and runs the actions registered for them.
 * init sets the flags and registers a touch listener whose lambdas call the virtual touch methods,
 * so a subclass takes touches by overriding those. Such a method can judge the touch with
 * isTouchInside and hasVisibleParents, then report it through sendActionsForControlEvents. The
 * pairs lie in _dispatchTable, one list per event bit, which adding, removing and sending all
 * reach through dispatchListforControlEvent. Setting a flag ends in needsLayout, where a subclass
 * arranges its parts.
 */
#include "extensions/Control.h"

#include <new>
#include <vector>

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"

namespace gx::extension {

namespace {

// Bits 0 to 8 are walked, so masks up to 256 count; a higher bit is passed over by adding,
// removing and sending alike.
constexpr int kEventBits = 9;

bool bitSet(Control::EventType mask, int bit) { return (static_cast<int>(mask) & (1 << bit)) != 0; }
Control::EventType bitEvent(int bit) { return static_cast<Control::EventType>(1 << bit); }

}  // namespace

Control* Control::create() {
  return gx::createFrom(new (std::nothrow) Control(), [](Control* made) { return made->init(); });
}

Control::~Control() = default;

bool Control::canTakeParts(std::initializer_list<const Node*> parts, const char* caller) const {
  for (const Node* part : parts) {
    // A part that is a child already skips canAddChild, so one node can serve several states of a
    // button.
    if (part != nullptr && part->getParent() != this && !canAddChild(part, caller)) return false;
  }
  return true;
}

bool Control::init() {
  if (!Layer::init()) return false;
  _state = State::NORMAL;
  // Virtual: a subclass's setters already run here.
  setEnabled(true);
  setSelected(false);
  setHighlighted(false);

  // The lambdas hold a bare `this`; the listener is registered against this node, not under a
  // fixed priority. Swallowing means that a touch claimed by onTouchBegan goes to no listener
  // behind this one.
  auto* listener = EventListenerTouchOneByOne::create();
  listener->setSwallowTouches(true);
  listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
  listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
  listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
  listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
  return true;
}

bool Control::onTouchBegan(Touch*, Event*) { return false; }
void Control::onTouchMoved(Touch*, Event*) {}
void Control::onTouchEnded(Touch*, Event*) {}
void Control::onTouchCancelled(Touch*, Event*) {}

void Control::setOpacityModifyRGB(bool opacityModifyRGB) {
  _isOpacityModifyRGB = opacityModifyRGB;
  for (Node* child : _children) child->setOpacityModifyRGB(opacityModifyRGB);
}

void Control::setEnabled(bool enabled) {
  _enabled = enabled;
  // The state is written before needsLayout, because a subclass's layout picks its parts by it.
  _state = enabled ? State::NORMAL : State::DISABLED;
  needsLayout();
}

void Control::setSelected(bool selected) {
  _selected = selected;
  needsLayout();
}

void Control::setHighlighted(bool highlighted) {
  _highlighted = highlighted;
  needsLayout();
}

// ---------------------------------------------------------------------------
// Target-action
// ---------------------------------------------------------------------------

Vector<Invocation*>& Control::dispatchListforControlEvent(EventType controlEvent) {
  // The key is the event's value, not the bit's index: bit 3 lies under 8. Creating another bit's
  // list leaves this reference valid, since unordered_map does not move its elements.
  return _dispatchTable[static_cast<int>(controlEvent)];
}

void Control::sendActionsForControlEvents(EventType controlEvents) {
  // An action may drop the last outside reference to the control. Without this the loop would go
  // on in a deleted object, so no member may be used after the release below.
  retain();
  int mask = static_cast<int>(controlEvents);
  for (int bit = 0; bit < kEventBits; ++bit) {
    if (!bitSet(controlEvents, bit)) continue;
    // A copy (which keeps its pairs alive): an action may add or remove pairs of this bit.
    const Vector<Invocation*> invocations = dispatchListforControlEvent(bitEvent(bit));
    // A pair removed by an earlier action still runs in this round, and a pair added by one waits
    // for the next event.
    for (Invocation* invocation : invocations) invocation->invoke(this);
    if (_scriptType == kScriptTypeLUA) {
      ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
      if (engine != nullptr) {
        ObjectEventData data(this, &mask);
        ScriptEvent event(SCRIPT_EVENT_CONTROL, &data);
        engine->sendEvent(&event);
      }
    }
  }
  release();
}

void Control::addTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents) {
  for (int bit = 0; bit < kEventBits; ++bit) {
    if (!bitSet(controlEvents, bit)) continue;
    // Mask 5 (bits 0 and 2) makes two invocations, one in the list under 1 and one in the list
    // under 4, so each can be removed separately.
    dispatchListforControlEvent(bitEvent(bit)).pushBack(Invocation::create(target, action, bitEvent(bit)));
  }
}

void Control::removeTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents) {
  for (int bit = 0; bit < kEventBits; ++bit) {
    if (bitSet(controlEvents, bit)) removeTargetWithActionForControlEvent(target, action, bitEvent(bit));
  }
}

void Control::removeTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent) {
  Vector<Invocation*>& invocations = dispatchListforControlEvent(controlEvent);
  if (target == nullptr && action == nullptr) {
    invocations.clear();
    return;
  }
  // Matches are gathered first because erasing would upset the loop over the same list. The bare
  // pointers stay valid, as the list holds each invocation until its own erase.
  std::vector<Invocation*> matching;
  for (Invocation* invocation : invocations) {
    if ((target == nullptr || target == invocation->getTarget()) &&
        (action == nullptr || action == invocation->getAction())) {
      matching.push_back(invocation);
    }
  }
  for (Invocation* invocation : matching) invocations.eraseObject(invocation);
}

// ---------------------------------------------------------------------------
// Touch geometry
// ---------------------------------------------------------------------------

Vec2 Control::getTouchLocation(Touch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool Control::isTouchInside(Touch* touch) {
  // Without a parent the bounding box is in world space already.
  const Vec2 location = _parent != nullptr ? _parent->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
  // The box is in the parent's space, hence the conversion above; the control's own scale and
  // rotation are already part of it.
  return getBoundingBox().containsPoint(location);
}

bool Control::hasVisibleParents() const {
  // The walk starts at the parent, so a caller must check the control's own isVisible itself.
  for (const Node* parent = getParent(); parent != nullptr; parent = parent->getParent()) {
    if (!parent->isVisible()) return false;
  }
  return true;
}

}  // namespace gx::extension
