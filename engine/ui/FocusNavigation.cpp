/*
 * Moves the single keyboard focus from widget to widget when a direction key is released. The
 * controller hands its current starting widget to findNextFocusedWidget, which climbs to the
 * enclosing layouts; a layout steps along its own axis, hands moves across that axis to its
 * parents, and descends into a nested layout through the _isFocusPassing flag. When the search
 * lands on a widget that is not a layout, dispatchFocusEvent announces the change, while the focus
 * itself moves only in setFocused. The class-wide _focusedWidget and _focusNavigationController
 * are shared by all widgets, so forgetFocus has to clear them before a widget they name goes away.
 */
#include "ui/FocusNavigation.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "ui/Layout.h"

namespace gx::ui {

namespace {

Layout* asLayout(Node* node) {
  return dynamic_cast<Layout*>(node);
}

// Distances of nested layouts compare as whole numbers: truncated toward zero, held inside
// the 32-bit range.
float truncatedDistance(float distance) {
  // The largest int has no exact float, so this rounds up to 2147483648.
  constexpr float kLargest = static_cast<float>(std::numeric_limits<int>::max());
  constexpr float kSmallest = static_cast<float>(std::numeric_limits<int>::min());
  // Written as a negated comparison so that NaN also ends here and counts as the largest distance.
  // Ordinary values just lose their fraction: 12.9 gives 12.
  if (!(distance < kLargest)) return kLargest;
  if (!(distance > kSmallest)) return kSmallest;
  return std::trunc(distance);
}

EventDispatcher* directorDispatcher() {
  return Director::getInstance()->getEventDispatcher();
}

}  // namespace

// ---------------------------------------------------------------------------
// The widget's focus
// ---------------------------------------------------------------------------

void Widget::setFocused(bool focused) {
  _focused = focused;
  // Losing focus clears only this widget's flag. _focusedWidget keeps naming it until another
  // widget is focused, so a non-null _focusedWidget may have isFocused() false.
  if (!focused) return;
  _focusedWidget = this;
  // Keeps the next key move starting from the new holder, also when the focus was set by code and
  // not by a key.
  if (_focusNavigationController != nullptr) _focusNavigationController->setFirstFocsuedWidget(this);
}

void Widget::requestFocus() {
  if (this == _focusedWidget) return;
  dispatchFocusEvent(_focusedWidget, this);
}

// Announces a change without making it: neither the flags nor _focusedWidget are touched here. The
// gaining widget's callback runs first, then the losing one's, then the event goes to the
// dispatcher. Either argument may be null, and nothing is sent when both turn out to be the same
// widget.
void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus) {
  // The widget that really holds the focus stands in for one that does not.
  if (widgetLoseFocus != nullptr && !widgetLoseFocus->isFocused()) widgetLoseFocus = _focusedWidget;
  if (widgetLoseFocus == widgetGetFocus) return;
  if (widgetGetFocus != nullptr && widgetGetFocus->onFocusChanged) {
    widgetGetFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
  }
  if (widgetLoseFocus != nullptr && widgetLoseFocus->onFocusChanged) {
    widgetLoseFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
  }
  // The event lives on the stack, so a listener must not keep a pointer to it after the dispatch.
  EventFocus event(widgetLoseFocus, widgetGetFocus);
  directorDispatcher()->dispatchEvent(&event);
}

// Clears the old flag before setting the new one; if both arguments are the same widget, it ends
// up focused.
void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus) {
  if (widgetLostFocus != nullptr) widgetLostFocus->setFocused(false);
  if (widgetGetFocus != nullptr) widgetGetFocus->setFocused(true);
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
  // A callback that names a widget decides the move; it is asked once to know whether it
  // does and once more for the widget it gives.
  if (onNextFocusedWidget && onNextFocusedWidget(direction) != nullptr) {
    Widget* next = onNextFocusedWidget(direction);
    dispatchFocusEvent(this, next);
    return next;
  }
  // An unfocused widget answers only when the move comes from a layout, which is how a layout
  // passes a move upward with itself as current. The parent layout is tried first; a layout
  // without one searches its own children, and otherwise current stays.
  if (isFocused() || asLayout(current) != nullptr) {
    if (Layout* layout = asLayout(getParent())) return layout->findNextFocusedWidget(direction, current);
    if (Layout* layout = asLayout(current)) return layout->findNextFocusedWidget(direction, current);
    return current;
  }
  return current;
}

// Switching off deletes the shared controller for every widget, not just this one, and its
// destructor takes the key listener away. Repeated calls with true reuse the existing controller.
void Widget::enableDpadNavigation(bool enable) {
  if (!enable) {
    delete _focusNavigationController;
    _focusNavigationController = nullptr;
    return;
  }
  if (_focusNavigationController == nullptr) {
    _focusNavigationController = new FocusNavigationController();
    // A new controller would otherwise have no starting widget and ignore keys until the next
    // setFocused(true).
    if (_focusedWidget != nullptr) _focusNavigationController->setFirstFocsuedWidget(_focusedWidget);
  }
  _focusNavigationController->enableFocusNavigation(true);
}

void Widget::forgetFocus() {
  if (_focusedWidget == this) {
    // Navigation has nothing left to start from: it goes with the widget.
    _focusedWidget = nullptr;
    enableDpadNavigation(false);
  }
  // Covers a controller that starts from this widget while another holds the focus, since a key
  // move stores whatever widget the search returned. After the branch above the controller is
  // already null.
  if (_focusNavigationController != nullptr && _focusNavigationController->getFirstFocusedWidget() == this) {
    _focusNavigationController->setFirstFocsuedWidget(nullptr);
  }
}

// ---------------------------------------------------------------------------
// The navigation controller
// ---------------------------------------------------------------------------

FocusNavigationController::~FocusNavigationController() {
  // The listener's callback captures this, so it must be unregistered before the controller is
  // gone.
  removeKeyboardEventListener();
}

void FocusNavigationController::enableFocusNavigation(bool enabled) {
  if (_enableFocusNavigation == enabled) return;
  _enableFocusNavigation = enabled;
  if (enabled) {
    addKeyboardEventListener();
  } else {
    removeKeyboardEventListener();
  }
}

// Called for key releases, despite the name. Keys outside the table are ignored.
void FocusNavigationController::onKeypadKeyPressed(EventKeyboard::KeyCode keyCode, Event*) {
  if (!_enableFocusNavigation || _firstFocusedWidget == nullptr) return;
  using Key = EventKeyboard::KeyCode;
  using Direction = Widget::FocusDirection;
  static const struct {
    Key key;
    Direction direction;
  } kMoves[] = {
      {Key::KEY_DPAD_LEFT, Direction::LEFT},
      {Key::KEY_DPAD_RIGHT, Direction::RIGHT},
      {Key::KEY_DPAD_UP, Direction::UP},
      {Key::KEY_DPAD_DOWN, Direction::DOWN},
  };
  for (const auto& move : kMoves) {
    if (move.key == keyCode) {
      // The result becomes the start of the next move, replacing whatever setFocused stored while
      // the search was running.
      _firstFocusedWidget = _firstFocusedWidget->findNextFocusedWidget(move.direction, _firstFocusedWidget);
      return;
    }
  }
}

void FocusNavigationController::addKeyboardEventListener() {
  // One listener at a time: a second would run every move twice, and the first could no longer be
  // removed.
  if (_keyboardListener != nullptr) return;
  _keyboardListener = EventListenerKeyboard::create();
  _keyboardListener->onKeyReleased = [this](EventKeyboard::KeyCode keyCode, Event* event) {
    onKeypadKeyPressed(keyCode, event);
  };
  directorDispatcher()->addEventListenerWithFixedPriority(_keyboardListener, _keyboardEventPriority);
}

void FocusNavigationController::removeKeyboardEventListener() {
  if (_keyboardListener == nullptr) return;
  directorDispatcher()->removeEventListener(_keyboardListener);
  _keyboardListener = nullptr;
}

// ---------------------------------------------------------------------------
// The layout's search
// ---------------------------------------------------------------------------

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
  // Two situations share this method. A layout that holds the focus or has just been handed it
  // looks for a child to take it, or passes it up; otherwise the call comes from a child and the
  // layout steps on from current.
  if (_isFocusPassing || isFocused()) {
    Layout* parent = asLayout(getParent());
    // Cleared before going on, because the flag is good for one pass only; left set, the next move
    // from a child would be taken for a descent.
    _isFocusPassing = false;
    if (_passFocusToChild) {
      Widget* widget = passFocusToChild(direction, current);
      if (widget == nullptr) return nullptr;
      // A layout as the result means no plain widget took the focus, for instance when
      // passFocusToChild returned this layout for want of an enabled child. The parent then
      // carries on the search, if there is one.
      if (asLayout(widget) == nullptr || parent == nullptr) return widget;
      parent->_isFocusPassing = true;
      return parent->findNextFocusedWidget(direction, this);
    }
    if (parent == nullptr) return this;
    parent->_isFocusPassing = true;
    return parent->findNextFocusedWidget(direction, this);
  }
  if (current == nullptr) return nullptr;
  if (!current->isFocused() && asLayout(current) == nullptr) return current;

  const bool vertical = _layoutType == Type::VERTICAL;
  const bool horizontal = _layoutType == Type::HORIZONTAL;
  if (!vertical && !horizontal) return current;
  // Along the axis the children's order decides: in a vertical layout DOWN is the next child and
  // UP the previous one.
  const FocusDirection forward = vertical ? FocusDirection::DOWN : FocusDirection::RIGHT;
  const FocusDirection backward = vertical ? FocusDirection::UP : FocusDirection::LEFT;
  if (direction == forward) return getNextFocusedWidget(direction, current);
  if (direction == backward) return getPreviousFocusedWidget(direction, current);
  // Across the layout: the enclosing layouts decide.
  if (!isLastWidgetInContainer(this, direction) || isWidgetAncestorSupportLoopFocus(current, direction)) {
    // The qualified call skips this class's override, which would only come back to this point;
    // the base version goes to the parent with this layout as current.
    return Widget::findNextFocusedWidget(direction, this);
  }
  return current;
}

// A layout never takes the focus here: the flag makes its search descend to a child. Only a plain
// widget is announced, and if current is an unfocused layout, dispatchFocusEvent puts the real
// holder in its place.
Widget* Layout::enterFoundWidget(FocusDirection direction, Widget* current, Widget* found) {
  if (Layout* layout = asLayout(found)) {
    layout->_isFocusPassing = true;
    return layout->findNextFocusedWidget(direction, layout);
  }
  dispatchFocusEvent(current, found);
  return found;
}

// A scan may have moved current onto a widget that is not focus-enabled, so the real focus holder
// is returned in its place.
Widget* Layout::focusFallback(Widget* current) const {
  return asLayout(current) != nullptr ? current : _focusedWidget;
}

// Called when current is at this layout's edge. The move goes outward if some enclosing layout
// still has a child in that direction or an ancestor of this layout loops; otherwise the focus
// stays.
Widget* Layout::leaveOrStay(FocusDirection direction, Widget* current) {
  if (!isLastWidgetInContainer(current, direction) || isWidgetAncestorSupportLoopFocus(this, direction)) {
    return Widget::findNextFocusedWidget(direction, this);
  }
  return focusFallback(current);
}

// Each scan visits at most one round of the children: when the children past the current one
// are plain nodes and the widget found by wrapping is not focus-enabled, it would otherwise
// come back to where it started forever.
Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current) {
  const ssize_t count = static_cast<ssize_t>(_children.size());
  for (ssize_t step = 0; step <= count; ++step) {
    const ssize_t index = _children.getIndex(current) + 1;  // 0 when not a child
    Widget* next = nullptr;
    if (index < count) {
      next = getChildWidgetByIndex(index);
      if (next == nullptr) return current;
    } else if (_loopFocus) {
      // Without an enabled child, wrapping could find nothing to focus. Passing this check also
      // guarantees at least one widget, so the lookup below cannot return null.
      if (!checkFocusEnabledChild()) return focusFallback(current);
      next = getChildWidgetByIndex(0);
    } else {
      return leaveOrStay(direction, current);
    }
    if (next->isFocusEnabled()) return enterFoundWidget(direction, current, next);
    current = next;
  }
  return focusFallback(current);
}

// Mirrors getNextFocusedWidget. A current that is not a child has index -1 and is treated like the
// first child: the scan wraps to the end or leaves the layout.
Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current) {
  const ssize_t count = static_cast<ssize_t>(_children.size());
  for (ssize_t step = 0; step <= count; ++step) {
    const ssize_t index = _children.getIndex(current);
    Widget* previous = nullptr;
    if (index >= 1) {
      previous = getChildWidgetByIndex(index - 1);
    } else if (_loopFocus) {
      if (!checkFocusEnabledChild()) return focusFallback(current);
      previous = getChildWidgetByIndex(count - 1);
    } else {
      return leaveOrStay(direction, current);
    }
    if (previous == nullptr) return current;
    if (previous->isFocusEnabled()) return enterFoundWidget(direction, current, previous);
    current = previous;
  }
  return focusFallback(current);
}

// Looks from index to the end and then from the start up to index, skipping plain nodes, so it
// returns null only when the layout has no widget at all. A negative index counts as 0.
Widget* Layout::getChildWidgetByIndex(ssize_t index) const {
  const ssize_t count = static_cast<ssize_t>(_children.size());
  if (index < 0) index = 0;
  for (ssize_t i = index; i < count; ++i) {
    if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) return widget;
  }
  for (ssize_t i = 0; i < index && i < count; ++i) {
    if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) return widget;
  }
  return nullptr;
}

// Climbs from widget through its enclosing layouts and answers true only if no level has anything
// further in the direction. Levels whose axis differs from the direction are passed over, and a
// layout that is neither horizontal nor vertical ends the climb with false. Plain nodes count as
// neighbours too.
bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const {
  for (Node* child = widget; child != nullptr;) {
    Layout* parent = asLayout(child->getParent());
    if (parent == nullptr) return true;
    const ssize_t index = parent->_children.getIndex(child);
    const ssize_t last = static_cast<ssize_t>(parent->_children.size()) - 1;
    const Type type = parent->getLayoutType();
    if (type == Type::HORIZONTAL) {
      if (direction == FocusDirection::LEFT && index != 0) return false;
      if (direction == FocusDirection::RIGHT && index != last) return false;
    } else if (type == Type::VERTICAL) {
      if (direction == FocusDirection::UP && index != 0) return false;
      if (direction == FocusDirection::DOWN && index != last) return false;
    } else {
      return false;
    }
    child = parent;
  }
  return true;
}

// Starts at widget's parent, so widget's own loop setting does not count. The looping layout must
// run along the direction: a looping row helps LEFT and RIGHT, not UP or DOWN.
bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const {
  const bool acrossColumns = direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT;
  for (Layout* parent = asLayout(widget->getParent()); parent != nullptr; parent = asLayout(parent->getParent())) {
    if (!parent->isLoopFocus()) continue;
    const Type type = parent->getLayoutType();
    if (type == Type::HORIZONTAL) {
      if (acrossColumns) return true;
    } else if (type == Type::VERTICAL) {
      if (!acrossColumns) return true;
    } else {
      return false;
    }
  }
  return false;
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current) {
  // Returning this layout tells findNextFocusedWidget that no child could take the focus.
  if (!checkFocusEnabledChild()) return this;
  Widget* before = _focusedWidget;
  // Chosen anew on each pass, measured from the focus holder and not from current, which may be a
  // layout. This replaces an onPassFocusToChild set earlier, except when there is no focus holder
  // or no non-layout widget inside.
  findProperSearchingFunctor(direction, before);
  const int index = onPassFocusToChild ? onPassFocusToChild(direction, before) : 0;
  Widget* next = getChildWidgetByIndex(index);
  if (next == nullptr) return nullptr;
  return enterFoundWidget(direction, current, next);
}

// Entering in the direction of travel picks the nearest child, while arriving by wrapping picks
// the farthest. Moving RIGHT from x 100 to a layout whose first widget is at x 300 gives nearest;
// wrapping to one at x 20 gives farthest, so the focus lands at the far left.
void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget) {
  if (baseWidget == nullptr) return;
  Widget* first = findFirstNonLayoutWidget();
  if (first == nullptr) return;
  const Vec2 previous = getWorldCenterPoint(baseWidget);
  const Vec2 widget = getWorldCenterPoint(first);
  bool nearest = false;
  switch (direction) {
    case FocusDirection::LEFT: nearest = widget.x < previous.x; break;
    case FocusDirection::RIGHT: nearest = widget.x >= previous.x; break;
    case FocusDirection::UP: nearest = widget.y > previous.y; break;
    case FocusDirection::DOWN: nearest = widget.y < previous.y; break;
  }
  if (nearest) {
    onPassFocusToChild = [this](FocusDirection d, Widget* w) { return findNearestChildWidgetIndex(d, w); };
  } else {
    onPassFocusToChild = [this](FocusDirection d, Widget* w) { return findFarthestChildWidgetIndex(d, w); };
  }
}

// Searches nested layouts depth-first and ignores whether the widget is focus-enabled; it serves
// only as a reference point.
Widget* Layout::findFirstNonLayoutWidget() const {
  for (Node* child : _children) {
    if (Layout* layout = asLayout(child)) {
      if (Widget* widget = layout->findFirstNonLayoutWidget()) return widget;
    } else if (auto* widget = dynamic_cast<Widget*>(child)) {
      return widget;
    }
  }
  return nullptr;
}

// Compares straight-line distances between centres; the direction is only checked for range. Equal
// distances keep the earlier child, and 0 is returned when none qualifies.
int Layout::findChildWidgetIndex(FocusDirection direction, Widget* baseWidget, bool nearest) {
  if (baseWidget == nullptr || baseWidget == this) return findFirstFocusEnabledWidgetIndex();
  if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3) return 0;
  const Vec2 base = getWorldCenterPoint(baseWidget);
  float best = nearest ? FLT_MAX : -FLT_MAX;
  int result = 0;
  int index = 0;
  for (Node* child : _children) {
    auto* widget = dynamic_cast<Widget*>(child);
    if (widget != nullptr && widget->isFocusEnabled()) {
      float distance = 0.0f;
      if (Layout* layout = asLayout(widget)) {
        // Nested distances are whole numbers while those of plain widgets keep their fraction.
        // With both at 10.9, the layout counts as 10 and wins a nearest search, and the plain
        // widget wins a farthest one.
        distance = nearest ? layout->calculateNearestDistance(baseWidget) : layout->calculateFarthestDistance(baseWidget);
      } else {
        distance = (getWorldCenterPoint(widget) - base).length();
      }
      if (nearest ? distance < best : distance > best) {
        best = distance;
        result = index;
      }
    }
    // Counts plain nodes as well, because the result is used as an index into _children.
    ++index;
  }
  return result;
}

int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget) {
  return findChildWidgetIndex(direction, baseWidget, true);
}

int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget) {
  return findChildWidgetIndex(direction, baseWidget, false);
}

// Works through nested layouts, truncating at each level. A layout with nothing to measure returns
// the starting extreme, which can never beat the equal starting value in findChildWidgetIndex.
float Layout::calculateDistance(Widget* baseWidget, bool nearest) {
  float best = nearest ? FLT_MAX : -FLT_MAX;
  const Vec2 base = getWorldCenterPoint(baseWidget);
  for (Node* child : _children) {
    float candidate = 0.0f;
    if (Layout* layout = asLayout(child)) {
      candidate = layout->calculateDistance(baseWidget, nearest);
    } else if (auto* widget = dynamic_cast<Widget*>(child); widget != nullptr && widget->isFocusEnabled()) {
      candidate = (getWorldCenterPoint(widget) - base).length();
    } else {
      continue;
    }
    candidate = truncatedDistance(candidate);
    if (nearest ? candidate < best : candidate > best) best = candidate;
  }
  return best;
}

float Layout::calculateNearestDistance(Widget* baseWidget) {
  return calculateDistance(baseWidget, true);
}

float Layout::calculateFarthestDistance(Widget* baseWidget) {
  return calculateDistance(baseWidget, false);
}

int Layout::findFirstFocusEnabledWidgetIndex() const {
  int index = 0;
  for (Node* child : _children) {
    auto* widget = dynamic_cast<Widget*>(child);
    if (widget != nullptr && widget->isFocusEnabled()) return index;
    ++index;
  }
  return 0;
}

// Looks at direct children only; an enabled nested layout counts even if nothing inside it is
// enabled.
bool Layout::checkFocusEnabledChild() const {
  for (Node* child : _children) {
    auto* widget = dynamic_cast<Widget*>(child);
    if (widget != nullptr && widget->isFocusEnabled()) return true;
  }
  return false;
}

Vec2 Layout::getWorldCenterPoint(Widget* widget) const {
  // A layout is measured by what it holds, since its own content size may differ from the area its
  // children fill.
  Layout* layout = asLayout(widget);
  const Size size = layout != nullptr ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
  return widget->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
}

Size Layout::getLayoutAccumulatedSize() const {
  Size total;
  int widgetCount = 0;
  for (Node* child : _children) {
    if (Layout* layout = asLayout(child)) {
      total = total + layout->getLayoutAccumulatedSize();
    } else if (auto* widget = dynamic_cast<Widget*>(child)) {
      ++widgetCount;
      Margin margin;
      if (LayoutParameter* parameter = widget->getLayoutParameter()) margin = parameter->getMargin();
      total = total + widget->getContentSize() +
              Size((margin.left + margin.right) * 0.5f, (margin.top + margin.bottom) * 0.5f);
    }
  }
  // Across the flow the widgets do not add up: keep their average.
  if (widgetCount > 0) {
    // Two widgets of 100x20 and 60x40 in a vertical layout, without margins, sum to 160x60; the
    // width then loses 1 * 80, giving 80x60. The check on widgetCount prevents a division by zero.
    const float others = static_cast<float>(widgetCount - 1);
    if (_layoutType == Type::VERTICAL) total.width -= others * (total.width / widgetCount);
    if (_layoutType == Type::HORIZONTAL) total.height -= others * (total.height / widgetCount);
  }
  return total;
}

}  // namespace gx::ui
