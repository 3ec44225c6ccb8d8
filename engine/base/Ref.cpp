#include "base/Ref.h"

#include <atomic>

#include "base/AutoreleasePool.h"
#include "base/ConsoleLog.h"
#include "base/ScriptSupport.h"
#include "host/RunLoop.h"

namespace gx {

namespace {

// The last object id given out. Shared by every thread that constructs objects (the texture
// loader builds images off the main thread), so the increment is atomic; it wraps at 2^32.
std::atomic<unsigned int> s_objectIdCounter{0};

unsigned int nextObjectId() {
  return s_objectIdCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Tells the installed script engine that the object is going: its userdata reads as no object
// and its handlers go. The script engine belongs to the main thread: an object that dies on a
// loader thread (an image that did not decode) was never seen by a script.
void forgetScriptObject(Ref* object) {
  if (!host::isMainThread()) return;
  ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
  if (engine != nullptr) engine->removeScriptObjectByObject(object);
}

}  // namespace

Ref::Ref() : _referenceCount(1), _poolReleases(0), _ID(nextObjectId()), _luaID(0), _scriptObject(nullptr) {}

Ref::Ref(const Ref& /*other*/) : Ref() {}

Ref& Ref::operator=(const Ref& /*other*/) {
  return *this;
}

Ref::~Ref() {
  // The script side hears of every destruction: besides the objects it knows, any object
  // may own script handlers that engine code registered for it, and those must go before
  // the address can belong to another object. An object that died through its last release
  // was forgotten before its destructors ran (dropReference) and reads a count of 0 here;
  // this covers one deleted directly.
  if (_referenceCount != 0) forgetScriptObject(this);
}

void Ref::retain() {
  if (_referenceCount == 0) {
    // Its destructors are running: a reference taken now would outlive the object.
    log("Ref: retain of an object being destroyed (id %u); ignored", _ID);
    return;
  }
  ++_referenceCount;
}

void Ref::release() {
  if (_referenceCount == 0 || _referenceCount <= _poolReleases) {
    // Every reference left is owed to a pool (or none is left): releasing it here as well
    // would make the pool's clear free the object and then release it again.
    log("Ref: release of an object whose last reference was already let go (id %u); ignored", _ID);
    return;
  }
  if (_referenceCount == 1 && PoolManager::defersLastRelease()) {
    // The pool takes over the last reference: the count stays 1 until the pool lets it go.
    addToCurrentPool("release");
    return;
  }
  dropReference();
}

void Ref::dropReference() {
  --_referenceCount;
  if (_referenceCount == 0) {
    // Unreachable from scripts before any destructor runs, so that script code a destructor
    // calls cannot reach the object half destroyed.
    forgetScriptObject(this);
    willBeDestroyed();
    delete this;
  }
}

bool Ref::addToCurrentPool(const char* call) {
  if (_referenceCount <= _poolReleases) {
    log("Ref: %s of an object whose every reference is already owed to a pool (id %u); ignored", call, _ID);
    return false;
  }
  PoolManager::getInstance()->getCurrentPool()->addObject(this);
  return true;
}

Ref* Ref::autorelease() {
  addToCurrentPool("autorelease");
  return this;
}

unsigned int Ref::getObjectIdCounter() {
  return s_objectIdCounter.load(std::memory_order_relaxed);
}

}  // namespace gx
