/*
 * Keeps a list of the live delegates and a pointer to the one that receives text. Constructing or
 * destroying a delegate edits the list; attaching and detaching move the pointer, asking the
 * delegates' `can...` methods first and telling them through the `did...` methods afterwards. Text
 * and backspaces follow the pointer, while keyboard notifications walk the list. Nothing here
 * locks, so the calls must not overlap across threads.
 */
#include "base/IMEDispatcher.h"

#include <algorithm>
#include <list>
#include <vector>

namespace gx {

// =============================================================================================
// Delegate
// =============================================================================================

IMEDelegate::IMEDelegate() {
  IMEDispatcher::sharedDispatcher()->addDelegate(this);
}

IMEDelegate::~IMEDelegate() {
  // The derived part is already destroyed here, so removal must not call back into the delegate:
  // only the base versions would run.
  IMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool IMEDelegate::attachWithIME() {
  return IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool IMEDelegate::detachWithIME() {
  return IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

// =============================================================================================
// Dispatcher
// =============================================================================================

class IMEDispatcher::Impl {
 public:
  bool contains(IMEDelegate* delegate) const {
    return std::find(delegates.begin(), delegates.end(), delegate) != delegates.end();
  }

  std::list<IMEDelegate*> delegates;  // newest first; not owned
  IMEDelegate* attached = nullptr;    // the delegate receiving text, or null
};

IMEDispatcher::IMEDispatcher() : _impl(std::make_unique<Impl>()) {}

IMEDispatcher* IMEDispatcher::sharedDispatcher() {
  static IMEDispatcher* const instance = new IMEDispatcher();
  return instance;
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
  if (delegate == nullptr || _impl->contains(delegate)) return;
  _impl->delegates.push_front(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
  if (delegate == nullptr || !_impl->contains(delegate)) return;
  // A delegate going away leaves nothing attached, and hears nothing more.
  if (_impl->attached == delegate) _impl->attached = nullptr;
  _impl->delegates.remove(delegate);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
  if (delegate == nullptr || !_impl->contains(delegate)) return false;

  IMEDelegate* current = _impl->attached;
  if (current != nullptr) {
    // Both are asked before anything changes, so a refusal leaves the current attachment as it
    // was. A delegate that is already attached takes this path too: it must agree to both, then
    // hears didDetachWithIME followed by didAttachWithIME.
    if (!current->canDetachWithIME() || !delegate->canAttachWithIME()) return false;
    _impl->attached = nullptr;
    current->didDetachWithIME();
  } else if (!delegate->canAttachWithIME()) {
    return false;
  }
  _impl->attached = delegate;
  delegate->didAttachWithIME();
  return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
  // The null test has to come first: with nothing attached, a null delegate would equal the null
  // pointer and be called.
  if (delegate == nullptr || delegate != _impl->attached || !delegate->canDetachWithIME()) return false;
  // Cleared before the callback, so a delegate attached from inside didDetachWithIME stays
  // attached.
  _impl->attached = nullptr;
  delegate->didDetachWithIME();
  return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t length) {
  if (text == nullptr || length == 0 || _impl->attached == nullptr) return;
  _impl->attached->insertText(text, length);
}

void IMEDispatcher::dispatchDeleteBackward() {
  if (_impl->attached != nullptr) _impl->attached->deleteBackward();
}

// If the list is C, B, A and C's handler destroys B, the copy still holds B's address, but
// `contains` only compares it and B is skipped before any call. A delegate created during the walk
// is not in the copy and misses this notification.
template <class Notify>
void IMEDispatcher::notifyAll(Notify notify) {
  // A delegate may create or destroy delegates while it is notified: walk a copy, and skip
  // the ones that are gone by the time their turn comes.
  const std::vector<IMEDelegate*> delegates(_impl->delegates.begin(), _impl->delegates.end());
  for (IMEDelegate* delegate : delegates) {
    if (_impl->contains(delegate)) notify(delegate);
  }
}

// All delegates share the one `info`, so a change made by one is seen by those after it.
void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info) {
  notifyAll([&info](IMEDelegate* delegate) { delegate->keyboardWillShow(info); });
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info) {
  notifyAll([&info](IMEDelegate* delegate) { delegate->keyboardDidShow(info); });
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info) {
  notifyAll([&info](IMEDelegate* delegate) { delegate->keyboardWillHide(info); });
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info) {
  notifyAll([&info](IMEDelegate* delegate) { delegate->keyboardDidHide(info); });
}

}  // namespace gx
