/*
 * Installs and removes the recording engine through the script engine manager, and sorts incoming
 * events into scheduler ticks and the rest. Each event is stored before its hook runs, so a hook
 * already finds it in the lists.
 */
#include "support/RecordingScriptEngine.h"

namespace gxtest {

RecordingScriptEngine* RecordingScriptEngine::install() {
  auto* engine = new RecordingScriptEngine();
  gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
  return engine;
}

void RecordingScriptEngine::uninstall() {
  gx::ScriptEngineManager::getInstance()->removeScriptEngine();
}

int RecordingScriptEngine::sendEvent(gx::ScriptEvent* event) {
  // The payload is cast only for ticks; other kinds keep just their number.
  if (event->kind != gx::SCRIPT_EVENT_SCHEDULER_TICK) {
    otherEventKinds.push_back(event->kind);
    if (onOtherEvent) onOtherEvent(*event);
    return 0;
  }
  const auto* data = static_cast<gx::ScheduleEventData*>(event->data);
  ticks.push_back(Tick{data->handler, data->elapsed});
  if (onTick) onTick(ticks.back());
  return 0;
}

}  // namespace gxtest
