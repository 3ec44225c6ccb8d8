// A node's action tag, carried as the node's user object: the node readers attach one to
// every node they build, and the timelines find the nodes they animate through it.
#pragma once

#include "base/Ref.h"

namespace studio {
namespace timeline {

class ActionTimelineData : public gx::Ref {
 public:
  // A new object holding the tag, autoreleased.
  static ActionTimelineData* create(int actionTag);

  ActionTimelineData() = default;
  ~ActionTimelineData() override = default;

  virtual void setActionTag(int actionTag) { _actionTag = actionTag; }
  virtual int getActionTag() const { return _actionTag; }
  virtual bool init(int actionTag);

 protected:
  int _actionTag = 0;  // the key shared with the timelines of the node's file
};

}  // namespace timeline
}  // namespace studio
