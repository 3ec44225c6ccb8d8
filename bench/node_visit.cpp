// The visit of a 10,000-node tree (100 branches of 99 leaves under one root): with clean
// transforms (matrices cached, nothing recomputed), with only the root moved (every
// model-view matrix recomputed from cached local matrices) and with every node moved
// (every local matrix recomputed too). Then adding a child: a leaf, a small subtree and the
// whole 10,000-node tree, and building a chain of 1,000 or 2,000 nodes bottom up (each new node
// takes the chain so far as its child), each without a link anywhere and while one lives
// elsewhere (a nine-slice sprite's image, what every game with widgets holds): every addChild
// searches what it adds for a circle; the counter gives the heap allocations per add.
#include <benchmark/benchmark.h>

#include <vector>

#include "2d/Node.h"
#include "2d/ParticleExamples.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "bench/AllocationCounter.h"
#include "bench/HeadlessFrame.h"
#include "renderer/Texture2D.h"
#include "ui/Scale9Sprite.h"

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

// A nine-slice sprite with its image, held while the benchmark runs when state.range(0) != 0:
// a live link elsewhere in the process. Its texture needs GL, hence the director's session.
class LinkElsewhere {
 public:
  explicit LinkElsewhere(benchmark::State& state) {
    if (state.range(0) == 0) return;
    if (!_session.start(64, 64)) {
      state.SkipWithError("no headless GL surface for the nine-slice sprite's texture");
      return;
    }
    gx::Texture2D* texture = gx::getDefaultTexture();
    if (texture == nullptr) {
      state.SkipWithError("no texture for the nine-slice sprite");
      return;
    }
    _nineSlice = gx::ui::Scale9Sprite::create();
    _nineSlice->retain();
    const gx::Rect rect(gx::Vec2::ZERO, texture->getContentSize());
    if (!_nineSlice->updateWithSprite(gx::Sprite::createWithTexture(texture), rect, false, gx::Rect::ZERO)) {
      state.SkipWithError("the nine-slice sprite took no image");
    }
  }
  ~LinkElsewhere() {
    if (_nineSlice != nullptr) _nineSlice->release();
  }
  LinkElsewhere(const LinkElsewhere&) = delete;
  LinkElsewhere& operator=(const LinkElsewhere&) = delete;

 private:
  gxbench::DirectorSession _session;
  gx::ui::Scale9Sprite* _nineSlice = nullptr;
};

// Adds `child` under a parent and takes it out again, a link living elsewhere when
// state.range(0) != 0.
void addAndRemove(benchmark::State& state, gx::Node* child) {
  gx::Director::getInstance();
  gx::Node* parent = gx::Node::create();
  parent->retain();
  child->retain();
  LinkElsewhere link(state);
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

void BM_AddSubtreeOf10000Child(benchmark::State& state) {
  Tree tree;
  addAndRemove(state, tree.root);
}
BENCHMARK(BM_AddSubtreeOf10000Child)->ArgName("linkLives")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Builds a chain of state.range(1) nodes bottom up: each new node adds the chain made so far.
// The nodes are made outside the timing, and freed after it.
void BM_BuildChainBottomUp(benchmark::State& state) {
  gx::Director::getInstance();
  LinkElsewhere link(state);
  const int length = static_cast<int>(state.range(1));
  std::vector<gx::Node*> nodes(static_cast<size_t>(length));
  for (auto _ : state) {
    state.PauseTiming();
    for (gx::Node*& node : nodes) node = gx::Node::create();
    state.ResumeTiming();
    for (int i = 1; i < length; ++i) nodes[i]->addChild(nodes[i - 1]);
    state.PauseTiming();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (length - 1));
}
BENCHMARK(BM_BuildChainBottomUp)
    ->ArgNames({"linkLives", "nodes"})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Args({0, 2000})
    ->Args({1, 2000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
