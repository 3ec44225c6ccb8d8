// Entering and leaving the running scene: the order of the life-cycle calls and script
// events through the director's scene stack and through adding and removing children;
// actions and schedules that wait for the node to enter; the frame's delta time.
#include <gtest/gtest.h>

#include <string>

#include "2d/Action.h"
#include "2d/Camera.h"
#include "2d/Component.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "host/Clock.h"
#include "unit/2d/NodeTestSupport.h"

using gx::Director;
using gx::Node;
using gx::Scene;
using gxtest::Log;

namespace {

class LifeCycleTest : public gxtest::NodeTest {
 protected:
  void SetUp() override {
    host::setClock(&clock_);
    gx::ScriptEngineManager::getInstance()->setScriptEngine(new gxtest::NodeEventScriptEngine(&log_));
    director_ = Director::getInstance();
  }
  void TearDown() override {
    // Leave no scene behind: the next test starts from a fresh director.
    director_->end();
    director_->mainLoop();
    gx::ScriptEngineManager::getInstance()->removeScriptEngine();
    host::setClock(nullptr);
    gxtest::NodeTest::TearDown();
  }
  Scene* makeScene(const std::string& name) {
    Scene* scene = Scene::create();
    scene->setName(name);
    scene->getDefaultCamera()->setName(name + ".camera");
    return scene;
  }
  // Runs one frame and returns what the script engine heard about the scenes.
  Log frame() {
    log_.clear();
    clock_.advance();
    director_->mainLoop();
    Log sceneEvents;
    for (const std::string& line : log_) {
      if (line.find(".camera") == std::string::npos) sceneEvents.push_back(line);
    }
    return sceneEvents;
  }

  host::FixedStepClock clock_{16'000};
  Director* director_ = nullptr;
  Log log_;
};

}  // namespace

TEST_F(LifeCycleTest, PushReplaceAndPopEnterAndLeaveScenesInOrder) {
  director_->runWithScene(makeScene("A"));
  EXPECT_EQ(frame(), (Log{"A enter", "A enterTransitionFinish"}));

  director_->pushScene(makeScene("B"));
  EXPECT_EQ(frame(), (Log{"A exitTransitionStart", "A exit", "B enter", "B enterTransitionFinish"}));

  director_->replaceScene(makeScene("C"));
  EXPECT_EQ(frame(),
            (Log{"B exitTransitionStart", "B exit", "B cleanup", "C enter", "C enterTransitionFinish"}));
  EXPECT_EQ(director_->getSceneStackSize(), 2);

  director_->popScene();
  EXPECT_EQ(frame(),
            (Log{"C exitTransitionStart", "C exit", "C cleanup", "A enter", "A enterTransitionFinish"}));
  EXPECT_EQ(director_->getRunningScene()->getName(), "A");

  director_->popScene();  // the last scene: the director ends at the next tick
  frame();
  EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);
  director_ = Director::getInstance();
}

TEST_F(LifeCycleTest, ReplacingAPendingSceneCleansItUpOnly) {
  director_->runWithScene(makeScene("A"));
  frame();
  Scene* pending = makeScene("B");
  director_->replaceScene(pending);
  log_.clear();
  director_->replaceScene(pending);  // the same pending scene: nothing
  EXPECT_TRUE(log_.empty());
  director_->replaceScene(makeScene("C"));
  EXPECT_EQ(log_, (Log{"B cleanup", "B.camera cleanup"}));
  EXPECT_EQ(frame(),
            (Log{"A exitTransitionStart", "A exit", "A cleanup", "C enter", "C enterTransitionFinish"}));
}

TEST_F(LifeCycleTest, PopToLevelRemovesTheRunningTopWithoutExit) {
  director_->runWithScene(makeScene("A"));
  frame();
  director_->pushScene(makeScene("B"));
  frame();
  director_->pushScene(makeScene("C"));
  frame();
  log_.clear();
  director_->popToSceneStackLevel(5);  // not below the stack size: nothing
  director_->popToSceneStackLevel(1);
  EXPECT_EQ(log_, (Log{"B cleanup", "B.camera cleanup"}));  // B never ran again: only cleanup
  EXPECT_EQ(frame(),
            (Log{"C exitTransitionStart", "C exit", "C cleanup", "A enter", "A enterTransitionFinish"}));
}

TEST_F(LifeCycleTest, ChildrenHearEnterBeforeTheirParentAndCleanupAfter) {
  Scene* scene = makeScene("S");
  director_->runWithScene(scene);
  frame();
  Node* parent = Node::create();
  parent->setName("parent");
  Node* child = Node::create();
  child->setName("child");
  parent->addChild(child);

  log_.clear();
  scene->addChild(parent);
  EXPECT_EQ(log_, (Log{"child enter", "parent enter", "child enterTransitionFinish",
                       "parent enterTransitionFinish"}));
  log_.clear();
  parent->removeFromParentAndCleanup(true);
  EXPECT_EQ(log_, (Log{"child exitTransitionStart", "parent exitTransitionStart", "child exit", "parent exit",
                       "parent cleanup", "child cleanup"}));
}

TEST_F(LifeCycleTest, ActionsAndSchedulesWaitForTheNodeToEnter) {
  Scene* scene = makeScene("S");
  Node* node = Node::create();
  int updates = 0;
  struct Counter : Node {
    int* updates = nullptr;
    void update(float) override { ++*updates; }
  };
  auto* counter = new Counter();  // kept by the test across frames
  counter->updates = &updates;
  node->retain();
  counter->scheduleUpdate();
  auto* follow = gx::Follow::create(node);
  counter->runAction(follow);
  director_->runWithScene(scene);
  frame();
  frame();
  EXPECT_EQ(updates, 0);  // built off-scene: paused
  EXPECT_EQ(counter->getNumberOfRunningActions(), 1);

  scene->addChild(counter);
  frame();
  EXPECT_EQ(updates, 1);
  // The follow action ran and found its followed node off-scene: done and dropped.
  EXPECT_EQ(counter->getNumberOfRunningActions(), 0);

  counter->removeFromParentAndCleanup(false);
  frame();
  EXPECT_EQ(updates, 1);  // paused again once out of the scene
  counter->cleanup();
  counter->release();
  node->release();
}

TEST_F(LifeCycleTest, AScriptUpdateHandlerReplacesTheEarlierOne) {
  Node* node = Node::create();
  node->scheduleUpdateWithPriorityLua(11, 0);
  log_.clear();
  node->scheduleUpdateWithPriorityLua(12, 0);
  EXPECT_EQ(log_, (Log{"remove 11"}));
  Scene* scene = makeScene("S");
  scene->addChild(node);
  director_->runWithScene(scene);
  frame();
  log_.clear();
  frame();
  EXPECT_NE(std::find(log_.begin(), log_.end(), "tick 12"), log_.end());
}

TEST_F(LifeCycleTest, DeltaTimeStartsAtZeroAndFollowsTheClock) {
  director_->runWithScene(makeScene("A"));
  director_->mainLoop();
  EXPECT_EQ(director_->getDeltaTime(), 0.0f);  // the first frame after a start
  clock_.advance();
  director_->mainLoop();
  EXPECT_FLOAT_EQ(director_->getDeltaTime(), 0.016f);
  clock_.advanceBy(-50'000);  // a clock that went backwards
  director_->mainLoop();
  EXPECT_EQ(director_->getDeltaTime(), 0.0f);
  clock_.advanceBy(5'000'000);  // a stall is not clamped
  director_->mainLoop();
  EXPECT_NEAR(director_->getDeltaTime(), 5.0f, 1e-3);

  director_->pause();
  director_->pause();
  EXPECT_DOUBLE_EQ(director_->getAnimationInterval(), 0.25);
  director_->resume();
  EXPECT_DOUBLE_EQ(director_->getAnimationInterval(), 1.0 / 60);
  clock_.advance();
  director_->mainLoop();
  EXPECT_EQ(director_->getDeltaTime(), 0.0f);  // the first frame after a resume
}

TEST_F(LifeCycleTest, MatrixStacksPushLoadAndMultiply) {
  using gx::MATRIX_STACK_TYPE;
  gx::Mat4 translation;
  gx::Mat4::createTranslation(1, 2, 3, &translation);
  director_->pushMatrix(MATRIX_STACK_TYPE::TEXTURE_STACK);
  director_->loadMatrix(MATRIX_STACK_TYPE::TEXTURE_STACK, translation);
  director_->multiplyMatrix(MATRIX_STACK_TYPE::TEXTURE_STACK, translation);
  EXPECT_EQ(director_->getMatrix(MATRIX_STACK_TYPE::TEXTURE_STACK).m[12], 2);
  director_->popMatrix(MATRIX_STACK_TYPE::TEXTURE_STACK);
  EXPECT_EQ(director_->getMatrix(MATRIX_STACK_TYPE::TEXTURE_STACK), gx::Mat4::IDENTITY);
  director_->popMatrix(MATRIX_STACK_TYPE::TEXTURE_STACK);  // the bottom stays
  EXPECT_EQ(director_->getMatrix(MATRIX_STACK_TYPE::TEXTURE_STACK), gx::Mat4::IDENTITY);
  // An unknown stack is ignored and reads as the model-view stack.
  director_->loadMatrix(static_cast<MATRIX_STACK_TYPE>(7), translation);
  EXPECT_EQ(&director_->getMatrix(static_cast<MATRIX_STACK_TYPE>(7)),
            &director_->getMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK));
}

TEST_F(LifeCycleTest, ComponentsUpdateOnlyWithTheirOwnersUpdate) {
  struct Counting : gx::Component {
    int* updates = nullptr;
    void update(float) override { ++*updates; }
  };
  int updates = 0;
  auto* component = new Counting();
  component->updates = &updates;
  component->setName("counter");  // kept by the test across frames
  Node* node = Node::create();
  EXPECT_FALSE(node->removeComponent(static_cast<gx::Component*>(component)));  // no container yet
  EXPECT_TRUE(node->addComponent(component));
  auto* twin = gx::Component::create();
  twin->setName("counter");
  EXPECT_FALSE(node->addComponent(twin));
  EXPECT_EQ(node->getComponent("counter"), component);
  EXPECT_TRUE(node->removeComponent(twin));  // not attached, but the container exists
  EXPECT_FALSE(node->removeComponent("nobody"));

  Scene* scene = makeScene("S");
  scene->addChild(node);
  director_->runWithScene(scene);
  frame();
  frame();
  EXPECT_EQ(updates, 0);
  node->scheduleUpdate();
  frame();
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(component->getOwner(), node);
  node->removeAllComponents();
  EXPECT_EQ(component->getOwner(), nullptr);
  component->release();
}
