/*
 * Keeps a list of observers, at most one for a given target and name, and serves two uses of it.
 * postNotification calls C++ selectors directly, while script observers only store a handler id
 * that others look up by name. Observers leave through removeObserverAt, which also gives their
 * script function back to the engine, so other code should not take them out of the array itself.
 */
#include "base/NotificationCenter.h"

#include <new>
#include <vector>

#include "base/Array.h"
#include "base/RefPtr.h"
#include "base/ScriptSupport.h"

namespace gx {

namespace {

__NotificationCenter* s_sharedCenter = nullptr;

// Releases a script function id the centre owns.
void releaseHandler(int handler) {
  if (handler == 0) return;
  if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
    engine->removeScriptHandler(handler);
}

}  // namespace

// ---------------------------------------------------------------------------
// NotificationObserver
// ---------------------------------------------------------------------------

NotificationObserver* NotificationObserver::create(Ref* target, SEL_CallFuncO selector, const std::string& name,
                                                   Ref* sender) {
  auto* observer = new (std::nothrow) NotificationObserver();
  if (observer == nullptr) return nullptr;
  observer->_target = target;
  observer->_selector = selector;
  observer->_name = name;
  observer->_sender = sender;
  return observer;
}

void NotificationObserver::performSelector(Ref* sender) {
  if (_target != nullptr && _selector != nullptr) (_target->*_selector)(sender);
}

// ---------------------------------------------------------------------------
// __NotificationCenter
// ---------------------------------------------------------------------------

__NotificationCenter* __NotificationCenter::getInstance() {
  if (s_sharedCenter == nullptr) s_sharedCenter = new (std::nothrow) __NotificationCenter();
  return s_sharedCenter;
}

// The pointer is cleared at once, even when the release only hands the centre to the autorelease
// pool. A later getInstance then makes a new, empty centre.
void __NotificationCenter::destroyInstance() {
  if (s_sharedCenter != nullptr) s_sharedCenter->release();
  s_sharedCenter = nullptr;
}

__NotificationCenter::__NotificationCenter() {
  _observers = __Array::createWithCapacity(3);
  // The destructor gives this reference back.
  if (_observers != nullptr) _observers->retain();
}

__NotificationCenter::~__NotificationCenter() {
  // Observers are removed one by one before the array goes, since dropping the array alone would
  // leave their script functions registered.
  if (_observers == nullptr) return;
  while (_observers->count() > 0) removeObserverAt(_observers->count() - 1);
  _observers->release();
}

ssize_t __NotificationCenter::indexOfObserver(Ref* target, const std::string& name) const {
  if (_observers == nullptr) return -1;
  for (ssize_t i = 0; i < _observers->count(); ++i) {
    auto* observer = static_cast<NotificationObserver*>(_observers->getObjectAtIndex(i));
    if (observer->getTarget() == target && observer->getName() == name) return i;
  }
  return -1;
}

void __NotificationCenter::removeObserverAt(ssize_t index) {
  auto* observer = static_cast<NotificationObserver*>(_observers->getObjectAtIndex(index));
  releaseHandler(observer->getHandler());
  // postNotification may still hold this observer, so it must not keep an id that has been given
  // back.
  observer->setHandler(0);
  _observers->removeObjectAtIndex(index);
}

void __NotificationCenter::addObserver(Ref* target, SEL_CallFuncO selector, const std::string& name, Ref* sender) {
  if (_observers == nullptr || indexOfObserver(target, name) >= 0) return;
  NotificationObserver* observer = NotificationObserver::create(target, selector, name, sender);
  if (observer == nullptr) return;
  _observers->addObject(observer);
  // Drops the reference that create gave, leaving the array as the owner.
  observer->release();
}

void __NotificationCenter::removeObserver(Ref* target, const std::string& name) {
  const ssize_t index = indexOfObserver(target, name);
  if (index >= 0) removeObserverAt(index);
}

int __NotificationCenter::removeAllObservers(Ref* target) {
  if (_observers == nullptr) return 0;
  int removed = 0;
  // Walks backwards, because a removal shifts only the entries after it, and those have been
  // checked already.
  for (ssize_t i = _observers->count() - 1; i >= 0; --i) {
    if (static_cast<NotificationObserver*>(_observers->getObjectAtIndex(i))->getTarget() != target) continue;
    removeObserverAt(i);
    ++removed;
  }
  return removed;
}

void __NotificationCenter::registerScriptObserver(Ref* target, int handler, const std::string& name) {
  if (_observers == nullptr || indexOfObserver(target, name) >= 0) {
    // The id became the centre's with the call, so a refused registration must release it too or
    // the script function would stay registered.
    releaseHandler(handler);
    return;
  }
  NotificationObserver* observer = NotificationObserver::create(target, nullptr, name, nullptr);
  if (observer == nullptr) {
    releaseHandler(handler);
    return;
  }
  observer->setHandler(handler);
  _observers->addObject(observer);
  observer->release();
}

void __NotificationCenter::unregisterScriptObserver(Ref* target, const std::string& name) {
  removeObserver(target, name);
}

void __NotificationCenter::postNotification(const std::string& name, Ref* sender) {
  if (_observers == nullptr) return;
  // A selector may add or remove observers: call those of a copy, each kept alive meanwhile,
  // that are still observing at their turn (the target of one removed may be gone). One added
  // meanwhile hears the next notification.
  std::vector<RefPtr<NotificationObserver>> hearing;
  for (Ref* item : *_observers) {
    auto* observer = static_cast<NotificationObserver*>(item);
    if (observer->getName() != name) continue;
    // An observer with no sender set hears every post. One with a sender set hears only posts from
    // that object, so a post with a null sender passes it by.
    if (observer->getSender() != nullptr && observer->getSender() != sender) continue;
    hearing.emplace_back(observer);
  }
  for (const auto& observer : hearing) {
    // Targets are not retained, so holding the observer does not keep its target valid; being in
    // the array still is what allows the call. Script observers get here too, but their null
    // selector makes performSelector do nothing.
    if (_observers->containsObject(observer)) observer->performSelector(sender);
  }
}

int __NotificationCenter::getObserverHandlerByName(const std::string& name) const {
  if (name.empty() || _observers == nullptr) return 0;
  for (Ref* item : *_observers) {
    if (item == nullptr) break;
    auto* observer = static_cast<NotificationObserver*>(item);
    if (observer->getName() == name) return observer->getHandler();
  }
  return 0;
}

}  // namespace gx
