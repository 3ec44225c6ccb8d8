// Helpers for the action tests: actions that record how a composite drives them, and a
// fixture that runs actions on a node through its own action manager, frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/ActionManager.h"
#include "2d/Node.h"
#include "unit/2d/NodeTestSupport.h"

namespace gxtest {

// Ends the argument lists of Sequence and Spawn.
constexpr gx::FiniteTimeAction* kEnd = nullptr;

// "0.25" for 0.25f: short, so expected logs read naturally.
inline std::string number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

// An interval action that logs "start N", "update N t" and "stop N".
class RecordingInterval : public gx::ActionInterval {
 public:
  static RecordingInterval* create(const std::string& name, Log* log, float duration) {
    auto* action = new RecordingInterval(name, log);
    action->initWithDuration(duration);
    action->autorelease();
    return action;
  }
  RecordingInterval* clone() const override { return create(name_, log_, _duration); }
  RecordingInterval* reverse() const override { return create(name_ + "'", log_, _duration); }
  void startWithTarget(gx::Node* target) override {
    gx::ActionInterval::startWithTarget(target);
    log_->push_back("start " + name_);
  }
  void update(float t) override {
    log_->push_back("update " + name_ + " " + number(t));
    lastUpdate = t;
  }
  void stop() override {
    log_->push_back("stop " + name_);
    gx::ActionInterval::stop();
  }
  float lastUpdate = -1;

 private:
  RecordingInterval(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
  std::string name_;
  Log* log_;
};

// An instant action that logs like RecordingInterval; its effect is the logged update.
class RecordingInstant : public gx::ActionInstant {
 public:
  static RecordingInstant* create(const std::string& name, Log* log) {
    auto* action = new RecordingInstant(name, log);
    action->autorelease();
    return action;
  }
  RecordingInstant* clone() const override { return create(name_, log_); }
  RecordingInstant* reverse() const override { return create(name_ + "'", log_); }
  void startWithTarget(gx::Node* target) override {
    gx::ActionInstant::startWithTarget(target);
    log_->push_back("start " + name_);
  }
  void update(float t) override { log_->push_back("update " + name_ + " " + number(t)); }
  void stop() override {
    log_->push_back("stop " + name_);
    gx::ActionInstant::stop();
  }

 private:
  RecordingInstant(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
  std::string name_;
  Log* log_;
};

// A node and an action manager of the test's own: `run` starts an action on the node as
// runAction does, `frames` advances the manager.
class ActionTest : public NodeTest {
 protected:
  void SetUp() override {
    manager_ = new gx::ActionManager();
    node_ = gx::Node::create();
    node_->retain();
    node_->setActionManager(manager_);  // so the node's stopAllActions reaches it
  }
  void TearDown() override {
    manager_->removeAllActions();  // its elements hold the nodes, which hold the manager
    manager_->release();
    node_->release();
    NodeTest::TearDown();
  }
  template <class A>
  A* run(A* action, gx::Node* node = nullptr) {
    manager_->addAction(action, node != nullptr ? node : node_, false);
    return action;
  }
  void frames(std::initializer_list<float> deltas) {
    for (float dt : deltas) manager_->update(dt);
  }
  void frames(int count, float dt) {
    for (int i = 0; i < count; ++i) manager_->update(dt);
  }
  int running() const { return manager_->getNumberOfRunningActionsInTarget(node_); }

  gx::ActionManager* manager_ = nullptr;
  gx::Node* node_ = nullptr;
  Log log_;
};

}  // namespace gxtest
