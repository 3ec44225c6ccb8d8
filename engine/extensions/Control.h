// The base of the extension controls: a layer that takes single touches, keeps an enabled, a
// selected and a highlighted flag and a state, and reports what happens to it as control
// events.
//
// Each event bit has its list of target-action pairs, called in the order they were added.
// A control made while the Lua engine is installed also hands each event to the script
// engine, which calls the script functions registered on the control for that bit.
#pragma once

#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "2d/Layer.h"
#include "2d/NodeLink.h"
#include "base/Vector.h"
#include "extensions/Invocation.h"
#include "math/Vec2.h"

namespace gx {
class Touch;
class Event;
}  // namespace gx

namespace gx::extension {

class Control : public Layer {
 public:
  // One value at a time; also the key of the button's per-state tables.
  enum class State : int {
    NORMAL = 1,       // enabled, no touch held
    HIGHLIGHTED = 2,  // a touch is held on the control
    DISABLED = 4,     // not enabled
    SELECTED = 8,     // a key of the per-state tables only, never the current state
  };
  using EventType = ControlEventType;
  using Handler = ControlHandler;

  static Control* create();

  bool init() override;

  void setOpacityModifyRGB(bool opacityModifyRGB) override;
  bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

  // A bare control claims no touch; the family's controls override these.
  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onTouchCancelled(Touch* touch, Event* event) override;

  // The state follows the enabled flag: NORMAL or DISABLED.
  virtual void setEnabled(bool enabled);
  virtual bool isEnabled() const { return _enabled; }
  virtual void setSelected(bool selected);
  virtual bool isSelected() const { return _selected; }
  virtual void setHighlighted(bool highlighted);
  virtual bool isHighlighted() const { return _highlighted; }
  // Lays the parts out again after a change; nothing in the base.
  virtual void needsLayout() {}

  // Runs each set bit's pairs in order (and the script handlers of a Lua control); the
  // control stays alive through the call.
  virtual void sendActionsForControlEvents(EventType controlEvents);
  // One pair per set bit; a pair added twice is called twice.
  virtual void addTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents);
  // Null target or action match any; both null empty the bits' lists.
  virtual void removeTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents);

  // The touch in the control's own space.
  virtual Vec2 getTouchLocation(Touch* touch);
  // Whether the touch lies on the control's bounding box, edges included.
  virtual bool isTouchInside(Touch* touch);
  virtual State getState() const { return _state; }

  // False at the first ancestor that is not visible.
  bool hasVisibleParents() const;

  // The pairs of one bit (created empty on first look-up).
  Vector<Invocation*>& dispatchListforControlEvent(EventType controlEvent);

 protected:
  Control() = default;
  ~Control() override;

  void removeTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent);
  // Whether each of `parts` (null ones skipped) can be a child of this control: one of its
  // children already, or a node the tree takes as one; logged as `caller`'s when not. A part
  // the tree refuses would be held and laid out here while drawn elsewhere, or hold its
  // holders in a circle of references.
  bool canTakeParts(std::initializer_list<const Node*> parts, const char* caller) const;
  // Holds `part` in `link` (a part a setter names: a sprite, a label, a sub-control) unless it
  // is this control or one of its ancestors, or leads back to one: then it is refused, logged
  // as `what`, and the part before stays.
  template <class T>
  void setPart(NodeLink<T>& link, T* part, const char* what) {
    linkIfAllowed(*this, link, part, what);
  }

  bool _enabled = false;
  bool _selected = false;
  bool _highlighted = false;
  bool _isOpacityModifyRGB = false;
  State _state = State::NORMAL;

 private:
  std::unordered_map<int, Vector<Invocation*>> _dispatchTable;  // event bit -> its pairs
};

}  // namespace gx::extension
