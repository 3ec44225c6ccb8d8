// Timelines on the fixed-step clock: first frames, tweens, keyframe chains and their easing,
// base values, the callback channel, chaining and the delegate, and the timeline actions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "2d/ActionTransform.h"
#include "2d/Layer.h"
#include "2d/Sprite.h"
#include "CCBTestSupport.h"
#include "editor-support/ccb/CCBActions.h"
#include "editor-support/ccb/CCBAnimationManager.h"
#include "editor-support/ccb/CCBSelectorResolver.h"
#include "editor-support/ccb/NodeLoaders.h"
#include "support/LogCapture.h"

namespace {

using ccb::CCBAnimationManager;
using ccb::CCBReader;
using ccbtest::CCBTest;
using gx::Node;
using gx::Vec2;

class Delegate : public ccb::CCBAnimationManagerDelegate {
 public:
  explicit Delegate(CCBAnimationManager* manager) : manager_(manager) {}
  void animationSequenceCompleted(const char* name) override {
    completed.emplace_back(name);
    const char* running = manager_->getRunningSequenceName();
    runningAtCompletion.emplace_back(running ? running : "");
  }
  std::vector<std::string> completed;
  std::vector<std::string> runningAtCompletion;

 private:
  CCBAnimationManager* manager_;
};

// A root layer that resolves timeline callbacks and records when each ran.
class CallbackLayer : public gx::Layer, public ccb::CCBSelectorResolver {
 public:
  ccb::MenuItemHandler resolveMenuItemHandler(gx::Ref*, const char*) override { return nullptr; }
  gx::extension::Control::Handler resolveControlHandler(gx::Ref*, const char*) override { return nullptr; }
  gx::SEL_CallFuncN resolveCallFuncHandler(gx::Ref*, const char* name) override {
    const std::string handler = name;
    if (handler == "first") return static_cast<gx::SEL_CallFuncN>(&CallbackLayer::first);
    if (handler == "second") return static_cast<gx::SEL_CallFuncN>(&CallbackLayer::second);
    if (handler == "third") return static_cast<gx::SEL_CallFuncN>(&CallbackLayer::third);
    return nullptr;
  }
  void first(Node*) { calls.push_back({"first", frame}); }
  void second(Node*) { calls.push_back({"second", frame}); }
  void third(Node*) { calls.push_back({"third", frame}); }

  std::vector<std::pair<std::string, int>> calls;
  int frame = 0;
};

class CallbackLayerLoader : public ccb::LayerLoader {
 protected:
  Node* createNode(Node*, CCBReader*) override {
    auto* layer = new CallbackLayer();
    layer->init();
    layer->autorelease();
    return layer;
  }
};

class CCBTimelineTest : public CCBTest {
 protected:
  // Reads timelines.ccbi; its auto-play (sequence "B", id 1) is stopped again.
  void SetUp() override {
    CCBTest::SetUp();
    reader_ = newReader();
    root_ = load("timelines", nullptr, reader_);
    ASSERT_NE(root_, nullptr);
    manager_ = reader_->getAnimationManager();
    animated_ = dynamic_cast<gx::Sprite*>(root_->getChildren().at(0));
    ASSERT_NE(animated_, nullptr);
  }
  // Sequence "A" chains "C", which puts everything back to its base values; tests that look at
  // the end of "A" take the chain away.
  void unchainA() { manager_->getSequence(0)->setChainedSequenceId(-1); }
  // The node whose position segment uses easing type `easing`.
  Node* mover(int easing) { return root_->getChildren().at(1 + easing); }

  CCBReader* reader_ = nullptr;
  CCBAnimationManager* manager_ = nullptr;
  Node* root_ = nullptr;
  gx::Sprite* animated_ = nullptr;
};

TEST_F(CCBTimelineTest, FirstFramesAndSingleKeyframesSetAtOnce) {
  EXPECT_STREQ(manager_->getRunningSequenceName(), "B");  // auto-play
  manager_->runAnimationsForSequenceNamed("A");
  EXPECT_EQ(animated_->getPosition(), Vec2(10, 10));  // one keyframe: set, nothing to play
  // "scale" [1, 1] with the base scale type 1 at resolution scale 1; "visible" true.
  EXPECT_EQ(animated_->getScaleX(), 1);
  EXPECT_TRUE(animated_->isVisible());
  runFor(0.5f);
  EXPECT_EQ(animated_->getPosition(), Vec2(10, 10));
}

TEST_F(CCBTimelineTest, ATweenGlidesToTheFirstFrameBeforeTheSegmentsStart) {
  unchainA();
  Node* linear = mover(1);
  manager_->runAnimationsForSequenceNamed("A");
  runFor(0.5f);
  EXPECT_NEAR(linear->getPosition().x, 50, 4);  // a frame is 3.3 here; the first one starts the clock

  linear->setPosition(Vec2(200, 0));
  manager_->runAnimationsForSequenceNamedTweenDuration("A", 0.5f);
  EXPECT_EQ(linear->getPosition().x, 200);  // the tween starts from where the node is
  runFor(0.25f);
  EXPECT_NEAR(linear->getPosition().x, 100, 7);  // a frame is 6.7 while it glides
  runFor(0.25f);
  EXPECT_NEAR(linear->getPosition().x, 0, 7);
  runFor(0.5f);
  EXPECT_NEAR(linear->getPosition().x, 50, 7);
}

TEST_F(CCBTimelineTest, EveryEasingTypeMovesItsNodeToTheEnd) {
  unchainA();
  gxtest::LogCapture log;
  manager_->runAnimationsForSequenceNamed("A");
  runFor(0.5f);
  EXPECT_EQ(mover(0)->getPosition().x, 100);  // instant: the end from the first frame
  EXPECT_NEAR(mover(1)->getPosition().x, 50, 4);
  EXPECT_LT(mover(2)->getPosition().x, 40);  // ease in, rate 2: behind the linear one
  EXPECT_GT(mover(3)->getPosition().x, 60);  // ease out: ahead
  runFor(0.6f);
  for (int easing = 0; easing <= 14; ++easing) {
    EXPECT_NEAR(mover(easing)->getPosition().x, 100, 0.01) << "easing " << easing;
  }
  EXPECT_TRUE(log.contains("CCBReader: Unkown easing type 14"));
}

TEST_F(CCBTimelineTest, ReplacingASequenceReportsNoCompletion) {
  Delegate delegate(manager_);
  manager_->setDelegate(&delegate);
  manager_->runAnimationsForSequenceNamed("A");
  runFor(0.5f);
  manager_->runAnimationsForSequenceNamed("B");
  EXPECT_EQ(manager_->getLastCompletedSequenceName(), "");
  runFor(2.0f);
  EXPECT_EQ(delegate.completed, (std::vector<std::string>{"B"}));
  EXPECT_EQ(manager_->getLastCompletedSequenceName(), "B");
  manager_->setDelegate(nullptr);
}

TEST_F(CCBTimelineTest, AChainedSequenceStartsAtOnceAndTheDelegateHearsTheCompletedOne) {
  Delegate delegate(manager_);
  manager_->setDelegate(&delegate);
  manager_->runAnimationsForSequenceNamed("A");
  runFor(1.1f);
  EXPECT_EQ(delegate.completed, (std::vector<std::string>{"A"}));
  EXPECT_EQ(delegate.runningAtCompletion, (std::vector<std::string>{"C"}));
  EXPECT_EQ(manager_->getSequenceId("C"), 2);  // the first of two with that name
  EXPECT_EQ(manager_->getSequenceDuration("C"), 0.5f);
  manager_->setDelegate(nullptr);
}

// A node told of completions (in practice the document's root or owner, which hold the
// manager).
class DelegateNode : public Node, public Delegate {
 public:
  explicit DelegateNode(CCBAnimationManager* manager) : Delegate(manager) {}
};

// A delegate that is a node is watched, not held (held, the root as delegate would hold itself
// through its manager), and a node is no base object: the manager keeps no node outside the
// root's links.
TEST_F(CCBTimelineTest, ANodeDelegateIsWatchedNotHeldAndANodeIsNoBaseObject) {
  auto* delegate = new DelegateNode(manager_);
  manager_->setDelegate(delegate);
  EXPECT_EQ(delegate->getReferenceCount(), 1u);
  EXPECT_EQ(manager_->getDelegate(), delegate);
  manager_->runAnimationsForSequenceNamed("B");
  runFor(2.0f);
  EXPECT_EQ(delegate->completed, (std::vector<std::string>{"B"}));
  delegate->release();
  engine_.drawFrame();
  EXPECT_EQ(manager_->getDelegate(), nullptr) << "gone with the node";
  manager_->runAnimationsForSequenceNamed("B");
  runFor(2.0f);  // completes, telling no one
  EXPECT_EQ(manager_->getLastCompletedSequenceName(), "B");

  gxtest::LogCapture log;
  auto* node = Node::create();
  const unsigned count = node->getReferenceCount();
  gx::Ref* frame = manager_->getObject(animated_, "displayFrame");
  manager_->setObject(node, animated_, "displayFrame");
  EXPECT_EQ(manager_->getObject(animated_, "displayFrame"), frame) << "unchanged";
  EXPECT_EQ(node->getReferenceCount(), count);
  EXPECT_TRUE(log.contains("CCBAnimationManager::setObject: a base object is a property's value, not a node"));
}

// A chain whose steps take no time must not hold the frame: it restarts at most once within an
// update and still loops from frame to frame. Zero is read from a file; NaN and infinity can
// only be set by code, since the reader refuses them.
TEST_F(CCBTest, SelfChainedSequencesThatTakeNoTimeRestartOncePerFrame) {
  const float kDurations[] = {0.0f, -1.0f, std::nanf(""), -INFINITY};
  for (float duration : kDurations) {
    CCBReader* reader = newReader();
    Node* root = load("zero_chain", nullptr, reader);
    ASSERT_NE(root, nullptr);
    CCBAnimationManager* manager = reader->getAnimationManager();
    manager->getSequence(0)->setDuration(duration);
    Delegate delegate(manager);
    manager->setDelegate(&delegate);
    manager->runAnimationsForSequenceIdTweenDuration(0, 0);
    for (int frame = 1; frame <= 10; ++frame) {
      engine_.drawFrame();
      EXPECT_LE(delegate.completed.size(), static_cast<size_t>(2 * frame)) << duration << " at frame " << frame;
    }
    // Zero and NaN complete at their first step and go on looping; negative durations never
    // complete, and only the bound above is theirs.
    if (duration == 0.0f || std::isnan(duration)) {
      EXPECT_GE(delegate.completed.size(), 5u) << duration << ": the chain goes on looping";
    }
    manager->setDelegate(nullptr);
    root->removeFromParent();
  }
}

TEST_F(CCBTest, SequenceDurationsThatAreNoFiniteNumberRefuseTheFile) {
  for (const char* name : {"nan_chain", "inf_chain"}) {
    gxtest::LogCapture log;
    EXPECT_EQ(load(name), nullptr) << name;
    EXPECT_TRUE(log.contains("a sequence's duration is not a finite number")) << name;
  }
}

TEST_F(CCBTimelineTest, PropertiesAnimatedElsewhereReturnToTheirBaseValues) {
  manager_->runAnimationsForSequenceNamed("B");
  EXPECT_EQ(animated_->getRotation(), 90);
  EXPECT_EQ(animated_->getOpacity(), 100);
  EXPECT_EQ(animated_->getSkewX(), 10);
  runFor(0.5f);
  manager_->runAnimationsForSequenceNamed("A");
  EXPECT_EQ(animated_->getRotation(), 0);
  EXPECT_EQ(animated_->getOpacity(), 255);
  EXPECT_EQ(animated_->getColor(), gx::Color3B::WHITE);
  EXPECT_EQ(animated_->getSkewX(), 10);  // no base value: keeps what it has
  EXPECT_EQ(animated_->getSkewY(), 20);
}

TEST_F(CCBTimelineTest, AVisibleSegmentFlipsAtItsEndWhateverItsEasing) {
  unchainA();
  manager_->runAnimationsForSequenceNamed("A");
  runFor(0.9f);
  EXPECT_TRUE(animated_->isVisible());
  runFor(0.15f);
  EXPECT_FALSE(animated_->isVisible());
}

TEST_F(CCBTimelineTest, ScaleKeyframesOfScaleTypeOneFollowTheResolutionScale) {
  unchainA();
  CCBReader::setResolutionScale(2);
  manager_->runAnimationsForSequenceNamed("A");
  EXPECT_EQ(animated_->getScaleX(), 2);  // [1, 1] set through the scale type
  runFor(1.05f);
  EXPECT_NEAR(animated_->getScaleX(), 4, 1e-4);
  EXPECT_NEAR(animated_->getScaleY(), 6, 1e-4);
}

TEST_F(CCBTimelineTest, SpriteFrameKeyframesChangeTheFrameAtTheirTime) {
  manager_->runAnimationsForSequenceNamed("A");
  gx::SpriteFrame* start = animated_->getSpriteFrame();
  runFor(0.6f);
  EXPECT_NE(animated_->getSpriteFrame(), start);
  // A frame named for a node that is no sprite is ignored.
  Node* plain = Node::create();
  manager_->setAnimatedProperty("displayFrame", plain, gx::Value(), animated_->getSpriteFrame(), 0);
}

TEST_F(CCBTimelineTest, MissingSequencesAndMissingRootsRunNothing) {
  manager_->runAnimationsForSequenceNamed("A");
  const Vec2 before = animated_->getPosition();
  manager_->runAnimationsForSequenceIdTweenDuration(-1, 0);
  manager_->runAnimationsForSequenceNamed("nothing");
  EXPECT_STREQ(manager_->getRunningSequenceName(), "A");
  EXPECT_EQ(animated_->getPosition(), before);

  auto* empty = new CCBAnimationManager();
  empty->getSequences().pushBack(manager_->getSequence(0));
  empty->runAnimationsForSequenceIdTweenDuration(0, 0);  // no root node
  EXPECT_EQ(empty->getRunningSequenceName(), nullptr);
  EXPECT_EQ(empty->actionForCallbackChannel(nullptr), nullptr);
  EXPECT_EQ(empty->actionForSoundChannel(nullptr), nullptr);
  empty->release();
}

TEST_F(CCBTimelineTest, CallbackKeyframesRunInOrderAtTheirTimes) {
  auto* library = ccb::NodeLoaderLibrary::library();
  auto* loader = new CallbackLayerLoader();
  library->registerNodeLoader("CCLayer", loader);
  loader->release();
  library->registerDefaultNodeLoaders();
  CCBReader* reader = newReader(library);
  auto* root = dynamic_cast<CallbackLayer*>(load("timelines", nullptr, reader));
  ASSERT_NE(root, nullptr);
  reader->getAnimationManager()->runAnimationsForSequenceNamed("cues");
  for (root->frame = 1; root->frame <= 120; ++root->frame) engine_.drawFrame();
  ASSERT_EQ(root->calls.size(), 3u);
  EXPECT_EQ(root->calls[0].first, "first");
  EXPECT_EQ(root->calls[1].first, "second");
  EXPECT_EQ(root->calls[2].first, "third");
  EXPECT_EQ(root->calls[0].second, root->calls[1].second);
  EXPECT_NEAR(root->calls[2].second - root->calls[0].second, 90, 1);  // 1.5 s apart
}

// ---- the timeline actions ----

TEST_F(CCBTest, CCBRotationsTurnByThePlainDifference) {
  Node* node = Node::create();
  engine_.scene()->addChild(node);
  node->setRotation(350);
  node->runAction(ccb::CCBRotateTo::create(1, 10));
  runFor(0.5f);
  EXPECT_NEAR(node->getRotation(), 180, 6);  // back through 340 degrees, not forward through 20
  runFor(0.6f);
  EXPECT_NEAR(node->getRotation(), 10, 1e-3);

  node->setRotationSkewY(33);
  node->runAction(ccb::CCBRotateXTo::create(1, 90));
  runFor(1.1f);
  EXPECT_NEAR(node->getRotationSkewX(), 90, 1e-3);
  EXPECT_EQ(node->getRotationSkewY(), 33);
  EXPECT_EQ(ccb::CCBRotateTo::create(1, 10)->reverse(), nullptr);
}

TEST_F(CCBTest, CCBEaseInstantShowsTheEndFromTheFirstFrame) {
  Node* node = Node::create();
  engine_.scene()->addChild(node);
  node->runAction(ccb::CCBEaseInstant::create(gx::MoveTo::create(2, Vec2(100, 50))));
  runFor(3.0f / 60);  // the frame that starts the clock, then the first step
  EXPECT_EQ(node->getPosition(), Vec2(100, 50));
  runFor(1.0f);
  EXPECT_EQ(node->getPosition(), Vec2(100, 50));
  EXPECT_EQ(node->getNumberOfRunningActions(), 1);  // still running: the segment lasts 2 s
}

TEST_F(CCBTest, CCBSetSpriteFrameActsOnlyOnSpritesWithAFrame) {
  gx::Sprite* sprite = gx::Sprite::create("red.png");
  ASSERT_NE(sprite, nullptr);
  engine_.scene()->addChild(sprite);
  gx::RefPtr<gx::SpriteFrame> cell(gx::SpriteFrame::create("cells.png", gx::Rect(8, 0, 8, 8)));
  sprite->runAction(ccb::CCBSetSpriteFrame::create(nullptr));
  runFor(2.0f / 60);
  EXPECT_EQ(sprite->getTextureRect(), gx::Rect(0, 0, 8, 8));
  sprite->runAction(ccb::CCBSetSpriteFrame::create(cell.get()));
  runFor(2.0f / 60);
  EXPECT_EQ(sprite->getTextureRect(), gx::Rect(8, 0, 8, 8));
  Node* plain = Node::create();
  engine_.scene()->addChild(plain);
  plain->runAction(ccb::CCBSetSpriteFrame::create(cell.get()));
  runFor(2.0f / 60);
}

}  // namespace
