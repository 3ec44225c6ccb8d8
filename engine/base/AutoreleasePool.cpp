#include "base/AutoreleasePool.h"

#include <algorithm>

#include "base/Console.h"
#include "host/RunLoop.h"

namespace gx {

namespace {

// Room for the objects a typical frame autoreleases, so that autorelease never allocates.
constexpr size_t kPoolCapacity = 150;
// Room for the nesting depth callers use.
constexpr size_t kPoolStackCapacity = 10;

}  // namespace

// ---------------------------------------------------------------------------
// AutoreleasePool
// ---------------------------------------------------------------------------

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name), _isClearing(false) {
  _managedObjectArray.reserve(kPoolCapacity);
  _releasingObjectArray.reserve(kPoolCapacity);
  PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
  clear();
  PoolManager::getInstance()->pop(this);
}

void AutoreleasePool::addObject(Ref* object) {
  ++object->_poolReleases;
  _managedObjectArray.push_back(object);
}

void AutoreleasePool::clear() {
  // A destructor run by a release may autorelease into this very pool. The walk therefore
  // runs over a list swapped out of the pool, and repeats while new objects arrived, so
  // they are released by this clear and nothing walks storage that an append reallocated.
  // A nested clear (a destructor clearing the pool it is in) finds the list swapped out
  // and releases only what arrived since.
  _isClearing = true;
  const PoolManager::ReleasingAtOnce atOnce;
  while (!_managedObjectArray.empty()) {
    std::vector<Ref*> releasing;
    releasing.swap(_releasingObjectArray);
    releasing.swap(_managedObjectArray);
    for (Ref* object : releasing) {
      --object->_poolReleases;
      object->dropReference();
    }
    // The storage is kept for the next clear: it must not keep the addresses either, or a
    // leak checker would count an object leaked later as still reachable from here.
    std::fill(releasing.begin(), releasing.end(), nullptr);
    releasing.clear();
    // Hand the (still reserved) storage back for the next round or the next clear.
    if (releasing.capacity() > _releasingObjectArray.capacity()) releasing.swap(_releasingObjectArray);
  }
  _isClearing = false;
}

bool AutoreleasePool::contains(Ref* object) const {
  return std::find(_managedObjectArray.begin(), _managedObjectArray.end(), object) !=
         _managedObjectArray.end();
}

// ---------------------------------------------------------------------------
// PoolManager
// ---------------------------------------------------------------------------

PoolManager* PoolManager::s_singleInstance = nullptr;
bool PoolManager::s_releasingAtOnce = false;
int PoolManager::s_scriptDepth = 0;
bool PoolManager::s_ended = false;

bool PoolManager::defersLastRelease() {
  // The thread first: the rest is main-thread state. A manager not made yet is made for it,
  // so the rule holds from the first object on.
  return host::isMainThread() && !s_releasingAtOnce && !s_ended;
}

PoolManager* PoolManager::getInstance() {
  if (s_singleInstance == nullptr) {
    // After the end (destroyInstance) a manager is still made for what asks for one, but
    // nothing clears its pool: last releases there delete at once (s_ended stays set).
    if (s_ended) gx::log("PoolManager: used after the pools were ended; objects autoreleased now are never freed");
    s_singleInstance = new PoolManager();
    // The first pool pushes itself and lives as long as the manager.
    new AutoreleasePool("gx autorelease pool");
  }
  return s_singleInstance;
}

void PoolManager::destroyInstance() {
  // The instance stays reachable while its pools are cleared, so that destructors which
  // autorelease still find the manager being torn down. From here on (the process ends) a
  // last release deletes at once: no pool would be cleared any more.
  s_ended = true;
  delete s_singleInstance;
  s_singleInstance = nullptr;
}

PoolManager::PoolManager() {
  _releasePoolStack.reserve(kPoolStackCapacity);
}

PoolManager::~PoolManager() {
  while (!_releasePoolStack.empty()) delete _releasePoolStack.back();
}

bool PoolManager::isObjectInPools(Ref* object) const {
  return std::any_of(_releasePoolStack.begin(), _releasePoolStack.end(),
                     [object](const AutoreleasePool* pool) { return pool->contains(object); });
}

void PoolManager::push(AutoreleasePool* pool) {
  _releasePoolStack.push_back(pool);
}

void PoolManager::pop(AutoreleasePool* pool) {
  if (!_releasePoolStack.empty() && _releasePoolStack.back() == pool) {
    _releasePoolStack.pop_back();
    return;
  }
  // Pools are meant to nest strictly. One destroyed out of order still has to leave the
  // stack, or the stack would keep a pointer to a dead pool.
  auto found = std::find(_releasePoolStack.begin(), _releasePoolStack.end(), pool);
  if (found == _releasePoolStack.end()) return;
  gx::log("AutoreleasePool '%s' destroyed while it was not the current pool", pool->getName().c_str());
  _releasePoolStack.erase(found);
}

}  // namespace gx
