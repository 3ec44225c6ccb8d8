// Text input from the system keyboard reaches the engine through one process-wide router.
// Objects that take text (text fields, edit boxes) derive from IMEDelegate, which registers
// itself with the router for its whole life. At most one delegate is attached at a time: it
// receives typed text and backspaces. Every delegate, attached or not, hears the keyboard's show
// and hide notifications, the most recently created first. Delegates decide themselves when to
// attach; showing the keyboard is the GL view's business.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "math/Geometry.h"

namespace gx {

// How the keyboard moves: its frames before and after the animation, in GL coordinates.
struct IMEKeyboardNotificationInfo {
  Rect begin;
  Rect end;
  float duration = 0.0f;  // seconds of the animation
};

// The base of objects that take keyboard text. A delegate must answer true from
// canAttachWithIME (and canDetachWithIME) to be attachable (and detachable).
class IMEDelegate {
 public:
  virtual ~IMEDelegate();

  // Asks the dispatcher to make this the attached delegate / to detach it.
  virtual bool attachWithIME();
  virtual bool detachWithIME();

 protected:
  friend class IMEDispatcher;

  // Registers the new delegate with the dispatcher.
  IMEDelegate();

  virtual bool canAttachWithIME() { return false; }
  virtual void didAttachWithIME() {}
  virtual bool canDetachWithIME() { return false; }
  virtual void didDetachWithIME() {}

  // length is in bytes.
  virtual void insertText(const char* /*text*/, size_t /*length*/) {}
  virtual void deleteBackward() {}
  virtual std::string getContentText() { return std::string(); }

  virtual void keyboardWillShow(IMEKeyboardNotificationInfo& /*info*/) {}
  virtual void keyboardDidShow(IMEKeyboardNotificationInfo& /*info*/) {}
  virtual void keyboardWillHide(IMEKeyboardNotificationInfo& /*info*/) {}
  virtual void keyboardDidHide(IMEKeyboardNotificationInfo& /*info*/) {}
};

class IMEDispatcher {
 public:
  // The one dispatcher, made on first use. It is never destroyed, so delegates that outlive
  // static destruction still find it.
  static IMEDispatcher* sharedDispatcher();

  // Text goes to the attached delegate only; null or empty text goes nowhere.
  void dispatchInsertText(const char* text, size_t length);
  void dispatchDeleteBackward();

  // To every live delegate, newest first.
  void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
  void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
  void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
  void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

 protected:
  friend class IMEDelegate;

  // Attaching moves the attachment from the current delegate when it can detach and the new one
  // can attach: the old hears didDetachWithIME before the new hears didAttachWithIME.
  bool attachDelegateWithIME(IMEDelegate* delegate);
  bool detachDelegateWithIME(IMEDelegate* delegate);

  // Called by every delegate's constructor and destructor.
  void addDelegate(IMEDelegate* delegate);
  void removeDelegate(IMEDelegate* delegate);

 private:
  IMEDispatcher();

  template <class Notify>
  void notifyAll(Notify notify);

  class Impl;
  std::unique_ptr<Impl> _impl;  // the delegates and the attached one
};

}  // namespace gx
