/*
 * Gives gx::create the init method and the tag, so that a new object is set up with its tag.
 */
#include "editor-support/studio/timeline/ActionTimelineData.h"

#include "base/RefPtr.h"

namespace studio {
namespace timeline {

ActionTimelineData* ActionTimelineData::create(int actionTag) {
  return gx::create<ActionTimelineData>(&ActionTimelineData::init, actionTag);
}

bool ActionTimelineData::init(int actionTag) {
  _actionTag = actionTag;
  return true;
}

}  // namespace timeline
}  // namespace studio
