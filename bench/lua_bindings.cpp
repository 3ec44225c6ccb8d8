// The cost of the script boundary as bindings meet it: 10,000 binding-style operations make
// one "frame" of each benchmark. Pushing a live object (the same userdata again, rooted),
// converting a table argument and pushing a table result, and whole binding calls made from
// a Lua loop (receiver check, a vector argument, the receiver returned), and the generated
// wrappers that samples/bunnies calls per sprite (cc.Node's setPosition(x, y) and
// setRotation(r) on a cc.Sprite: a receiver of a derived class), through the names scripts call
// and through the wrappers behind them. Then what a game pays (the Fleet benchmarks): 10,000
// distinct sprites pushed as the bindings push them, called as games write it
// (`s:setPosition(x, y)`) beside the cached forms, with LuaJIT's compiler on and off, the usual
// getters and a field a script stores on the object; "per_op" is the main thread's CPU time of
// one operation (a setPosition + setRotation pair counts as one). "allocs/frame"
// counts the C++ heap allocations of a frame, which must stay 0; Lua's own tables are made
// by Lua's allocator.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/AllocationCounter.h"

#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "scripting/lua-bindings/LuaBindingModules.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaStack.h"

namespace {

constexpr int kOperationsPerFrame = 10'000;

class BenchNode : public gx::Ref {
 public:
  gx::Vec2 position;
};

// bench.Node:setPosition({x, y}): the shape of a generated member wrapper.
int lua_bench_Node_setPosition(lua_State* L) {
  auto* self = luaval_to_self<BenchNode>(L, 1, "bench.Node", "lua_bench_Node_setPosition");
  gx::Vec2 position;
  if (lua_gettop(L) != 2 || !luaval_to_vec2(L, 2, &position, "bench.Node:setPosition")) {
    return luaL_error(L, "invalid arguments in function 'lua_bench_Node_setPosition'");
  }
  self->position = position;
  lua_settop(L, 1);
  return 1;
}

int lua_bench_Node_getPosition(lua_State* L) {
  auto* self = luaval_to_self<BenchNode>(L, 1, "bench.Node", "lua_bench_Node_getPosition");
  vec2_to_luaval(L, self->position);
  return 1;
}

int registerBenchClasses(lua_State* L) {
  tolua_open(L);
  tolua_module(L, "bench", 0);
  tolua_beginmodule(L, "bench");
  tolua_usertype(L, "bench.Ref");
  tolua_cclass(L, "Ref", "bench.Ref", "", nullptr);
  tolua_usertype(L, "bench.Node");
  tolua_cclass(L, "Node", "bench.Node", "bench.Ref", nullptr);
  tolua_beginmodule(L, "Node");
  tolua_function(L, "setPosition", lua_bench_Node_setPosition);
  tolua_function(L, "getPosition", lua_bench_Node_getPosition);
  tolua_endmodule(L);
  tolua_endmodule(L);
  g_luaType[typeid(BenchNode).name()] = "bench.Node";
  return 0;
}

struct Fixture {
  Fixture() {
    gx::LuaStack::setStartupModules(gx::luaBindingModules());
    stack = gx::LuaStack::create();
    stack->retain();
    stack->registerModule(registerBenchClasses);
    L = stack->getLuaState();
    for (BenchNode*& node : nodes) node = new BenchNode();
  }
  ~Fixture() {
    if (stack != nullptr) stack->release();  // closes the state first: the nodes outlive their userdata
    for (BenchNode* node : nodes) node->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }
  gx::LuaStack* stack = nullptr;
  lua_State* L = nullptr;
  BenchNode* nodes[100] = {};
};

void reportAllocations(benchmark::State& state, long allocations) {
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["ops/frame"] = kOperationsPerFrame;
}

void BM_PushObjects(benchmark::State& state) {
  Fixture fixture;
  for (BenchNode* node : fixture.nodes) object_to_luaval<BenchNode>(fixture.L, "bench.Node", node);
  lua_settop(fixture.L, 0);
  long allocations = 0;
  for (auto _ : state) {
    const long before = gxbench::allocations();
    for (int i = 0; i < kOperationsPerFrame; ++i) {
      object_to_luaval<BenchNode>(fixture.L, "bench.Node", fixture.nodes[i % 100]);
      lua_pop(fixture.L, 1);
    }
    allocations += gxbench::allocations() - before;
  }
  reportAllocations(state, allocations);
}
BENCHMARK(BM_PushObjects)->Unit(benchmark::kMicrosecond);

void BM_ConvertVectors(benchmark::State& state) {
  Fixture fixture;
  long allocations = 0;
  gx::Vec2 sum;
  for (auto _ : state) {
    const long before = gxbench::allocations();
    for (int i = 0; i < kOperationsPerFrame; ++i) {
      vec2_to_luaval(fixture.L, gx::Vec2(static_cast<float>(i), 1));
      gx::Vec2 read;
      luaval_to_vec2(fixture.L, -1, &read, "");
      sum += read;
      lua_pop(fixture.L, 1);
    }
    allocations += gxbench::allocations() - before;
  }
  benchmark::DoNotOptimize(sum);
  reportAllocations(state, allocations);
}
BENCHMARK(BM_ConvertVectors)->Unit(benchmark::kMicrosecond);

// Runs `frameMaker` (a chunk that returns function(count)) once, then times its function over
// kOperationsPerFrame operations a frame; `object` is the global `subject` of the chunk.
void runScriptFrames(benchmark::State& state, Fixture& fixture, gx::Ref* object, const char* luaType,
                     const char* frameMaker) {
  fixture.stack->pushObject(object, luaType);
  lua_setglobal(fixture.L, "subject");
  luaL_loadstring(fixture.L, frameMaker);
  lua_call(fixture.L, 0, 1);
  lua_setglobal(fixture.L, "frame");
  long allocations = 0;
  for (auto _ : state) {
    const long before = gxbench::allocations();
    lua_getglobal(fixture.L, "frame");
    lua_pushinteger(fixture.L, kOperationsPerFrame);
    lua_call(fixture.L, 1, 0);
    allocations += gxbench::allocations() - before;
  }
  reportAllocations(state, allocations);
}

void BM_BindingCallsFromLua(benchmark::State& state) {
  Fixture fixture;
  runScriptFrames(state, fixture, fixture.nodes[0], "bench.Node", R"(
    local node = subject
    local position = {x = 1, y = 2}
    return function(count)
      for i = 1, count do
        position.x = i
        node:setPosition(position)
        local p = node:getPosition()
      end
    end
  )");
}
BENCHMARK(BM_BindingCallsFromLua)->Unit(benchmark::kMicrosecond);

// A sprite without a texture (the benchmark has no GL context to make one), seen by scripts
// as a cc.Sprite.
class BenchSprite : public gx::Sprite {};

// Each operation is the pair of calls that moves one bunny, from locals of the functions that
// `functions` (a chunk's text) names setPosition and setRotation. By default the sprite is
// pushed first as the bindings push a sprite they return, declared a gx::Sprite, so that its
// userdata knows it is a sprite (its own class is no registered one); `asRef` hands it over
// as a plain Ref instead, which leaves the receiver test to check the object's class.
void runBunnyMoves(benchmark::State& state, const std::string& functions, bool asRef = false) {
  Fixture fixture;
  auto* sprite = new BenchSprite();
  sprite->autorelease();
  if (!asRef) {
    object_to_luaval<gx::Sprite>(fixture.L, "cc.Sprite", sprite);
    lua_pop(fixture.L, 1);
  }
  runScriptFrames(state, fixture, sprite, "cc.Sprite", (functions + R"(
    local sprite = subject
    return function(count)
      for i = 1, count do
        setPosition(sprite, i, 2 * i)
        setRotation(sprite, i)
      end
    end
  )").c_str());
}

// Through the names scripts call.
void BM_GeneratedCallsFromLua(benchmark::State& state) {
  runBunnyMoves(state, "local setPosition, setRotation = cc.Node.setPosition, cc.Node.setRotation\n");
}
BENCHMARK(BM_GeneratedCallsFromLua)->Unit(benchmark::kMicrosecond);

// Through the generated wrappers themselves, which the names' compiled routes hand every
// unusual call to: the classic C API path with the receiver test and conversions.
const char kWrappers[] = R"(
    local function wrapperOf(route)
      for i = 1, 16 do
        local name, value = debug.getupvalue(route, i)
        if name == nil then break end
        if name == "wrapper" then return value end
      end
      return route
    end
    local setPosition, setRotation = wrapperOf(cc.Node.setPosition), wrapperOf(cc.Node.setRotation)
  )";

void BM_WrapperCallsFromLua(benchmark::State& state) {
  runBunnyMoves(state, kWrappers);
}
BENCHMARK(BM_WrapperCallsFromLua)->Unit(benchmark::kMicrosecond);

// The wrappers on a receiver whose userdata does not know its object's class: the test of
// the object's class runs on every call.
void BM_WrapperCallsOnUncheckedClass(benchmark::State& state) {
  runBunnyMoves(state, kWrappers, true);
}
BENCHMARK(BM_WrapperCallsOnUncheckedClass)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// A fleet of sprites: what a game pays per call
// ---------------------------------------------------------------------------------------------

constexpr int kFleetSize = 10'000;

// 10,000 sprites pushed as a binding that returns a sprite pushes them, in the global
// `sprites`.
struct Fleet {
  Fleet() {
    lua_State* L = fixture.L;
    lua_createtable(L, kFleetSize, 0);
    for (int i = 0; i < kFleetSize; ++i) {
      auto* sprite = new BenchSprite();
      sprites.push_back(sprite);
      object_to_luaval<gx::Sprite>(L, "cc.Sprite", sprite);
      lua_rawseti(L, -2, i + 1);
    }
    lua_setglobal(L, "sprites");
  }
  ~Fleet() {
    fixture.stack->release();
    fixture.stack = nullptr;
    for (BenchSprite* sprite : sprites) sprite->release();
  }
  Fixture fixture;
  std::vector<BenchSprite*> sprites;
};

// Times `body` (a loop body over `s`, the i-th sprite, with the chunk's `prelude` run first),
// one pass over the fleet a frame, with the compiler on (range(0) == 1) or off.
void runFleet(benchmark::State& state, const std::string& prelude, const std::string& body) {
  Fleet fleet;
  lua_State* L = fleet.fixture.L;
  const bool jit = state.range(0) != 0;
  const std::string chunk = std::string(jit ? "jit.on()\n" : "jit.off()\n") + prelude + R"(
    local sprites, sink = sprites, 0
    return function(count)
      for i = 1, count do
        local s = sprites[i]
        )" + body + R"(
      end
      return sink
    end
  )";
  if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
    state.SkipWithError(lua_tostring(L, -1));
    return;
  }
  lua_setglobal(L, "frame");
  long allocations = 0;
  for (auto _ : state) {
    const long before = gxbench::allocations();
    lua_getglobal(L, "frame");
    lua_pushinteger(L, kFleetSize);
    if (lua_pcall(L, 1, 0, 0) != 0) {
      state.SkipWithError(lua_tostring(L, -1));
      return;
    }
    allocations += gxbench::allocations() - before;
  }
  reportAllocations(state, allocations);
  state.counters["ops/frame"] = kFleetSize;
  state.counters["per_op"] = benchmark::Counter(kFleetSize, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}

const char kCachedNodeCalls[] = "local setPosition, setRotation = cc.Node.setPosition, cc.Node.setRotation\n";

void BM_FleetMethodSyntax(benchmark::State& state) {
  runFleet(state, "", "s:setPosition(i, 2 * i); s:setRotation(i)");
}
void BM_FleetCachedCalls(benchmark::State& state) {
  runFleet(state, kCachedNodeCalls, "setPosition(s, i, 2 * i); setRotation(s, i)");
}
void BM_FleetCachedWrappers(benchmark::State& state) {
  runFleet(state, kWrappers, "setPosition(s, i, 2 * i); setRotation(s, i)");
}
// What no engine call can beat: the same numbers stored into a table per sprite.
void BM_FleetPlainLuaTables(benchmark::State& state) {
  runFleet(state, R"(
    local records = {}
    for i = 1, #sprites do records[i] = {x = 0, y = 0, r = 0} end
    local function store(record, x, y, r) record.x, record.y, record.r = x, y, r end
  )", "store(records[i], i, 2 * i, i)");
}
void BM_FleetGetPosition(benchmark::State& state) {
  runFleet(state, "", "local x, y = s:getPosition(); sink = sink + x");
}
// A getter whose result is a table made for the call.
void BM_FleetGetAnchorPointTable(benchmark::State& state) {
  runFleet(state, "", "local p = s:getAnchorPoint(); sink = sink + p.x");
}
void BM_FleetGetPositionX(benchmark::State& state) {
  runFleet(state, "", "sink = sink + s:getPositionX()");
}
void BM_FleetIsVisible(benchmark::State& state) {
  runFleet(state, "", "if s:isVisible() then sink = sink + 1 end");
}
// Each sprite with a field `vx` a script stored on it.
const char kFields[] = "for i = 1, #sprites do sprites[i].vx = i end\n";

void BM_FleetFieldRead(benchmark::State& state) {
  runFleet(state, kFields, "sink = sink + s.vx");
}
void BM_FleetFieldWrite(benchmark::State& state) {
  runFleet(state, kFields, "s.vx = i");
}
// Method syntax on sprites that carry fields: the calls look past each object's own table.
void BM_FleetMethodSyntaxWithFields(benchmark::State& state) {
  runFleet(state, kFields, "s:setPosition(i, 2 * i); s:setRotation(i)");
}
// Arg: 1 with LuaJIT's compiler on, 0 with it off.
#define GX_FLEET_BENCHMARK(name) BENCHMARK(name)->ArgName("jit")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)
GX_FLEET_BENCHMARK(BM_FleetMethodSyntax);
GX_FLEET_BENCHMARK(BM_FleetCachedCalls);
GX_FLEET_BENCHMARK(BM_FleetCachedWrappers);
GX_FLEET_BENCHMARK(BM_FleetPlainLuaTables);
GX_FLEET_BENCHMARK(BM_FleetGetPosition);
GX_FLEET_BENCHMARK(BM_FleetGetAnchorPointTable);
GX_FLEET_BENCHMARK(BM_FleetGetPositionX);
GX_FLEET_BENCHMARK(BM_FleetIsVisible);
GX_FLEET_BENCHMARK(BM_FleetFieldRead);
GX_FLEET_BENCHMARK(BM_FleetFieldWrite);
GX_FLEET_BENCHMARK(BM_FleetMethodSyntaxWithFields);

}  // namespace
