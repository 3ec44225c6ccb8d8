// Helpers for the node tests: a node that records its draws and life cycle into a shared
// log, a script engine that records the node events it is sent, and a fixture that clears
// the autorelease pool after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/ScriptSupport.h"

namespace gxtest {

using Log = std::vector<std::string>;

class RecordingNode : public gx::Node {
 public:
  static RecordingNode* create(const std::string& label, Log* log) {
    auto* node = new RecordingNode(label, log);
    node->autorelease();
    return node;
  }
  void draw(gx::Renderer*, const gx::Mat4&, uint32_t flags) override {
    log_->push_back("draw " + label_);
    lastFlags = flags;
  }
  void onEnter() override {
    gx::Node::onEnter();
    log_->push_back("enter " + label_);
  }
  void onExit() override {
    gx::Node::onExit();
    log_->push_back("exit " + label_);
  }
  void cleanup() override {
    log_->push_back("cleanup " + label_);
    gx::Node::cleanup();
  }
  bool transformChangedFlag() const { return _transformUpdated; }
  uint32_t lastFlags = 0;

 private:
  RecordingNode(std::string label, Log* log) : label_(std::move(label)), log_(log) {}
  std::string label_;
  Log* log_;
};

// Records node events as "<name> <action>" and handler removals as "remove <id>".
class NodeEventScriptEngine : public gx::ScriptEngineProtocol {
 public:
  explicit NodeEventScriptEngine(Log* log) : log_(log) {}
  gx::ScriptType getScriptType() override { return gx::kScriptTypeLUA; }
  void removeScriptObjectByObject(gx::Ref*) override {}
  void removeScriptHandler(int handler) override { log_->push_back("remove " + std::to_string(handler)); }
  int reallocateScriptHandler(int handler) override { return handler; }
  int executeString(const char*) override { return 0; }
  int executeScriptFile(const char*) override { return 0; }
  int executeGlobalFunction(const char*) override { return 0; }
  int sendEvent(gx::ScriptEvent* event) override {
    static const char* kActions[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart",
                                     "cleanup"};
    if (event->kind == gx::SCRIPT_EVENT_NODE) {
      auto* data = static_cast<gx::ObjectEventData*>(event->data);
      auto* node = static_cast<gx::Node*>(data->object);
      const int action = *static_cast<int*>(data->payload);
      log_->push_back(node->getName() + " " + kActions[action]);
    } else if (event->kind == gx::SCRIPT_EVENT_SCHEDULER_TICK) {
      auto* data = static_cast<gx::ScheduleEventData*>(event->data);
      log_->push_back("tick " + std::to_string(data->handler));
    }
    return 0;
  }
  bool handleAssert(const char*) override { return false; }
  bool parseConfig(ConfigType, const std::string&) override { return false; }

 private:
  Log* log_;
};

class NodeTest : public ::testing::Test {
 protected:
  void TearDown() override { endFrame(); }
  // Ends the frame as the frame loop does: what lost its last reference since dies.
  static void endFrame() { gx::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

}  // namespace gxtest
