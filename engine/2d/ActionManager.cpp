#include "2d/ActionManager.h"

#include <algorithm>
#include <vector>

#include <uthash.h>

#include "2d/Action.h"
#include "2d/Node.h"
#include "base/Console.h"

namespace gx {

// One per target node: its actions and the state of the walk over them.
struct _hashElement {
  std::vector<Action*> actions;        // in order of addition; each retained
  Node* target = nullptr;              // retained; the table's key
  int actionIndex = 0;                 // position of the walk, corrected by removals
  Action* currentAction = nullptr;     // the action being stepped
  bool currentActionSalvaged = false;  // it was removed during its own step and kept alive
  bool paused = false;
  UT_hash_handle hh;
};

namespace {

// Lists start small and double, so a steady frame never allocates.
constexpr size_t kInitialActionCapacity = 4;

}  // namespace

std::vector<ActionManager*>& ActionManager::liveManagers() {
  // Never destroyed: a manager may go during the destruction of the statics.
  static auto* managers = new std::vector<ActionManager*>();
  return *managers;
}

ActionManager::ActionManager() {
  liveManagers().push_back(this);
}

ActionManager::~ActionManager() {
  removeAllActions();
  auto& managers = liveManagers();
  const auto found = std::find(managers.begin(), managers.end(), this);
  if (found != managers.end()) managers.erase(found);
}

void ActionManager::removeAllActionsOfEveryManager() {
  // Held meanwhile: a manager may lose its last holder to the nodes let go.
  Vector<ActionManager*> managers;
  for (ActionManager* manager : liveManagers()) managers.pushBack(manager);
  for (ActionManager* manager : managers) manager->removeAllActions();
}

_hashElement* ActionManager::findElement(const Node* target) const {
  _hashElement* element = nullptr;
  HASH_FIND_PTR(_targets, &target, element);
  return element;
}

void ActionManager::deleteHashElement(_hashElement* element) {
  std::vector<Action*> actions;
  actions.swap(element->actions);
  HASH_DEL(_targets, element);
  Node* target = element->target;
  delete element;
  // Releases last: an action or the target may run code that reaches back into the manager.
  for (Action* action : actions) action->release();
  target->release();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (action == nullptr || target == nullptr) {
    gx::log("ActionManager::addAction: an action and a target are required");
    return;
  }
  _hashElement* element = findElement(target);
  if (element == nullptr) {
    element = new _hashElement();
    element->paused = paused;
    element->target = target;
    target->retain();
    HASH_ADD_PTR(_targets, target, element);
  }
  if (element->actions.capacity() == 0) element->actions.reserve(kInitialActionCapacity);
  element->actions.push_back(action);
  action->retain();
  action->startWithTarget(target);
}

void ActionManager::removeAllActions() {
  // The targets first, held meanwhile: letting an action or a target go runs destructors that
  // may stop the actions of any other node, so the table may change under a walk of it.
  Vector<Node*> targets;
  for (_hashElement* element = _targets; element != nullptr;
       element = static_cast<_hashElement*>(element->hh.next)) {
    targets.pushBack(element->target);
  }
  for (Node* target : targets) removeAllActionsFromTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
  if (target == nullptr) return;
  _hashElement* element = findElement(target);
  if (element == nullptr) return;

  auto& actions = element->actions;
  if (element->currentAction != nullptr && !element->currentActionSalvaged &&
      std::find(actions.begin(), actions.end(), element->currentAction) != actions.end()) {
    element->currentAction->retain();
    element->currentActionSalvaged = true;
  }
  std::vector<Action*> removed;
  removed.swap(actions);
  actions.reserve(kInitialActionCapacity);
  element->actionIndex = -1;
  if (element == _currentTarget) {
    _currentTargetSalvaged = true;
    for (Action* action : removed) action->release();
  } else {
    actions.swap(removed);
    deleteHashElement(element);
  }
}

void ActionManager::removeActionAtIndex(int index, _hashElement* element) {
  Action* action = element->actions[index];
  if (action == element->currentAction && !element->currentActionSalvaged) {
    action->retain();
    element->currentActionSalvaged = true;
  }
  element->actions.erase(element->actions.begin() + index);
  if (element->actionIndex >= index) element->actionIndex--;
  const bool emptied = element->actions.empty();
  if (emptied) {
    if (element == _currentTarget) {
      _currentTargetSalvaged = true;
    } else {
      // The element holds the action's last list reference only through its vector, which
      // is empty now; release after the element is gone, as deleteHashElement does.
      deleteHashElement(element);
    }
  }
  action->release();
}

void ActionManager::removeAction(Action* action) {
  if (action == nullptr) return;
  _hashElement* element = findElement(action->getOriginalTarget());
  if (element == nullptr) return;
  auto& actions = element->actions;
  auto found = std::find(actions.begin(), actions.end(), action);
  if (found != actions.end()) removeActionAtIndex(static_cast<int>(found - actions.begin()), element);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
  _hashElement* element = findElement(target);
  if (element == nullptr) return;
  auto& actions = element->actions;
  for (size_t i = 0; i < actions.size(); ++i) {
    Action* action = actions[i];
    if (action->getTag() == tag && action->getOriginalTarget() == target) {
      removeActionAtIndex(static_cast<int>(i), element);
      return;
    }
  }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
  _hashElement* element = findElement(target);
  if (element == nullptr) return;
  // The element may be deleted by the removal that empties it: stop touching it then.
  size_t i = 0;
  while (true) {
    element = findElement(target);
    if (element == nullptr || i >= element->actions.size()) return;
    Action* action = element->actions[i];
    if (action->getTag() == tag && action->getOriginalTarget() == target) {
      removeActionAtIndex(static_cast<int>(i), element);
    } else {
      ++i;
    }
  }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
  _hashElement* element = findElement(target);
  if (element == nullptr) return nullptr;
  for (Action* action : element->actions) {
    if (action->getTag() == tag) return action;
  }
  return nullptr;
}

int ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
  _hashElement* element = findElement(target);
  return element != nullptr ? static_cast<int>(element->actions.size()) : 0;
}

void ActionManager::pauseTarget(Node* target) {
  if (_hashElement* element = findElement(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
  if (_hashElement* element = findElement(target)) element->paused = false;
}

Vector<Node*> ActionManager::pauseAllRunningActions() {
  Vector<Node*> paused;
  for (_hashElement* element = _targets; element != nullptr;
       element = static_cast<_hashElement*>(element->hh.next)) {
    if (!element->paused) {
      element->paused = true;
      paused.pushBack(element->target);
    }
  }
  return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targetsToResume) {
  for (Node* node : targetsToResume) resumeTarget(node);
}

void ActionManager::update(float dt) {
  // A step that updates this manager again (a script's actionManager:update from a CallFunc)
  // would step the actions under way a second time and lose the walk's place.
  if (_currentTarget != nullptr) {
    gx::log("ActionManager::update: called from inside its own update; ignored");
    return;
  }
  for (_hashElement* element = _targets; element != nullptr;) {
    _currentTarget = element;
    _currentTargetSalvaged = false;

    if (!element->paused) {
      // The length is read again after every action: actions added by a step run this frame.
      for (element->actionIndex = 0; element->actionIndex < static_cast<int>(element->actions.size());
           ++element->actionIndex) {
        Action* action = element->actions[element->actionIndex];
        element->currentAction = action;
        element->currentActionSalvaged = false;
        action->step(dt);
        if (element->currentActionSalvaged) {
          // Removed during its own step: it already left the list and is not stopped.
          action->release();
        } else if (action->isDone()) {
          action->stop();
          if (element->currentActionSalvaged) {
            // Removed during its own stop: drop the reference that kept it alive.
            action->release();
          } else {
            element->currentAction = nullptr;
            // The action is in this element's list whatever its original target says now.
            auto& actions = element->actions;
            auto found = std::find(actions.begin(), actions.end(), action);
            if (found != actions.end()) {
              removeActionAtIndex(static_cast<int>(found - actions.begin()), element);
            }
          }
        }
        element->currentAction = nullptr;
      }
    }

    _hashElement* next = static_cast<_hashElement*>(element->hh.next);
    if (_currentTargetSalvaged && element->actions.empty()) deleteHashElement(element);
    element = next;
  }
  _currentTarget = nullptr;
}

}  // namespace gx
