// One named 1.x UI action of a layout: tracks that run together, the unit time that turns
// frame numbers into seconds, and a loop flag. While it plays, the tracks' engine actions
// advance through their widgets' action manager; the object only checks once per frame
// whether all of them are done, then runs its completion function and loops or stops.
#pragma once

#include <string>

#include <rapidjson/document.h>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Vector.h"

namespace gx {
class CallFunc;
class Scheduler;
}  // namespace gx

namespace studio {

class ActionNode;
class CocoLoader;
struct stExpCocoNode;

class ActionObject : public gx::Ref {
 public:
  ActionObject();
  // Unschedules its completion check: an object freed while playing is never called again.
  ~ActionObject() override;

  void setName(const char* name) { _name = name != nullptr ? name : ""; }
  const char* getName() const { return _name.c_str(); }
  void setLoop(bool loop) { _loop = loop; }
  bool getLoop() const { return _loop; }
  void setUnitTime(float time);
  float getUnitTime() const { return _fUnitTime; }
  void setCurrentTime(float time) { _currentTime = time; }
  float getCurrentTime() const { return _currentTime; }
  float getTotalTime() const { return _fTotalTime; }
  bool isPlaying() const { return _bPlaying; }

  void play();
  void play(gx::CallFunc* func);
  void pause();
  void stop();
  void updateToFrameByTime(float time);

  void addActionNode(ActionNode* node);
  void removeActionNode(ActionNode* node);

  void initWithDictionary(const rapidjson::Value& dic, gx::Ref* root);
  void initWithBinary(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, gx::Ref* root);

  // The completion check, scheduled every frame while the action plays.
  void simulationActionUpdate(float dt);

 private:
  // Takes the director's current scheduler for the completion check (at each play).
  void followCurrentScheduler();

  // Reads one track record through `init`, gives it the unit time and files it.
  template <class Init>
  void addTrack(Init init, float& longestSpan);

  gx::Vector<ActionNode*> _actionNodeList;
  std::string _name;
  bool _loop = false;
  bool _bPause = false;
  bool _bPlaying = false;
  float _fUnitTime = 0.1f;
  float _currentTime = 0.0f;
  gx::RefPtr<gx::Scheduler> _pScheduler;  // where the completion check runs
  gx::RefPtr<gx::CallFunc> _CallBack;     // run at the end of every run
  float _fTotalTime = 0.0f;
  unsigned int _stopCount = 0;  // stops so far, for the completion check to see its callback's
};

}  // namespace studio
