// Loads the animation of an editor export into an ActionTimeline, keeps one loaded action per
// file name and hands out clones, so that every tree loaded from one file gets its own
// playable action. Two formats: the .csb file, whose timeline tables it reads in full, and the
// JSON export, of which only the action's duration and speed take effect (no JSON frame type
// is registered).
//
// A .csb buffer is verified whole before anything of it is read; a file that fails gives
// null and is named once in the log.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "base/Map.h"
#include "base/ScriptHeldObject.h"
#include "editor-support/studio/timeline/ActionTimeline.h"

namespace studio {
namespace csb {
struct CSParseBinary;
struct TimeLine;
struct BoolFrame;
struct PointFrame;
struct ScaleFrame;
struct ColorFrame;
struct EventFrame;
struct TextureFrame;
struct IntFrame;
struct InnerActionFrame;
}  // namespace csb

namespace timeline {

// Scripts hold the cache as plain userdata (ScriptHeldObject), emptied when it is destroyed.
class ActionTimelineCache : public gx::ScriptHeldObject {
 public:
  static ActionTimelineCache* getInstance();
  // Releases every cached action and deletes the cache; the next getInstance makes a new one.
  static void destroyInstance();
  // Whether a cache exists now (its userdata in scripts may outlive it).
  static bool hasInstance();

  ActionTimelineCache() = default;
  ~ActionTimelineCache();

  void purge();
  void init() {}
  void removeAction(const std::string& fileName);

  // A clone of the file's cached action, by its suffix ("csb", "json", "ExportJson"); null for
  // any other suffix.
  static ActionTimeline* createAction(const std::string& fileName);

  ActionTimeline* createActionFromJson(const std::string& fileName);
  ActionTimeline* createActionWithFlatBuffersFile(const std::string& fileName);
  // A new action of the editor's XML source, converted in memory; never cached.
  ActionTimeline* createActionWithFlatBuffersForSimulator(const std::string& fileName);

  // The cached action itself, loaded and cached first when it is not.
  ActionTimeline* loadAnimationActionWithFile(const std::string& fileName);
  ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content);
  ActionTimeline* loadAnimationActionWithFlatBuffersFile(const std::string& fileName);

  Timeline* loadTimelineWithFlatBuffers(const csb::TimeLine* flatbuffers);
  Frame* loadVisibleFrameWithFlatBuffers(const csb::BoolFrame* flatbuffers);
  Frame* loadPositionFrameWithFlatBuffers(const csb::PointFrame* flatbuffers);
  Frame* loadScaleFrameWithFlatBuffers(const csb::ScaleFrame* flatbuffers);
  Frame* loadRotationSkewFrameWithFlatBuffers(const csb::ScaleFrame* flatbuffers);
  Frame* loadColorFrameWithFlatBuffers(const csb::ColorFrame* flatbuffers);
  Frame* loadTextureFrameWithFlatBuffers(const csb::TextureFrame* flatbuffers);
  Frame* loadEventFrameWithFlatBuffers(const csb::EventFrame* flatbuffers);
  Frame* loadAlphaFrameWithFlatBuffers(const csb::IntFrame* flatbuffers);
  Frame* loadAnchorPointFrameWithFlatBuffers(const csb::ScaleFrame* flatbuffers);
  Frame* loadZOrderFrameWithFlatBuffers(const csb::IntFrame* flatbuffers);
  Frame* loadInnerActionFrameWithFlatBuffers(const csb::InnerActionFrame* flatbuffers);

  // A timeline of the JSON export: by its "frameType", through the frame-type registry.
  Timeline* loadTimeline(const rapidjson::Value& json);

 private:
  // The action of a verified buffer, or null when it has none.
  ActionTimeline* actionOfBuffer(const csb::CSParseBinary& file);

  gx::Map<std::string, ActionTimeline*> _animationActions;  // by the file name callers pass; retained
  // JSON frame type name → the function that builds such a frame; nothing registers any.
  std::unordered_map<std::string, std::function<Frame*(const rapidjson::Value&)>> _funcs;
};

}  // namespace timeline
}  // namespace studio
