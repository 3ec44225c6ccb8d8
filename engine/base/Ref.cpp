#include "base/Ref.h"

#include <atomic>

#include "base/AutoreleasePool.h"
#include "base/Macros.h"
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

}  // namespace

Ref::Ref() : _referenceCount(1), _ID(nextObjectId()), _luaID(0), _scriptObject(nullptr) {}

Ref::Ref(const Ref& /*other*/) : Ref() {}

Ref& Ref::operator=(const Ref& /*other*/) {
  return *this;
}

Ref::~Ref() {
  // The script side hears of every destruction: besides the objects it knows, any object
  // may own script handlers that engine code registered for it, and those must go before
  // the address can belong to another object. The script engine and its manager belong to
  // the main thread: an object that dies on a loader thread (an image that did not decode)
  // was never seen by a script and leaves them alone.
  if (!host::isMainThread()) return;
  ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
  if (engine != nullptr) engine->removeScriptObjectByObject(this);
}

void Ref::retain() {
  GX_ASSERT(_referenceCount > 0, "retain of an object that was already released");
  ++_referenceCount;
}

void Ref::release() {
  GX_ASSERT(_referenceCount > 0, "release of an object that was already released");
  if (_referenceCount == 1 && PoolManager::defersLastRelease()) {
    // The pool takes over the last reference: the count stays 1 until the pool lets it go.
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return;
  }
  dropReference();
}

void Ref::dropReference() {
  --_referenceCount;
  if (_referenceCount == 0) {
    willBeDestroyed();
    delete this;
  }
}

Ref* Ref::autorelease() {
  PoolManager::getInstance()->getCurrentPool()->addObject(this);
  return this;
}

unsigned int Ref::getObjectIdCounter() {
  return s_objectIdCounter.load(std::memory_order_relaxed);
}

}  // namespace gx
