// One track of a 1.x UI action: the key frames that animate one widget of a loaded layout,
// found under the layout's root by its action tag. The track builds one engine action of all
// its frames (a spawn of one sequence per property) and runs it on the widget, and can put
// the widget into the state the frames give for any moment (rewinding and scrubbing).
//
// The widget is held weakly: a layout released while its actions stay registered leaves the
// track without a target, and playing it then does nothing.
#pragma once

#include <memory>
#include <vector>

#include <rapidjson/document.h>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Vector.h"
#include "editor-support/studio/ActionFrame.h"

namespace gx {
class Node;
class Sequence;
class Spawn;
}  // namespace gx

namespace studio {

class CocoLoader;
struct stExpCocoNode;

class ActionNode : public gx::Ref {
 public:
  ActionNode();
  ~ActionNode() override;

  void setUnitTime(float time);
  float getUnitTime() const { return _fUnitTime; }
  int getActionTag() const { return _actionTag; }

  int getFirstFrameIndex() const;
  int getLastFrameIndex() const;

  virtual bool updateActionToTimeLine(float time);
  virtual void playAction();
  virtual void stopAction();
  virtual void initWithDictionary(const rapidjson::Value& dic, gx::Ref* root);
  virtual void initWithBinary(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, gx::Ref* root);
  virtual bool isActionDoneOnce();

 protected:
  virtual gx::Node* getActionNode();
  virtual gx::Spawn* refreshActionProperty();
  virtual void runAction();
  virtual void initActionNodeFromRoot(gx::Ref* root);
  virtual void easingToFrame(float duration, float delayTime, ActionFrame* srcFrame, ActionFrame* destFrame);

 private:
  void releaseActions();
  void setTarget(gx::Node* node);
  void addFrame(ActionFrame* frame);
  void readBinaryFrame(CocoLoader* cocoLoader, stExpCocoNode* record);

  float _fUnitTime = 0.1f;  // seconds per frame number
  int _actionTag = 0;
  gx::RefPtr<gx::Spawn> _actionSpawn;
  gx::RefPtr<gx::Sequence> _action;  // the sequence run on the target
  // The target, cleared by the target's own destruction (a watcher component it owns).
  std::shared_ptr<gx::Node*> _object;
  std::vector<gx::Vector<ActionFrame*>> _frameArray;  // one list per frame type
  int _frameArrayNum = kKeyframeMax;
};

}  // namespace studio
