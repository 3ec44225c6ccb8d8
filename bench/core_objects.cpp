// Reference counting and the end-of-frame pool clear: the per-object costs every engine
// object pays.
#include <vector>

#include <benchmark/benchmark.h>

#include "base/AutoreleasePool.h"
#include "base/Ref.h"
#include "base/Vector.h"

namespace {

class Object : public gx::Ref {};

constexpr int kObjects = 10000;

void BM_RetainRelease(benchmark::State& state) {
  auto* object = new Object();
  for (auto _ : state) {
    object->retain();
    benchmark::ClobberMemory();
    object->release();
  }
  object->release();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RetainRelease);

// Autorelease of 10,000 live objects and the clear that gives the references back (the
// objects survive: each holds an extra reference), so only pool work is measured.
void BM_AutoreleaseAndClear(benchmark::State& state) {
  std::vector<Object*> objects;
  for (int i = 0; i < kObjects; ++i) objects.push_back(new Object());
  gx::AutoreleasePool* pool = gx::PoolManager::getInstance()->getCurrentPool();
  for (auto _ : state) {
    for (Object* object : objects) {
      object->retain();
      object->autorelease();
    }
    pool->clear();
  }
  for (Object* object : objects) object->release();
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_AutoreleaseAndClear);

// A frame's worth of short-lived objects: created, autoreleased and destroyed by the clear.
void BM_CreateAndClear(benchmark::State& state) {
  gx::AutoreleasePool* pool = gx::PoolManager::getInstance()->getCurrentPool();
  for (auto _ : state) {
    for (int i = 0; i < kObjects; ++i) (new Object())->autorelease();
    pool->clear();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_CreateAndClear);

// Filling and clearing an owning Vector of 10,000 objects (one retain and release each).
void BM_VectorFillAndClear(benchmark::State& state) {
  std::vector<Object*> objects;
  for (int i = 0; i < kObjects; ++i) objects.push_back(new Object());
  gx::Vector<Object*> vector(kObjects);
  for (auto _ : state) {
    for (Object* object : objects) vector.pushBack(object);
    vector.clear();
  }
  for (Object* object : objects) object->release();
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_VectorFillAndClear);

}  // namespace
