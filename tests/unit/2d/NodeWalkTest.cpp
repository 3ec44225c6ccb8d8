// Walks that C++ code changes under them, where no script can: a visit whose drawing node
// removes and adds siblings or reorders them, a notification whose observer removes another,
// a component whose exit removes and adds components.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "2d/Component.h"
#include "2d/Node.h"
#include "2d/ProtectedNode.h"
#include "base/NotificationCenter.h"
#include "base/RefPtr.h"
#include "unit/2d/NodeTestSupport.h"

using gx::Node;
using gxtest::Log;
using gxtest::NodeTest;
using gxtest::RecordingNode;

namespace {

// A node whose draw logs its label and then runs what the test gives it.
class WalkDrawingNode : public Node {
 public:
  // The node is autoreleased, so the caller owns no reference, and the raw pointers in the tests
  // rely on the pool or a parent to keep them valid.
  static WalkDrawingNode* create(const std::string& label, Log* log) {
    auto* node = new WalkDrawingNode(label, log);
    node->autorelease();
    return node;
  }
  // The label is logged before the callable runs, so whatever the callable causes, such as a
  // cleanup entry, comes after this node's own draw entry.
  void draw(gx::Renderer*, const gx::Mat4&, uint32_t) override {
    log_->push_back("draw " + label_);
    // Setting onDraw to nullptr from inside the callable would otherwise destroy the lambda, with
    // its captures, while it is still running.
    const std::function<void()> run = onDraw;  // it may clear itself
    if (run) run();
  }
  std::function<void()> onDraw;

 private:
  WalkDrawingNode(std::string label, Log* log) : label_(std::move(label)), log_(log) {}
  std::string label_;
  // Borrowed, not owned: the log must outlive every draw of this node.
  Log* log_;
};

class WalkProtectedNode : public gx::ProtectedNode {
 public:
  static WalkProtectedNode* create() {
    auto* node = new WalkProtectedNode();
    node->autorelease();
    return node;
  }
};

// A null renderer is enough here because WalkDrawingNode's draw ignores its arguments and only
// writes to the log.
void visitWalkRoot(Node* root) {
  root->visit(nullptr, gx::Mat4::IDENTITY, 0);
}

}  // namespace

TEST_F(NodeTest, AVisitReachesEveryChildLeftOnceWhenADrawRemovesAndAddsSiblings) {
  Log log;
  auto* parent = Node::create();
  auto* first = RecordingNode::create("first", &log);
  auto* second = WalkDrawingNode::create("second", &log);
  auto* third = RecordingNode::create("third", &log);
  auto* fourth = RecordingNode::create("fourth", &log);
  for (Node* child : {static_cast<Node*>(first), static_cast<Node*>(second), static_cast<Node*>(third),
                      static_cast<Node*>(fourth)}) {
    parent->addChild(child);
  }
  // Runs while the walk stands on index 1 of [first, second, third, fourth] and leaves [second,
  // fourth, added]. A walk that simply went on to index 2 of the changed list would skip fourth
  // and draw added.
  second->onDraw = [&] {
    second->onDraw = nullptr;
    first->removeFromParent();
    third->removeFromParent();
    parent->addChild(RecordingNode::create("added", &log));
  };
  visitWalkRoot(parent);
  // third is cleaned up without being drawn, and added waits for the next visit because it joined
  // after this walk began.
  EXPECT_EQ(log, (Log{"draw first", "draw second", "cleanup first", "cleanup third", "draw fourth"}));
  log.clear();
  visitWalkRoot(parent);
  EXPECT_EQ(log, (Log{"draw second", "draw fourth", "draw added"}));
}

TEST_F(NodeTest, AVisitKeepsItsOrderWhenADrawReordersAndSortsOnTheNextVisit) {
  Log log;
  auto* parent = Node::create();
  auto* first = WalkDrawingNode::create("first", &log);
  auto* second = RecordingNode::create("second", &log);
  parent->addChild(first, 0);
  parent->addChild(second, 1);
  // Sorting at once would give [second, first] with the walk still at index 0, so index 1 would
  // draw first again and second would never be drawn.
  first->onDraw = [&] {
    second->setLocalZOrder(-1);
    parent->sortAllChildren();  // a walk is under way: left for later
  };
  visitWalkRoot(parent);
  EXPECT_EQ(log, (Log{"draw first", "draw second"}));
  log.clear();
  // With the callable gone, nothing calls sortAllChildren during the second visit, so the new
  // order must come from the visit itself.
  first->onDraw = nullptr;
  visitWalkRoot(parent);
  EXPECT_EQ(log, (Log{"draw second", "draw first"}));
}

TEST_F(NodeTest, AProtectedVisitReachesEveryNodeLeftOnceWhenADrawChangesBothLists) {
  Log log;
  auto* holder = WalkProtectedNode::create();
  auto* behind = RecordingNode::create("behind", &log);
  auto* drawing = WalkDrawingNode::create("drawing", &log);
  auto* lastProtected = RecordingNode::create("lastProtected", &log);
  auto* child = RecordingNode::create("child", &log);
  auto* otherChild = RecordingNode::create("otherChild", &log);
  holder->addProtectedChild(behind, -1);
  holder->addProtectedChild(drawing, 1);
  holder->addProtectedChild(lastProtected, 2);
  holder->addChild(child, 0);
  holder->addChild(otherChild, 0);
  // The removals cover three positions: behind is already drawn, lastProtected is still ahead in
  // the same list, and child is ahead in the other list. otherChild must still be reached although
  // its list shrank before the walk got to it.
  drawing->onDraw = [&] {
    drawing->onDraw = nullptr;
    holder->removeProtectedChild(behind);
    holder->removeProtectedChild(lastProtected);
    holder->removeChild(child);
    holder->addProtectedChild(RecordingNode::create("addedProtected", &log), 3);
  };
  holder->visit(nullptr, gx::Mat4::IDENTITY, 0);
  EXPECT_EQ(log, (Log{"draw behind", "draw drawing", "cleanup behind", "cleanup lastProtected", "cleanup child",
                      "draw otherChild"}));
  log.clear();
  holder->visit(nullptr, gx::Mat4::IDENTITY, 0);
  // addedProtected has z-order 3 yet draws before otherChild at 0, since protected nodes at or
  // above zero come before the ordinary children at or above zero.
  EXPECT_EQ(log, (Log{"draw drawing", "draw addedProtected", "draw otherChild"}));
}

namespace {

// Observers that log the notification and run what the test gives them.
class WalkWatcher : public gx::Ref {
 public:
  WalkWatcher(std::string label, Log* log) : label_(std::move(label)), log_(log) {}
  void heard(gx::Ref*) {
    log_->push_back(label_);
    const std::function<void()> run = onHeard;  // it may clear itself
    if (run) run();
  }
  std::function<void()> onHeard;

 private:
  std::string label_;
  Log* log_;
};

}  // namespace

TEST_F(NodeTest, ANotificationSkipsTheObserversAnEarlierOneRemovedAndTheOnesItAdded) {
  Log log;
  gx::__NotificationCenter* center = gx::__NotificationCenter::getInstance();
  // adopt() takes over the reference that new starts with instead of adding one, so a later
  // reset() gives up the test's only hold on the watcher.
  gx::RefPtr<WalkWatcher> first = gx::RefPtr<WalkWatcher>::adopt(new WalkWatcher("first", &log));
  gx::RefPtr<WalkWatcher> second = gx::RefPtr<WalkWatcher>::adopt(new WalkWatcher("second", &log));
  gx::RefPtr<WalkWatcher> added = gx::RefPtr<WalkWatcher>::adopt(new WalkWatcher("added", &log));
  const auto selector = static_cast<gx::SEL_CallFuncO>(&WalkWatcher::heard);
  center->addObserver(first, selector, "walk", nullptr);
  center->addObserver(second, selector, "walk", nullptr);
  // The observer is removed before reset(), because afterwards second holds null and could no
  // longer say which target to remove.
  first->onHeard = [&] {
    center->removeObserver(second, "walk");
    second.reset();  // its target is gone: calling it would read freed memory
    center->addObserver(added, selector, "walk", nullptr);
  };
  center->postNotification("walk");
  EXPECT_EQ(log, (Log{"first"}));
  // Left in place, the callable would run on the second post too, passing a null second and
  // registering added again.
  first->onHeard = nullptr;
  log.clear();
  center->postNotification("walk");
  EXPECT_EQ(log, (Log{"first", "added"}));
  // The center is shared through getInstance(), so observers left registered would outlast this
  // test and the local log they write to.
  center->removeAllObservers(first);
  center->removeAllObservers(added);
}

namespace {

// A component whose exit runs what the test gives it.
class WalkExitingComponent : public gx::Component {
 public:
  static WalkExitingComponent* create(const std::string& name, Log* log) {
    auto* component = new WalkExitingComponent(log);
    component->setName(name);
    component->autorelease();
    return component;
  }
  void onExit() override {
    log_->push_back("exit " + getName());
    // The callable is moved aside and cleared before it runs, so if its removals lead back to this
    // component's exit it cannot run twice.
    if (onExitDo) {
      std::function<void()> run = onExitDo;
      onExitDo = nullptr;
      run();
    }
    gx::Component::onExit();
  }
  std::function<void()> onExitDo;

 private:
  explicit WalkExitingComponent(Log* log) : log_(log) {}
  Log* log_;
};

}  // namespace

TEST_F(NodeTest, AComponentsExitMayRemoveAndAddComponentsWhileTheyAllGo) {
  Log log;
  auto* owner = Node::create();
  auto* a = WalkExitingComponent::create("a", &log);
  auto* b = WalkExitingComponent::create("b", &log);
  owner->addComponent(a);
  owner->addComponent(b);
  // The two exits name each other, so whichever component goes first asks for the other's removal,
  // and that one's exit asks for the first, which is already leaving. Neither may exit twice.
  a->onExitDo = [&] {
    owner->removeComponent("b");
    owner->addComponent(WalkExitingComponent::create("c", &log));
  };
  b->onExitDo = [&] { owner->removeComponent("a"); };
  owner->removeAllComponents();
  // Each left once (in the map's order); the one added meanwhile stays.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (Log{"exit a", "exit b"}));
  EXPECT_NE(owner->getComponent("c"), nullptr);
  EXPECT_EQ(owner->getComponent("a"), nullptr);

  // A component whose exit puts another under its own name: the newcomer stays.
  log.clear();
  auto* c = static_cast<WalkExitingComponent*>(owner->getComponent("c"));
  c->onExitDo = [&] { owner->addComponent(WalkExitingComponent::create("c", &log)); };
  // The result is true for the component that left, even though the name is taken again by the
  // time the call returns.
  EXPECT_TRUE(owner->removeComponent("c"));
  ASSERT_NE(owner->getComponent("c"), nullptr);
  // Both components are named "c", so only the address tells them apart.
  EXPECT_NE(owner->getComponent("c"), c);
  // The newcomer's exit writes to the local log, so it is made to leave while that log still
  // exists.
  owner->removeAllComponents();
}
