// The notification centre of the deprecated API: observers registered under a name, each a
// C++ target and selector or a script function (its handler id). Only the script host reads
// it, to find the function a notification of a name goes to (getObserverHandlerByName).
#pragma once

#include <sys/types.h>

#include <string>

#include "base/Ref.h"

namespace gx {

class __Array;

// What a notification hands its C++ observers: the object posted with it.
typedef void (Ref::*SEL_CallFuncO)(Ref*);

// One registration: who listens to which name (and, when set, only from which sender).
class NotificationObserver : public Ref {
 public:
  // A new observer with one reference for the caller (not autoreleased); null when memory
  // cannot be had.
  static NotificationObserver* create(Ref* target, SEL_CallFuncO selector, const std::string& name, Ref* sender);

  // Calls the target's selector with `sender` (nothing for a script observer).
  void performSelector(Ref* sender);

  Ref* getTarget() const { return _target; }
  SEL_CallFuncO getSelector() const { return _selector; }
  const std::string& getName() const { return _name; }
  Ref* getSender() const { return _sender; }
  int getHandler() const { return _handler; }
  void setHandler(int handler) { _handler = handler; }

 private:
  NotificationObserver() = default;

  Ref* _target = nullptr;             // not retained: it unregisters before it dies
  SEL_CallFuncO _selector = nullptr;  // null for a script observer
  std::string _name;
  Ref* _sender = nullptr;             // not retained; null hears every sender
  int _handler = 0;                   // script function id, owned by the centre; 0 for none
};

class __NotificationCenter : public Ref {
 public:
  static __NotificationCenter* getInstance();
  static void destroyInstance();

  // Adds a C++ observer; nothing when the same target already observes the name.
  void addObserver(Ref* target, SEL_CallFuncO selector, const std::string& name, Ref* sender);
  // Removes the target's observer of the name.
  void removeObserver(Ref* target, const std::string& name);
  // Removes every observer of the target; returns how many went.
  int removeAllObservers(Ref* target);
  // Adds a script observer of the name that calls the function `handler` (whose id the centre
  // now owns and releases when the observer goes); a second registration of the same target
  // and name releases the handler it was given.
  void registerScriptObserver(Ref* target, int handler, const std::string& name);
  // removeObserver: a target observes a name once, by script or by selector.
  void unregisterScriptObserver(Ref* target, const std::string& name);
  // Calls the selectors of the C++ observers of the name that hear `sender`.
  void postNotification(const std::string& name, Ref* sender = nullptr);

  // The script function id of the first observer of the name (in order, up to a null entry);
  // 0 for an empty name, when the centre has no observer array, or when none observes it.
  int getObserverHandlerByName(const std::string& name) const;

 private:
  __NotificationCenter();
  ~__NotificationCenter() override;

  // The index of the target's observer of the name; -1 when there is none.
  ssize_t indexOfObserver(Ref* target, const std::string& name) const;
  // Takes the observer out of the array, releasing its script function.
  void removeObserverAt(ssize_t index);

  __Array* _observers = nullptr;  // NotificationObserver objects, retained; null if out of memory
};

}  // namespace gx
