// The visit of a 10,000-node tree (100 branches of 99 leaves under one root): with clean
// transforms (matrices cached, nothing recomputed), with only the root moved (every
// model-view matrix recomputed from cached local matrices) and with every node moved
// (every local matrix recomputed too). Then adding a child: a leaf and a small subtree, without
// a link (a stencil, a grid's target, ...) anywhere and while one lives, when every addChild
// searches the added node for a circle; the counter gives the heap allocations per add.
#include <benchmark/benchmark.h>

#include <vector>

#include "2d/Node.h"
#include "2d/NodeGrid.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "bench/AllocationCounter.h"

namespace {

constexpr int kBranches = 100;
constexpr int kLeavesPerBranch = 99;

struct Tree {
  gx::Node* root = nullptr;
  std::vector<gx::Node*> nodes;  // every node, root first

  Tree() {
    gx::Director::getInstance();
    root = gx::Node::create();
    root->retain();
    nodes.push_back(root);
    for (int b = 0; b < kBranches; ++b) {
      gx::Node* branch = gx::Node::create();
      branch->setPosition(static_cast<float>(b), 0);
      branch->setRotation(static_cast<float>(b));
      root->addChild(branch, b % 3 - 1);
      nodes.push_back(branch);
      for (int l = 0; l < kLeavesPerBranch; ++l) {
        gx::Node* leaf = gx::Node::create();
        leaf->setContentSize(gx::Size(10, 10));
        leaf->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
        leaf->setPosition(static_cast<float>(l), static_cast<float>(b));
        leaf->setScale(1.5f);
        branch->addChild(leaf, l % 5 - 2);
        nodes.push_back(leaf);
      }
    }
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    visit();  // sorts the children and fills the caches once
  }
  ~Tree() { root->release(); }
  void visit() { root->visit(nullptr, gx::Mat4::IDENTITY, 0); }
};

void BM_VisitCleanTransforms(benchmark::State& state) {
  Tree tree;
  for (auto _ : state) tree.visit();
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tree.nodes.size()));
}
BENCHMARK(BM_VisitCleanTransforms)->Unit(benchmark::kMicrosecond);

void BM_VisitRootMoved(benchmark::State& state) {
  Tree tree;
  float x = 0;
  for (auto _ : state) {
    tree.root->setPosition(x, 0);
    x = x > 100 ? 0 : x + 1;
    tree.visit();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tree.nodes.size()));
}
BENCHMARK(BM_VisitRootMoved)->Unit(benchmark::kMicrosecond);

void BM_VisitEveryNodeMoved(benchmark::State& state) {
  Tree tree;
  float offset = 0;
  for (auto _ : state) {
    offset = offset > 100 ? 0 : offset + 1;
    for (gx::Node* node : tree.nodes) node->setPositionX(offset);
    tree.visit();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tree.nodes.size()));
}
BENCHMARK(BM_VisitEveryNodeMoved)->Unit(benchmark::kMicrosecond);

// Adds `child` under a parent and takes it out again, state.range(0) != 0 while a grid's target
// (a live link) is held elsewhere.
void addAndRemove(benchmark::State& state, gx::Node* child) {
  gx::Director::getInstance();
  gx::Node* parent = gx::Node::create();
  parent->retain();
  child->retain();
  gx::NodeGrid* grid = nullptr;
  if (state.range(0) != 0) {
    grid = gx::NodeGrid::create();
    grid->retain();
    grid->setTarget(gx::Node::create());
  }
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  parent->addChild(child);  // the parent's list and the search's memory take their size once
  parent->removeChild(child, false);
  const long before = gxbench::allocations();
  for (auto _ : state) {
    parent->addChild(child);
    parent->removeChild(child, false);
  }
  state.counters["allocs/add"] = static_cast<double>(gxbench::allocations() - before) /
                                 static_cast<double>(state.iterations());
  if (grid != nullptr) grid->release();
  child->release();
  parent->release();
}

void BM_AddLeafChild(benchmark::State& state) {
  addAndRemove(state, gx::Node::create());
}
BENCHMARK(BM_AddLeafChild)->ArgName("linkLives")->Arg(0)->Arg(1);

void BM_AddSubtreeOf10Child(benchmark::State& state) {
  gx::Node* subtree = gx::Node::create();
  for (int i = 0; i < 10; ++i) subtree->addChild(gx::Node::create());
  addAndRemove(state, subtree);
}
BENCHMARK(BM_AddSubtreeOf10Child)->ArgName("linkLives")->Arg(0)->Arg(1);

}  // namespace
