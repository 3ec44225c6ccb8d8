// The instant actions: when their one effect happens, what it is, and the call-function
// script event.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/ActionTransform.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/ScriptSupport.h"
#include "support/SceneHarness.h"
#include "unit/2d/ActionTestSupport.h"

using gx::CallFunc;
using gx::CallFuncN;
using gx::Node;
using gx::Sequence;
using gx::Vec2;
using gxtest::ActionTest;

namespace {

using gxtest::kEnd;

// Records the call-function events the engine sends: the action and the node of each.
class CallFuncEventEngine : public gx::ScriptEngineProtocol {
 public:
  gx::ScriptType getScriptType() override { return gx::kScriptTypeLUA; }
  void removeScriptObjectByObject(gx::Ref*) override {}
  void removeScriptHandler(int) override {}
  int reallocateScriptHandler(int handler) override { return handler; }
  int executeString(const char*) override { return 0; }
  int executeScriptFile(const char*) override { return 0; }
  int executeGlobalFunction(const char*) override { return 0; }
  bool handleAssert(const char*) override { return false; }
  bool parseConfig(ConfigType, const std::string&) override { return false; }
  // Keeps the two raw pointers of a call-function event in arrival order and ignores the other
  // kinds. The pointers are only compared, so the record takes no reference to the action or the
  // node.
  int sendEvent(gx::ScriptEvent* event) override {
    if (event->kind == gx::SCRIPT_EVENT_CALL_FUNC) {
      auto* data = static_cast<gx::ObjectEventData*>(event->data);
      events.push_back({data->object, data->payload});
    }
    return 0;
  }
  std::vector<std::pair<void*, void*>> events;
};

// The selector form: only subclasses set one.
class Counter : public gx::Ref {
 public:
  void hit() { ++hits; }
  void hitWith(Node* node) { nodes.push_back(node); }
  int hits = 0;
  std::vector<Node*> nodes;
};

// Holds a function and a selector at once, so a test can tell which of the two the action calls.
class SelectorCall : public CallFunc {
 public:
  static SelectorCall* create(Counter* counter, const std::function<void()>& function) {
    auto* action = new SelectorCall();
    action->initWithFunction(function);
    action->initWithTarget(counter);
    // The cast turns a Counter member into the engine's general selector type. Calling through it
    // is valid only while the callback target really is a Counter, so the target and the selector
    // have to be set as a pair.
    action->_callFunc = static_cast<gx::SEL_CallFunc>(&Counter::hit);
    // The pool takes over the creation reference; the caller gets a pointer it does not own.
    action->autorelease();
    return action;
  }
};

// The form that passes the node: it sets no function, and its selector receives the node the
// action runs on.
class SelectorCallN : public CallFuncN {
 public:
  static SelectorCallN* create(Counter* counter) {
    auto* action = new SelectorCallN();
    action->initWithTarget(counter);
    action->_callFuncN = static_cast<gx::SEL_CallFuncN>(&Counter::hitWith);
    action->autorelease();
    return action;
  }
};

}  // namespace

TEST_F(ActionTest, ASelectorReplacesTheFunctionAndItsCopiesCallItToo) {
  auto* counter = new Counter();
  int functionCalls = 0;
  auto* call = SelectorCall::create(counter, [&functionCalls] { ++functionCalls; });
  EXPECT_EQ(call->getTargetCallback(), counter);
  // The original and its clone each call hit once, which makes 2. The function count stays 0 for
  // both, so the clone carries the selector and the target along and prefers them just as the
  // original does.
  run(call);
  run(call->clone());
  run(SelectorCallN::create(counter));
  frames({0});
  EXPECT_EQ(counter->hits, 2);
  EXPECT_EQ(functionCalls, 0);
  EXPECT_EQ(counter->nodes, std::vector<Node*>{node_});
  counter->release();  // the actions still hold it until the pool drains
}

TEST_F(ActionTest, ACallFuncRunsOnceAtTheNextUpdateAndWaitsWhileItsNodeIsNotRunning) {
  int calls = 0;
  // Started through the node itself, so the action follows the node's running state. Actions
  // started with run() advance in the other tests without an onEnter.
  node_->runAction(CallFunc::create([&calls] { ++calls; }));  // paused: the node is not running
  frames({0.1f});
  EXPECT_EQ(calls, 0);
  node_->onEnter();
  EXPECT_EQ(calls, 0);  // starting does nothing by itself
  // The second step is there to show that the call is not repeated once the action is done.
  frames({0.1f, 0.1f});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(running(), 0);
  node_->onExit();
}

TEST_F(ActionTest, ACallFuncNAfterAMoveGetsTheNodeWhereTheMoveEnded) {
  std::vector<Vec2> seen;
  run(Sequence::create(gx::MoveBy::create(1, Vec2(30, 40)),
                       CallFuncN::create([&seen](Node* node) { seen.push_back(node->getPosition()); }),
                       kEnd));
  // The first step starts the clock and the second brings the move to its half, so nothing has
  // been called yet. The two steps after it take the time to 1.5 s, past the move's 1 s, and the
  // comparison with a one-element vector also demands that the call comes exactly once.
  frames({0, 0.5f});
  EXPECT_TRUE(seen.empty());
  frames({0.5f, 0.5f});
  EXPECT_EQ(seen, std::vector<Vec2>{Vec2(30, 40)});
}

TEST_F(ActionTest, CallFuncCopiesCallTheSameFunctionAndAnEmptyOneDoesNothing) {
  int calls = 0;
  auto* call = CallFunc::create([&calls] { ++calls; });
  // The original is never run, so the count of 2 comes from the copies alone. Reversing a call
  // does not undo it: the reverse makes the same call. The casts give both elements the one type a
  // braced list needs.
  for (gx::Action* copy :
       {static_cast<gx::Action*>(call->clone()), static_cast<gx::Action*>(call->reverse())}) {
    run(copy);
  }
  // An action with an empty function must still finish; otherwise running() below would not be 0.
  run(CallFunc::create(nullptr));
  run(CallFuncN::create(nullptr));
  frames({0});
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(running(), 0);
}

TEST_F(ActionTest, CallFunctionActionsSendTheScriptEventWithTheirTarget) {
  auto* engine = new CallFuncEventEngine();
  gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
  int calls = 0;
  auto* plain = run(CallFunc::create([&calls] { ++calls; }));
  auto* withNode = run(CallFuncN::create([&calls](Node*) { ++calls; }));
  frames({0});
  EXPECT_EQ(calls, 2);  // the native function runs as well
  // Events are expected in the order the actions were added, each pairing the action itself with
  // the node it ran on.
  const std::vector<std::pair<void*, void*>> expected = {{plain, node_}, {withNode, node_}};
  EXPECT_EQ(engine->events, expected);
  // Comes after the last read of engine->events. Left in place, the engine would go on receiving
  // events from the tests that follow.
  gx::ScriptEngineManager::getInstance()->removeScriptEngine();
}

TEST_F(ActionTest, VisibilityActions) {
  // Two toggles cancel out, and a third one in either step would leave the node hidden.
  run(Sequence::create(gx::ToggleVisibility::create(), gx::ToggleVisibility::create(), kEnd));
  frames({0, 0.1f});
  EXPECT_TRUE(node_->isVisible());
  EXPECT_EQ(running(), 0);
  run(gx::Hide::create());
  frames({0});
  EXPECT_FALSE(node_->isVisible());
  // Run while the node is hidden, so that the change made by the reverse can be seen.
  run(gx::Hide::create()->reverse());
  frames({0});
  EXPECT_TRUE(node_->isVisible());
}

TEST_F(ActionTest, RemoveSelfCleansUpOnlyWhenAsked) {
  for (bool cleanup : {false, true}) {
    Node* parent = Node::create();
    parent->addChild(node_);
    // An endless action serves as the marker: it can only disappear through the cleanup. Without
    // cleanup it is the 1 action left after the removal, with cleanup 0 are left.
    run(gx::RepeatForever::create(gx::MoveBy::create(1, Vec2(1, 0))));
    run(gx::RemoveSelf::create(cleanup));
    frames({0});
    EXPECT_EQ(node_->getParent(), nullptr) << cleanup;
    EXPECT_EQ(running(), cleanup ? 0 : 1) << cleanup;
    // After the pass without cleanup the endless move is still running and would spoil the next
    // count.
    manager_->removeAllActions();
  }
}

TEST_F(ActionTest, PlaceAndItsReversePutTheNodeAtThePoint) {
  auto* place = gx::Place::create(Vec2(7, 8));
  // The reverse places the node at the same point; it does not bring back the earlier position.
  run(place->reverse());
  frames({0});
  EXPECT_EQ(node_->getPosition(), Vec2(7, 8));
}

TEST(ActionInstantSpriteTest, FlipsSetTheSpriteAndLeaveOtherNodesAlone) {
  gxtest::SceneHarness engine(16, 16, gxtest::SceneHarness::View::Flat2D);
  ASSERT_TRUE(engine.ok());
  engine.drawFrame();  // the scene runs from the first frame on
  gx::Sprite* sprite = gx::Sprite::create();
  ASSERT_NE(sprite, nullptr);
  engine.scene()->addChild(sprite);
  sprite->runAction(Sequence::create(gx::FlipX::create(true), gx::FlipY::create(true), kEnd));
  engine.drawFrame();
  EXPECT_TRUE(sprite->isFlippedX());
  EXPECT_TRUE(sprite->isFlippedY());
  // Both flags are true at this point, so the reverses have something to clear.
  sprite->runAction(
      Sequence::create(gx::FlipX::create(true)->reverse(), gx::FlipY::create(true)->reverse(), kEnd));
  engine.drawFrame();
  EXPECT_FALSE(sprite->isFlippedX());
  EXPECT_FALSE(sprite->isFlippedY());

  Node* plain = Node::create();
  engine.scene()->addChild(plain);
  // A flip on a node that is not a sprite still finishes and leaves the node's list of actions.
  plain->runAction(gx::FlipX::create(true));
  engine.drawFrame();
  EXPECT_EQ(plain->getNumberOfRunningActions(), 0);
}
