/*
 * Holds one track of a UI action: key frames sorted into a list per property, and the node they
 * act on. Loading fills the lists from JSON or binary data and then looks up the target by action
 * tag. For playback, refreshActionProperty turns each list into a sequence and joins the sequences
 * in a spawn, which playAction wraps and runs on the target. Alternatively, updateActionToTimeLine
 * poses the target at a given time without scheduling anything. The target is not retained: it
 * sits in a shared slot that a component on the target clears when it is destroyed.
 */
#include "editor-support/studio/ActionNode.h"

#include <string>

#include "2d/ActionInterval.h"
#include "2d/Component.h"
#include "2d/Node.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "ui/Helper.h"
#include "ui/Widget.h"

namespace studio {

namespace {

// Owned by the target: clears the track's pointer to it when the target is destroyed.
class TargetWatch : public gx::Component {
 public:
  explicit TargetWatch(std::shared_ptr<gx::Node*> slot) : _slot(std::move(slot)) {}
  // The slot is shared, so this write is valid even if the track has already been destroyed.
  ~TargetWatch() override { *_slot = nullptr; }

 private:
  std::shared_ptr<gx::Node*> _slot;
};

// The track's _ID is part of the name, so tracks with different ids can watch the same node and
// remove their own watcher without touching the others.
std::string watchName(const gx::Ref* track) {
  return "ActionNode.target." + std::to_string(track->_ID);
}

}  // namespace

// The slot exists from the start and holds null until a target is bound; the frame array gets one
// list for each of the five frame types.
ActionNode::ActionNode() : _object(std::make_shared<gx::Node*>(nullptr)), _frameArray(kKeyframeMax) {}

ActionNode::~ActionNode() {
  releaseActions();
  // A target that outlives the track drops its watcher (which then clears a slot only we hold).
  if (gx::Node* target = *_object) target->removeComponent(watchName(this));
}

void ActionNode::releaseActions() {
  _action = nullptr;
  _actionSpawn = nullptr;
}

void ActionNode::setTarget(gx::Node* node) {
  // The old watcher has to go before the new node is stored: its destructor nulls the same slot
  // and would otherwise wipe out the new target.
  if (gx::Node* previous = *_object) previous->removeComponent(watchName(this));
  *_object = nullptr;
  if (node == nullptr) return;
  auto* watch = new TargetWatch(_object);
  watch->setName(watchName(this));
  // The slot is filled only if the node accepts the watcher, because without one nothing would
  // clear the pointer when the node dies. If it is refused, the track stays without a target.
  if (node->addComponent(watch)) *_object = node;
  watch->release();
}

gx::Node* ActionNode::getActionNode() {
  return *_object;
}

// Frames are appended in the order they arrive and never sorted. The code that builds, scans and
// poses the track relies on frame indexes rising within each list, so the data must supply them
// that way. A frame with a type out of range is ignored.
void ActionNode::addFrame(ActionFrame* frame) {
  const int type = frame->getFrameType();
  if (type < 0 || type >= _frameArrayNum) return;
  _frameArray[static_cast<size_t>(type)].pushBack(frame);
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

namespace {

// The frames one record makes all share its index and easing.
void stampFrame(ActionFrame* frame, int frameIndex, int easingType, const std::vector<float>& parameters) {
  frame->setFrameIndex(frameIndex);
  frame->setEasingType(easingType);
  frame->setEasingParameter(parameters);
}

}  // namespace

// One record can yield up to five frames, one for each property it contains, all at the same
// index. A property that is absent adds no frame, so its list simply spans from the record before
// to the record after.
void ActionNode::initWithDictionary(const rapidjson::Value& dic, gx::Ref* root) {
  DictionaryHelper* helper = DictionaryHelper::getInstance();
  _actionTag = helper->getIntValue_json(dic, "ActionTag");
  const int frameCount = helper->getArrayCount_json(dic, "actionframelist");
  for (int i = 0; i < frameCount; ++i) {
    const rapidjson::Value& record = helper->getSubDictionary_json(dic, "actionframelist", i);
    const int frameIndex = helper->getIntValue_json(record, "frameid");
    const int easingType = helper->getIntValue_json(record, "tweenType");
    std::vector<float> parameters;
    const int parameterCount = helper->getArrayCount_json(record, "tweenParameter");
    for (int j = 0; j < parameterCount; ++j) {
      parameters.push_back(helper->getFloatValueFromArray_json(record, "tweenParameter", j));
    }
    // The list keeps its own reference, so the one from new is dropped here; a frame that addFrame
    // turned away is destroyed at this point.
    auto make = [&](ActionFrame* frame) {
      stampFrame(frame, frameIndex, easingType, parameters);
      addFrame(frame);
      frame->release();
    };
    // The x key alone decides whether a move frame is made; scale and colour likewise depend on
    // "scalex" and "colorr".
    if (helper->checkObjectExist_json(record, "positionx")) {
      auto* frame = new ActionMoveFrame();
      frame->setPosition(gx::Vec2(helper->getFloatValue_json(record, "positionx"),
                                  helper->getFloatValue_json(record, "positiony")));
      make(frame);
    }
    if (helper->checkObjectExist_json(record, "scalex")) {
      auto* frame = new ActionScaleFrame();
      frame->setScaleX(helper->getFloatValue_json(record, "scalex"));
      frame->setScaleY(helper->getFloatValue_json(record, "scaley"));
      make(frame);
    }
    if (helper->checkObjectExist_json(record, "rotation")) {
      auto* frame = new ActionRotationFrame();
      frame->setRotation(helper->getFloatValue_json(record, "rotation"));
      make(frame);
    }
    if (helper->checkObjectExist_json(record, "opacity")) {
      auto* frame = new ActionFadeFrame();
      frame->setOpacity(helper->getIntValue_json(record, "opacity"));
      make(frame);
    }
    if (helper->checkObjectExist_json(record, "colorr")) {
      auto* frame = new ActionTintFrame();
      frame->setColor(gx::Color3B(static_cast<uint8_t>(helper->getIntValue_json(record, "colorr")),
                                  static_cast<uint8_t>(helper->getIntValue_json(record, "colorg")),
                                  static_cast<uint8_t>(helper->getIntValue_json(record, "colorb"))));
      make(frame);
    }
  }
  // Runs last because the lookup needs the action tag read above.
  initActionNodeFromRoot(root);
}

void ActionNode::initWithBinary(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, gx::Ref* root) {
  if (cocoLoader != nullptr && cocoNode != nullptr) {
    stExpCocoNode* members = cocoNode->GetChildArray(cocoLoader);
    for (int i = 0; i < cocoNode->GetChildNum(); ++i) {
      const std::string key = members[i].GetName(cocoLoader);
      if (key == "ActionTag") {
        _actionTag = textToInt(members[i].GetValue(cocoLoader));
      } else if (key == "actionframelist") {
        stExpCocoNode* records = members[i].GetChildArray(cocoLoader);
        for (int j = 0; j < members[i].GetChildNum(); ++j) readBinaryFrame(cocoLoader, &records[j]);
      }
    }
  }
  initActionNodeFromRoot(root);
}

// Works in a single pass, making a frame as soon as the key that completes it turns up. The order
// of keys therefore matters: index and easing come before any property, "positionx" before
// "positiony", "scalex" before "scaley", and "colorb" and "colorg" before "colorr". A frame takes
// whatever has been read up to then.
void ActionNode::readBinaryFrame(CocoLoader* cocoLoader, stExpCocoNode* record) {
  int frameIndex = 0, easingType = 0, green = -1, blue = -1;
  float positionX = 0.0f, scaleX = 0.0f;
  std::vector<float> parameters;
  auto make = [&](ActionFrame* frame) {
    stampFrame(frame, frameIndex, easingType, parameters);
    addFrame(frame);
    frame->release();
  };
  // Here -1 stands for a channel that was not read, which becomes 255; a record with just "colorr"
  // of 10 gives (10, 255, 255).
  auto byte = [](int component) { return static_cast<uint8_t>(component == -1 ? 255 : component); };
  stExpCocoNode* members = record->GetChildArray(cocoLoader);
  for (int i = 0; i < record->GetChildNum(); ++i) {
    const std::string key = members[i].GetName(cocoLoader);
    const char* value = members[i].GetValue(cocoLoader);
    if (key == "frameid") {
      frameIndex = textToInt(value);
    } else if (key == "tweenType") {
      easingType = textToInt(value);
    } else if (key == "tweenParameter") {
      stExpCocoNode* elements = members[i].GetChildArray(cocoLoader);
      for (int j = 0; j < members[i].GetChildNum(); ++j) {
        parameters.push_back(textToFloat(elements[j].GetValue(cocoLoader)));
      }
    } else if (key == "positionx") {
      positionX = textToFloat(value);
    } else if (key == "positiony") {
      auto* frame = new ActionMoveFrame();
      frame->setPosition(gx::Vec2(positionX, textToFloat(value)));
      make(frame);
    } else if (key == "scalex") {
      scaleX = textToFloat(value);
    } else if (key == "scaley") {
      auto* frame = new ActionScaleFrame();
      frame->setScaleX(scaleX);
      frame->setScaleY(textToFloat(value));
      make(frame);
    } else if (key == "rotation") {
      auto* frame = new ActionRotationFrame();
      frame->setRotation(textToFloat(value));
      make(frame);
    } else if (key == "opacity") {
      auto* frame = new ActionFadeFrame();
      frame->setOpacity(textToInt(value));
      make(frame);
    } else if (key == "colorb") {
      blue = textToInt(value);
    } else if (key == "colorg") {
      green = textToInt(value);
    } else if (key == "colorr") {
      auto* frame = new ActionTintFrame();
      frame->setColor(gx::Color3B(byte(textToInt(value)), byte(green), byte(blue)));
      make(frame);
    }
  }
}

// If the root is not a widget, or no widget carries the tag, the current target is left as it is.
void ActionNode::initActionNodeFromRoot(gx::Ref* root) {
  auto* rootWidget = dynamic_cast<gx::ui::Widget*>(root);
  if (rootWidget == nullptr) return;
  if (gx::ui::Widget* widget = gx::ui::Helper::seekActionWidgetByActionTag(rootWidget, _actionTag)) {
    setTarget(widget);
  }
}

// ---------------------------------------------------------------------------
// Building and running
// ---------------------------------------------------------------------------

void ActionNode::setUnitTime(float time) {
  _fUnitTime = time;
  // Step durations are fixed when the actions are built, so a new unit time takes effect only
  // through a rebuild.
  refreshActionProperty();
}

// Builds one step for each frame after the first in a list, lasting the index difference times the
// unit time. Frames at 0, 10 and 25 with a unit of 0.1 give steps of 1.0 and 1.5 seconds. The
// first frame adds no step, so playback starts from the node's current state and a list with one
// frame plays nothing. Without a target it returns null and keeps the earlier actions.
gx::Spawn* ActionNode::refreshActionProperty() {
  if (getActionNode() == nullptr) return nullptr;
  gx::Vector<gx::FiniteTimeAction*> sequences;
  for (const gx::Vector<ActionFrame*>& frames : _frameArray) {
    if (frames.empty()) continue;
    gx::Vector<gx::FiniteTimeAction*> steps;
    for (ssize_t i = 1; i < frames.size(); ++i) {
      ActionFrame* frame = frames.at(i);
      const float duration =
          static_cast<float>(frame->getFrameIndex() - frames.at(i - 1)->getFrameIndex()) * _fUnitTime;
      if (gx::ActionInterval* action = frame->getAction(duration)) steps.pushBack(action);
    }
    if (!steps.empty()) {
      if (gx::Sequence* sequence = gx::Sequence::create(steps)) sequences.pushBack(sequence);
    }
  }
  // Drops the running action as well as the spawn, so stopAction has nothing to stop until
  // playAction is called again. When no list gave a sequence, the spawn stays null.
  releaseActions();
  if (!sequences.empty()) _actionSpawn = gx::Spawn::create(sequences);
  return _actionSpawn;
}

// Does nothing until a refresh with a target has produced a spawn. Each call wraps that spawn in a
// new sequence, which is the object stopAction and isActionDoneOnce then refer to.
void ActionNode::playAction() {
  if (getActionNode() == nullptr || _actionSpawn == nullptr) return;
  _action = gx::Sequence::create(_actionSpawn, nullptr);
  runAction();
}

void ActionNode::runAction() {
  gx::Node* node = getActionNode();
  if (node != nullptr && _action != nullptr) node->runAction(_action);
}

void ActionNode::stopAction() {
  gx::Node* node = getActionNode();
  if (node != nullptr && _action != nullptr) node->stopAction(_action);
}

bool ActionNode::isActionDoneOnce() {
  // A track that was never played, or was rebuilt since, counts as done, so it does not hold up a
  // caller waiting for it.
  return _action == nullptr || _action->isDone();
}

// Looks at the front of each list, relying on rising indexes: lists that start at 5 and 2 give 2.
// A track without frames gives 0, the same as one that starts at frame 0.
int ActionNode::getFirstFrameIndex() const {
  int first = 99999;
  bool any = false;
  for (const gx::Vector<ActionFrame*>& frames : _frameArray) {
    if (frames.empty()) continue;
    any = true;
    first = std::min(first, frames.front()->getFrameIndex());
  }
  return any ? first : 0;
}

int ActionNode::getLastFrameIndex() const {
  int last = -1;
  bool any = false;
  for (const gx::Vector<ActionFrame*>& frames : _frameArray) {
    if (frames.empty()) continue;
    any = true;
    last = std::max(last, frames.back()->getFrameIndex());
  }
  return any ? last : 0;
}

// In each list, finds the first frame at or after the time and poses the target from it. A time
// past the last frame leaves that property as it is.
bool ActionNode::updateActionToTimeLine(float time) {
  bool result = false;
  for (const gx::Vector<ActionFrame*>& frames : _frameArray) {
    for (ssize_t j = 0; j < frames.size(); ++j) {
      ActionFrame* frame = frames.at(j);
      const float frameTime = static_cast<float>(frame->getFrameIndex()) * _fUnitTime;
      // An exact float comparison: it matches when the caller computes the time as index times
      // unit time too. A time slightly off is handled by the branches below.
      if (frameTime == time) {
        easingToFrame(1.0f, 1.0f, nullptr, frame);
        result = true;
        break;
      }
      if (time < frameTime) {
        if (j == 0) {
          // Before the first frame the target takes that frame's value in full; the duration of 1
          // is a placeholder, as the progress is already 1.
          easingToFrame(1.0f, 1.0f, nullptr, frame);
          result = false;
        } else {
          ActionFrame* previous = frames.at(j - 1);
          const float duration =
              static_cast<float>(frame->getFrameIndex() - previous->getFrameIndex()) * _fUnitTime;
          const float previousTime = static_cast<float>(previous->getFrameIndex()) * _fUnitTime;
          // The previous frame is applied completely first, because the next action takes its
          // starting value from the node.
          easingToFrame(duration, 1.0f, nullptr, previous);
          // With frames at 0 and 10, a unit of 0.1 and a time of 0.25, the duration is 1.0 and the
          // progress 0.25. The time lies strictly between the two frames, so the duration is not
          // zero.
          easingToFrame(duration, (time - previousTime) / duration, previous, frame);
          result = true;
        }
        break;
      }
    }
  }
  return result;
}

// Applies an action by hand: it is started on the node and updated once, and never handed to the
// node to run. Despite its name, delayTime is the progress, from 0 to 1. A null srcFrame makes a
// rotation frame turn to its absolute angle; the other frame types ignore srcFrame.
void ActionNode::easingToFrame(float duration, float delayTime, ActionFrame* srcFrame, ActionFrame* destFrame) {
  gx::ActionInterval* action = destFrame->getAction(duration, srcFrame);
  gx::Node* node = getActionNode();
  if (action == nullptr || node == nullptr) return;
  action->startWithTarget(node);
  action->update(delayTime);
}

}  // namespace studio
