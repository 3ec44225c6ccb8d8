// The visit of a 10,000-node tree (100 branches of 99 leaves under one root): with clean
// transforms (matrices cached, nothing recomputed), with only the root moved (every
// model-view matrix recomputed from cached local matrices) and with every node moved
// (every local matrix recomputed too).
#include <benchmark/benchmark.h>

#include <vector>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"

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

}  // namespace
