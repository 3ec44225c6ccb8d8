// The timeline player of one loaded .ccbi document. The reader fills it (sequences, the
// keyframed properties of every node per sequence, the base values of the animated
// properties, the document's outlet and callback lists) and hangs it on the document's root
// node as the node's user object.
//
// Running a sequence stops what the document's nodes do, sets every animated property to its
// first keyframe, turns each property's keyframes into one chain of actions on its node, puts
// the properties that only other sequences animate back to their base values, starts the
// callback and sound channels on the root node and schedules the completion step there. The
// manager keeps no timer: all timing is the actions', so a paused node pauses its part.
//
// The outlet and callback nodes it keeps, it keeps for the root: while the root holds it as
// its user object they are the root's links (gx::NodeKeepingUserObject, NodeLink.h), so a kept
// node taken out of the tree refuses the root and every node above it, a node that would close
// a circle is refused as a kept node, and the root refuses the manager while one of them leads
// back to it. The root itself is never held: it is watched (a weak pointer), a null entry of
// the lists stands for it, and a delegate that is a node is watched too (in practice the root or
// the document's owner, which hold the manager). The nodes the sequences animate are watched
// too (CCBNodeEntries): a document node a script took out and let go is passed over once freed.
// The base objects are property values (sprite frames), never nodes. The call-funcs a script registers hold its functions, the script's own
// references.
#pragma once

#include <climits>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/NodeLink.h"
#include "2d/WeakNodePtr.h"
#include "base/Map.h"
#include "base/RefPtr.h"
#include "base/Ref.h"
#include "base/Types.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "editor-support/ccb/CCBSequence.h"
#include "extensions/Control.h"
#include "math/Geometry.h"

namespace gx {
class Node;
}

namespace ccb {

// Told of every completed sequence.
class CCBAnimationManagerDelegate {
 public:
  virtual ~CCBAnimationManagerDelegate() = default;
  virtual void animationSequenceCompleted(const char* name) = 0;
};

// What the manager keeps per document node, by node. A node is a key only, never retained (the
// root holds the manager; the other nodes are the root's descendants, or were). Each entry
// watches its node: once the node is freed the entry is never given out again and is dropped
// when met, so no road of the manager reaches a freed node through these tables, and a node
// made later at the same address starts with no entry rather than the freed one's. Ordered by
// address, so a run visits the nodes in a stable order.
template <class T>
class CCBNodeEntries {
 public:
  // The entry of `node`, made empty when it has none (or only a freed node's at its address).
  T& operator[](gx::Node* node) {
    auto found = _entries.find(node);
    if (found != _entries.end() && found->second.node.get() != node) {
      _entries.erase(found);
      found = _entries.end();
    }
    if (found == _entries.end()) found = _entries.emplace(node, Entry{gx::WeakNodePtr(node), T()}).first;
    return found->second.value;
  }
  // Null when `node` has no entry of its own.
  const T* find(gx::Node* node) const {
    auto found = _entries.find(node);
    return found != _entries.end() && found->second.node.get() == node ? &found->second.value : nullptr;
  }
  // Moves the entry of `from` onto `to` (replacing what `to` had); nothing when `from` has none.
  void move(gx::Node* from, gx::Node* to) {
    auto found = _entries.find(from);
    if (found == _entries.end()) return;
    if (found->second.node.get() != from) {
      _entries.erase(found);
      return;
    }
    T moved = std::move(found->second.value);
    _entries.erase(found);
    (*this)[to] = std::move(moved);
  }
  // Drops the entries of freed nodes.
  void dropGone() {
    for (auto entry = _entries.begin(); entry != _entries.end();) {
      entry = entry->second.node.get() == nullptr ? _entries.erase(entry) : std::next(entry);
    }
  }
  // The nodes that have an entry and are not freed, in the table's order.
  std::vector<gx::Node*> liveNodes() const {
    std::vector<gx::Node*> nodes;
    for (const auto& [node, entry] : _entries) {
      if (entry.node.get() == node) nodes.push_back(node);
    }
    return nodes;
  }

 private:
  struct Entry {
    gx::WeakNodePtr node;
    T value;
  };
  std::map<gx::Node*, Entry> _entries;
};

// The properties of one node in one sequence, by property name.
using CCBPropertiesByName = gx::Map<std::string, CCBSequenceProperty*>;
// The sequences in which one node is animated, by sequence id.
using CCBSequencesById = std::unordered_map<int, CCBPropertiesByName>;

class CCBAnimationManager : public gx::Ref, public gx::NodeKeepingUserObject {
 public:
  CCBAnimationManager();
  ~CCBAnimationManager() override;
  virtual bool init();

  bool _jsControlled = false;   // the document was saved for a script controller
  gx::Ref* _owner = nullptr;    // the document's owner; not retained

  // ---- building and inspecting ----
  gx::Vector<CCBSequence*>& getSequences() { return _sequences; }
  void setSequences(const gx::Vector<CCBSequence*>& sequences) { _sequences = sequences; }
  int getAutoPlaySequenceId() const { return _autoPlaySequenceId; }
  void setAutoPlaySequenceId(int id) { _autoPlaySequenceId = id; }
  // Null once the root is freed.
  gx::Node* getRootNode() const { return _rootNode.get(); }
  // Refused (logged, the root unchanged) when `rootNode` holds this manager as its user object
  // and a node kept here is `rootNode`'s ancestor or leads back to one. Kept entries holding
  // `rootNode` stand for the root from now on.
  void setRootNode(gx::Node* rootNode);
  const gx::Size& getRootContainerSize() const { return _rootContainerSize; }
  void setRootContainerSize(const gx::Size& size) { _rootContainerSize = size; }
  // The node's content size, or the root container size for null.
  const gx::Size& getContainerSize(gx::Node* node) const;

  void addNode(gx::Node* node, const CCBSequencesById& sequences);
  void setBaseValue(const gx::Value& value, gx::Node* node, const std::string& propertyName);
  // A node as `object` is refused (logged): a base object is a property's value.
  void setObject(gx::Ref* object, gx::Node* node, const std::string& propertyName);
  gx::Ref* getObject(gx::Node* node, const std::string& propertyName) const;
  void moveAnimationsFromNode(gx::Node* fromNode, gx::Node* toNode);

  int getSequenceId(const char* sequenceName) const;
  CCBSequence* getSequence(int sequenceId) const;
  float getSequenceDuration(const char* sequenceName) const;
  // Null when no sequence runs.
  const char* getRunningSequenceName() const;
  std::string getLastCompletedSequenceName() const { return _lastCompletedSequenceName; }
  std::string getDocumentControllerName() const { return _documentControllerName; }
  void setDocumentControllerName(const std::string& name) { _documentControllerName = name; }

  void addDocumentOutletName(const std::string& name) { _documentOutletNames.emplace_back(name); }
  // Refused (logged, not kept) when the root holds this manager and `node` is one of the
  // root's ancestors or leads back to one.
  void addDocumentOutletNode(gx::Node* node);
  void addDocumentCallbackName(const std::string& name) { _documentCallbackNames.emplace_back(name); }
  void addDocumentCallbackNode(gx::Node* node);
  void addDocumentCallbackControlEvents(gx::extension::Control::EventType events) {
    _documentCallbackControlEvents.emplace_back(static_cast<int>(events));
  }
  gx::ValueVector& getDocumentOutletNames() { return _documentOutletNames; }
  gx::Vector<gx::Node*> getDocumentOutletNodes() const { return documentNodes(_documentOutletNodes); }
  gx::ValueVector& getDocumentCallbackNames() { return _documentCallbackNames; }
  gx::Vector<gx::Node*> getDocumentCallbackNodes() const { return documentNodes(_documentCallbackNodes); }
  gx::ValueVector& getDocumentCallbackControlEvents() { return _documentCallbackControlEvents; }
  gx::ValueVector& getKeyframeCallbacks() { return _keyframeCallbacks; }

  // A null call-func is not stored (it would be cloned when the sequence runs).
  void setCallFunc(gx::CallFunc* callFunc, const std::string& key);
  // A delegate that is a node is watched, not held: null once it is freed.
  void setDelegate(CCBAnimationManagerDelegate* delegate);
  CCBAnimationManagerDelegate* getDelegate() const;
  void debug() {}

  // ---- playing ----
  // An id that no sequence has, or a manager without root node, does nothing.
  void runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration);
  void runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration);
  void runAnimationsForSequenceNamed(const char* name);

  // Null for a null channel or when the channel yields no action.
  gx::Sequence* actionForCallbackChannel(CCBSequenceProperty* channel);
  gx::Sequence* actionForSoundChannel(CCBSequenceProperty* channel);

  gx::ActionInterval* getAction(CCBKeyframe* keyframe0, CCBKeyframe* keyframe1, const std::string& propertyName,
                                gx::Node* node);
  gx::ActionInterval* getEaseAction(gx::ActionInterval* action, CCBKeyframe::EasingType easingType,
                                    float easingOpt);
  void setFirstFrame(gx::Node* node, CCBSequenceProperty* property, float tweenDuration);
  void runAction(gx::Node* node, CCBSequenceProperty* property, float tweenDuration);
  void setAnimatedProperty(const std::string& propertyName, gx::Node* node, const gx::Value& value,
                           gx::Ref* object, float tweenDuration);
  void sequenceCompleted();

  // ---- the nodes kept for the root (gx::NodeKeepingUserObject) ----
  bool canBeUserObjectOf(const gx::Node* node) const override;
  void takenAsUserObjectBy(gx::Node* node) override;
  void droppedAsUserObjectBy(gx::Node* node) override;
  void appendLinkedNodesOf(const gx::Node* node, std::vector<const gx::Node*>& nodes) const override;

 private:
  // A kept document list as scripts see it: null entries stand for the root.
  gx::Vector<gx::Node*> documentNodes(const gx::NodeLinkList<gx::Node>& nodes) const;
  // Keeps `node` in `list` (the root as a null entry), unless it would close a circle.
  void keepDocumentNode(gx::NodeLinkList<gx::Node>& list, gx::Node* node);
  // Whether every node kept here may be a link of `root` (entries holding `root` stand for it
  // and are not asked); logs the first that may not.
  bool canKeepFor(const gx::Node* root) const;
  // Counts the kept nodes on `holder` (null: on no node).
  void setLinkHolder(gx::Node* holder);
  // Starts a chained sequence at once, unless a chain already started one within this frame:
  // then it waits for the next frame, so that a chain whose steps take no time cannot restart
  // for ever inside one update.
  void startChainedSequence(int sequenceId);

  const gx::Value* baseValue(gx::Node* node, const std::string& propertyName) const;
  // The position type, or the scale type, kept as the third element of the base value.
  int baseValueType(gx::Node* node, const std::string& propertyName) const;
  const gx::Size& parentSize(gx::Node* node) const;

  gx::Vector<CCBSequence*> _sequences;
  // The nodes are watched, not retained (CCBNodeEntries).
  CCBNodeEntries<CCBSequencesById> _nodeSequences;
  CCBNodeEntries<gx::ValueMap> _baseValues;
  CCBNodeEntries<gx::Map<std::string, gx::Ref*>> _objects;  // retained by the inner maps
  int _autoPlaySequenceId = 0;
  gx::WeakNodePtr _rootNode;  // not retained: it holds this manager
  // The root while it holds this manager as its user object: the node whose links the kept
  // nodes are counted as. Not retained; it tells this manager when it lets go, or goes.
  gx::Node* _linkHolder = nullptr;
  gx::Size _rootContainerSize;
  CCBAnimationManagerDelegate* _delegate = nullptr;
  gx::RefPtr<gx::Ref> _delegateHeld;  // the delegate while set, when it is a Ref but no node
  gx::WeakNodePtr _delegateNode;      // the delegate while set, when it is a node
  bool _delegateIsNode = false;
  // Held while it runs, so that replacing the sequence list under a running sequence cannot
  // leave the completion step with a freed sequence.
  gx::RefPtr<CCBSequence> _runningSequence;
  // Points at this manager until it is destroyed; the completion steps on the root node hold
  // it, so a step that outlives the manager does nothing.
  std::shared_ptr<CCBAnimationManager*> _alive;
  gx::ValueVector _documentOutletNames;
  // In the order of their names; links of the root while it holds this manager. The root is
  // kept as a null entry and given back as the root: the root holds this manager as its user
  // object, so holding the root here too would make a cycle that frees neither (a root that is
  // its own document's outlet or callback node).
  gx::NodeLinkList<gx::Node> _documentOutletNodes{nullptr};
  gx::ValueVector _documentCallbackNames;
  gx::NodeLinkList<gx::Node> _documentCallbackNodes{nullptr};
  gx::ValueVector _documentCallbackControlEvents;
  gx::ValueVector _keyframeCallbacks;
  gx::Map<std::string, gx::CallFunc*> _keyframeCallFuncs;
  std::string _documentControllerName;
  std::string _lastCompletedSequenceName;
  // The director's frame in which a chained sequence last started at once.
  unsigned int _chainStartFrame = UINT_MAX;
};

}  // namespace ccb
