/*
 * Drives gx::EventDispatcher over an in-memory node tree and checks who hears an event, in which
 * order, and when listeners are let go; touch and mouse coordinates are checked at the end. The
 * fixture installs a scene graph that answers from FakeNode records, and its factories build
 * listeners that append lines to one shared log. A typical test registers listeners, sends an
 * event through touch() or pressKey(), and compares the returned lines. The scene graph is set
 * before the dispatcher is created and cleared after its release. The coordinate tests install a
 * global point converter and reset it.
 */
#include "base/EventDispatcher.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/AutoreleasePool.h"
#include "base/Event.h"
#include "base/EventListener.h"
#include "base/Touch.h"

namespace {

using gx::Event;
using gx::EventDispatcher;
using gx::EventListener;
using gx::EventListenerTouchAllAtOnce;
using gx::EventListenerTouchOneByOne;
using gx::EventTouch;
using gx::Touch;

using Log = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// A node tree the dispatcher can walk. The dispatcher only passes node pointers back to its
// scene graph, so the tests' nodes are plain records behind gx::Node pointers.
// ---------------------------------------------------------------------------------------------

struct FakeNode {
  std::string name;
  // Orders the node among its siblings. A child with a negative value is also drawn before its
  // parent, which matters for the expected listener order.
  int localZ = 0;
  // Outranks the position in the tree: a node with a higher value is served before nodes with a
  // lower one.
  float globalZ = 0.0f;
  // A node listener added while this is false starts paused and needs an explicit resume.
  bool running = true;
  std::vector<FakeNode*> children;  // sorted by local z-order, then arrival, as nodes keep them

  // The result is an opaque handle: there is no gx::Node behind it, so nothing may dereference it
  // as one. It has to go back through fake() before its fields are read.
  gx::Node* node() { return reinterpret_cast<gx::Node*>(this); }
};

FakeNode* fake(gx::Node* node) {
  return reinterpret_cast<FakeNode*>(node);
}

// Answers the dispatcher's questions straight from the FakeNode records. Nothing is cached, so a
// test can change the tree between two dispatches and see whether the dispatcher asks again.
class FakeSceneGraph : public EventDispatcher::SceneGraph {
 public:
  gx::Node* getRunningScene() override { return runningScene != nullptr ? runningScene->node() : nullptr; }
  ssize_t getChildrenCount(gx::Node* node) override {
    return static_cast<ssize_t>(fake(node)->children.size());
  }
  // The index is not checked; it has to stay below getChildrenCount().
  gx::Node* getChildAt(gx::Node* node, ssize_t index) override { return fake(node)->children[index]->node(); }
  int getLocalZOrder(gx::Node* node) override { return fake(node)->localZ; }
  float getGlobalZOrder(gx::Node* node) override { return fake(node)->globalZ; }
  bool isRunning(gx::Node* node) override { return fake(node)->running; }

  // Null stands for no running scene. Tests switch it in the middle to see what happens to the
  // order.
  FakeNode* runningScene = nullptr;
};

// A little tree that owns its nodes.
class Tree {
 public:
  // The node gets no parent. It serves as the scene, or as a node that the walk from the running
  // scene cannot reach.
  FakeNode* root(const std::string& name) { return make(name, 0); }

  FakeNode* add(FakeNode* parent, const std::string& name, int localZ = 0) {
    FakeNode* child = make(name, localZ);
    // upper_bound finds the place behind all siblings of equal z-order, so arrival breaks ties.
    // With A and B at 0, a new node at 0 goes behind B, while one at -1 goes before A.
    auto position = std::upper_bound(parent->children.begin(), parent->children.end(), child,
                                     [](FakeNode* a, FakeNode* b) { return a->localZ < b->localZ; });
    parent->children.insert(position, child);
    return child;
  }

 private:
  // Each node is allocated on its own, so its address stays valid when the vector grows. The
  // children lists and the dispatcher hold raw pointers to it.
  FakeNode* make(const std::string& name, int localZ) {
    nodes.push_back(std::make_unique<FakeNode>());
    nodes.back()->name = name;
    nodes.back()->localZ = localZ;
    return nodes.back().get();
  }
  std::vector<std::unique_ptr<FakeNode>> nodes;
};

// Gives each test a fresh dispatcher, tree and log. The listener callbacks capture the fixture, so
// the listeners must not be called after it is gone.
class EventDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventDispatcher::setSceneGraph(&graph);
    scene = tree.root("scene");
    graph.runningScene = scene;
    dispatcher = new EventDispatcher();
    // A disabled dispatcher delivers nothing, so it is switched on here for all tests.
    dispatcher->setEnabled(true);
  }

  void TearDown() override {
    dispatcher->release();
    // Lets go of listeners that the pool still holds from their create() calls, while the log and
    // the tree are still there.
    drainPool();
    EventDispatcher::setSceneGraph(nullptr);
  }

  // Gives up the references that create() left in the pool. Tests that count references call it
  // after registering, so that just the dispatcher's and their own remain.
  static void drainPool() { gx::PoolManager::getInstance()->getCurrentPool()->clear(); }

  // A one-by-one listener that logs "<name>.<phase>" and claims when `claims` says so.
  EventListenerTouchOneByOne* touchListener(const std::string& name, bool claims = true,
                                            bool swallows = false) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(swallows);
    // The name and the answer are captured by value because the callback runs long after this
    // method has returned. The returned bool is the claim: true makes the listener hear the later
    // phases of the touch.
    listener->onTouchBegan = [this, name, claims](Touch*, Event*) {
      log.push_back(name + ".began");
      return claims;
    };
    listener->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ".moved"); };
    listener->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ".ended"); };
    listener->onTouchCancelled = [this, name](Touch*, Event*) { log.push_back(name + ".cancelled"); };
    return listener;
  }

  // An all-at-once listener that logs "<name>.<phase>:<touch ids>".
  EventListenerTouchAllAtOnce* touchesListener(const std::string& name) {
    auto* listener = EventListenerTouchAllAtOnce::create();
    // A lambda that makes lambdas: each call fixes one phase name and returns the callback for it.
    // The phase is kept as a pointer, which is fine for the string literals passed below.
    auto logTouches = [this, name](const char* phase) {
      return [this, name, phase](const std::vector<Touch*>& touches, Event*) {
        std::string line = name + "." + phase + ":";
        // The IDs are joined without a separator, so touches 0 and 1 would read "01".
        for (Touch* touch : touches) line += std::to_string(touch->getID());
        log.push_back(line);
      };
    };
    listener->onTouchesBegan = logTouches("began");
    listener->onTouchesMoved = logTouches("moved");
    listener->onTouchesEnded = logTouches("ended");
    listener->onTouchesCancelled = logTouches("cancelled");
    return listener;
  }

  // A keyboard listener that logs "<name>" for every key pressed.
  gx::EventListenerKeyboard* keyListener(const std::string& name) {
    auto* listener = gx::EventListenerKeyboard::create();
    listener->onKeyPressed = [this, name](gx::EventKeyboard::KeyCode, Event*) { log.push_back(name); };
    return listener;
  }

  // The log is cleared first and returned as a copy, so each result covers one dispatch and stays
  // intact when the next one starts. The event can live on the stack because the callbacks run
  // before dispatchEvent returns.
  Log touch(EventTouch::EventCode code, std::vector<Touch*> touches) {
    log.clear();
    EventTouch event;
    event.setEventCode(code);
    event.setTouches(touches);
    dispatcher->dispatchEvent(&event);
    return log;
  }

  // The true makes this a key press, which is the phase that keyListener logs. As in touch(), the
  // log covers this one dispatch.
  Log pressKey() {
    log.clear();
    gx::EventKeyboard event(gx::EventKeyboard::KeyCode::KEY_BACK, true);
    dispatcher->dispatchEvent(&event);
    return log;
  }

  FakeSceneGraph graph;
  Tree tree;
  FakeNode* scene = nullptr;
  EventDispatcher* dispatcher = nullptr;
  Log log;
  // Claims are compared by the address of these objects. Tests that log touch IDs set them with
  // setTouchInfo first.
  Touch touch0, touch1;
};

const auto BEGAN = EventTouch::EventCode::BEGAN;
const auto MOVED = EventTouch::EventCode::MOVED;
const auto ENDED = EventTouch::EventCode::ENDED;

// ---------------------------------------------------------------------------------------------
// Order
// ---------------------------------------------------------------------------------------------

TEST_F(EventDispatcherTest, FixedNegativeThenNodesTopMostFirstThenFixedPositive) {
  FakeNode* a = tree.add(scene, "A");
  FakeNode* b = tree.add(scene, "B");  // added later at the same z-order: drawn on top of A
  // The registrations are shuffled so that their order cannot pass for the expected one. Sorted,
  // it is -5, -1, then the nodes B and A, then 1 and 10.
  dispatcher->addEventListenerWithFixedPriority(touchListener("p10", false), 10);
  dispatcher->addEventListenerWithSceneGraphPriority(touchListener("A", false), a->node());
  dispatcher->addEventListenerWithFixedPriority(touchListener("m1", false), -1);
  dispatcher->addEventListenerWithFixedPriority(touchListener("p1", false), 1);
  dispatcher->addEventListenerWithSceneGraphPriority(touchListener("B", false), b->node());
  dispatcher->addEventListenerWithFixedPriority(touchListener("m5", false), -5);

  EXPECT_EQ(touch(BEGAN, {&touch0}),
            (Log{"m5.began", "m1.began", "B.began", "A.began", "p1.began", "p10.began"}));

  // The same order for every other kind of event.
  const std::vector<std::pair<const char*, int>> fixedKeys = {
      {"k10", 10}, {"km1", -1}, {"k1", 1}, {"km5", -5}};
  // The touch listeners from above are still registered, yet the key press below must not reach
  // them.
  for (const auto& [name, priority] : fixedKeys)
    dispatcher->addEventListenerWithFixedPriority(keyListener(name), priority);
  dispatcher->addEventListenerWithSceneGraphPriority(keyListener("kA"), a->node());
  dispatcher->addEventListenerWithSceneGraphPriority(keyListener("kB"), b->node());
  EXPECT_EQ(pressKey(), (Log{"km5", "km1", "kB", "kA", "k1", "k10"}));
}

TEST_F(EventDispatcherTest, NodesAreOrderedByDrawingOrderWithGlobalZOrderOnTop) {
  // With all z-orders applied, the nodes of global z-order 0 are drawn as behind, parent, front,
  // last. The listeners hear the touch in reverse, after the lifted node.
  FakeNode* parent = tree.add(scene, "parent");
  FakeNode* behind = tree.add(parent, "behind", -1);  // drawn before its parent
  FakeNode* front = tree.add(parent, "front", 0);     // drawn after it
  FakeNode* lifted = tree.add(scene, "lifted", -5);   // early in the tree, but global z-order 1
  lifted->globalZ = 1.0f;
  FakeNode* last = tree.add(scene, "last", 3);

  for (FakeNode* node : {parent, behind, front, lifted, last}) {
    dispatcher->addEventListenerWithSceneGraphPriority(touchListener(node->name, false), node->node());
  }
  // Top-most first: global z-order 1 above everything, then the drawing order reversed.
  EXPECT_EQ(touch(BEGAN, {&touch0}),
            (Log{"lifted.began", "last.began", "front.began", "parent.began", "behind.began"}));
}

TEST_F(EventDispatcherTest, ListenersOfNodesOutsideTheRunningSceneComeLast) {
  FakeNode* inside = tree.add(scene, "inside");
  FakeNode* outside = tree.root("outside");
  // Registered first on purpose: if the dispatcher fell back on registration order, this listener
  // would come first. Being outside the scene costs it its rank but not the event.
  dispatcher->addEventListenerWithSceneGraphPriority(touchListener("outside", false), outside->node());
  dispatcher->addEventListenerWithSceneGraphPriority(touchListener("inside", false), inside->node());
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"inside.began", "outside.began"}));
}

TEST_F(EventDispatcherTest, OrderIsRecomputedOnlyWhenANodeIsMarkedDirty) {
  FakeNode* a = tree.add(scene, "A");
  FakeNode* b = tree.add(scene, "B");
  dispatcher->addEventListenerWithSceneGraphPriority(touchListener("A", false), a->node());
  dispatcher->addEventListenerWithSceneGraphPriority(touchListener("B", false), b->node());
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"B.began", "A.began"}));

  // A moves above B in the tree; until the dispatcher hears of it, the old order stays.
  std::swap(scene->children[0], scene->children[1]);
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"B.began", "A.began"}));
  dispatcher->resumeEventListenersForTarget(a->node());  // resuming marks the node dirty
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"A.began", "B.began"}));

  // Swapping again puts B back on top. Marking the scene has to reach A and B, since neither is
  // marked itself.
  std::swap(scene->children[0], scene->children[1]);
  dispatcher->setDirtyForNode(scene->node());  // marks the node and its descendants
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"B.began", "A.began"}));
}

TEST_F(EventDispatcherTest, WithoutARunningSceneTheOldOrderStaysUntilOneRuns) {
  FakeNode* a = tree.add(scene, "A");
  FakeNode* b = tree.add(scene, "B");
  dispatcher->addEventListenerWithSceneGraphPriority(touchListener("A", false), a->node());
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"A.began"}));

  // Without a scene there is no tree to walk, so the listener added next stays behind A although
  // its node is drawn on top.
  graph.runningScene = nullptr;
  dispatcher->addEventListenerWithSceneGraphPriority(touchListener("B", false), b->node());
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"A.began", "B.began"}));  // registration order
  graph.runningScene = scene;
  // Nothing is marked dirty again after the scene returns, so the reorder requested by adding B
  // has to stay pending through the dispatch that had no scene.
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"B.began", "A.began"}));
}

TEST_F(EventDispatcherTest, SetPriorityReordersFixedListenersAndRefusesZero) {
  auto* first = keyListener("first");
  dispatcher->addEventListenerWithFixedPriority(first, 1);
  dispatcher->addEventListenerWithFixedPriority(keyListener("second"), 2);
  EXPECT_EQ(pressKey(), (Log{"first", "second"}));
  // Moving from 1 to 3 passes the second listener at 2, and the next dispatch has to show it.
  dispatcher->setPriority(first, 3);
  EXPECT_EQ(pressKey(), (Log{"second", "first"}));
  // A fixed listener cannot take 0, so the call leaves the priority at 3 and the order as it was.
  dispatcher->setPriority(first, 0);
  EXPECT_EQ(first->getFixedPriority(), 3);
  EXPECT_EQ(pressKey(), (Log{"second", "first"}));
}

// ---------------------------------------------------------------------------------------------
// Touches: claiming and swallowing
// ---------------------------------------------------------------------------------------------

TEST_F(EventDispatcherTest, OnlyTheListenersThatClaimedATouchHearItsMovesAndEnd) {
  // The return value of onTouchBegan decides: this listener stores the touch in its claim list and
  // the other one does not.
  auto* claiming = touchListener("claiming", true);
  dispatcher->addEventListenerWithFixedPriority(claiming, 1);
  dispatcher->addEventListenerWithFixedPriority(touchListener("declining", false), 2);

  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"claiming.began", "declining.began"}));
  EXPECT_EQ(claiming->getClaimedTouches(), (std::vector<Touch*>{&touch0}));
  EXPECT_EQ(touch(MOVED, {&touch0}), (Log{"claiming.moved"}));
  EXPECT_EQ(touch(ENDED, {&touch0}), (Log{"claiming.ended"}));
  EXPECT_TRUE(claiming->getClaimedTouches().empty());
  // The end of the touch removed the claim, so a further move of the same touch finds no listener.
  EXPECT_TRUE(touch(MOVED, {&touch0}).empty());
}

TEST_F(EventDispatcherTest, ASwallowingClaimWithholdsTheTouchFromEveryLaterListener) {
  // The first flag claims and the second swallows. Both are needed here: the touch is taken out
  // for the later listeners of both kinds, on the move as well as at the start.
  dispatcher->addEventListenerWithFixedPriority(touchListener("first", true, true), 1);
  dispatcher->addEventListenerWithFixedPriority(touchListener("second", true), 2);
  dispatcher->addEventListenerWithFixedPriority(touchesListener("all"), 3);
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"first.began"}));
  EXPECT_EQ(touch(MOVED, {&touch0}), (Log{"first.moved"}));
}

TEST_F(EventDispatcherTest, WithoutSwallowingEveryListenerMayClaimAndAllAtOnceListenersStillHear) {
  dispatcher->addEventListenerWithFixedPriority(touchListener("first", true), 1);
  dispatcher->addEventListenerWithFixedPriority(touchListener("second", true), 2);
  dispatcher->addEventListenerWithFixedPriority(touchesListener("all"), 3);
  // Sets the ID that appears in the all-at-once log lines; the coordinates play no part.
  touch0.setTouchInfo(0, 0, 0);
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"first.began", "second.began", "all.began:0"}));
  EXPECT_EQ(touch(ENDED, {&touch0}), (Log{"first.ended", "second.ended", "all.ended:0"}));
}

TEST_F(EventDispatcherTest, AllAtOnceListenersGetTheTouchesNobodySwallowed) {
  // The swallowing listener claims only touch 1.
  auto* picky = EventListenerTouchOneByOne::create();
  picky->setSwallowTouches(true);
  // Logs nothing itself, so the log shows just what is left for the other listener: touch 0 alone.
  picky->onTouchBegan = [](Touch* touch, Event*) { return touch->getID() == 1; };
  dispatcher->addEventListenerWithFixedPriority(picky, -1);
  dispatcher->addEventListenerWithFixedPriority(touchesListener("all"), 1);
  touch0.setTouchInfo(0, 0, 0);
  touch1.setTouchInfo(1, 0, 0);
  EXPECT_EQ(touch(BEGAN, {&touch0, &touch1}), (Log{"all.began:0"}));
  // The touches come in the opposite order here. The claimed one is found by identity and not by
  // its place in the event.
  EXPECT_EQ(touch(MOVED, {&touch1, &touch0}), (Log{"all.moved:0"}));
}

TEST_F(EventDispatcherTest, OnlyOneByOneListenersStopAtTheFirstSwallowingClaim) {
  // Asking to swallow has no effect without a claim, so the touch goes on to the second listener,
  // which stops it.
  dispatcher->addEventListenerWithFixedPriority(touchListener("declining", false, true), 1);
  dispatcher->addEventListenerWithFixedPriority(touchListener("claiming", true, true), 2);
  dispatcher->addEventListenerWithFixedPriority(touchListener("late", true), 3);
  // Each touch runs through the listeners before the next one starts: declining and claiming for
  // touch0, then both again for touch1.
  EXPECT_EQ(touch(BEGAN, {&touch0, &touch1}),
            (Log{"declining.began", "claiming.began", "declining.began", "claiming.began"}));
}

TEST_F(EventDispatcherTest, StoppingATouchEventSkipsEveryLaterListener) {
  auto* stopper = EventListenerTouchOneByOne::create();
  stopper->onTouchBegan = [this](Touch*, Event* event) {
    log.push_back("stopper");
    // Stopping ends more than the current touch: touch1 is in the same event and is not offered
    // even to this listener, so the log has a single line.
    event->stopPropagation();
    return false;
  };
  dispatcher->addEventListenerWithFixedPriority(stopper, 1);
  dispatcher->addEventListenerWithFixedPriority(touchListener("later", true), 2);
  dispatcher->addEventListenerWithFixedPriority(touchesListener("all"), 3);
  EXPECT_EQ(touch(BEGAN, {&touch0, &touch1}), (Log{"stopper"}));
}

TEST_F(EventDispatcherTest, TheCurrentTargetIsTheListenersNode) {
  FakeNode* a = tree.add(scene, "A");
  std::vector<gx::Node*> targets;
  auto* bound = EventListenerTouchOneByOne::create();
  bound->onTouchBegan = [&targets](Touch*, Event* event) {
    targets.push_back(event->getCurrentTarget());
    return false;
  };
  // The clone has to be made to register the same callback twice, since one listener can be
  // registered once. Both copies append to the same targets vector.
  auto* fixed = bound->clone();
  dispatcher->addEventListenerWithSceneGraphPriority(bound, a->node());
  dispatcher->addEventListenerWithFixedPriority(fixed, 1);
  touch(BEGAN, {&touch0});
  // The node listener runs before the positive fixed one, so the node comes first. A fixed
  // listener has no node and sees null, not the previous listener's target.
  EXPECT_EQ(targets, (std::vector<gx::Node*>{a->node(), nullptr}));
}

// ---------------------------------------------------------------------------------------------
// Changes during a delivery
// ---------------------------------------------------------------------------------------------

TEST_F(EventDispatcherTest, ListenersAddedDuringADeliveryWaitForItsEnd) {
  auto* adder = touchListener("adder", false);
  adder->onTouchBegan = [this](Touch*, Event*) {
    log.push_back("adder");
    // The size check keeps the second dispatch from adding another listener. In that dispatch
    // "added.began" is logged first, so the size is already 2 when this line runs. Priority -10
    // would put the new listener in front, which shows that it really waited in the first one.
    if (log.size() == 1) dispatcher->addEventListenerWithFixedPriority(touchListener("added", false), -10);
    return false;
  };
  dispatcher->addEventListenerWithFixedPriority(adder, 1);
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"adder"}));
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"added.began", "adder"}));
}

TEST_F(EventDispatcherTest, ListenersAddedInANestedDeliveryWaitForTheOutermostEnd) {
  auto* outer = touchListener("outer", false);
  bool added = false;
  outer->onTouchBegan = [this, &added](Touch*, Event*) {
    log.push_back("outer");
    // The callback runs again in the second touch dispatch, and the flag keeps it from adding the
    // listeners twice.
    if (added) return false;
    added = true;
    // A touch listener behind this one and a key listener, then a nested key delivery: neither
    // may join before the outer touch delivery has ended.
    dispatcher->addEventListenerWithFixedPriority(touchListener("addedTouch", false), 2);
    dispatcher->addEventListenerWithFixedPriority(keyListener("addedKey"), 1);
    gx::EventKeyboard key(gx::EventKeyboard::KeyCode::KEY_MENU, true);
    // The nested delivery ends while the touch delivery is still running. If its end let the
    // waiting listeners in, "addedTouch" would already be heard in the first log.
    dispatcher->dispatchEvent(&key);
    return false;
  };
  dispatcher->addEventListenerWithFixedPriority(outer, 1);
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"outer"}));
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"outer", "addedTouch.began"}));
  EXPECT_EQ(pressKey(), (Log{"addedKey"}));
}

TEST_F(EventDispatcherTest, AListenerRemovedDuringADeliveryIsSkippedAndReleasedAtItsEnd) {
  auto* victim = touchListener("victim", false);
  victim->retain();  // the test's own reference, to watch the dispatcher's go
  auto* remover = touchListener("remover", false);
  remover->onTouchBegan = [this, victim](Touch*, Event*) {
    log.push_back("remover");
    // The removal unregisters the victim at once, so its turn is skipped, but the list keeps its
    // reference because the delivery is still walking it. That leaves 2 references here: the
    // test's and the dispatcher's.
    dispatcher->removeEventListener(victim);
    EXPECT_EQ(victim->getReferenceCount(), 2u) << "released before the delivery ended";
    return false;
  };
  dispatcher->addEventListenerWithFixedPriority(remover, 1);
  dispatcher->addEventListenerWithFixedPriority(victim, 2);
  // Drops the references from create(), without which the counts below would be one higher.
  drainPool();

  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"remover"}));
  EXPECT_FALSE(victim->isRegistered());
  EXPECT_EQ(victim->getReferenceCount(), 1u);
  victim->release();
}

TEST_F(EventDispatcherTest, AListenerOfAnotherKindRemovedDuringADeliveryIsReleasedAfterItsNextEvent) {
  auto* keys = keyListener("keys");
  keys->retain();
  auto* remover = touchListener("remover", false);
  remover->onTouchBegan = [this, keys](Touch*, Event*) {
    dispatcher->removeEventListener(keys);
    return false;
  };
  dispatcher->addEventListenerWithFixedPriority(remover, 1);
  dispatcher->addEventListenerWithFixedPriority(keys, 1);
  drainPool();

  // This delivery sweeps the list of touch listeners. The key listener sits in another list, so
  // its reference stays until that list has had a delivery.
  touch(BEGAN, {&touch0});
  EXPECT_EQ(keys->getReferenceCount(), 2u);  // still in its list, unregistered
  EXPECT_TRUE(pressKey().empty());           // skipped
  EXPECT_EQ(keys->getReferenceCount(), 1u);  // swept after its own kind's delivery
  keys->release();
}

TEST_F(EventDispatcherTest, AListenerMayRemoveItselfAndBeDestroyedAfterTheDelivery) {
  auto* self = EventListenerTouchOneByOne::create();
  self->onTouchBegan = [this, self](Touch*, Event*) {
    log.push_back("self");
    // After the pool is drained the dispatcher holds the last reference. Releasing it here would
    // destroy the listener, and with it the lambda that is still executing, so the release has to
    // wait for the end of the delivery.
    dispatcher->removeEventListener(self);
    return true;
  };
  dispatcher->addEventListenerWithFixedPriority(self, 1);
  drainPool();
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"self"}));  // the sanitizer watches the release
  EXPECT_TRUE(touch(BEGAN, {&touch0}).empty());
}

TEST_F(EventDispatcherTest, RemovingANodeTakesItsPendingListenersOut) {
  FakeNode* a = tree.add(scene, "A");
  auto* pending = touchListener("pending", false);
  pending->retain();
  auto* adder = touchListener("adder", false);
  adder->onTouchBegan = [this, a, pending](Touch*, Event*) {
    // The listener goes into the waiting queue because a delivery is running. The removal in the
    // next line has to search that queue too, or the listener would later join with a pointer to a
    // dead node.
    dispatcher->addEventListenerWithSceneGraphPriority(pending, a->node());
    dispatcher->removeEventListenersForTarget(a->node());  // the node is about to die
    return false;
  };
  dispatcher->addEventListenerWithFixedPriority(adder, 1);
  drainPool();

  touch(BEGAN, {&touch0});
  EXPECT_FALSE(pending->isRegistered());
  EXPECT_EQ(pending->getAssociatedNode(), nullptr);
  // The test's own reference is the one left, so the queue has given up its reference.
  EXPECT_EQ(pending->getReferenceCount(), 1u);
  // The adder logs nothing, so an empty log means that the pending listener did not join
  // afterwards.
  EXPECT_EQ(touch(BEGAN, {&touch0}), Log{});
  pending->release();
}

// ---------------------------------------------------------------------------------------------
// Pausing, removing
// ---------------------------------------------------------------------------------------------

TEST_F(EventDispatcherTest, NodeListenersFollowTheirNodesRunningAndPausedState) {
  FakeNode* parent = tree.add(scene, "parent");
  FakeNode* child = tree.add(parent, "child");
  // Set before registering, because the listeners take over the running state of their nodes when
  // they are added.
  parent->running = false;
  child->running = false;
  dispatcher->addEventListenerWithSceneGraphPriority(touchListener("parent", false), parent->node());
  dispatcher->addEventListenerWithSceneGraphPriority(touchListener("child", false), child->node());
  EXPECT_TRUE(touch(BEGAN, {&touch0}).empty());  // paused until the nodes run

  // The recursive call resumes the child too. The child is drawn after its parent, so it hears the
  // touch first.
  dispatcher->resumeEventListenersForTarget(parent->node(), true);
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"child.began", "parent.began"}));
  dispatcher->pauseEventListenersForTarget(parent->node());  // not recursive
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"child.began"}));
  dispatcher->pauseEventListenersForTarget(parent->node(), true);
  EXPECT_TRUE(touch(BEGAN, {&touch0}).empty());
}

TEST_F(EventDispatcherTest, RemovingByTargetTypeAndName) {
  FakeNode* parent = tree.add(scene, "parent");
  FakeNode* child = tree.add(parent, "child");
  dispatcher->addEventListenerWithSceneGraphPriority(touchListener("parent", false), parent->node());
  dispatcher->addEventListenerWithSceneGraphPriority(touchListener("child", false), child->node());
  dispatcher->removeEventListenersForTarget(parent->node());
  EXPECT_EQ(touch(BEGAN, {&touch0}), (Log{"child.began"}));
  // Puts the parent's listener back so that the recursive removal has one listener on each level
  // to take out.
  dispatcher->addEventListenerWithSceneGraphPriority(touchListener("parent", false), parent->node());
  dispatcher->removeEventListenersForTarget(parent->node(), true);
  EXPECT_TRUE(touch(BEGAN, {&touch0}).empty());

  dispatcher->addEventListenerWithFixedPriority(keyListener("key"), 1);
  dispatcher->removeEventListenersForType(EventListener::Type::FOCUS);  // does nothing
  EXPECT_EQ(pressKey(), (Log{"key"}));
  dispatcher->removeEventListenersForType(EventListener::Type::KEYBOARD);
  EXPECT_TRUE(pressKey().empty());

  int heard = 0;
  dispatcher->addCustomEventListener("ping", [&heard](gx::EventCustom*) { ++heard; });
  dispatcher->dispatchCustomEvent("ping");
  // The second dispatch of the same name finds no listener, so the counter stays at 1.
  dispatcher->removeCustomEventListeners("ping");
  dispatcher->dispatchCustomEvent("ping");
  EXPECT_EQ(heard, 1);
}

TEST_F(EventDispatcherTest, RemoveAllKeepsTheEnginesOwnListenersUntilTheDispatcherDies) {
  // The event name is what tells the two listeners apart: both are custom, have the same priority
  // and do nothing when called.
  auto* foreground = gx::EventListenerCustom::create("event_come_to_foreground", [](gx::EventCustom*) {});
  auto* game = gx::EventListenerCustom::create("game", [](gx::EventCustom*) {});
  foreground->retain();
  game->retain();
  dispatcher->addEventListenerWithFixedPriority(foreground, 1);
  dispatcher->addEventListenerWithFixedPriority(game, 1);
  drainPool();

  dispatcher->removeAllEventListeners();
  EXPECT_TRUE(foreground->isRegistered());
  EXPECT_FALSE(game->isRegistered());
  // The dispatcher's reference is gone and the pool was drained, which leaves the test's own.
  EXPECT_EQ(game->getReferenceCount(), 1u);

  // The dispatcher is released early because the kept listener loses its reference only with it.
  // The new one below gives TearDown something to release.
  dispatcher->release();
  drainPool();
  dispatcher = new EventDispatcher();
  EXPECT_EQ(foreground->getReferenceCount(), 1u);
  foreground->release();
  game->release();
}

// ---------------------------------------------------------------------------------------------
// What is refused
// ---------------------------------------------------------------------------------------------

TEST_F(EventDispatcherTest, UnavailableDuplicateAndMisfiledListenersAreRefused) {
  auto* noBegan = EventListenerTouchOneByOne::create();  // lacks onTouchBegan
  dispatcher->addEventListenerWithFixedPriority(noBegan, 1);
  EXPECT_FALSE(noBegan->isRegistered());
  // The one reference is the pool's, so the refused listener was not retained.
  EXPECT_EQ(noBegan->getReferenceCount(), 1u);

  auto* once = keyListener("once");
  dispatcher->addEventListenerWithFixedPriority(once, 1);
  // The second registration is ignored. If it were accepted, one key press would log "once" twice.
  dispatcher->addEventListenerWithFixedPriority(once, 2);  // already registered
  EXPECT_EQ(pressKey(), (Log{"once"}));

  auto* zero = keyListener("zero");
  dispatcher->addEventListenerWithFixedPriority(zero, 0);  // 0 means "ordered by node"
  auto* nodeless = keyListener("nodeless");
  dispatcher->addEventListenerWithSceneGraphPriority(nodeless, nullptr);
  EXPECT_FALSE(zero->isRegistered());
  EXPECT_FALSE(nodeless->isRegistered());
  EXPECT_EQ(pressKey(), (Log{"once"}));

  // The script binding passes an empty callback: the listener comes back unregistered.
  gx::EventListenerCustom* custom = dispatcher->addCustomEventListener("x", nullptr);
  ASSERT_NE(custom, nullptr);
  EXPECT_FALSE(custom->checkAvailable());
  EXPECT_FALSE(custom->isRegistered());
}

TEST_F(EventDispatcherTest, ADisabledDispatcherDeliversNothing) {
  dispatcher->addEventListenerWithFixedPriority(keyListener("key"), 1);
  // Disabling does not remove anything: the listener is heard again below without a new
  // registration.
  dispatcher->setEnabled(false);
  EXPECT_TRUE(pressKey().empty());
  dispatcher->setEnabled(true);
  EXPECT_EQ(pressKey(), (Log{"key"}));
}

TEST_F(EventDispatcherTest, CustomEventsNamedLikeOtherKindsReachNoOtherKindsCallback) {
  dispatcher->addEventListenerWithFixedPriority(touchListener("touch"), 1);
  dispatcher->addEventListenerWithFixedPriority(keyListener("key"), 1);
  auto* mouse = gx::EventListenerMouse::create();
  mouse->onMouseDown = [this](Event*) { log.push_back("mouse"); };
  dispatcher->addEventListenerWithFixedPriority(mouse, 1);

  // A custom event is addressed by its name, and these names equal the IDs under which the other
  // kinds are filed. If one were delivered there, a touch, key or mouse listener would be handed
  // an event of the wrong type.
  for (const std::string& name :
       {gx::EventListenerTouchOneByOne::LISTENER_ID, gx::EventListenerKeyboard::LISTENER_ID,
        gx::EventListenerMouse::LISTENER_ID}) {
    log.clear();
    dispatcher->dispatchCustomEvent(name);
    EXPECT_TRUE(log.empty()) << name;
  }
}

// ---------------------------------------------------------------------------------------------
// Stopping a reused event
// ---------------------------------------------------------------------------------------------

TEST_F(EventDispatcherTest, AStoppedEventStartsItsNextDispatchUnstopped) {
  // The director reuses one event object for its per-frame notifications.
  gx::EventCustom afterUpdate("director_after_update");
  // Captured by reference, so changing it between the two dispatches makes the first listener stop
  // the event in frame 0 and let it pass in frame 1.
  int frame = 0;
  Log heard;
  auto* first = gx::EventListenerCustom::create("director_after_update", [&](gx::EventCustom* event) {
    heard.push_back("first");
    if (frame == 0) event->stopPropagation();
  });
  auto* second = gx::EventListenerCustom::create("director_after_update",
                                                 [&](gx::EventCustom*) { heard.push_back("second"); });
  dispatcher->addEventListenerWithFixedPriority(first, 1);
  dispatcher->addEventListenerWithFixedPriority(second, 2);

  dispatcher->dispatchEvent(&afterUpdate);
  // The stopped state outlasts the dispatch, so the caller can read it. The next dispatch has to
  // reset it, or the second listener would stay silent in frame 1 too.
  EXPECT_TRUE(afterUpdate.isStopped());
  frame = 1;
  dispatcher->dispatchEvent(&afterUpdate);
  EXPECT_EQ(heard, (Log{"first", "first", "second"}));
}

// ---------------------------------------------------------------------------------------------
// Listener kinds
// ---------------------------------------------------------------------------------------------

TEST_F(EventDispatcherTest, EachKindUnpacksItsEventForItsOwnCallbacks) {
  auto* keys = gx::EventListenerKeyboard::create();
  keys->onKeyPressed = [this](gx::EventKeyboard::KeyCode code, Event*) {
    log.push_back("pressed" + std::to_string(static_cast<int>(code)));
  };
  keys->onKeyReleased = [this](gx::EventKeyboard::KeyCode code, Event*) {
    log.push_back("released" + std::to_string(static_cast<int>(code)));
  };
  dispatcher->addEventListenerWithFixedPriority(keys, 1);

  auto* mouse = gx::EventListenerMouse::create();
  mouse->onMouseDown = [this](Event*) { log.push_back("down"); };
  mouse->onMouseUp = [this](Event*) { log.push_back("up"); };
  mouse->onMouseMove = [this](Event*) { log.push_back("move"); };
  mouse->onMouseScroll = [this](Event*) { log.push_back("scroll"); };
  dispatcher->addEventListenerWithFixedPriority(mouse, 1);

  // The casts to int keep the log text short: x = 1.0 and z = -1.0 give "acc1-1".
  auto* acceleration = gx::EventListenerAcceleration::create([this](gx::Acceleration* acc, Event*) {
    log.push_back("acc" + std::to_string(static_cast<int>(acc->x)) +
                  std::to_string(static_cast<int>(acc->z)));
  });
  dispatcher->addEventListenerWithFixedPriority(acceleration, 1);

  auto* focus = gx::EventListenerFocus::create();
  // Made-up addresses that stand for two widgets. They are compared and not dereferenced, so no
  // widget has to exist.
  auto* widgetA = reinterpret_cast<gx::ui::Widget*>(0x10);
  auto* widgetB = reinterpret_cast<gx::ui::Widget*>(0x20);
  focus->onFocusChanged = [&](gx::ui::Widget* lost, gx::ui::Widget* got) {
    log.push_back(std::string("focus") + (lost == widgetA ? "A" : "?") + (got == widgetB ? "B" : "?"));
  };
  dispatcher->addEventListenerWithFixedPriority(focus, 1);

  gx::EventKeyboard pressed(gx::EventKeyboard::KeyCode::KEY_DPAD_UP, true);
  gx::EventKeyboard released(gx::EventKeyboard::KeyCode::KEY_BACK, false);
  dispatcher->dispatchEvent(&pressed);
  dispatcher->dispatchEvent(&released);
  // Five events but four log lines: MOUSE_NONE has no callback and must not fall into one of the
  // others.
  for (auto type : {gx::EventMouse::MouseEventType::MOUSE_NONE, gx::EventMouse::MouseEventType::MOUSE_DOWN,
                    gx::EventMouse::MouseEventType::MOUSE_UP, gx::EventMouse::MouseEventType::MOUSE_MOVE,
                    gx::EventMouse::MouseEventType::MOUSE_SCROLL}) {
    gx::EventMouse event(type);
    dispatcher->dispatchEvent(&event);
  }
  gx::Acceleration reading;
  reading.x = 1.0;
  reading.z = -1.0;
  gx::EventAcceleration accEvent(reading);
  dispatcher->dispatchEvent(&accEvent);
  gx::EventFocus focusEvent(widgetA, widgetB);  // A loses focus, B gets it
  dispatcher->dispatchEvent(&focusEvent);

  // The numbers are the enum values of KEY_DPAD_UP and KEY_BACK, so this line also fails when a
  // key code is renumbered.
  EXPECT_EQ(log, (Log{"pressed161", "released7", "down", "up", "move", "scroll", "acc1-1", "focusAB"}));
}

TEST_F(EventDispatcherTest, ACloneIsUnregisteredWithTheSameCallbacksClaimsAndSwallowing) {
  auto* original = touchListener("original", true, true);
  dispatcher->addEventListenerWithFixedPriority(original, 1);
  // Both touches are claimed. Swallowing keeps them from later listeners but not from being
  // claimed one after the other here.
  touch(BEGAN, {&touch0, &touch1});
  ASSERT_EQ(original->getClaimedTouches().size(), 2u);

  EventListenerTouchOneByOne* copy = original->clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->isRegistered());
  // A clone starts paused like any unregistered listener here, while its enabled flag is on; the
  // registration below makes it hear events.
  EXPECT_TRUE(copy->isPaused());
  EXPECT_TRUE(copy->isEnabled());
  EXPECT_TRUE(copy->isSwallowTouches());
  EXPECT_EQ(copy->getClaimedTouches(), original->getClaimedTouches());
  // With the original gone, the line logged below can come only from the copy. It still reads
  // "original" because the callbacks were copied with the name they captured.
  dispatcher->removeEventListener(original);
  dispatcher->addEventListenerWithFixedPriority(copy, 1);
  EXPECT_EQ(touch(ENDED, {&touch0}), (Log{"original.ended"}));  // the clone holds the claim
}

TEST_F(EventDispatcherTest, DisabledListenersAreSkipped) {
  auto* key = keyListener("key");
  dispatcher->addEventListenerWithFixedPriority(key, 1);
  // The switch sits on the listener itself. It stays registered, so enabling it again is enough.
  key->setEnabled(false);
  EXPECT_TRUE(pressKey().empty());
  key->setEnabled(true);
  EXPECT_EQ(pressKey(), (Log{"key"}));
}

// ---------------------------------------------------------------------------------------------
// Touch and mouse points
// ---------------------------------------------------------------------------------------------

// A conversion that is not affine, so "difference of converted points" and "converted
// difference" differ.
gx::Vec2 squareY(const gx::Vec2& point) {
  return gx::Vec2(point.x, point.y * point.y);
}

TEST(TouchTest, PointsStartPreviousAndConvertedDelta) {
  // The converter is global, so it has to be reset before the test ends, or later tests would read
  // squared coordinates.
  gx::setViewToGLConverter(&squareY);
  Touch touch;
  // The first call sets the start, previous and current points alike. The second moves the current
  // point into the previous one and leaves the start alone.
  touch.setTouchInfo(3, 1.0f, 2.0f);
  EXPECT_EQ(touch.getID(), 3);
  EXPECT_EQ(touch.getStartLocationInView(), gx::Vec2(1.0f, 2.0f));
  EXPECT_EQ(touch.getPreviousLocationInView(), gx::Vec2(1.0f, 2.0f));
  touch.setTouchInfo(3, 4.0f, 3.0f);
  EXPECT_EQ(touch.getStartLocationInView(), gx::Vec2(1.0f, 2.0f));
  EXPECT_EQ(touch.getPreviousLocationInView(), gx::Vec2(1.0f, 2.0f));
  EXPECT_EQ(touch.getLocation(), gx::Vec2(4.0f, 9.0f));
  // Converting the raw difference (3, 1) would give (3, 1), so the expected 5 shows that the
  // points are converted before they are subtracted.
  EXPECT_EQ(touch.getDelta(), gx::Vec2(3.0f, 5.0f));  // (4,9) - (1,4)
  gx::setViewToGLConverter(nullptr);
  // Without a converter the point comes back as it was given.
  EXPECT_EQ(touch.getLocation(), gx::Vec2(4.0f, 3.0f));
}

TEST(EventMouseTest, CursorPositionCapturesTheStartOnceAndDeltaUsesConvertedPoints) {
  gx::setViewToGLConverter(&squareY);
  gx::EventMouse event(gx::EventMouse::MouseEventType::MOUSE_MOVE);
  EXPECT_EQ(event.getMouseButton(), -1);
  // The first position becomes the start, but the previous point stays at (0, 0). A touch differs
  // here: its first point also counts as the previous one.
  event.setCursorPosition(2.0f, 3.0f);
  EXPECT_EQ(event.getLocationInView(), gx::Vec2(2.0f, 3.0f));
  EXPECT_EQ(event.getStartLocationInView(), gx::Vec2(2.0f, 3.0f));
  EXPECT_EQ(event.getPreviousLocationInView(), gx::Vec2(0.0f, 0.0f));
  event.setCursorPosition(5.0f, 4.0f);
  EXPECT_EQ(event.getStartLocationInView(), gx::Vec2(2.0f, 3.0f));
  EXPECT_EQ(event.getPreviousLocationInView(), gx::Vec2(2.0f, 3.0f));
  EXPECT_EQ(event.getCursorX(), 5.0f);
  // As with touches, subtracting first would give y = 1 instead of 7.
  EXPECT_EQ(event.getDelta(), gx::Vec2(3.0f, 7.0f));  // (5,16) - (2,9)
  // Resets the shared converter for the tests that follow.
  gx::setViewToGLConverter(nullptr);
}

}  // namespace
