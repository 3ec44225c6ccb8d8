// The event dispatcher is the registry of event listeners and the only road by which events
// reach them. It decides who hears an event, and in which order: listeners with a negative
// fixed priority first (lowest first), then listeners bound to nodes from the node drawn on
// top down to the node drawn first, then listeners with a positive fixed priority. Touches add
// their own rules: a one-by-one listener claims a touch by answering its began callback and
// may swallow it; all-at-once listeners get the touches left.
//
// Callbacks may add and remove listeners freely, themselves included: listeners added during a
// delivery join when the outermost delivery ends; listeners removed during it are skipped at
// once and released when it ends. The dispatcher holds one reference on every listener it has
// accepted; it never retains nodes or events.
//
// The dispatcher sees the node tree only through a SceneGraph: the running scene, each node's
// children, z-orders and running state. The node tree installs one with setSceneGraph.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/Event.h"
#include "base/EventListener.h"
#include "base/Ref.h"

namespace gx {

class EventCustom;
class EventTouch;
class Node;

class EventDispatcher : public Ref {
 public:
  // What the dispatcher reads of the node tree. Listeners bound to nodes are ordered by a walk
  // of the running scene in drawing order, and are paused until their node is running.
  class SceneGraph {
   public:
    virtual ~SceneGraph() = default;
    // The scene whose tree orders the listeners; null when none runs.
    virtual Node* getRunningScene() = 0;
    // The node's children in their stored order (sorted by local z-order, then arrival).
    virtual ssize_t getChildrenCount(Node* node) = 0;
    virtual Node* getChildAt(Node* node, ssize_t index) = 0;
    virtual int getLocalZOrder(Node* node) = 0;
    virtual float getGlobalZOrder(Node* node) = 0;
    virtual bool isRunning(Node* node) = 0;
  };

  // The node tree every dispatcher reads (not owned; null: no scene runs and no node runs).
  static void setSceneGraph(SceneGraph* sceneGraph);
  static SceneGraph* getSceneGraph();

  // Created disabled: the director enables it when a GL view is installed.
  EventDispatcher();
  ~EventDispatcher() override;

  // ---- adding -----------------------------------------------------------------------------
  // A listener ordered by its node in the scene graph; paused until the node is running.
  void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
  // A listener at a fixed priority (not 0, which orders by node); never paused by nodes.
  void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
  // A custom listener at fixed priority 1. Returned even when it lacks a callback, in which
  // case it is not registered.
  EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                              const std::function<void(EventCustom*)>& callback);

  // ---- removing ---------------------------------------------------------------------------
  void removeEventListener(EventListener* listener);
  void removeEventListenersForTarget(Node* target, bool recursive = false);
  // Touch, keyboard, mouse and acceleration kinds; other kinds do nothing.
  void removeEventListenersForType(EventListener::Type listenerType);
  void removeCustomEventListeners(const std::string& customEventName);
  // Everything but the listeners of the engine's own custom events.
  void removeAllEventListeners();

  // ---- pausing, ordering, switching -------------------------------------------------------
  void pauseEventListenersForTarget(Node* target, bool recursive = false);
  void resumeEventListenersForTarget(Node* target, bool recursive = false);
  // Changes the priority of a fixed-priority listener (to anything but 0).
  void setPriority(EventListener* listener, int fixedPriority);
  void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
  bool isEnabled() const { return _isEnabled; }
  // The node's and its descendants' draw order may have changed.
  void setDirtyForNode(Node* node);

  // ---- delivering -------------------------------------------------------------------------
  void dispatchEvent(Event* event);
  void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

 private:
  using ListenerList = std::vector<EventListener*>;

  // The listeners of one id: fixed-priority ones (sorted by priority) and scene-graph ones
  // (sorted by their nodes' draw order, top first). Lists are made on first use.
  class EventListenerVector {
   public:
    size_t size() const;
    bool empty() const;
    void push_back(EventListener* listener);
    void clearSceneGraphListeners() { _sceneGraphListeners.reset(); }
    void clearFixedListeners() { _fixedListeners.reset(); }

    ListenerList* getFixedPriorityListeners() const { return _fixedListeners.get(); }
    ListenerList* getSceneGraphPriorityListeners() const { return _sceneGraphListeners.get(); }
    ssize_t getGt0Index() const { return _gt0Index; }
    void setGt0Index(ssize_t index) { _gt0Index = index; }

   private:
    std::unique_ptr<ListenerList> _fixedListeners;
    std::unique_ptr<ListenerList> _sceneGraphListeners;
    ssize_t _gt0Index = 0;  // number of fixed-priority listeners below 0 after the last sort
  };

  enum DirtyFlag : int {
    NONE = 0,
    FIXED_PRIORITY = 1 << 0,
    SCENE_GRAPH_PRIORITY = 1 << 1,
    ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
  };

  // Keeps the dispatch depth right on every way out of a delivery.
  struct DispatchGuard {
    explicit DispatchGuard(int& depth) : depth(depth) { ++depth; }
    ~DispatchGuard() { --depth; }
    int& depth;
  };

  // Refuses what would break the dispatcher's invariants; true when the listener may be added.
  bool canAdd(EventListener* listener, const char* operation);
  void addEventListener(EventListener* listener);
  void forceAddEventListener(EventListener* listener);
  void associateNodeAndEventListener(Node* node, EventListener* listener);
  void dissociateNodeAndEventListener(Node* node, EventListener* listener);
  void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);
  // Drops the pending listeners that match; each is unregistered and released.
  template <class Predicate>
  void removePendingListeners(Predicate matches);

  EventListenerVector* getListeners(const EventListener::ListenerID& listenerID);
  void setDirty(const EventListener::ListenerID& listenerID, int flag);
  void updateDirtyFlagForSceneGraph();
  void sortEventListeners(const EventListener::ListenerID& listenerID);
  void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
  void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* rootNode);
  void visitTarget(Node* node, bool isRootNode);
  template <class Visit>
  static void forEachChild(Node* node, Visit visit);

  // Offers the event to enabled, running, registered listeners in order until onEvent
  // answers true. onEvent may end the delivery's clean-up early, so nothing of the listener
  // vector is read after it answers true.
  template <class OnEvent>
  void dispatchEventToListeners(EventListenerVector* listeners, OnEvent& onEvent);
  // One touch event on its way: the code read once at the start, the touches the one-by-one
  // listeners left for the all-at-once ones, and whether those must be kept at all.
  struct TouchDelivery {
    EventTouch* event;
    EventTouch::EventCode eventCode;
    std::vector<Touch*>& remainingTouches;
    bool keepsRemainingTouches;
  };
  void dispatchTouchEvent(EventTouch* event);
  // False when a listener stopped the event.
  bool dispatchTouchesOneByOne(TouchDelivery& delivery, EventListenerVector* listeners);
  bool dispatchTouchesAllAtOnce(TouchDelivery& delivery, EventListenerVector* listeners);
  // Offers one touch to one listener by phase; true when the listener has claimed it.
  bool deliverTouch(const TouchDelivery& delivery, EventListenerTouchOneByOne* listener, Touch* touch);
  void updateListeners(Event* event);
  void sweepUnregistered(const EventListener::ListenerID& listenerID);

  static SceneGraph* s_sceneGraph;

  std::unordered_map<EventListener::ListenerID, std::unique_ptr<EventListenerVector>>
      _listenerMap;                                                          // id -> listeners
  std::unordered_map<EventListener::ListenerID, int> _priorityDirtyFlagMap;  // id -> orders to recompute
  std::unordered_map<Node*, ListenerList> _nodeListenersMap;  // node -> its listeners (not retained again)
  std::unordered_map<Node*, int> _nodePriorityMap;            // node -> draw-order index of the last walk
  std::map<float, std::vector<Node*>> _globalZOrderNodeMap;   // scratch of the walk, by global z-order
  ListenerList _toAddedListeners;                             // accepted during a delivery; retained
  std::unordered_set<Node*> _dirtyNodes;                      // nodes whose draw order may have changed
  int _inDispatch = 0;                                        // deliveries in progress (nesting)
  bool _isEnabled = false;                                    // when false, nothing is delivered
  int _nodePriorityIndex = 0;                                 // last index handed out by the walk
  std::set<std::string> _internalCustomListenerIDs;           // ids that removeAllEventListeners keeps

  // Remaining-touch lists, one per nesting level of touch deliveries, kept for their capacity.
  std::vector<std::unique_ptr<std::vector<Touch*>>> _remainingTouches;
  int _touchDispatchDepth = 0;
  ListenerList _listenersToRelease;  // scratch of the clean-up, released once the lists are consistent
};

}  // namespace gx
