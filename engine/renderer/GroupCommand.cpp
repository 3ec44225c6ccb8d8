/*
 * Lends render queue ids to group commands and takes them back, so a queue made once can serve
 * many groups in turn. A command takes an id when constructed, trades it in init and returns it
 * when destroyed.
 */
#include "renderer/GroupCommand.h"

#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"

namespace gx {

int GroupCommandManager::getGroupID() {
  for (auto& entry : _groupMapping) {
    if (!entry.second) {
      entry.second = true;
      return entry.first;
    }
  }
  if (!_renderer) return -1;
  int newID = _renderer->createRenderQueue();
  _groupMapping[newID] = true;
  return newID;
}

void GroupCommandManager::releaseGroupID(int groupID) {
  auto found = _groupMapping.find(groupID);
  if (found != _groupMapping.end()) found->second = false;
}

GroupCommand::GroupCommand() {
  _type = Type::GROUP;
  Renderer* renderer = RenderContext::get().getRenderer();
  if (!renderer) return;
  _manager = renderer->getGroupCommandManager();
  _manager->retain();
  _renderQueueID = _manager->getGroupID();
}

GroupCommand::~GroupCommand() {
  if (_manager) {
    _manager->releaseGroupID(_renderQueueID);
    _manager->release();
  }
}

void GroupCommand::init(float globalOrder) {
  _globalOrder = globalOrder;
  if (_manager) {
    // Freeing first means the same id may come straight back if it is the first free one found.
    // The -1 of a command without a queue is not in the map, so releasing it does nothing.
    _manager->releaseGroupID(_renderQueueID);
    _renderQueueID = _manager->getGroupID();
  }
}

}  // namespace gx
