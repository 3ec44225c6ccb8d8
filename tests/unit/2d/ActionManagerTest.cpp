// The action manager's walk under re-entrant changes, pausing, tags; Speed and Follow.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "2d/Action.h"
#include "2d/ActionInterval.h"
#include "2d/ActionManager.h"
#include "2d/ActionTransform.h"
#include "2d/Node.h"
#include "2d/WeakNodePtr.h"
#include "base/Director.h"
#include "unit/2d/NodeTestSupport.h"

using gx::Action;
using gx::ActionManager;
using gx::Node;
using gxtest::Log;
using gxtest::NodeTest;

namespace {

// An action that counts its calls, runs a hook from its step and finishes after a number
// of steps (never when the number is 0). It is timed so Speed can hold it.
class ProbeAction : public gx::FiniteTimeAction {
 public:
  // The probe comes back autoreleased: the pool holds the reference from new until it is cleared,
  // and a manager adds its own. A test that clears the pool after adding its probes makes the
  // manager their only owner, which fixes when the destroy entries can appear.
  static ProbeAction* create(const std::string& name, Log* log, int stepsToFinish = 0) {
    auto* action = new ProbeAction(name, log, stepsToFinish);
    action->autorelease();
    return action;
  }
  // The entry is logged before the hook runs, so whatever the hook destroys in turn is logged
  // after this probe.
  ~ProbeAction() override {
    log_->push_back("destroy " + name_);
    if (onDestroy) onDestroy();
  }

  // A copy gets the name, the log and the step limit, but none of the hooks, the step count or the
  // tag.
  ProbeAction* clone() const override { return create(name_, log_, stepsToFinish_); }
  ProbeAction* reverse() const override { return create(name_ + "-reversed", log_, stepsToFinish_); }
  void startWithTarget(Node* target) override {
    gx::FiniteTimeAction::startWithTarget(target);
    log_->push_back("start " + name_);
  }
  // The count goes up before the hook, so isDone already includes this step. The hook comes last
  // because it may make the manager let go of this very action, and nothing here touches a member
  // after it.
  void step(float dt) override {
    ++steps;
    elapsed += dt;
    log_->push_back("step " + name_);
    if (onStep) onStep();
  }
  // The base class stops the action before the hook runs, so a hook that removes actions meets
  // this one already stopped.
  void stop() override {
    log_->push_back("stop " + name_);
    gx::FiniteTimeAction::stop();
    if (onStop) onStop();
  }
  // A limit of 1 makes the action done after its first step; a limit of 0 fails the first test
  // whatever the count is.
  bool isDone() const override { return stepsToFinish_ > 0 && steps >= stepsToFinish_; }

  int steps = 0;
  float elapsed = 0;
  std::function<void()> onStep;
  std::function<void()> onStop;
  std::function<void()> onDestroy;

 private:
  ProbeAction(std::string name, Log* log, int stepsToFinish)
      : name_(std::move(name)), log_(log), stepsToFinish_(stepsToFinish) {}
  std::string name_;
  Log* log_;
  int stepsToFinish_;
};

// The tests drive a manager of their own by calling update by hand, so each call is exactly one
// frame. Both nodes are retained because several tests clear the autorelease pool, which would
// otherwise take the nodes along with the probes.
class ActionManagerTest : public NodeTest {
 protected:
  void SetUp() override {
    manager_ = new ActionManager();
    node_ = Node::create();
    node_->retain();
    other_ = Node::create();
    other_->retain();
  }
  // The manager goes first, while the fixture still holds both nodes its remaining actions may
  // refer to.
  void TearDown() override {
    manager_->release();
    node_->release();
    other_->release();
    NodeTest::TearDown();
  }
  ActionManager* manager_ = nullptr;
  Node* node_ = nullptr;
  Node* other_ = nullptr;
  Log log_;
};

}  // namespace

TEST_F(ActionManagerTest, ActionStoppingAllActionsOfItsNodeSurvivesItsStepAndIsNeverStopped) {
  auto* killer = ProbeAction::create("killer", &log_);
  auto* victim = ProbeAction::create("victim", &log_);
  auto* onOther = ProbeAction::create("other", &log_);
  // The hook runs inside update, while the manager is walking this node's actions, so the removal
  // hits both the action being stepped and the one due next.
  killer->onStep = [this] { manager_->removeAllActionsFromTarget(node_); };
  manager_->addAction(killer, node_, false);
  manager_->addAction(victim, node_, false);
  manager_->addAction(onOther, other_, false);
  gx::PoolManager::getInstance()->getCurrentPool()->clear();  // only the manager holds them now

  // Adding the probes logged a start for each of them; clearing here leaves only what the frame
  // itself does.
  log_.clear();
  manager_->update(0.1f);
  // The killer ran and was let go after its step; the victim never ran; the other node ran.
  EXPECT_EQ(log_, (Log{"step killer", "step other"}));
  // The two stopped actions die with the frame, in the order they were let go.
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  // The victim goes first because the removal drops it at once, while the killer is kept until its
  // step has returned. There is no stop entry: removing an action does not stop it, only finishing
  // does.
  EXPECT_EQ(log_, (Log{"step killer", "step other", "destroy victim", "destroy killer"}));
  EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(node_), 0);

  log_.clear();
  manager_->update(0.1f);
  EXPECT_EQ(log_, (Log{"step other"}));
}

// The step removes its own action, which leaves the node without any in the middle of the walk,
// and then files a new one under the same node. Dropping the node's entry as soon as it is empty
// would lose the new action or leave the walk on freed memory.
TEST_F(ActionManagerTest, TheEmptiedElementSurvivesWhenAStepAddsActions) {
  auto* first = ProbeAction::create("first", &log_);
  first->onStep = [this] {
    manager_->removeAllActionsFromTarget(node_);
    manager_->addAction(ProbeAction::create("late", &log_), node_, false);
  };
  manager_->addAction(first, node_, false);
  log_.clear();
  manager_->update(0.1f);
  EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(node_), 1);
  EXPECT_NE(std::find(log_.begin(), log_.end(), "step late"), log_.end());  // stepped this frame
}

// With a, b, c in order and the walk at index 1, removing a moves b to 0 and c to 1. A walk that
// simply went on to index 2 would miss c, so the position has to move back with the removal.
TEST_F(ActionManagerTest, RemovalBeforeTheCurrentActionDoesNotSkipTheNextOne) {
  auto* a = ProbeAction::create("a", &log_);
  auto* b = ProbeAction::create("b", &log_);
  auto* c = ProbeAction::create("c", &log_);
  b->onStep = [this, a] { manager_->removeAction(a); };
  for (Action* action : {static_cast<Action*>(a), static_cast<Action*>(b), static_cast<Action*>(c)}) {
    manager_->addAction(action, node_, false);
  }
  log_.clear();
  manager_->update(0.1f);
  EXPECT_EQ(log_, (Log{"step a", "step b", "step c"}));
  EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(node_), 2);
}

TEST_F(ActionManagerTest, DoneActionsAreStoppedAndDropped) {
  auto* once = ProbeAction::create("once", &log_, 1);
  manager_->addAction(once, node_, false);
  EXPECT_EQ(once->getTarget(), node_);
  // The manager drops its reference within the frame; this one keeps the action readable for the
  // checks below and is given back at the end.
  once->retain();
  log_.clear();
  manager_->update(0.1f);
  EXPECT_EQ(log_, (Log{"step once", "stop once"}));
  EXPECT_EQ(once->getTarget(), nullptr);
  // Stopping clears the target but leaves the original target, so the action still tells which
  // node it was run on.
  EXPECT_EQ(once->getOriginalTarget(), node_);
  EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(node_), 0);
  once->release();
}

// The hook removes the action while the manager is already finishing it, so two removals meet over
// the one reference the manager holds.
TEST_F(ActionManagerTest, AnActionRemovedDuringItsOwnStopIsReleasedOnce) {
  auto* once = ProbeAction::create("once", &log_, 1);
  once->onStop = [this] { manager_->removeAllActionsFromTarget(node_); };
  manager_->addAction(once, node_, false);
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  log_.clear();
  manager_->update(0.1f);
  // No destroy entry yet: the last release leaves the object to the autorelease pool, and the
  // clear that follows frees it.
  EXPECT_EQ(log_, (Log{"step once", "stop once"}));
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  EXPECT_EQ(log_, (Log{"step once", "stop once", "destroy once"}));
}

// The action is filed under node_ but now names other_ as its original target. Looking it up by
// that target would search a node without actions, and the finished action would stay; it must
// leave the list it was found in.
TEST_F(ActionManagerTest, DoneActionWhoseOriginalTargetChangedStillLeaves) {
  auto* once = ProbeAction::create("once", &log_, 1);
  manager_->addAction(once, node_, false);
  once->setOriginalTarget(other_);
  manager_->update(0.1f);
  EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(node_), 0);
}

TEST_F(ActionManagerTest, PausedTargetsKeepTheirActionsUnstepped) {
  auto* action = ProbeAction::create("a", &log_);
  manager_->addAction(action, node_, true);
  EXPECT_EQ(log_, (Log{"start a"}));  // started at once
  manager_->update(0.1f);
  EXPECT_EQ(action->steps, 0);
  EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(node_), 1);  // counted while paused

  // The paused flag matters when a node gets its first action. Passing false for a node that is
  // already paused does not resume it; only resumeTarget does.
  manager_->addAction(ProbeAction::create("b", &log_), node_, false);  // stays paused
  manager_->update(0.1f);
  EXPECT_EQ(action->steps, 0);

  manager_->resumeTarget(node_);
  manager_->update(0.1f);
  EXPECT_EQ(action->steps, 1);
}

// The second node is paused before the call, so it is not in the result. Handing the result to
// resumeTargets therefore leaves it paused, and only a steps afterwards.
TEST_F(ActionManagerTest, PauseAllRunningActionsReturnsOnlyWhatWasRunning) {
  manager_->addAction(ProbeAction::create("a", &log_), node_, false);
  manager_->addAction(ProbeAction::create("b", &log_), other_, true);
  gx::Vector<Node*> paused = manager_->pauseAllRunningActions();
  ASSERT_EQ(paused.size(), 1);
  EXPECT_EQ(paused.at(0), node_);
  manager_->resumeTargets(paused);
  log_.clear();
  manager_->update(0.1f);
  EXPECT_EQ(log_, (Log{"step a"}));
}

TEST_F(ActionManagerTest, TagsFindAndRemoveActions) {
  auto* untagged = ProbeAction::create("untagged", &log_);
  auto* five = ProbeAction::create("five", &log_);
  five->setTag(5);
  auto* alsoFive = ProbeAction::create("alsoFive", &log_);
  alsoFive->setTag(5);
  for (Action* action :
       {static_cast<Action*>(untagged), static_cast<Action*>(five), static_cast<Action*>(alsoFive)}) {
    manager_->addAction(action, node_, false);
  }
  // An action that was given no tag carries INVALID_TAG, and a lookup by that value finds it like
  // one by any other tag.
  EXPECT_EQ(manager_->getActionByTag(Action::INVALID_TAG, node_), untagged);
  // Two actions have tag 5; the lookup returns the one added first.
  EXPECT_EQ(manager_->getActionByTag(5, node_), five);

  five->setOriginalTarget(other_);  // filed under node_, but no longer its own
  // Three actions become two: five is passed over because its original target is another node, so
  // alsoFive, the next one with the tag, is removed, and the lookup still finds five.
  manager_->removeActionByTag(5, node_);
  EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(node_), 2);
  EXPECT_EQ(manager_->getActionByTag(5, node_), five);

  five->setOriginalTarget(node_);
  // With its original target restored, five is removed by its tag, which leaves only the untagged
  // action for the call with INVALID_TAG.
  manager_->removeAllActionsByTag(5, node_);
  EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(node_), 1);
  manager_->removeAllActionsByTag(Action::INVALID_TAG, node_);
  EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(node_), 0);
}

TEST_F(ActionManagerTest, NullArgumentsAreRefused) {
  manager_->addAction(nullptr, node_, false);
  manager_->addAction(ProbeAction::create("a", &log_), nullptr, false);
  manager_->removeAction(nullptr);
  manager_->removeAllActionsFromTarget(nullptr);
  EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(node_), 0);
}

// Where last releases free at once (the director's end), letting an action go may run a
// destructor that empties another target, the one the removal would visit next.
TEST_F(ActionManagerTest, RemovingAllActionsWithstandsADestructorThatEmptiesAnotherTarget) {
  auto* first = ProbeAction::create("first", &log_);
  first->onDestroy = [this] { manager_->removeAllActionsFromTarget(other_); };
  manager_->addAction(first, node_, false);
  manager_->addAction(ProbeAction::create("second", &log_), other_, false);
  gx::PoolManager::getInstance()->getCurrentPool()->clear();  // only the manager holds them now
  log_.clear();
  {
    // While this guard lives, a last release destroys the object on the spot instead of leaving it
    // to the pool. The braces end it before the checks.
    const gx::PoolManager::ReleasingAtOnce atOnce;
    manager_->removeAllActions();
  }
  // The second action is destroyed from inside the destructor of the first, while removeAllActions
  // is still walking its targets. Each is logged once, so the walk did not release the second
  // again.
  EXPECT_EQ(log_, (Log{"destroy first", "destroy second"}));
  EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(node_), 0);
  EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(other_), 0);
}

// A node running an action and its action manager hold each other: the director's end lets
// every such node go, whichever manager it holds (the director's, one the director replaced,
// one made apart), and the node lets its manager go.
TEST(ActionManagerEnd, TheDirectorsEndLetsGoOfEveryNodeRunningAnAction) {
  // An earlier test may have left a director behind. It is taken down with the same pair of calls
  // as below, end and then one turn of the main loop, so the test works on a new one.
  if (gx::Director* previous = gx::Director::getInstanceIfCreated()) {
    previous->end();
    previous->mainLoop();
  }
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  gx::Director* director = gx::Director::getInstance();
  Log log;
  Node* early = Node::create();  // holds the director's first manager
  auto* replacing = new ActionManager();
  // The order matters: early was created before the replacement and keeps the first manager, while
  // later is created after it and gets the new one.
  director->setActionManager(replacing);
  replacing->release();
  Node* later = Node::create();
  Node* apart = Node::create();
  auto* ownManager = new ActionManager();
  apart->setActionManager(ownManager);
  ownManager->release();
  // These plain pointers are only compared, never followed, since the nodes are meant to die.
  const Node* nodes[] = {early, later, apart};
  std::vector<gx::WeakNodePtr> watched;
  for (Node* node : {early, later, apart}) {
    // The size is read before the node is appended, so the names run from 0 to 2 and match the
    // indices used in the checks.
    node->runAction(ProbeAction::create("on node " + std::to_string(watched.size()), &log));
    watched.emplace_back(node);
  }
  // With the pool empty, only the ring of node, manager and running action keeps each node alive.
  // The asserts below confirm that before the end is tested; otherwise a node already gone would
  // pass as one let go.
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  for (size_t i = 0; i < watched.size(); ++i) {
    ASSERT_EQ(watched[i].get(), nodes[i]) << "node " << i << " is kept by its action";
  }

  director->end();
  director->mainLoop();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  for (size_t i = 0; i < watched.size(); ++i) EXPECT_EQ(watched[i].get(), nullptr) << "node " << i;
  // The actions are destroyed without a stop entry, as with any removal before they are done.
  EXPECT_EQ(log, (Log{"start on node 0", "start on node 1", "start on node 2", "destroy on node 0",
                      "destroy on node 1", "destroy on node 2"}));
}

TEST_F(ActionManagerTest, SpeedScalesTheInnerStep) {
  // A one-second inner action at double speed: the first frame only starts its clock, the
  // next two take it to 0.5 s and 1 s.
  auto* inner = gx::DelayTime::create(1.0f);
  auto* speed = gx::Speed::create(inner, 2.0f);
  manager_->addAction(speed, node_, false);
  EXPECT_EQ(inner->getTarget(), node_);
  manager_->update(0.25f);
  EXPECT_FLOAT_EQ(inner->getElapsed(), 0.0f);
  manager_->update(0.25f);
  EXPECT_FLOAT_EQ(inner->getElapsed(), 0.5f);
  EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(node_), 1);
  manager_->update(0.25f);
  EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(node_), 0);  // done with its inner action
  // Stopping the Speed stops the inner action too, which clears its target.
  EXPECT_EQ(inner->getTarget(), nullptr);

  EXPECT_EQ(gx::Speed::create(nullptr, 1.0f), nullptr);
  gx::Speed* copy = speed->clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->getSpeed(), 2.0f);
  // The copy needs an inner action of its own, because an action keeps its elapsed time and target
  // in itself and cannot serve two runs at once.
  EXPECT_NE(copy->getInnerAction(), inner);
  // A Speed over an action without a reverse has no reverse either.
  EXPECT_EQ(gx::Speed::create(gx::RotateTo::create(1, 90), 2.0f)->reverse(), nullptr);
}

TEST_F(ActionManagerTest, ActionBaseDescribesItselfAndClonesToNothing) {
  auto* probe = ProbeAction::create("p", &log_);
  probe->setTag(5);
  EXPECT_EQ(probe->description(), "<Action | Tag = 5");
  // The qualified calls pass by the overrides in ProbeAction and reach the base class, whose
  // answer is null.
  EXPECT_EQ(probe->Action::clone(), nullptr);
  EXPECT_EQ(probe->Action::reverse(), nullptr);
}

TEST_F(NodeTest, FollowKeepsTheNodeCentredWithinItsBoundary) {
  gx::Director* director = gx::Director::getInstance();
  const gx::Size win = director->getWinSize();
  auto* layer = Node::create();
  auto* hero = Node::create();
  hero->setPosition(10, 20);

  auto* free = gx::Follow::create(hero);
  EXPECT_FALSE(free->isBoundarySet());
  free->startWithTarget(layer);
  free->step(0);
  // The layer moves so that the hero's point falls on the middle of the window: with the hero at x
  // = 10, the layer goes to half the width less 10.
  EXPECT_FLOAT_EQ(layer->getPosition().x, win.width / 2 - 10);
  EXPECT_FLOAT_EQ(layer->getPosition().y, win.height / 2 - 20);
  EXPECT_TRUE(free->isDone());  // the followed node is not running

  // A world no larger than the window: nothing can move.
  auto* covered = gx::Follow::create(hero, gx::Rect(0, 0, win.width - 1, win.height - 1));
  // An arbitrary position that differs from any centred or clamped one, so a step that moved the
  // layer would show.
  layer->setPosition(3, 3);
  covered->startWithTarget(layer);
  covered->step(0);
  EXPECT_FLOAT_EQ(layer->getPosition().x, 3);

  // A wide world: the layer stays within it.
  auto* bounded = gx::Follow::create(hero, gx::Rect(0, 0, win.width + 1000, win.height + 1000));
  bounded->startWithTarget(layer);
  hero->setPosition(-500, -500);
  bounded->step(0);
  // Centring would put the layer at half the width plus 500, but 0 is the limit: there the world's
  // left edge meets the window's.
  EXPECT_FLOAT_EQ(layer->getPosition().x, 0);
  EXPECT_FLOAT_EQ(layer->getPosition().y, 0);
  hero->setPosition(5000, 5000);
  bounded->step(0);
  // The other limit is the window's width less the world's, or width − (width + 1000) = −1000,
  // where the far edges meet.
  EXPECT_FLOAT_EQ(layer->getPosition().x, -1000);
  EXPECT_FLOAT_EQ(layer->getPosition().y, -1000);
}
