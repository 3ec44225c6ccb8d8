// 1,000 circles settling in an edge box: the world's update beside a raw program that steps the
// same scene with the simulation directly. Both scenes are settled first (600 steps of 1/60 s),
// then one step is timed per iteration. "allocs/step" reports the heap allocations per step of
// the settled world (the goal is none). Goals: the world's update within 1.3x of the raw step
// without contact listeners, within 3x with a begin and a pre-solve listener on every pair.
#include <benchmark/benchmark.h>

#include <chipmunk/chipmunk.h>

#include "bench/AllocationCounter.h"

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsWorld.h"

namespace {

constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr float kRadius = 4;
constexpr float kWidth = 480;
constexpr float kHeight = 320;
constexpr double kStep = 1.0 / 60;
constexpr int kSettleSteps = 600;

gx::Vec2 circlePosition(int column, int row) {
  return gx::Vec2(40 + 10.0f * column + (row % 2) * 2.0f, 20 + 10.0f * row);
}

// The same scene, built with the simulation alone: what the world's update is measured against.
struct RawScene {
  RawScene() {
    space = cpSpaceNew();
    cpSpaceSetGravity(space, cpv(0, -98));
    cpBody* ground = cpSpaceGetStaticBody(space);
    const cpVect corners[4] = {cpv(0, 0), cpv(kWidth, 0), cpv(kWidth, kHeight), cpv(0, kHeight)};
    for (int i = 0; i < 4; ++i) {
      cpShape* edge = cpSpaceAddShape(space, cpSegmentShapeNew(ground, corners[i], corners[(i + 1) % 4], 1));
      cpShapeSetElasticity(edge, 0.5);
      cpShapeSetFriction(edge, 0.5);
    }
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        const double mass = 0.1 * cpAreaForCircle(0, kRadius);
        cpBody* body = cpSpaceAddBody(space, cpBodyNew(mass, cpMomentForCircle(mass, 0, kRadius, cpvzero)));
        const gx::Vec2 p = circlePosition(column, row);
        cpBodySetPosition(body, cpv(p.x, p.y));
        cpShape* shape = cpSpaceAddShape(space, cpCircleShapeNew(body, kRadius, cpvzero));
        cpShapeSetElasticity(shape, 0.5);
        cpShapeSetFriction(shape, 0.5);
      }
    }
    for (int i = 0; i < kSettleSteps; ++i) cpSpaceStep(space, kStep);
  }
  ~RawScene() {
    cpSpaceEachShape(space, [](cpShape* shape, void* data) {
      cpSpaceAddPostStepCallback(static_cast<cpSpace*>(data), [](cpSpace* s, void* key, void*) {
        cpSpaceRemoveShape(s, static_cast<cpShape*>(key));
        cpShapeFree(static_cast<cpShape*>(key));
      }, shape, nullptr);
    }, space);
    cpSpaceEachBody(space, [](cpBody* body, void* data) {
      cpSpaceAddPostStepCallback(static_cast<cpSpace*>(data), [](cpSpace* s, void* key, void*) {
        cpSpaceRemoveBody(s, static_cast<cpBody*>(key));
        cpBodyFree(static_cast<cpBody*>(key));
      }, body, nullptr);
    }, space);
    cpSpaceFree(space);
  }
  cpSpace* space = nullptr;
};

// The same scene as a game builds it: nodes that carry bodies in a scene made with physics.
struct WorldScene {
  explicit WorldScene(bool listeners) {
    scene = gx::Scene::createWithPhysics();
    scene->retain();
    world = scene->getPhysicsWorld();
    dispatcher = scene->getEventDispatcher();
    dispatcher->setEnabled(true);
    addNode(gx::PhysicsBody::createEdgeBox(gx::Size(kWidth, kHeight)), gx::Vec2(kWidth / 2, kHeight / 2), listeners);
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        addNode(gx::PhysicsBody::createCircle(kRadius), circlePosition(column, row), listeners);
      }
    }
    if (listeners) {
      listener = gx::EventListenerPhysicsContact::create();
      listener->beginCallback = [this](gx::PhysicsContact&) { return ++begins, true; };
      listener->preSolveCallback = [this](gx::PhysicsContact&, gx::PhysicsContactPreSolve&) { return ++preSolves, true; };
      dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }
    for (int i = 0; i < kSettleSteps; ++i) world->update(static_cast<float>(kStep), false);
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }
  ~WorldScene() {
    if (listener != nullptr) dispatcher->removeEventListener(listener);
    scene->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }
  void addNode(gx::PhysicsBody* body, const gx::Vec2& position, bool listeners) {
    if (listeners) body->setContactTestBitmask(-1);
    gx::Node* node = gx::Node::create();
    node->setPosition(position);
    node->setPhysicsBody(body);
    scene->addChild(node);
  }

  gx::Scene* scene = nullptr;
  gx::PhysicsWorld* world = nullptr;
  gx::EventDispatcher* dispatcher = nullptr;
  gx::EventListenerPhysicsContact* listener = nullptr;
  long begins = 0;
  long preSolves = 0;
};

void BM_RawStep(benchmark::State& state) {
  RawScene raw;
  for (auto _ : state) cpSpaceStep(raw.space, kStep);
}
BENCHMARK(BM_RawStep)->Unit(benchmark::kMicrosecond);

void runWorld(benchmark::State& state, bool listeners) {
  WorldScene scene(listeners);
  const long before = gxbench::allocations();
  long steps = 0;
  for (auto _ : state) {
    scene.world->update(static_cast<float>(kStep), false);
    ++steps;
  }
  const long allocated = gxbench::allocations() - before;
  state.counters["allocs/step"] = benchmark::Counter(static_cast<double>(allocated) / static_cast<double>(steps));
  // A settled world takes its contacts from its pool: any allocation here is a fault to mend.
  if (allocated != 0) state.SkipWithError("the settled world allocated while it stepped");
  state.counters["preSolves/step"] = benchmark::Counter(static_cast<double>(scene.preSolves) / (steps + kSettleSteps));
}

void BM_WorldUpdate(benchmark::State& state) {
  runWorld(state, false);
}
BENCHMARK(BM_WorldUpdate)->Unit(benchmark::kMicrosecond);

void BM_WorldUpdateWithListeners(benchmark::State& state) {
  runWorld(state, true);
}
BENCHMARK(BM_WorldUpdateWithListeners)->Unit(benchmark::kMicrosecond);

}  // namespace
