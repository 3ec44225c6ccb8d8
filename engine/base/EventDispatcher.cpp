/*
 * Files listeners by id, keeps them ordered and offers each event to them until one ends the
 * delivery. dispatchEvent turns dirty nodes into dirty flags, sorts the flagged lists of the
 * event's id and walks them; updateListeners then sweeps out and files what the callbacks asked
 * for. While _inDispatch is above 0 the lists keep their length: new listeners wait in
 * _toAddedListeners and removed ones are merely unregistered, so a callback may add, remove or
 * dispatch again. Changes of priority or node only set flags, and the sorting waits for the next
 * delivery.
 */
#include "base/EventDispatcher.h"

#include <algorithm>

#include "base/Console.h"
#include "base/Event.h"
#include "base/ListWalk.h"
#include "base/Touch.h"

namespace gx {

namespace {

// Room reserved so that ordinary numbers of listeners never grow a list during play.
constexpr size_t listenersPerListCapacity = 100;
constexpr size_t pendingListenersCapacity = 50;

// The listener id an event is delivered under; touches take their own road and have none.
const std::string& listenerIDForEvent(Event* event) {
  // Static because the function returns a reference, which has to outlive the call.
  static const std::string none;
  switch (event->getType()) {
    case Event::Type::KEYBOARD:
      return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION:
      return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE:
      return EventListenerMouse::LISTENER_ID;
    case Event::Type::FOCUS:
      return EventListenerFocus::LISTENER_ID;
    case Event::Type::GAME_CONTROLLER:
      return EventListenerController::LISTENER_ID;
    case Event::Type::CUSTOM:
      // A reference into the event itself, valid only as long as the event lives. The cast relies
      // on type CUSTOM meaning an EventCustom.
      return static_cast<EventCustom*>(event)->getEventName();
    default:
      return none;
  }
}

// The listener kinds that removeEventListenersForType removes, with their ids.
struct TypeAndID {
  EventListener::Type type;
  // An address rather than a copy, so the table can be built without reading the strings, whatever
  // the order in which static objects are constructed.
  const std::string* listenerID;
};
// A type missing from this table makes removeEventListenersForType do nothing.
const TypeAndID removableTypes[] = {
    {EventListener::Type::TOUCH_ONE_BY_ONE, &EventListenerTouchOneByOne::LISTENER_ID},
    {EventListener::Type::TOUCH_ALL_AT_ONCE, &EventListenerTouchAllAtOnce::LISTENER_ID},
    {EventListener::Type::KEYBOARD, &EventListenerKeyboard::LISTENER_ID},
    {EventListener::Type::MOUSE, &EventListenerMouse::LISTENER_ID},
    {EventListener::Type::ACCELERATION, &EventListenerAcceleration::LISTENER_ID},
};

}  // namespace

// Shared by all dispatchers and not owned. While it is null, recursion into children does nothing,
// new node listeners are not resumed and scene-graph lists keep their old order.
EventDispatcher::SceneGraph* EventDispatcher::s_sceneGraph = nullptr;

void EventDispatcher::setSceneGraph(SceneGraph* sceneGraph) {
  s_sceneGraph = sceneGraph;
}

EventDispatcher::SceneGraph* EventDispatcher::getSceneGraph() {
  return s_sceneGraph;
}

template <class Visit>
void EventDispatcher::forEachChild(Node* node, Visit visit) {
  if (s_sceneGraph == nullptr || node == nullptr) return;
  // The count is read again each turn, so the bound follows changes that a visit makes to the
  // children.
  for (ssize_t i = 0; i < s_sceneGraph->getChildrenCount(node); ++i) {
    Node* child = s_sceneGraph->getChildAt(node, i);
    if (child != nullptr) visit(child);
  }
}

// =============================================================================================
// Listener vector
// =============================================================================================

size_t EventDispatcher::EventListenerVector::size() const {
  size_t count = 0;
  if (_fixedListeners) count += _fixedListeners->size();
  if (_sceneGraphListeners) count += _sceneGraphListeners->size();
  return count;
}

bool EventDispatcher::EventListenerVector::empty() const {
  // A list that was never created counts as empty. Both have to be empty before the id's map entry
  // may go.
  return (!_fixedListeners || _fixedListeners->empty()) &&
         (!_sceneGraphListeners || _sceneGraphListeners->empty());
}

// Files by priority alone: 0 means the scene-graph list, anything else the fixed list, so the
// priority must be set before the listener is filed. Takes no reference; addEventListener does
// that.
void EventDispatcher::EventListenerVector::push_back(EventListener* listener) {
  std::unique_ptr<ListenerList>& list =
      listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
  // Created on first use, so an id with one kind of listener holds one list.
  if (!list) {
    list = std::make_unique<ListenerList>();
    list->reserve(listenersPerListCapacity);
  }
  list->push_back(listener);
}

// =============================================================================================
// Construction
// =============================================================================================

EventDispatcher::EventDispatcher() {
  _toAddedListeners.reserve(pendingListenersCapacity);
  // The engine's own listeners of these survive removeAllEventListeners.
  _internalCustomListenerIDs.insert("event_come_to_foreground");
  _internalCustomListenerIDs.insert("event_come_to_background");
  _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher() {
  // Emptied first, so that removeAllEventListeners finds no id to spare and the engine's own
  // listeners go as well.
  _internalCustomListenerIDs.clear();
  removeAllEventListeners();
  // Pending listeners exist only while a delivery runs; should the dispatcher die inside one,
  // their references still go back.
  removePendingListeners([](EventListener*) { return true; });
}

// =============================================================================================
// Adding
// =============================================================================================

bool EventDispatcher::canAdd(EventListener* listener, const char* operation) {
  if (listener == nullptr) return false;
  if (listener->isRegistered()) {
    // Filing a listener twice would leave a pointer behind after its last reference went.
    gx::log("EventDispatcher::%s: the listener is already registered", operation);
    return false;
  }
  return listener->checkAvailable();
}

// Registers a listener that is ordered by its node's place in the scene. The checks all come
// before the first setter, so a refused listener keeps the node, priority and flags it had.
void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
  if (!canAdd(listener, "addEventListenerWithSceneGraphPriority")) return;
  if (node == nullptr) {
    gx::log("EventDispatcher::addEventListenerWithSceneGraphPriority: the node is null");
    return;
  }
  listener->setAssociatedNode(node);
  // The value 0 is what later sends the listener to the scene-graph list and ties it to its node
  // in forceAddEventListener.
  listener->setFixedPriority(0);
  // Set even if the listener only reaches the pending list, so that canAdd refuses a second
  // registration within the same delivery.
  listener->setRegistered(true);
  addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
  if (!canAdd(listener, "addEventListenerWithFixedPriority")) return;
  if (fixedPriority == 0) {
    // 0 orders by node; a fixed-priority listener has none.
    gx::log("EventDispatcher::addEventListenerWithFixedPriority: 0 is reserved for scene-graph listeners");
    return;
  }
  // Without a node, the event's current target is null while this listener's callback runs.
  listener->setAssociatedNode(nullptr);
  listener->setFixedPriority(fixedPriority);
  listener->setRegistered(true);
  // Pausing and resuming go by node, so no node's resume would ever reach this listener: it has to
  // start unpaused.
  listener->setPaused(false);
  addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(
    const std::string& eventName, const std::function<void(EventCustom*)>& callback) {
  EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
  // Priority 1 places the listener after the scene-graph ones. The pointer is returned whether or
  // not the listener was filed.
  if (listener != nullptr && listener->checkAvailable()) addEventListenerWithFixedPriority(listener, 1);
  return listener;
}

void EventDispatcher::addEventListener(EventListener* listener) {
  // A list must not grow while it is walked. During a delivery the listener therefore waits until
  // the outermost one ends, and misses the event under way.
  if (_inDispatch > 0) {
    _toAddedListeners.push_back(listener);
  } else {
    forceAddEventListener(listener);
  }
  // One reference serves either place: when updateListeners moves the listener from the pending
  // list to the map, it takes no second one.
  listener->retain();
}

// Files a listener at once, without retaining it. It appends to a list, so it may run only when no
// walk will go on reading that list: outside a delivery, or from the clean-up at its end.
void EventDispatcher::forceAddEventListener(EventListener* listener) {
  const EventListener::ListenerID& listenerID = listener->getListenerID();
  std::unique_ptr<EventListenerVector>& listeners = _listenerMap[listenerID];
  if (!listeners) listeners = std::make_unique<EventListenerVector>();
  listeners->push_back(listener);

  if (listener->getFixedPriority() != 0) {
    setDirty(listenerID, FIXED_PRIORITY);
    return;
  }

  setDirty(listenerID, SCENE_GRAPH_PRIORITY);
  Node* node = listener->getAssociatedNode();
  associateNodeAndEventListener(node, listener);
  // For a running node this unpauses all of the node's listeners, not just the new one, and marks
  // the node dirty. Otherwise the paused state stays as it was until the node is resumed.
  if (s_sceneGraph != nullptr && s_sceneGraph->isRunning(node)) resumeEventListenersForTarget(node);
}

void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener) {
  _nodeListenersMap[node].push_back(listener);
}

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener) {
  auto found = _nodeListenersMap.find(node);
  if (found == _nodeListenersMap.end()) return;
  ListenerList& listeners = found->second;
  auto position = std::find(listeners.begin(), listeners.end(), listener);
  if (position != listeners.end()) listeners.erase(position);
  // A node stays a key only while it has listeners. setDirtyForNode and visitTarget rely on this
  // when they merely test for the key.
  if (listeners.empty()) _nodeListenersMap.erase(found);
}

// =============================================================================================
// Removing
// =============================================================================================

template <class Predicate>
void EventDispatcher::removePendingListeners(Predicate matches) {
  ListenerList removed;
  for (auto position = _toAddedListeners.begin(); position != _toAddedListeners.end();) {
    EventListener* listener = *position;
    if (!matches(listener)) {
      ++position;
      continue;
    }
    // Cleared before the release, so that a listener somebody else still holds can be registered
    // again.
    listener->setRegistered(false);
    removed.push_back(listener);
    position = _toAddedListeners.erase(position);
  }
  // Released once the pending list is consistent: a listener's destruction may call back in.
  for (EventListener* listener : removed) listener->release();
}

// Searches id by id, the scene-graph list before the fixed one, and stops at the first place where
// the listener is found. If it is in no list it may still be pending. Null and unknown listeners
// are ignored.
void EventDispatcher::removeEventListener(EventListener* listener) {
  if (listener == nullptr) return;

  bool isFound = false;
  auto removeFrom = [this, listener, &isFound](ListenerList* listeners) {
    if (listeners == nullptr) return;
    auto position = std::find(listeners->begin(), listeners->end(), listener);
    if (position == listeners->end()) return;
    isFound = true;
    // Keeps the listener alive to the end of the function. If the dispatcher holds the only
    // reference, the count goes from 1 to 2 here, back to 1 after the erase and to 0 at the last
    // release. During a delivery it goes 1, 2, 1, and the list keeps the listener.
    listener->retain();
    listener->setRegistered(false);
    // The node is let go at once, even during a delivery, because it is not retained and may die
    // before the clean-up.
    if (Node* node = listener->getAssociatedNode()) {
      dissociateNodeAndEventListener(node, listener);
      listener->setAssociatedNode(nullptr);
    }
    // Erasing would shift the entries under a running walk, so during a delivery the cleared
    // registered flag alone keeps the listener silent.
    if (_inDispatch == 0) {
      listeners->erase(position);
      listener->release();  // cannot be the last reference: retained above
    }
  };

  for (auto entry = _listenerMap.begin(); entry != _listenerMap.end(); ++entry) {
    EventListenerVector* listeners = entry->second.get();
    removeFrom(listeners->getSceneGraphPriorityListeners());
    if (isFound) {
      setDirty(entry->first, SCENE_GRAPH_PRIORITY);
    } else {
      removeFrom(listeners->getFixedPriorityListeners());
      if (isFound) setDirty(entry->first, FIXED_PRIORITY);
    }
    if (!isFound) continue;

    // True only outside a delivery, where the listener has really left its list. Erasing ends the
    // life of the iterator, so the function has to return without another turn of the loop.
    if (listeners->empty()) {
      _priorityDirtyFlagMap.erase(entry->first);
      _listenerMap.erase(entry);
    }
    // The dispatcher's reference; during a delivery the listener keeps it, unregistered in its
    // list, until the delivery's clean-up.
    listener->release();
    return;
  }

  removePendingListeners([listener](EventListener* pending) { return pending == listener; });
}

// Drops every listener of one id, filed or pending. Outside a delivery the lists are emptied and
// the entry erased before the first release, so a destructor that calls back in finds a consistent
// map. Inside one, filed listeners are only unregistered, and the sweep of this id releases them.
void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID) {
  auto entry = _listenerMap.find(listenerID);
  if (entry != _listenerMap.end()) {
    EventListenerVector* listeners = entry->second.get();
    ListenerList released;
    auto removeAll = [this, &released](ListenerList* list) {
      if (list == nullptr) return;
      for (EventListener* listener : *list) {
        listener->setRegistered(false);
        if (Node* node = listener->getAssociatedNode()) {
          dissociateNodeAndEventListener(node, listener);
          listener->setAssociatedNode(nullptr);
        }
      }
      if (_inDispatch == 0) {
        released.insert(released.end(), list->begin(), list->end());
        list->clear();
      }
    };
    removeAll(listeners->getSceneGraphPriorityListeners());
    removeAll(listeners->getFixedPriorityListeners());

    _priorityDirtyFlagMap.erase(listenerID);
    // A walk may still refer to the lists in this entry, so during a delivery the entry stays.
    if (_inDispatch == 0) _listenerMap.erase(entry);
    for (EventListener* listener : released) listener->release();
  }

  removePendingListeners(
      [&listenerID](EventListener* pending) { return pending->getListenerID() == listenerID; });
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
  // Forget the node at once: it may be about to die.
  _nodePriorityMap.erase(target);
  _dirtyNodes.erase(target);

  auto found = _nodeListenersMap.find(target);
  if (found != _nodeListenersMap.end()) {
    ListenerList listeners = found->second;  // removal changes the node's list
    for (EventListener* listener : listeners) removeEventListener(listener);
  }

  // Pending listeners are not in _nodeListenersMap yet, so they are matched by their node here.
  // The predicate also clears that node, so the listener keeps no pointer to it.
  removePendingListeners([target](EventListener* pending) {
    if (pending->getAssociatedNode() != target) return false;
    pending->setAssociatedNode(nullptr);
    return true;
  });

  if (recursive) forEachChild(target, [this](Node* child) { removeEventListenersForTarget(child, true); });
}

void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType) {
  for (const TypeAndID& kind : removableTypes) {
    if (kind.type == listenerType) {
      removeEventListenersForListenerID(*kind.listenerID);
      return;
    }
  }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
  // A custom event is delivered under its own name, so the name serves directly as the listener
  // id.
  removeEventListenersForListenerID(customEventName);
}

void EventDispatcher::removeAllEventListeners() {
  bool hasInternalListeners = false;
  // The ids are copied because each removal may erase a map entry, which would break a loop over
  // the map and leave a reference to its key dangling.
  std::vector<EventListener::ListenerID> listenerIDs;
  for (const auto& entry : _listenerMap) {
    if (_internalCustomListenerIDs.count(entry.first) != 0) {
      hasInternalListeners = true;
    } else {
      listenerIDs.push_back(entry.first);
    }
  }
  for (const auto& listenerID : listenerIDs) removeEventListenersForListenerID(listenerID);
  // Left alone during a delivery, whose walk still refers to the lists in these entries.
  if (_inDispatch == 0 && !hasInternalListeners) _listenerMap.clear();
}

// =============================================================================================
// Pausing, ordering
// =============================================================================================

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
  auto found = _nodeListenersMap.find(target);
  if (found != _nodeListenersMap.end()) {
    for (EventListener* listener : found->second) listener->setPaused(true);
  }
  for (EventListener* listener : _toAddedListeners) {
    if (listener->getAssociatedNode() == target) listener->setPaused(true);
  }
  if (recursive) forEachChild(target, [this](Node* child) { pauseEventListenersForTarget(child, true); });
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
  auto found = _nodeListenersMap.find(target);
  if (found != _nodeListenersMap.end()) {
    for (EventListener* listener : found->second) listener->setPaused(false);
  }
  // Listeners added during the current delivery are not filed under the node yet, so they are
  // found by comparing nodes.
  for (EventListener* listener : _toAddedListeners) {
    if (listener->getAssociatedNode() == target) listener->setPaused(false);
  }
  // Marks the whole subtree even when recursive is false, because setDirtyForNode descends by
  // itself.
  setDirtyForNode(target);
  if (recursive) forEachChild(target, [this](Node* child) { resumeEventListenersForTarget(child, true); });
}

// Changes only a listener already filed in a fixed-priority list, and cannot turn it into a
// scene-graph one. The list is not reordered here: the flag leaves that to a later delivery of the
// same id.
void EventDispatcher::setPriority(EventListener* listener, int fixedPriority) {
  if (listener == nullptr) return;
  if (fixedPriority == 0) {
    gx::log("EventDispatcher::setPriority: 0 is reserved for scene-graph listeners");
    return;
  }
  for (auto& entry : _listenerMap) {
    ListenerList* fixedListeners = entry.second->getFixedPriorityListeners();
    if (fixedListeners == nullptr) continue;
    if (std::find(fixedListeners->begin(), fixedListeners->end(), listener) == fixedListeners->end())
      continue;
    if (listener->getFixedPriority() != fixedPriority) {
      listener->setFixedPriority(fixedPriority);
      setDirty(listener->getListenerID(), FIXED_PRIORITY);
    }
    return;
  }
}

// A node carries its descendants along in the drawing order, so the whole subtree is visited, but
// only nodes with listeners enter the set.
void EventDispatcher::setDirtyForNode(Node* node) {
  if (_nodeListenersMap.count(node) != 0) _dirtyNodes.insert(node);
  forEachChild(node, [this](Node* child) { setDirtyForNode(child); });
}

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, int flag) {
  auto found = _priorityDirtyFlagMap.find(listenerID);
  if (found == _priorityDirtyFlagMap.end()) {
    _priorityDirtyFlagMap.emplace(listenerID, flag);
  } else {
    // Flags add up: a fixed-priority change followed by a scene-graph change leaves both bits set,
    // and one call of sortEventListeners handles both.
    found->second |= flag;
  }
}

// Turns dirty nodes into dirty ids: a node with a keyboard and a mouse listener flags both of
// those ids. Nothing is sorted yet, so many node changes between two deliveries still cost a
// single sort for an id.
void EventDispatcher::updateDirtyFlagForSceneGraph() {
  if (_dirtyNodes.empty()) return;
  for (Node* node : _dirtyNodes) {
    auto found = _nodeListenersMap.find(node);
    // The node may have lost its last listener since it was marked.
    if (found == _nodeListenersMap.end()) continue;
    for (EventListener* listener : found->second) setDirty(listener->getListenerID(), SCENE_GRAPH_PRIORITY);
  }
  _dirtyNodes.clear();
}

EventDispatcher::EventListenerVector* EventDispatcher::getListeners(
    const EventListener::ListenerID& listenerID) {
  auto found = _listenerMap.find(listenerID);
  return found != _listenerMap.end() ? found->second.get() : nullptr;
}

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID) {
  auto found = _priorityDirtyFlagMap.find(listenerID);
  if (found == _priorityDirtyFlagMap.end() || found->second == NONE) return;
  // A delivery under way walks these lists by index: they are sorted once it has ended.
  if (EventListenerVector* listeners = getListeners(listenerID)) {
    // Returning before the flag is cleared is what postpones the sort; a nested delivery of the
    // same id uses the order as it stands.
    if (ListWalk::isWalked(listeners->getFixedPriorityListeners()) ||
        ListWalk::isWalked(listeners->getSceneGraphPriorityListeners())) {
      return;
    }
  }
  const int dirtyFlag = found->second;
  // Cleared before the sorting, so that the branch without a running scene can set its bit again.
  found->second = NONE;

  if (dirtyFlag & FIXED_PRIORITY) sortEventListenersOfFixedPriority(listenerID);
  if (dirtyFlag & SCENE_GRAPH_PRIORITY) {
    Node* rootNode = s_sceneGraph != nullptr ? s_sceneGraph->getRunningScene() : nullptr;
    if (rootNode != nullptr) {
      sortEventListenersOfSceneGraphPriority(listenerID, rootNode);
    } else {
      // No scene to order by: keep the old order and try again at the next delivery.
      _priorityDirtyFlagMap[listenerID] = SCENE_GRAPH_PRIORITY;
    }
  }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID) {
  EventListenerVector* listeners = getListeners(listenerID);
  if (listeners == nullptr) return;
  ListenerList* fixedListeners = listeners->getFixedPriorityListeners();
  if (fixedListeners == nullptr) return;

  // Stable, so equal priorities keep their order of registration.
  std::stable_sort(fixedListeners->begin(), fixedListeners->end(), [](EventListener* l1, EventListener* l2) {
    return l1->getFixedPriority() < l2->getFixedPriority();
  });
  // Priorities -5, -1, 2 and 7 give 2: the entries at index 0 and 1 are called before the
  // scene-graph listeners, the others after them.
  ssize_t negativeCount = 0;
  while (negativeCount < static_cast<ssize_t>(fixedListeners->size()) &&
         (*fixedListeners)[negativeCount]->getFixedPriority() < 0) {
    ++negativeCount;
  }
  listeners->setGt0Index(negativeCount);
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                             Node* rootNode) {
  EventListenerVector* listeners = getListeners(listenerID);
  if (listeners == nullptr) return;
  ListenerList* sceneGraphListeners = listeners->getSceneGraphPriorityListeners();
  if (sceneGraphListeners == nullptr) return;

  // A node's number depends on the whole tree, so the old numbers are thrown away. Counting is by
  // pre-increment and starts at 1, which leaves 0 for nodes the walk does not reach.
  _nodePriorityIndex = 0;
  _nodePriorityMap.clear();
  visitTarget(rootNode, true);

  // Highest first: the node drawn last is on top and hears first. Nodes outside the running
  // scene count as 0 and come last. Stable, so the listeners of one node keep their order.
  auto priorityOf = [this](EventListener* listener) {
    auto found = _nodePriorityMap.find(listener->getAssociatedNode());
    return found != _nodePriorityMap.end() ? found->second : 0;
  };
  std::stable_sort(
      sceneGraphListeners->begin(), sceneGraphListeners->end(),
      [&priorityOf](EventListener* l1, EventListener* l2) { return priorityOf(l1) > priorityOf(l2); });
}

// Walks the tree depth first and gathers the nodes that have listeners by global z-order; only the
// call for the root hands out numbers. Take a parent with children at local z-order -1 and 2, all
// with listeners and the same global z-order: the first child gets 1, the parent 2 and the second
// child 3, so the second child hears first.
void EventDispatcher::visitTarget(Node* node, bool isRootNode) {
  auto collect = [this](Node* visited) {
    if (_nodeListenersMap.count(visited) != 0) {
      _globalZOrderNodeMap[s_sceneGraph->getGlobalZOrder(visited)].push_back(visited);
    }
  };

  // Drawing order: children with a negative local z-order, the node, then the other children.
  const ssize_t childrenCount = s_sceneGraph->getChildrenCount(node);
  ssize_t i = 0;
  for (; i < childrenCount; ++i) {
    Node* child = s_sceneGraph->getChildAt(node, i);
    // Relies on the children being listed by ascending local z-order: the first one at 0 or above
    // ends this part, and the loop below goes on from the same index. A null child ends it too and
    // is skipped there.
    if (child == nullptr || s_sceneGraph->getLocalZOrder(child) >= 0) break;
    visitTarget(child, false);
  }
  collect(node);
  for (; i < childrenCount; ++i) {
    Node* child = s_sceneGraph->getChildAt(node, i);
    if (child != nullptr) visitTarget(child, false);
  }

  if (!isRootNode) return;
  // Number the nodes by global z-order, lowest first, in drawing order within one.
  for (const auto& bucket : _globalZOrderNodeMap) {
    // The count runs on across the buckets: two nodes at global z-order 0 and one at 1 get 1, 2
    // and 3, so global z-order outweighs the position in the tree.
    for (Node* visited : bucket.second) _nodePriorityMap[visited] = ++_nodePriorityIndex;
  }
  _globalZOrderNodeMap.clear();
}

// =============================================================================================
// Delivering
// =============================================================================================

template <class OnEvent>
void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners, OnEvent& onEvent) {
  // No list changes length during a delivery (additions wait, removals only unregister), and
  // none is sorted while a delivery walks it (a nested delivery leaves the sort for later), so
  // every listener is offered the event once.
  auto offer = [&onEvent](EventListener* listener) {
    // Tested at each offer, not once up front, because an earlier callback may have disabled,
    // paused or removed this listener. A true result from onEvent ends the whole walk.
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered() && onEvent(listener);
  };

  // Stands for a list that was never created; static, so the references below stay valid.
  static const ListenerList kNone;
  const ListenerList& fixedListeners =
      listeners->getFixedPriorityListeners() != nullptr ? *listeners->getFixedPriorityListeners() : kNone;
  const ListenerList& sceneGraphListeners = listeners->getSceneGraphPriorityListeners() != nullptr
                                                ? *listeners->getSceneGraphPriorityListeners()
                                                : kNone;
  // Both walks are set up before the first callback, so a nested delivery finds both lists in use,
  // including the one whose turn has not come.
  ListWalk fixedWalk(&fixedListeners, static_cast<ssize_t>(fixedListeners.size()));
  ListWalk sceneGraphWalk(&sceneGraphListeners, static_cast<ssize_t>(sceneGraphListeners.size()));

  // The fixed priorities below 0, the scene graph's listeners, then the other fixed priorities.
  const ssize_t negativeCount = listeners->getGt0Index();
  ssize_t fixedIndex;
  while ((fixedIndex = fixedWalk.nextIndex(static_cast<ssize_t>(fixedListeners.size()))) >= 0) {
    // The index just fetched has not been offered yet, and the last loop starts with it. With
    // priorities -2, -1 and 3 the count is 2: indexes 0 and 1 are offered here, and 2 breaks out
    // to be offered after the scene-graph listeners. If the list runs out first, the index is
    // negative and the last loop does nothing.
    if (fixedIndex >= negativeCount) break;
    if (offer(fixedListeners[static_cast<size_t>(fixedIndex)])) return;
  }
  while (EventListener* listener = sceneGraphWalk.next(sceneGraphListeners)) {
    if (offer(listener)) return;
  }
  for (; fixedIndex >= 0; fixedIndex = fixedWalk.nextIndex(static_cast<ssize_t>(fixedListeners.size()))) {
    if (offer(fixedListeners[static_cast<size_t>(fixedIndex)])) return;
  }
}

void EventDispatcher::dispatchEvent(Event* event) {
  // A disabled dispatcher drops the event; nothing is queued for later.
  if (!_isEnabled || event == nullptr) return;

  // A reused event (the director's per-frame events) starts every delivery unstopped.
  event->_isStopped = false;
  // Has to come before the sorting, which looks at the flags of the ids and knows nothing of dirty
  // nodes.
  updateDirtyFlagForSceneGraph();
  // Counts this delivery until the function returns by whichever path, so updateListeners still
  // sees 1 in the outermost delivery and more in a nested one.
  DispatchGuard guard(_inDispatch);

  if (event->getType() == Event::Type::TOUCH) {
    dispatchTouchEvent(static_cast<EventTouch*>(event));
    return;
  }

  const EventListener::ListenerID& listenerID = listenerIDForEvent(event);
  sortEventListeners(listenerID);
  if (EventListenerVector* listeners = getListeners(listenerID)) {
    auto onEvent = [event](EventListener* listener) {
      event->setCurrentTarget(listener->getAssociatedNode());
      // The touch kinds have no general callback (a custom event may carry their id).
      if (listener->_onEvent) listener->_onEvent(event);
      return event->isStopped();
    };
    dispatchEventToListeners(listeners, onEvent);
  }
  // Called once the walk is over, since it erases entries and appends the pending listeners to the
  // lists.
  updateListeners(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
  // The event lives in this stack frame and delivery is synchronous, so a listener must not keep
  // the pointer after its callback.
  EventCustom event(eventName);
  event.setUserData(optionalUserData);
  dispatchEvent(&event);
}

// One-by-one listeners come first and may swallow touches; what is left goes to the all-at-once
// listeners. Either phase returns false once the event is stopped, and by then it has already run
// the clean-up, which is why those paths return without calling updateListeners.
void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
  sortEventListeners(EventListenerTouchOneByOne::LISTENER_ID);
  sortEventListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
  EventListenerVector* oneByOneListeners = getListeners(EventListenerTouchOneByOne::LISTENER_ID);
  EventListenerVector* allAtOnceListeners = getListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
  if (oneByOneListeners == nullptr && allAtOnceListeners == nullptr) return;

  // The touches left for the all-at-once listeners, in a list of this nesting level's own.
  if (_touchDispatchDepth == static_cast<int>(_remainingTouches.size())) {
    // Each nesting depth has its own vector, kept for later deliveries at that depth. It sits
    // behind a pointer, so a nested touch event can grow _remainingTouches without moving the
    // vector an outer delivery refers to.
    _remainingTouches.push_back(std::make_unique<std::vector<Touch*>>());
    _remainingTouches.back()->reserve(EventTouch::MAX_TOUCHES);
  }
  std::vector<Touch*>& remainingTouches = *_remainingTouches[_touchDispatchDepth];
  DispatchGuard touchGuard(_touchDispatchDepth);
  // A copy, so swallowing shortens this list and leaves the event's own list whole.
  remainingTouches = event->getTouches();
  // The event code is captured once, so a callback that changes it on the event does not switch
  // the kind of callback midway. The last field is true only if both kinds of listener exist;
  // otherwise nobody needs swallowed touches taken out.
  TouchDelivery delivery{event, event->getEventCode(), remainingTouches,
                         oneByOneListeners != nullptr && allAtOnceListeners != nullptr};

  if (oneByOneListeners != nullptr && !dispatchTouchesOneByOne(delivery, oneByOneListeners)) return;
  // If every touch was swallowed, the all-at-once listeners are not called, not even with an empty
  // list.
  if (allAtOnceListeners != nullptr && !remainingTouches.empty() &&
      !dispatchTouchesAllAtOnce(delivery, allAtOnceListeners)) {
    return;
  }
  updateListeners(event);
}

bool EventDispatcher::dispatchTouchesOneByOne(TouchDelivery& delivery, EventListenerVector* listeners) {
  EventTouch* event = delivery.event;
  std::vector<Touch*>& remainingTouches = delivery.remainingTouches;
  // Position in remainingTouches of the touch being offered. With touches A, B and C of which B is
  // swallowed, A moves it to 1, B is erased at 1 and the position stays, and C, now at 1, moves it
  // to 2. The list ends as A, C.
  size_t remainingPosition = 0;
  // The event's list is read afresh every turn: a callback may replace it.
  for (size_t touchIndex = 0; touchIndex < event->getTouches().size(); ++touchIndex) {
    Touch* touch = event->getTouches()[touchIndex];
    bool isSwallowed = false;

    auto onTouchEvent = [&](EventListener* base) -> bool {
      auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
      if (!listener->isRegistered()) return false;
      event->setCurrentTarget(listener->getAssociatedNode());
      const bool isClaimed = deliverTouch(delivery, listener, touch);
      if (event->isStopped()) {
        // Done here because the false result makes dispatchTouchEvent return early. The clean-up
        // may change the very list being walked, so true has to follow at once to end the walk.
        updateListeners(event);
        return true;
      }
      // Registration is checked again because the callback may have removed its own listener; the
      // touch then goes on to the next listener.
      if (isClaimed && listener->isRegistered() && listener->isSwallowTouches()) {
        // The bound check matters when a callback has given the event a longer touch list than the
        // one that was copied.
        if (delivery.keepsRemainingTouches && remainingPosition < remainingTouches.size()) {
          remainingTouches.erase(remainingTouches.begin() + static_cast<ssize_t>(remainingPosition));
          isSwallowed = true;
        }
        // Ends the walk for this touch only; the loop goes on with the next one. This holds even
        // if nothing was erased for lack of all-at-once listeners.
        return true;
      }
      return false;
    };

    dispatchEventToListeners(listeners, onTouchEvent);
    if (event->isStopped()) return false;
    if (!isSwallowed) ++remainingPosition;
  }
  return true;
}

// Gives one touch to one listener and tells whether the listener has claimed it. A claim starts
// when onTouchBegan returns true and lasts until the touch ends or is cancelled; without one,
// later codes return false and no callback runs. Touches are recognized by address, so the
// producer has to send the same Touch object throughout.
bool EventDispatcher::deliverTouch(const TouchDelivery& delivery, EventListenerTouchOneByOne* listener,
                                   Touch* touch) {
  EventTouch* event = delivery.event;
  std::vector<Touch*>& claimed = listener->_claimedTouches;
  if (delivery.eventCode == EventTouch::EventCode::BEGAN) {
    if (!listener->onTouchBegan) return false;
    const bool isClaimed = listener->onTouchBegan(touch, event);
    // A listener that was removed during its own callback gets no entry, though its answer is
    // still returned.
    if (isClaimed && listener->isRegistered()) claimed.push_back(touch);
    return isClaimed;
  }
  if (std::find(claimed.begin(), claimed.end(), touch) == claimed.end()) return false;

  bool endsTouch = false;
  switch (delivery.eventCode) {
    case EventTouch::EventCode::MOVED:
      // A claimed touch with no callback set still counts as claimed, so a swallowing listener
      // goes on keeping it from the others.
      if (listener->onTouchMoved) listener->onTouchMoved(touch, event);
      break;
    case EventTouch::EventCode::ENDED:
      if (listener->onTouchEnded) listener->onTouchEnded(touch, event);
      endsTouch = true;
      break;
    case EventTouch::EventCode::CANCELLED:
      if (listener->onTouchCancelled) listener->onTouchCancelled(touch, event);
      endsTouch = true;
      break;
    default:
      break;
  }
  if (endsTouch && listener->isRegistered()) {
    // Looked up again: the callback may have changed the list.
    auto position = std::find(claimed.begin(), claimed.end(), touch);
    if (position != claimed.end()) claimed.erase(position);
  }
  return true;
}

bool EventDispatcher::dispatchTouchesAllAtOnce(TouchDelivery& delivery, EventListenerVector* listeners) {
  using TouchesCallback =
      std::function<void(const std::vector<Touch*>&, Event*)> EventListenerTouchAllAtOnce::*;
  // The callback of each event code, in code order.
  static const TouchesCallback kCallbacks[] = {
      &EventListenerTouchAllAtOnce::onTouchesBegan,
      &EventListenerTouchAllAtOnce::onTouchesMoved,
      &EventListenerTouchAllAtOnce::onTouchesEnded,
      &EventListenerTouchAllAtOnce::onTouchesCancelled,
  };
  // A negative code becomes a huge value in size_t, so one bound check covers both ends; a code
  // outside the table selects no callback. ENDED is 2 and picks onTouchesEnded.
  const auto code = static_cast<size_t>(delivery.eventCode);
  const TouchesCallback member = code < std::size(kCallbacks) ? kCallbacks[code] : nullptr;
  EventTouch* event = delivery.event;

  auto onTouchesEvent = [&](EventListener* base) -> bool {
    auto* listener = static_cast<EventListenerTouchAllAtOnce*>(base);
    if (!listener->isRegistered()) return false;
    event->setCurrentTarget(listener->getAssociatedNode());
    // Each listener gets the whole remaining list in one call, as a const reference. It can stop
    // the event but cannot swallow single touches.
    if (member != nullptr && listener->*member) (listener->*member)(delivery.remainingTouches, event);
    if (event->isStopped()) {
      updateListeners(event);
      return true;
    }
    return false;
  };

  dispatchEventToListeners(listeners, onTouchesEvent);
  return !event->isStopped();
}

// Takes the unregistered listeners out of both lists of an id and keeps the others in order. They
// are parked in _listenersToRelease, not released here, because a destructor calling back in could
// change a list in the middle of remove_if.
void EventDispatcher::sweepUnregistered(const EventListener::ListenerID& listenerID) {
  EventListenerVector* listeners = getListeners(listenerID);
  if (listeners == nullptr) return;

  auto sweep = [this](ListenerList* list) {
    if (list == nullptr) return;
    auto kept = std::remove_if(list->begin(), list->end(), [this](EventListener* listener) {
      if (listener->isRegistered()) return false;
      _listenersToRelease.push_back(listener);
      return true;
    });
    list->erase(kept, list->end());
  };
  sweep(listeners->getSceneGraphPriorityListeners());
  sweep(listeners->getFixedPriorityListeners());

  ListenerList* sceneGraphListeners = listeners->getSceneGraphPriorityListeners();
  if (sceneGraphListeners != nullptr && sceneGraphListeners->empty()) listeners->clearSceneGraphListeners();
  ListenerList* fixedListeners = listeners->getFixedPriorityListeners();
  if (fixedListeners != nullptr && fixedListeners->empty()) listeners->clearFixedListeners();
}

// Clean-up after a delivery: sweep, drop empty entries, file the pending listeners, then release.
// The caller must be done with its walk, or end it right after this call.
void EventDispatcher::updateListeners(Event* event) {
  // A nested delivery leaves the clean-up to the outermost one.
  if (_inDispatch > 1) return;

  if (event->getType() == Event::Type::TOUCH) {
    sweepUnregistered(EventListenerTouchOneByOne::LISTENER_ID);
    sweepUnregistered(EventListenerTouchAllAtOnce::LISTENER_ID);
  } else {
    // Only the lists of this event's own id are swept; a listener unregistered meanwhile under
    // another id stays in its list, silent, until that id is swept in turn.
    sweepUnregistered(listenerIDForEvent(event));
  }

  for (auto entry = _listenerMap.begin(); entry != _listenerMap.end();) {
    if (entry->second->empty()) {
      _priorityDirtyFlagMap.erase(entry->first);
      // Continues from the iterator that erase returns, since the old one is no longer valid.
      entry = _listenerMap.erase(entry);
    } else {
      ++entry;
    }
  }

  if (!_toAddedListeners.empty()) {
    // Filing may resume a node, which reads _toAddedListeners but does not change it, so this loop
    // stays valid. The references taken in addEventListener pass to the map.
    for (EventListener* listener : _toAddedListeners) forceAddEventListener(listener);
    _toAddedListeners.clear();
  }

  // Released last, with every list consistent: a listener's destruction may call back in.
  if (!_listenersToRelease.empty()) {
    ListenerList released;
    // Empties the member before the first release, so the loop walks a local list that no callback
    // can reach.
    released.swap(_listenersToRelease);
    for (EventListener* listener : released) listener->release();
  }
}

}  // namespace gx
