/*
 * Plays keyframed timelines by translating them into actions on nodes. A run looks up a sequence
 * by id, walks the live nodes of the per-node tables, puts each property at its first keyframe and
 * chains the segments built by getAction and getEaseAction. Base values must be in place before
 * that, since their third element decides how positions and scales are read. A completion step on
 * the root leads to sequenceCompleted, which starts the chained sequence and then tells the
 * delegate. Separately, outlet and callback nodes are kept as links of the root while it holds the
 * manager.
 */
#include "editor-support/ccb/CCBAnimationManager.h"

#include <set>

#include "2d/ActionBlinkFadeTint.h"
#include "2d/ActionEase.h"
#include "2d/ActionTransform.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "base/ConsoleLog.h"
#include "base/Director.h"
#include "editor-support/ccb/CCBActions.h"
#include "editor-support/ccb/CCBReader.h"
#include "editor-support/ccb/CCBSelectorResolver.h"
#include "editor-support/ccb/NodeLoader.h"

namespace ccb {

using gx::Node;
using gx::Value;

CCBAnimationManager::CCBAnimationManager() : _alive(std::make_shared<CCBAnimationManager*>(this)) {
  init();
}

CCBAnimationManager::~CCBAnimationManager() {
  // The root node is not held and may be gone already (a reader kept by a script outlives the
  // document it read), so it is not touched here: the completion step it may still run finds
  // the manager gone and does nothing. A root that holds this manager outlives it.
  *_alive = nullptr;
  // Takes the kept nodes off the root's account while both lists still exist; the lists are
  // members and go after this body has run.
  setLinkHolder(nullptr);
  _rootNode.reset();
  setDelegate(nullptr);
}

bool CCBAnimationManager::init() {
  return true;
}

const gx::Size& CCBAnimationManager::getContainerSize(Node* node) const {
  return node != nullptr ? node->getContentSize() : _rootContainerSize;
}

// A node without a parent, such as a document root not yet added to a scene, is measured against
// the root container size, because getContainerSize is then asked about null.
const gx::Size& CCBAnimationManager::parentSize(Node* node) const {
  return getContainerSize(node->getParent());
}

// ---- building ----

void CCBAnimationManager::addNode(Node* node, const CCBSequencesById& sequences) {
  // Replaces whatever sequences the node had; entries are not merged.
  _nodeSequences[node] = sequences;
}

void CCBAnimationManager::setBaseValue(const Value& value, Node* node, const std::string& propertyName) {
  _baseValues[node][propertyName] = value;
}

void CCBAnimationManager::setObject(gx::Ref* object, Node* node, const std::string& propertyName) {
  // Only a sprite frame is ever applied; a node kept here would be a reference outside the
  // root's links.
  if (dynamic_cast<Node*>(object) != nullptr) {
    gx::log("CCBAnimationManager::setObject: a base object is a property's value, not a node");
    return;
  }
  // gx::Map holds no null: a null base object is the absence of an entry.
  auto& objects = _objects[node];
  if (object != nullptr) {
    objects.insert(propertyName, object);
  } else {
    objects.erase(propertyName);
  }
}

gx::Ref* CCBAnimationManager::getObject(Node* node, const std::string& propertyName) const {
  const auto* objects = _objects.find(node);
  return objects == nullptr ? nullptr : objects->at(propertyName);
}

// Each table moves on its own: where fromNode has an entry it replaces toNode's, and where it has
// none toNode's entry stays as it was.
void CCBAnimationManager::moveAnimationsFromNode(Node* fromNode, Node* toNode) {
  if (fromNode == toNode) return;
  _baseValues.move(fromNode, toNode);
  _objects.move(fromNode, toNode);
  _nodeSequences.move(fromNode, toNode);
}

void CCBAnimationManager::addDocumentOutletNode(Node* node) {
  keepDocumentNode(_documentOutletNodes, node);
}

void CCBAnimationManager::addDocumentCallbackNode(Node* node) {
  keepDocumentNode(_documentCallbackNodes, node);
}

void CCBAnimationManager::keepDocumentNode(gx::NodeLinkList<Node>& list, Node* node) {
  // This check has to come before the comparison with the root: while no root is set, a null node
  // would equal the empty root pointer and be stored as an entry that later reads as the root.
  if (node == nullptr) return;
  if (node == _rootNode.get()) {
    list.pushBackEntry(nullptr);
    return;
  }
  if (_linkHolder != nullptr && !_linkHolder->canLink(node, "CCBAnimationManager: a document node")) return;
  list.pushBackEntry(node);
}

// Null entries are resolved at the time of the call, so they follow a change of root. A list of
// [null, A] gives [root, A], but just [A] when the root is unset or freed, so the result can be
// shorter than the list.
gx::Vector<Node*> CCBAnimationManager::documentNodes(const gx::NodeLinkList<Node>& nodes) const {
  gx::Vector<Node*> result;
  for (size_t i = 0; i < nodes.size(); ++i) {
    Node* given = nodes.at(i) != nullptr ? nodes.at(i) : _rootNode.get();
    if (given != nullptr) result.pushBack(given);
  }
  return result;
}

// ---- the nodes kept for the root ----

void CCBAnimationManager::setRootNode(Node* rootNode) {
  if (rootNode == _rootNode.get()) return;
  // A root that already holds this manager takes the kept nodes as its links at once.
  const bool holdsThis = rootNode != nullptr && rootNode->getUserObject() == this;
  // Asked before anything is changed, so that a refusal leaves the old root, its links and the
  // lists as they were.
  if (holdsThis && !canKeepFor(rootNode)) {
    gx::log("CCBAnimationManager::setRootNode: a node kept for the root would lead back to it");
    return;
  }
  // The kept nodes leave the old holder first; the lists are then edited while they count on no
  // node, and only afterwards linked to the new root.
  setLinkHolder(nullptr);
  _rootNode.reset(rootNode);
  for (gx::NodeLinkList<Node>* list : {&_documentOutletNodes, &_documentCallbackNodes}) {
    for (size_t i = 0; i < list->size(); ++i) {
      // Must precede setLinkHolder below, or the root would be counted as a link of itself. Null
      // entries from a former root need no change: they now stand for the new one.
      if (rootNode != nullptr && list->at(i) == rootNode) list->release(i);  // stands for the root now
    }
  }
  if (holdsThis) setLinkHolder(rootNode);
}

bool CCBAnimationManager::canKeepFor(const Node* root) const {
  for (const gx::NodeLinkList<Node>* list : {&_documentOutletNodes, &_documentCallbackNodes}) {
    for (size_t i = 0; i < list->size(); ++i) {
      const Node* kept = list->at(i);
      if (kept != root && !root->canLink(kept, "CCBAnimationManager: a document node")) return false;
    }
  }
  return true;
}

// The holder is stored in three places, here and in both lists. Changes go through this method so
// that the three agree.
void CCBAnimationManager::setLinkHolder(Node* holder) {
  _linkHolder = holder;
  _documentOutletNodes.setHolder(holder);
  _documentCallbackNodes.setHolder(holder);
}

// A node other than the root may always hold the manager, since the kept nodes do not become its
// links. The current holder was accepted before. Only a root that is about to become the holder
// has its kept nodes checked.
bool CCBAnimationManager::canBeUserObjectOf(const Node* node) const {
  return node != _rootNode.get() || node == _linkHolder || canKeepFor(node);
}

// Covers the order in which the root is set first and takes the manager as its user object later;
// setRootNode covers the opposite order. Nodes other than the root do not become the holder.
void CCBAnimationManager::takenAsUserObjectBy(Node* node) {
  if (node == _rootNode.get() && _linkHolder == nullptr) setLinkHolder(node);
}

// The kept nodes stay in the lists but count as links of no node until a root takes the manager
// again.
void CCBAnimationManager::droppedAsUserObjectBy(Node* node) {
  if (node == _linkHolder) setLinkHolder(nullptr);
}

void CCBAnimationManager::appendLinkedNodesOf(const Node* node, std::vector<const Node*>& nodes) const {
  // The null test matters when there is no holder: a null node would then match the null
  // _linkHolder and be given the kept nodes.
  if (node != _linkHolder || node == nullptr) return;
  _documentOutletNodes.appendTo(nodes);
  _documentCallbackNodes.appendTo(nodes);
}

void CCBAnimationManager::setCallFunc(gx::CallFunc* callFunc, const std::string& key) {
  // The key has to have the form that actionForCallbackChannel looks up, the target type, a colon
  // and the callback's name: "1:onHit" for a callback onHit with target type 1.
  if (callFunc != nullptr) _keyframeCallFuncs.insert(key, callFunc);
}

void CCBAnimationManager::setDelegate(CCBAnimationManagerDelegate* delegate) {
  // Sorts the delegate by how its lifetime is followed: a node is watched, another Ref is held,
  // and anything else is a bare pointer that has to be replaced or cleared before it dies.
  auto* node = dynamic_cast<Node*>(delegate);
  _delegate = delegate;
  // Kept as a flag because an empty _delegateNode has two meanings: a delegate that is no node,
  // which getDelegate still returns, and a node that was freed, for which it returns null.
  _delegateIsNode = node != nullptr;
  _delegateNode.reset(node);
  _delegateHeld = node == nullptr ? dynamic_cast<gx::Ref*>(delegate) : nullptr;
}

CCBAnimationManagerDelegate* CCBAnimationManager::getDelegate() const {
  return _delegateIsNode && _delegateNode.get() == nullptr ? nullptr : _delegate;
}

// ---- inspecting ----

int CCBAnimationManager::getSequenceId(const char* sequenceName) const {
  // A null name is compared as an empty one. With duplicate names the first sequence in the list
  // wins, and -1 means that none matched.
  const std::string name = sequenceName ? sequenceName : "";
  for (CCBSequence* sequence : _sequences) {
    if (name == sequence->getName()) return sequence->getSequenceId();
  }
  return -1;
}

CCBSequence* CCBAnimationManager::getSequence(int sequenceId) const {
  for (CCBSequence* sequence : _sequences) {
    if (sequence->getSequenceId() == sequenceId) return sequence;
  }
  return nullptr;
}

float CCBAnimationManager::getSequenceDuration(const char* sequenceName) const {
  CCBSequence* sequence = getSequence(getSequenceId(sequenceName));
  return sequence != nullptr ? sequence->getDuration() : 0.0f;
}

const char* CCBAnimationManager::getRunningSequenceName() const {
  return _runningSequence ? _runningSequence->getName() : nullptr;
}

// The pointer leads into the table itself, so it is good only until the node's base values are
// changed, moved or dropped.
const Value* CCBAnimationManager::baseValue(Node* node, const std::string& propertyName) const {
  const gx::ValueMap* values = _baseValues.find(node);
  if (values == nullptr) return nullptr;
  auto value = values->find(propertyName);
  return value == values->end() ? nullptr : &value->second;
}

// Keyframe pairs are read without a type of their own, so this type of the base value applies to
// them as well. A base value of [10, 20, 1] gives 1; a missing one, or [10, 20], gives 0.
int CCBAnimationManager::baseValueType(Node* node, const std::string& propertyName) const {
  const Value* value = baseValue(node, propertyName);
  if (value == nullptr || value->getType() != Value::Type::VECTOR) return 0;
  const gx::ValueVector& items = value->asValueVector();
  return items.size() > 2 ? items[2].asInt() : 0;
}

// ---- building actions ----

namespace {

// [x, y] of a two-float keyframe value; zeros for a value of another shape.
gx::Vec2 pairOf(const Value& value) {
  if (value.getType() != Value::Type::VECTOR) return gx::Vec2::ZERO;
  const gx::ValueVector& items = value.asValueVector();
  return items.size() >= 2 ? gx::Vec2(items[0].asFloat(), items[1].asFloat()) : gx::Vec2::ZERO;
}

// A value that is no map, such as the empty one used when a base value is missing, gives white.
// Within a map a missing channel counts as 0, so one holding only r = 255 gives pure red.
gx::Color3B colorOf(const Value& value) {
  if (value.getType() != Value::Type::MAP) return gx::Color3B::WHITE;
  const gx::ValueMap& channels = value.asValueMap();
  auto channel = [&](const char* key) -> uint8_t {
    auto found = channels.find(key);
    return found == channels.end() ? 0 : found->second.asByte();
  };
  return gx::Color3B(channel("r"), channel("g"), channel("b"));
}

}  // namespace

// Builds the segment that ends at keyframe1. Of keyframe0 only the time is used: the start value
// is whatever the node has when the segment begins, which is why setFirstFrame has to run before
// the chain does. A null keyframe0 counts as time 0.
gx::ActionInterval* CCBAnimationManager::getAction(CCBKeyframe* keyframe0, CCBKeyframe* keyframe1,
                                                   const std::string& propertyName, Node* node) {
  // Keyframes at 0.5 and 1.25 give a segment of 0.75; a lone keyframe at 0.2 gives 0.2.
  const float duration = keyframe1->getTime() - (keyframe0 != nullptr ? keyframe0->getTime() : 0.0f);
  const Value& value = keyframe1->getValue();
  if (propertyName == "rotation") return CCBRotateTo::create(duration, value.asFloat());
  if (propertyName == "rotationX") return CCBRotateXTo::create(duration, value.asFloat());
  if (propertyName == "rotationY") return CCBRotateYTo::create(duration, value.asFloat());
  if (propertyName == "opacity") return gx::FadeTo::create(duration, value.asByte());
  if (propertyName == "color") return gx::TintTo::create(duration, colorOf(value));
  if (propertyName == "visible") {
    // Visibility cannot be interpolated: the node keeps its state for the whole segment and takes
    // the keyframe's at the end of it.
    gx::FiniteTimeAction* flip = value.asBool() ? static_cast<gx::FiniteTimeAction*>(gx::Show::create())
                                                : static_cast<gx::FiniteTimeAction*>(gx::Hide::create());
    return gx::Sequence::createWithTwoActions(gx::DelayTime::create(duration), flip);
  }
  if (propertyName == "displayFrame") {
    auto* frame = dynamic_cast<gx::SpriteFrame*>(keyframe1->getObject());
    return gx::Sequence::createWithTwoActions(gx::DelayTime::create(duration), CCBSetSpriteFrame::create(frame));
  }
  if (propertyName == "position") {
    // Worked out once, with the parent's size at this moment; a parent resized while the sequence
    // plays does not change the destination until the next run.
    const gx::Vec2 position = getAbsolutePosition(pairOf(value), baseValueType(node, propertyName), parentSize(node));
    return gx::MoveTo::create(duration, position);
  }
  if (propertyName == "scale") {
    gx::Vec2 scale = pairOf(value);
    if (baseValueType(node, propertyName) == static_cast<int>(CCBReader::ScaleType::MULTIPLY_RESOLUTION)) {
      // ScaleTo takes final factors, so the resolution is multiplied in here: a keyframe scale of
      // 1.5 at a resolution scale of 2 becomes 3.
      scale *= CCBReader::getResolutionScale();
    }
    return gx::ScaleTo::create(duration, scale.x, scale.y);
  }
  if (propertyName == "skew") {
    const gx::Vec2 skew = pairOf(value);
    return gx::SkewTo::create(duration, skew.x, skew.y);
  }
  gx::log("CCBReader: Failed to create animation for property: %s", propertyName.c_str());
  // Callers have to expect null for an unknown property: runAction skips the segment and
  // setAnimatedProperty starts no tween.
  return nullptr;
}

gx::ActionInterval* CCBAnimationManager::getEaseAction(gx::ActionInterval* action, CCBKeyframe::EasingType easingType,
                                                       float easingOpt) {
  // "visible" and "displayFrame" flip at the end of their segment whatever the easing.
  if (dynamic_cast<gx::Sequence*>(action) != nullptr) return action;
  using Easing = CCBKeyframe::EasingType;
  // easingOpt goes to the plain and elastic curves only; the bounce and back curves take no
  // parameter, so its value does not matter for them.
  switch (easingType) {
    case Easing::INSTANT:
      return CCBEaseInstant::create(action);
    case Easing::LINEAR:
      return action;
    case Easing::EASE_IN:
      return gx::EaseIn::create(action, easingOpt);
    case Easing::EASE_OUT:
      return gx::EaseOut::create(action, easingOpt);
    case Easing::EASE_IN_OUT:
      return gx::EaseInOut::create(action, easingOpt);
    case Easing::ELASTIC_IN:
      return gx::EaseElasticIn::create(action, easingOpt);
    case Easing::ELASTIC_OUT:
      return gx::EaseElasticOut::create(action, easingOpt);
    case Easing::ELASTIC_IN_OUT:
      return gx::EaseElasticInOut::create(action, easingOpt);
    case Easing::BOUNCE_IN:
      return gx::EaseBounceIn::create(action);
    case Easing::BOUNCE_OUT:
      return gx::EaseBounceOut::create(action);
    case Easing::BOUNCE_IN_OUT:
      return gx::EaseBounceInOut::create(action);
    case Easing::BACK_IN:
      return gx::EaseBackIn::create(action);
    case Easing::BACK_OUT:
      return gx::EaseBackOut::create(action);
    case Easing::BACK_IN_OUT:
      return gx::EaseBackInOut::create(action);
  }
  // Reached by a number cast to the enum that matches none of its values. The segment then plays
  // without easing, which keeps its duration in the chain.
  gx::log("CCBReader: Unkown easing type %d", static_cast<int>(easingType));
  return action;
}

void CCBAnimationManager::setAnimatedProperty(const std::string& propertyName, Node* node, const Value& value,
                                              gx::Ref* object, float tweenDuration) {
  // With a tween time the value becomes a single keyframe at that time, and getAction builds the
  // way to it from the node's present state. A visible flag or a sprite frame thus changes only
  // when the tween ends, not at once.
  if (tweenDuration > 0) {
    auto* keyframe = new CCBKeyframe();
    // Gives back the reference that new created. The keyframe is needed just for the getAction
    // call below, which copies what it wants from it into the action.
    keyframe->autorelease();
    keyframe->setObject(object);
    keyframe->setValue(value);
    keyframe->setTime(tweenDuration);
    keyframe->setEasingType(CCBKeyframe::EasingType::LINEAR);
    if (gx::ActionInterval* tween = getAction(nullptr, keyframe, propertyName, node)) node->runAction(tween);
    return;
  }
  // These names have to match the ones getAction knows. A property added to one of the two alone
  // could either be set but not animated, or be animated but not set to its first keyframe.
  if (propertyName == "position") {
    // Uses the same conversion as getAction, so a position set at once and one reached by a tween
    // end at the same place.
    node->setPosition(getAbsolutePosition(pairOf(value), baseValueType(node, propertyName), parentSize(node)));
  } else if (propertyName == "scale") {
    const gx::Vec2 scale = pairOf(value);
    setRelativeScale(node, scale.x, scale.y, baseValueType(node, propertyName));
  } else if (propertyName == "skew") {
    const gx::Vec2 skew = pairOf(value);
    node->setSkewX(skew.x);
    node->setSkewY(skew.y);
  } else if (propertyName == "rotation") {
    node->setRotation(value.asFloat());
  } else if (propertyName == "rotationX") {
    node->setRotationSkewX(value.asFloat());
  } else if (propertyName == "rotationY") {
    node->setRotationSkewY(value.asFloat());
  } else if (propertyName == "opacity") {
    node->setOpacity(value.asByte());
  } else if (propertyName == "displayFrame") {
    // Keyframes may name a frame for a node that is no sprite: such nodes are left alone.
    auto* sprite = dynamic_cast<gx::Sprite*>(node);
    auto* frame = dynamic_cast<gx::SpriteFrame*>(object);
    if (sprite != nullptr && frame != nullptr) sprite->setSpriteFrame(frame);
  } else if (propertyName == "color") {
    node->setColor(colorOf(value));
  } else if (propertyName == "visible") {
    node->setVisible(value.asBool());
  } else {
    gx::log("unsupported property name is %s", propertyName.c_str());
  }
}

// A property listed without keyframes falls back to its base value and base object here. It has
// to, because the run counts every listed property as animated and does not reset it afterwards.
void CCBAnimationManager::setFirstFrame(Node* node, CCBSequenceProperty* property, float tweenDuration) {
  gx::Vector<CCBKeyframe*>& keyframes = property->getKeyframes();
  const std::string name = property->getName();
  if (keyframes.empty()) {
    const Value* base = baseValue(node, name);
    setAnimatedProperty(name, node, base ? *base : Value(), getObject(node, name), tweenDuration);
    return;
  }
  CCBKeyframe* first = keyframes.at(0);
  setAnimatedProperty(name, node, first->getValue(), first->getObject(), tweenDuration);
}

void CCBAnimationManager::runAction(Node* node, CCBSequenceProperty* property, float tweenDuration) {
  gx::Vector<CCBKeyframe*>& keyframes = property->getKeyframes();
  // A single keyframe has no segment: setFirstFrame has already applied it in full.
  if (keyframes.size() < 2) return;
  gx::Vector<gx::FiniteTimeAction*> chain;
  // The chain starts beside the tween that setFirstFrame may have started, so it waits for that
  // and for the first keyframe's time. Keyframes at 0.5, 1 and 2 with a tween of 0.2 give a wait
  // of 0.7, then segments of 0.5 and 1, ending at 2.2.
  const float lead = keyframes.at(0)->getTime() + tweenDuration;
  if (lead > 0) chain.pushBack(gx::DelayTime::create(lead));
  for (ssize_t i = 0; i + 1 < keyframes.size(); ++i) {
    CCBKeyframe* from = keyframes.at(i);
    gx::ActionInterval* segment = getAction(from, keyframes.at(i + 1), property->getName(), node);
    if (segment == nullptr) continue;
    // A segment is eased by the keyframe it starts from, so the easing of the last keyframe has no
    // effect.
    gx::ActionInterval* eased = getEaseAction(segment, from->getEasingType(), from->getEasingOpt());
    if (eased != nullptr) chain.pushBack(eased);
  }
  if (!chain.empty()) node->runAction(gx::Sequence::create(chain));
}

// ---- channels ----

namespace {

// A channel's keyframes as one sequence: the wait up to each keyframe, then what `actionFor`
// makes of the keyframe's value list (nothing when it answers null). Null when nothing came of
// the channel at all.
template <class ActionFor>
gx::Sequence* sequenceOfKeyframes(CCBSequenceProperty* channel, size_t valueCount, ActionFor actionFor) {
  if (channel == nullptr) return nullptr;
  gx::Vector<gx::FiniteTimeAction*> actions;
  float lastTime = 0;
  for (CCBKeyframe* keyframe : channel->getKeyframes()) {
    // The wait is measured from the previous keyframe, so the keyframes need to be in ascending
    // time. Times of 0.5, 0.5 and 2 give waits of 0.5, none and 1.5.
    const float gap = keyframe->getTime() - lastTime;
    lastTime = keyframe->getTime();
    if (gap > 0) actions.pushBack(gx::DelayTime::create(gap));
    const Value& value = keyframe->getValue();
    // Skips the action of a malformed keyframe only after its wait was added, so the later
    // keyframes keep their times.
    if (value.getType() != Value::Type::VECTOR || value.asValueVector().size() < valueCount) continue;
    if (gx::FiniteTimeAction* action = actionFor(value.asValueVector())) actions.pushBack(action);
  }
  return actions.empty() ? nullptr : gx::Sequence::create(actions);
}

}  // namespace

gx::Sequence* CCBAnimationManager::actionForCallbackChannel(CCBSequenceProperty* channel) {
  // A callback keyframe holds the name and the target type, in that order. Type 1 means the root
  // and type 2 the owner; with another type nothing is called unless a script controls the
  // document.
  return sequenceOfKeyframes(channel, 2, [this](const gx::ValueVector& items) -> gx::FiniteTimeAction* {
    const std::string name = items[0].asString();
    const int targetType = items[1].asInt();
    if (_jsControlled) {
      gx::CallFunc* callFunc = _keyframeCallFuncs.at(std::to_string(targetType) + ":" + name);
      // The registered call-func serves as a template: several keyframes and repeated runs can use
      // the same key, and each needs an action of its own.
      return callFunc != nullptr ? callFunc->clone() : nullptr;
    }
    gx::Ref* target = targetType == 1 ? static_cast<gx::Ref*>(_rootNode.get()) : targetType == 2 ? _owner : nullptr;
    auto* resolver = dynamic_cast<CCBSelectorResolver*>(target);
    if (resolver == nullptr || name.empty()) return nullptr;
    gx::SEL_CallFuncN handler = resolver->resolveCallFuncHandler(target, name.c_str());
    if (handler == nullptr) return nullptr;
    // The target stays alive as long as the action or any clone of it.
    gx::RefPtr<gx::Ref> heldTarget(target);
    return gx::CallFuncN::create(
        [heldTarget, handler](Node* sender) { (heldTarget.get()->*handler)(sender); });
  });
}

gx::Sequence* CCBAnimationManager::actionForSoundChannel(CCBSequenceProperty* channel) {
  // A sound keyframe holds the file, pitch, pan and gain, in that order; one with fewer than four
  // elements plays nothing.
  return sequenceOfKeyframes(channel, 4, [](const gx::ValueVector& items) -> gx::FiniteTimeAction* {
    return CCBSoundEffect::actionWithSoundFile(items[0].asString(), items[1].asFloat(), items[2].asFloat(),
                                               items[3].asFloat());
  });
}

// ---- running ----

void CCBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration) {
  CCBSequence* sequence = getSequence(sequenceId);
  // Scripts can name a sequence that does not exist, or drive a manager they made without a
  // document: nothing runs then.
  Node* root = _rootNode.get();
  // Leaves before anything is stopped, so a request for an unknown sequence does not disturb the
  // one that is running.
  if (sequence == nullptr || root == nullptr) return;
  // Also removes the previous run's completion step, callbacks and sounds and a chained start
  // still waiting, so an interrupted sequence is not reported as completed. The root needs this
  // even when it has no entry of its own in the table.
  root->stopAllActions();

  // The entries of nodes freed since (a script took them out and let them go) go now.
  _nodeSequences.dropGone();
  _baseValues.dropGone();
  _objects.dropGone();
  // The list is a copy, so nodes freed during the loop do not upset the iteration; their entries
  // are looked up again for each step.
  for (Node* node : _nodeSequences.liveNodes()) {
    // Null for a node that the steps of the nodes before it let go.
    const CCBSequencesById* sequences = _nodeSequences.find(node);
    if (sequences == nullptr) continue;
    // Held through its step: stopping its actions may let go of what kept it.
    gx::RefPtr<Node> held(node);
    node->stopAllActions();
    std::set<std::string> animated;
    auto inSequence = sequences->find(sequenceId);
    if (inSequence != sequences->end()) {
      for (auto& [name, property] : inSequence->second) {
        // Remembers what this sequence drives, so that the base values and base objects below do
        // not overwrite its first keyframes.
        animated.insert(name);
        setFirstFrame(node, property, tweenDuration);
        runAction(node, property, tweenDuration);
      }
    }
    if (const gx::ValueMap* values = _baseValues.find(node)) {
      for (auto& [name, value] : *values) {
        if (animated.count(name) == 0) setAnimatedProperty(name, node, value, nullptr, tweenDuration);
      }
    }
    if (const auto* objects = _objects.find(node)) {
      for (auto& [name, object] : *objects) {
        if (animated.count(name) == 0) setAnimatedProperty(name, node, Value(), object, tweenDuration);
      }
    }
  }

  // A sequence of 2 seconds with a tween of 0.2 completes after 2.2, the time to which the
  // property chains are shifted too.
  auto* completion = gx::Sequence::createWithTwoActions(
      gx::DelayTime::create(sequence->getDuration() + tweenDuration),
      gx::CallFunc::create([alive = _alive] {
        if (*alive != nullptr) (*alive)->sequenceCompleted();
      }));
  // Has to come after the loop: the root can be one of the animated nodes, and stopping its
  // actions there would remove the completion step and both channels again.
  root->runAction(completion);
  if (gx::Sequence* callbacks = actionForCallbackChannel(sequence->getCallbackChannel())) root->runAction(callbacks);
  if (gx::Sequence* sounds = actionForSoundChannel(sequence->getSoundChannel())) root->runAction(sounds);
  _runningSequence = sequence;
}

void CCBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration) {
  runAnimationsForSequenceIdTweenDuration(getSequenceId(name), tweenDuration);
}

void CCBAnimationManager::runAnimationsForSequenceNamed(const char* name) {
  runAnimationsForSequenceNamedTweenDuration(name, 0);
}

void CCBAnimationManager::sequenceCompleted() {
  // Nothing to complete, for instance when it is called directly while no sequence plays.
  if (!_runningSequence) return;
  // Kept alive through the delegate's call, which may replace the sequences.
  gx::RefPtr<CCBSequence> completed = _runningSequence;
  const std::string name = completed->getName();
  const int chainedId = completed->getChainedSequenceId();
  // Cleared before the chained start, which may set it to the next sequence; clearing it later
  // would lose that one.
  _runningSequence = nullptr;
  _lastCompletedSequenceName = name;
  // The chained sequence starts before the delegate is told, so a delegate that starts a sequence
  // of its own replaces the chained one instead of being replaced by it.
  if (chainedId != -1) startChainedSequence(chainedId);
  if (CCBAnimationManagerDelegate* delegate = getDelegate()) delegate->animationSequenceCompleted(name.c_str());
}

void CCBAnimationManager::startChainedSequence(int sequenceId) {
  const unsigned int frame = gx::Director::getInstance()->getTotalFrames();
  // Two sequences of no length that chain to each other show the effect: the first completes in
  // frame 100 and starts the second at once, which completes in frame 100 too and has to wait. The
  // root test sends a missing root to the run, which does nothing, and keeps it away from the
  // runAction below.
  if (frame != _chainStartFrame || _rootNode.get() == nullptr) {
    _chainStartFrame = frame;
    runAnimationsForSequenceIdTweenDuration(sequenceId, 0);
    return;
  }
  // Actions started by a step run in the same update, so a completion step that takes no time
  // would complete again at once. The held start waits on the root node for a delay that no
  // step of this frame can end (an action's first step counts no time); starting another
  // sequence stops it with the root node's other actions.
  constexpr float kNextFrame = 1e-6f;
  // Captures the id and not the sequence, so the start looks it up afresh and does nothing if the
  // list was replaced by one without it. The step records its frame before running, so a further
  // chained start in that same frame is held again.
  _rootNode.get()->runAction(gx::Sequence::createWithTwoActions(
      gx::DelayTime::create(kNextFrame), gx::CallFunc::create([alive = _alive, sequenceId] {
        if (*alive == nullptr) return;
        (*alive)->_chainStartFrame = gx::Director::getInstance()->getTotalFrames();
        (*alive)->runAnimationsForSequenceIdTweenDuration(sequenceId, 0);
      })));
}

}  // namespace ccb
