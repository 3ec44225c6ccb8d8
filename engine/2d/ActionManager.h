// Runs the actions of every node. One element per target node holds that node's actions
// in the order they were added; once per frame `update` steps every action of every
// unpaused target, and stops and drops the ones that report done. An action's step may
// add or remove actions of any node, its own included, while the manager walks the very
// lists it changes: every element and action stays alive until the walk is past it.
#pragma once

#include <vector>

#include "2d/Node.h"
#include "base/Ref.h"
#include "base/Vector.h"

namespace gx {

class Action;
struct _hashElement;

class ActionManager : public Ref {
 public:
  ActionManager();
  ~ActionManager() override;

  // Starts the action on the target and keeps it (retained) until it is done or removed.
  // A target met for the first time gets an element paused as given; an existing element
  // keeps its paused state. Null arguments are refused.
  void addAction(Action* action, Node* target, bool paused);

  // Removes every action of every target and lets the targets go (but the one being updated,
  // which goes when its update ends). A node running an action holds this manager, which
  // holds the node: the director's end breaks every such pair with this.
  void removeAllActions();
  // removeAllActions on every manager alive, the director's and those it replaced or a script
  // made: each node still holds the manager it was made with.
  static void removeAllActionsOfEveryManager();
  // Removes every action of the target; the element goes at once, or after its update when
  // it is the one being updated.
  void removeAllActionsFromTarget(Node* target);
  // Removes the action from the element of its original target; removal never stops it.
  void removeAction(Action* action);
  // The first action of the target with that tag (and filed under that target).
  void removeActionByTag(int tag, Node* target);
  void removeAllActionsByTag(int tag, Node* target);

  // The first action of the target with that tag, or null.
  Action* getActionByTag(int tag, const Node* target) const;
  // The number of actions held for the target, paused ones included.
  int getNumberOfRunningActionsInTarget(const Node* target) const;

  void pauseTarget(Node* target);
  void resumeTarget(Node* target);
  // Pauses every running target and returns them (retained by the vector), table order.
  Vector<Node*> pauseAllRunningActions();
  void resumeTargets(const Vector<Node*>& targetsToResume);

  // Steps every action of every unpaused target once. Called again from one of the steps, it
  // does nothing, logged.
  void update(float dt);

 protected:
  // Every manager alive, in order of creation (main thread).
  static std::vector<ActionManager*>& liveManagers();

  _hashElement* findElement(const Node* target) const;
  void removeActionAtIndex(int index, _hashElement* element);
  void deleteHashElement(_hashElement* element);

  _hashElement* _targets = nullptr;        // the table of elements, walked in insertion order; owned
  _hashElement* _currentTarget = nullptr;  // the element being updated, null outside update
  bool _currentTargetSalvaged = false;     // it lost its last action during its update
};

}  // namespace gx
