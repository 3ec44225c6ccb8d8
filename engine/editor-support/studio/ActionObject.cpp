#include "editor-support/studio/ActionObject.h"

#include <algorithm>

#include "2d/ActionInstant.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "base/Scheduler.h"
#include "editor-support/studio/ActionNode.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"

namespace studio {

ActionObject::ActionObject() {
  _pScheduler = gx::Director::getInstance()->getScheduler();
}

ActionObject::~ActionObject() {
  if (_pScheduler != nullptr) {
    _pScheduler->unschedule(static_cast<gx::SEL_SCHEDULE>(&ActionObject::simulationActionUpdate), this);
  }
}

void ActionObject::setUnitTime(float time) {
  _fUnitTime = time;
  for (ActionNode* node : _actionNodeList) node->setUnitTime(_fUnitTime);
}

template <class Init>
void ActionObject::addTrack(Init init, float& longestSpan) {
  auto* node = new ActionNode();
  init(node);
  node->setUnitTime(_fUnitTime);
  _actionNodeList.pushBack(node);
  longestSpan = std::max(longestSpan, static_cast<float>(node->getLastFrameIndex() - node->getFirstFrameIndex()));
  node->release();
}

void ActionObject::initWithDictionary(const rapidjson::Value& dic, gx::Ref* root) {
  DictionaryHelper* helper = DictionaryHelper::getInstance();
  setName(helper->getStringValue_json(dic, "name"));
  setLoop(helper->getBooleanValue_json(dic, "loop"));
  setUnitTime(helper->getFloatValue_json(dic, "unittime"));
  float longestSpan = 0.0f;
  const int trackCount = helper->getArrayCount_json(dic, "actionnodelist");
  for (int i = 0; i < trackCount; ++i) {
    const rapidjson::Value& record = helper->getSubDictionary_json(dic, "actionnodelist", i);
    addTrack([&](ActionNode* node) { node->initWithDictionary(record, root); }, longestSpan);
  }
  _fTotalTime = longestSpan * _fUnitTime;
}

void ActionObject::initWithBinary(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, gx::Ref* root) {
  if (cocoLoader == nullptr || cocoNode == nullptr) return;
  stExpCocoNode* tracks = nullptr;
  stExpCocoNode* members = cocoNode->GetChildArray(cocoLoader);
  for (int i = 0; i < cocoNode->GetChildNum(); ++i) {
    const std::string key = members[i].GetName(cocoLoader);
    const char* value = members[i].GetValue(cocoLoader);
    if (key == "name") setName(value);
    else if (key == "loop") setLoop(textIsOne(value));
    else if (key == "unittime") setUnitTime(textToFloat(value));
    else if (key == "actionnodelist") tracks = &members[i];
  }
  if (tracks == nullptr) return;
  float longestSpan = 0.0f;
  stExpCocoNode* records = tracks->GetChildArray(cocoLoader);
  for (int i = 0; i < tracks->GetChildNum(); ++i) {
    addTrack([&](ActionNode* node) { node->initWithBinary(cocoLoader, &records[i], root); }, longestSpan);
  }
  _fTotalTime = longestSpan * _fUnitTime;
}

void ActionObject::addActionNode(ActionNode* node) {
  if (node == nullptr) return;
  _actionNodeList.pushBack(node);
  node->setUnitTime(_fUnitTime);
}

void ActionObject::removeActionNode(ActionNode* node) {
  if (node == nullptr) return;
  _actionNodeList.eraseObject(node);
}

void ActionObject::play() {
  stop();
  followCurrentScheduler();
  updateToFrameByTime(0.0f);
  for (ActionNode* node : _actionNodeList) node->playAction();
  _bPlaying = true;
  if (_pScheduler != nullptr) {
    _pScheduler->schedule(static_cast<gx::SEL_SCHEDULE>(&ActionObject::simulationActionUpdate), this, 0.0f,
                          false);
  }
}

// Each run checks on the director's scheduler of the moment it starts: a script may have
// replaced the one this object was made under, which then runs no more frames. `stop` has
// taken the check off the old one.
void ActionObject::followCurrentScheduler() {
  _pScheduler = gx::Director::getInstance()->getScheduler();
}

void ActionObject::play(gx::CallFunc* func) {
  play();
  _CallBack = func;
}

void ActionObject::pause() {
  _bPause = true;
  _bPlaying = false;
}

void ActionObject::stop() {
  ++_stopCount;
  for (ActionNode* node : _actionNodeList) node->stopAction();
  _bPlaying = false;
  if (_pScheduler != nullptr) {
    _pScheduler->unschedule(static_cast<gx::SEL_SCHEDULE>(&ActionObject::simulationActionUpdate), this);
  }
  _bPause = false;
}

void ActionObject::updateToFrameByTime(float time) {
  _currentTime = time;
  for (ActionNode* node : _actionNodeList) node->updateActionToTimeLine(_currentTime);
}

void ActionObject::simulationActionUpdate(float /*dt*/) {
  for (ActionNode* node : _actionNodeList) {
    if (!node->isActionDoneOnce()) return;
  }
  // The completion function may stop, replay or release this action, or replace the function
  // itself; neither goes before the frame's end (the autorelease pool takes over a last
  // release). This reference stays for the test below: with it, a count of 1 after the call
  // means that the function let go of every other.
  gx::RefPtr<ActionObject> self(this);
  const unsigned int stops = _stopCount;
  if (_CallBack != nullptr) _CallBack->execute();
  // A function that stopped or replayed this action, or dropped every other reference to it,
  // has decided its state: the check leaves it so.
  if (_stopCount != stops || getReferenceCount() == 1) return;
  if (_loop) {
    play();
  } else {
    _bPlaying = false;
    if (_pScheduler != nullptr) {
      _pScheduler->unschedule(static_cast<gx::SEL_SCHEDULE>(&ActionObject::simulationActionUpdate), this);
    }
  }
}

}  // namespace studio
