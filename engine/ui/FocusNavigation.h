// Keyboard focus for widgets: one widget holds the focus for the whole process, and the
// arrow keys (or a D-pad) move it in four directions. The controller below listens for key
// releases while navigation is on; the directional search itself is the widgets' and
// layouts' `findNextFocusedWidget`, written in FocusNavigation.cpp beside it.
#pragma once

#include "base/Event.h"
#include "ui/Widget.h"

namespace gx {
class EventListenerKeyboard;
}

namespace gx::ui {

// Owned through Widget's class-wide pointer; not reference counted.
class FocusNavigationController {
 public:
  FocusNavigationController() = default;
  ~FocusNavigationController();
  FocusNavigationController(const FocusNavigationController&) = delete;
  FocusNavigationController& operator=(const FocusNavigationController&) = delete;

  void enableFocusNavigation(bool enabled);
  bool isFocusNavigationEnabled() const { return _enableFocusNavigation; }
  void onKeypadKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
  void setFirstFocsuedWidget(Widget* widget) { _firstFocusedWidget = widget; }
  Widget* getFirstFocusedWidget() const { return _firstFocusedWidget; }

 private:
  void addKeyboardEventListener();
  void removeKeyboardEventListener();

  EventListenerKeyboard* _keyboardListener = nullptr;  // held by the event dispatcher
  Widget* _firstFocusedWidget = nullptr;  // where the next key move starts; cleared when it dies
  bool _enableFocusNavigation = false;
  int _keyboardEventPriority = 1;
};

}  // namespace gx::ui
