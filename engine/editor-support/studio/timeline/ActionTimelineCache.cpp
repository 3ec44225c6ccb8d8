/*
 * Turns animation files into ActionTimeline objects and keeps the loaded ones in
 * _animationActions. createAction picks a road by suffix; that road looks in the map, reads and
 * parses the file on a miss, stores the result and returns a clone of it. The .csb road and the
 * simulator road meet in actionOfBuffer, which adds the named ranges, then the timelines, each
 * filled through the loader that kPropertyLoaders holds for its property. A buffer has to pass
 * CSLoader::verifyBuffer before it reaches actionOfBuffer. A stored action stays until
 * removeAction, purge or destroyInstance, so a file changed on disk is not read again before that.
 */
#include "editor-support/studio/timeline/ActionTimelineCache.h"

#include "CSParseBinary_generated.h"
#include "base/ConsoleLog.h"
#include "base/Data.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/JsonDocument.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "editor-support/studio/loader/FlatBuffersSerialize.h"
#include "platform/FileUtils.h"

namespace studio {
namespace timeline {

namespace {

// Null before the first getInstance and again after destroyInstance; hasInstance tests it without
// creating a cache.
ActionTimelineCache* s_sharedCache = nullptr;

// The text after the last "." (the whole name when there is none).
std::string suffixOf(const std::string& fileName) {
  // Only the last dot counts: "ui/menu.v2.csb" gives "csb". The case is kept, so "CSB" matches no
  // suffix in createAction.
  size_t dot = fileName.find_last_of('.');
  return dot == std::string::npos ? fileName : fileName.substr(dot + 1);
}

// The frame loader of each timeline property: which member of a Frame table it reads.
struct PropertyLoader {
  const char* property;
  // A plain function pointer is enough because the lambdas in the table capture nothing; the cache
  // comes in as an argument.
  Frame* (*load)(ActionTimelineCache& cache, const csb::Frame& frame);
};

// One csb::Frame has a separate member for each kind of value, and the property name tells which
// one to read. Some kinds share a table type: RotationSkew and AnchorPoint read their pair from
// scaleFrame, Alpha and ZOrder read intFrame. A new property needs a row here and a loader that
// accepts null, since the member may be absent.
const PropertyLoader kPropertyLoaders[] = {
    {"VisibleForFrame", [](ActionTimelineCache& c, const csb::Frame& f) { return c.loadVisibleFrameWithFlatBuffers(f.boolFrame()); }},
    {"Position", [](ActionTimelineCache& c, const csb::Frame& f) { return c.loadPositionFrameWithFlatBuffers(f.pointFrame()); }},
    {"Scale", [](ActionTimelineCache& c, const csb::Frame& f) { return c.loadScaleFrameWithFlatBuffers(f.scaleFrame()); }},
    {"RotationSkew", [](ActionTimelineCache& c, const csb::Frame& f) { return c.loadRotationSkewFrameWithFlatBuffers(f.scaleFrame()); }},
    {"CColor", [](ActionTimelineCache& c, const csb::Frame& f) { return c.loadColorFrameWithFlatBuffers(f.colorFrame()); }},
    {"FrameEvent", [](ActionTimelineCache& c, const csb::Frame& f) { return c.loadEventFrameWithFlatBuffers(f.eventFrame()); }},
    {"FileData", [](ActionTimelineCache& c, const csb::Frame& f) { return c.loadTextureFrameWithFlatBuffers(f.textureFrame()); }},
    {"Alpha", [](ActionTimelineCache& c, const csb::Frame& f) { return c.loadAlphaFrameWithFlatBuffers(f.intFrame()); }},
    {"AnchorPoint", [](ActionTimelineCache& c, const csb::Frame& f) { return c.loadAnchorPointFrameWithFlatBuffers(f.scaleFrame()); }},
    {"ZOrder", [](ActionTimelineCache& c, const csb::Frame& f) { return c.loadZOrderFrameWithFlatBuffers(f.intFrame()); }},
    {"ActionValue", [](ActionTimelineCache& c, const csb::Frame& f) { return c.loadInnerActionFrameWithFlatBuffers(f.innerActionFrame()); }},
};

// Every frame table starts with its frame index and tween flag.
template <typename Table>
Frame* withIndexAndTween(Frame* frame, const Table* table) {
  // The table types are read through a template, which needs only frameIndex() and tween() from
  // each. The frame comes back as a Frame*, so a loader can end with this call.
  frame->setFrameIndex(static_cast<unsigned int>(table->frameIndex()));
  frame->setTween(table->tween());
  return frame;
}

}  // namespace

// ---------------------------------------------------------------------------
// The singleton and its cache
// ---------------------------------------------------------------------------

ActionTimelineCache* ActionTimelineCache::getInstance() {
  if (s_sharedCache == nullptr) {
    s_sharedCache = new ActionTimelineCache();
    s_sharedCache->init();
  }
  return s_sharedCache;
}

void ActionTimelineCache::destroyInstance() {
  delete s_sharedCache;
  s_sharedCache = nullptr;
}

bool ActionTimelineCache::hasInstance() {
  return s_sharedCache != nullptr;
}

ActionTimelineCache::~ActionTimelineCache() {
  purge();
}

void ActionTimelineCache::purge() {
  // Clones already handed out are separate objects and are not touched; only the originals held
  // here are let go.
  _animationActions.clear();
}

void ActionTimelineCache::removeAction(const std::string& fileName) {
  _animationActions.erase(fileName);
}

ActionTimeline* ActionTimelineCache::createAction(const std::string& fileName) {
  std::string suffix = suffixOf(fileName);
  // This method is static, so it goes through getInstance, which creates the cache when there is
  // none. An unknown suffix returns null without creating one.
  if (suffix == "csb") return getInstance()->createActionWithFlatBuffersFile(fileName);
  if (suffix == "json" || suffix == "ExportJson") return getInstance()->createActionFromJson(fileName);
  return nullptr;
}

ActionTimeline* ActionTimelineCache::createActionFromJson(const std::string& fileName) {
  // Looked up here first because loadAnimationActionWithFile reads the file before
  // loadAnimationActionWithContent checks the map; a hit here saves that read.
  ActionTimeline* action = _animationActions.at(fileName);
  if (action == nullptr) action = loadAnimationActionWithFile(fileName);
  // The caller gets a clone because an action carries its own playback position and timelines
  // bound to one tree; running the cached one on two trees would mix them.
  return action != nullptr ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersFile(const std::string& fileName) {
  // No lookup is needed here: the loader checks the map before it touches the file.
  ActionTimeline* action = loadAnimationActionWithFlatBuffersFile(fileName);
  return action != nullptr ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersForSimulator(const std::string& fileName) {
  FlatBuffersSerialize* converter = FlatBuffersSerialize::getInstance();
  converter->setSimulator();
  flatbuffers::FlatBufferBuilder* builder = converter->createFlatBuffersWithXMLFileForSimulator(fileName);
  if (builder == nullptr) return nullptr;
  ActionTimeline* action = nullptr;
  // The converter writes what the .csb road reads; the same verifier keeps its limits.
  if (gx::CSLoader::verifyBuffer(builder->GetBufferPointer(), builder->GetSize())) {
    // The action is built fresh on each call and is not stored, so it can be returned itself,
    // without a clone.
    action = actionOfBuffer(*csb::GetCSParseBinary(builder->GetBufferPointer()));
  }
  // Deleted only after the action is built, because the tables read by actionOfBuffer lie inside
  // the builder's buffer. This also runs when the buffer fails the verifier.
  converter->deleteFlatBufferBuilder();
  return action;
}

// ---------------------------------------------------------------------------
// The JSON export
// ---------------------------------------------------------------------------

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFile(const std::string& fileName) {
  gx::FileUtils* files = gx::FileUtils::getInstance();
  std::string fullPath = files->fullPathForFilename(fileName);
  // A name that does not resolve is passed on with empty text instead of returning early.
  std::string content = fullPath.empty() ? std::string() : files->getStringFromFile(fullPath);
  return loadAnimationActionWithContent(fileName, content);
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithContent(const std::string& fileName,
                                                                   const std::string& content) {
  // With a cached action the given content is ignored; to load new content under the same name,
  // call removeAction first.
  if (ActionTimeline* cached = _animationActions.at(fileName)) return cached;
  ActionTimeline* action = ActionTimeline::create();
  action->setTimeSpeed(1);
  rapidjson::Document document;
  if (parseJsonDocument(document, content.data(), content.size(), fileName)) {
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const rapidjson::Value& actionJson = json->getSubDictionary_json(document, "action");
    // The last argument of each getter is the value for a missing key: duration 0 frames, speed 1.
    action->setDuration(json->getIntValue_json(actionJson, "duration", 0));
    action->setTimeSpeed(json->getFloatValue_json(actionJson, "speed", 1.0f));
    const int count = json->getArrayCount_json(actionJson, "timelines", 0);
    for (int i = 0; i < count; ++i) {
      if (Timeline* timeline = loadTimeline(json->getDictionaryFromArray_json(actionJson, "timelines", i))) {
        action->addTimeline(timeline);
      }
    }
  }
  // Stored whether or not the text parsed. After a failed parse this is an action without
  // timelines at speed 1, and later calls get it until the name is removed. The .csb road differs:
  // it stores nothing on failure.
  _animationActions.insert(fileName, action);
  return action;
}

Timeline* ActionTimelineCache::loadTimeline(const rapidjson::Value& json) {
  const char* frameType = DictionaryHelper::getInstance()->getStringValue_json(json, "frameType", nullptr);
  if (frameType == nullptr) return nullptr;
  auto found = _funcs.find(frameType);
  if (found == _funcs.end()) return nullptr;
  // A registered frame type would build the timeline's frames here; none is registered.
  return nullptr;
}

// ---------------------------------------------------------------------------
// The .csb file
// ---------------------------------------------------------------------------

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFlatBuffersFile(const std::string& fileName) {
  // A hit skips reading and verifying; the stored action holds no pointer into the file's buffer.
  if (ActionTimeline* cached = _animationActions.at(fileName)) return cached;
  gx::FileUtils* files = gx::FileUtils::getInstance();
  std::string fullPath = files->fullPathForFilename(fileName);
  gx::Data data = fullPath.empty() ? gx::Data() : files->getDataFromFile(fullPath);
  // Failures are not stored, so the next call for this name tries the file again.
  if (data.isNull()) return nullptr;
  // Must come before GetCSParseBinary: FlatBuffers accessors follow the offsets in the buffer
  // without checking them, so a damaged file could lead reads outside it.
  if (!gx::CSLoader::verifyBuffer(data.getBytes(), static_cast<size_t>(data.getSize()))) {
    gx::log("ActionTimelineCache: %s is not a sound .csb file", fileName.c_str());
    return nullptr;
  }
  // The buffer lives only until this method returns. That is enough because the strings are copied
  // out with str() while the action is built.
  ActionTimeline* action = actionOfBuffer(*csb::GetCSParseBinary(data.getBytes()));
  if (action == nullptr) return nullptr;
  _animationActions.insert(fileName, action);
  return action;
}

ActionTimeline* ActionTimelineCache::actionOfBuffer(const csb::CSParseBinary& file) {
  const csb::NodeAction* nodeAction = file.action();
  // A file may hold a node tree without an animation; the callers then pass the null on.
  if (nodeAction == nullptr) return nullptr;
  ActionTimeline* action = ActionTimeline::create();
  action->setDuration(nodeAction->duration());
  action->setTimeSpeed(nodeAction->speed());
  if (const auto* infos = file.animationList()) {
    for (const csb::AnimationInfo* info : *infos) {
      // A missing name becomes the empty string. Since addAnimationInfo keeps the first info of a
      // name, only the first nameless range is kept.
      action->addAnimationInfo(AnimationInfo(info->name() != nullptr ? info->name()->str() : std::string(),
                                             info->startIndex(), info->endIndex()));
    }
  }
  if (const auto* timelines = nodeAction->timeLines()) {
    for (const csb::TimeLine* timelineTable : *timelines) {
      // Timelines without a property come back null and are left out, while the others are still
      // added.
      if (Timeline* timeline = loadTimelineWithFlatBuffers(timelineTable)) action->addTimeline(timeline);
    }
  }
  return action;
}

Timeline* ActionTimelineCache::loadTimelineWithFlatBuffers(const csb::TimeLine* flatbuffers) {
  if (flatbuffers == nullptr || flatbuffers->property() == nullptr || flatbuffers->property()->size() == 0) {
    return nullptr;
  }
  Timeline* timeline = Timeline::create();
  // The tag is the key by which the action later finds the node this timeline animates.
  timeline->setActionTag(flatbuffers->actionTag());
  const PropertyLoader* loader = nullptr;
  for (const PropertyLoader& candidate : kPropertyLoaders) {
    // The whole name has to match, including case. The loop runs on after a match, which changes
    // nothing as the names in the table are unique.
    if (flatbuffers->property()->str() == candidate.property) loader = &candidate;
  }
  // A property outside the table keeps its timeline, without frames.
  if (loader == nullptr || flatbuffers->frames() == nullptr) return timeline;
  for (const csb::Frame* frameTable : *flatbuffers->frames()) {
    if (frameTable == nullptr) continue;
    // A loader gives null when the member it reads is absent, for example a "Position" timeline
    // whose frame has no pointFrame; that key frame is dropped and the rest stay in file order.
    if (Frame* frame = loader->load(*this, *frameTable)) timeline->addFrame(frame);
  }
  return timeline;
}

Frame* ActionTimelineCache::loadVisibleFrameWithFlatBuffers(const csb::BoolFrame* flatbuffers) {
  if (flatbuffers == nullptr) return nullptr;
  VisibleFrame* frame = VisibleFrame::create();
  frame->setVisible(flatbuffers->value());
  return withIndexAndTween(frame, flatbuffers);
}

Frame* ActionTimelineCache::loadPositionFrameWithFlatBuffers(const csb::PointFrame* flatbuffers) {
  if (flatbuffers == nullptr) return nullptr;
  PositionFrame* frame = PositionFrame::create();
  // Without a position the frame keeps the value it was created with but still gets its index and
  // tween flag, so the key frame is not lost.
  if (const csb::Position* position = flatbuffers->position()) frame->setPosition(gx::Vec2(position->x(), position->y()));
  return withIndexAndTween(frame, flatbuffers);
}

Frame* ActionTimelineCache::loadScaleFrameWithFlatBuffers(const csb::ScaleFrame* flatbuffers) {
  if (flatbuffers == nullptr) return nullptr;
  ScaleFrame* frame = ScaleFrame::create();
  if (const csb::Scale* scale = flatbuffers->scale()) {
    frame->setScaleX(scale->scaleX());
    frame->setScaleY(scale->scaleY());
  }
  return withIndexAndTween(frame, flatbuffers);
}

Frame* ActionTimelineCache::loadRotationSkewFrameWithFlatBuffers(const csb::ScaleFrame* flatbuffers) {
  if (flatbuffers == nullptr) return nullptr;
  RotationSkewFrame* frame = RotationSkewFrame::create();
  if (const csb::Scale* pair = flatbuffers->scale()) {
    // The rotation pair travels in a Scale struct: scaleX holds the X skew and scaleY the Y skew.
    frame->setSkewX(pair->scaleX());
    frame->setSkewY(pair->scaleY());
  }
  return withIndexAndTween(frame, flatbuffers);
}

Frame* ActionTimelineCache::loadColorFrameWithFlatBuffers(const csb::ColorFrame* flatbuffers) {
  if (flatbuffers == nullptr) return nullptr;
  ColorFrame* frame = ColorFrame::create();
  // The struct's alpha byte is not read: the frame keeps 255.
  if (const csb::Color* color = flatbuffers->color()) frame->setColor(gx::Color3B(color->r(), color->g(), color->b()));
  return withIndexAndTween(frame, flatbuffers);
}

Frame* ActionTimelineCache::loadTextureFrameWithFlatBuffers(const csb::TextureFrame* flatbuffers) {
  // Unlike the other kinds, a texture frame with no resource is dropped, as there is nothing to
  // name.
  if (flatbuffers == nullptr || flatbuffers->textureFile() == nullptr) return nullptr;
  const csb::ResourceData* resource = flatbuffers->textureFile();
  gx::FileUtils* files = gx::FileUtils::getInstance();
  std::string path = resource->path() != nullptr ? resource->path()->str() : std::string();
  std::string plist = resource->plistFile() != nullptr ? resource->plistFile()->str() : std::string();
  std::string textureName;
  // Type 0 stores the full path of the image at path. Type 1 stores path unchanged as the name and
  // needs the plist to exist; the plist is only tested, not loaded here. Any other type, or a file
  // that is not found, leaves the name empty, and the frame is still added.
  if (resource->resourceType() == 0) {
    if (!path.empty() && files->isFileExist(path)) textureName = files->fullPathForFilename(path);
  } else if (resource->resourceType() == 1) {
    if (!plist.empty() && files->isFileExist(plist)) textureName = path;
  }
  TextureFrame* frame = TextureFrame::create();
  frame->setTextureName(textureName);
  return withIndexAndTween(frame, flatbuffers);
}

Frame* ActionTimelineCache::loadEventFrameWithFlatBuffers(const csb::EventFrame* flatbuffers) {
  if (flatbuffers == nullptr) return nullptr;
  EventFrame* frame = EventFrame::create();
  // An absent or empty value leaves the event as created; the frame is kept and can still fire.
  if (flatbuffers->value() != nullptr && flatbuffers->value()->size() != 0) frame->setEvent(flatbuffers->value()->str());
  return withIndexAndTween(frame, flatbuffers);
}

Frame* ActionTimelineCache::loadAlphaFrameWithFlatBuffers(const csb::IntFrame* flatbuffers) {
  if (flatbuffers == nullptr) return nullptr;
  AlphaFrame* frame = AlphaFrame::create();
  // Only the low byte is kept, since opacity is 0 to 255: 128 stays 128, while 300 becomes 44.
  frame->setAlpha(static_cast<uint8_t>(flatbuffers->value() & 0xFF));
  return withIndexAndTween(frame, flatbuffers);
}

Frame* ActionTimelineCache::loadAnchorPointFrameWithFlatBuffers(const csb::ScaleFrame* flatbuffers) {
  if (flatbuffers == nullptr) return nullptr;
  AnchorPointFrame* frame = AnchorPointFrame::create();
  // As with rotation, the anchor's x and y arrive in the Scale struct.
  if (const csb::Scale* pair = flatbuffers->scale()) frame->setAnchorPoint(gx::Vec2(pair->scaleX(), pair->scaleY()));
  return withIndexAndTween(frame, flatbuffers);
}

Frame* ActionTimelineCache::loadZOrderFrameWithFlatBuffers(const csb::IntFrame* flatbuffers) {
  if (flatbuffers == nullptr) return nullptr;
  ZOrderFrame* frame = ZOrderFrame::create();
  frame->setZOrder(flatbuffers->value());
  return withIndexAndTween(frame, flatbuffers);
}

Frame* ActionTimelineCache::loadInnerActionFrameWithFlatBuffers(const csb::InnerActionFrame* flatbuffers) {
  if (flatbuffers == nullptr) return nullptr;
  InnerActionFrame* frame = InnerActionFrame::create();
  frame->setInnerActionType(static_cast<InnerActionType>(flatbuffers->innerActionType()));
  frame->setSingleFrameIndex(flatbuffers->singleFrameIndex());
  // Must precede setAnimationName, which throws while the frame is not in name mode. The start and
  // end setters throw from here on, so the range comes from the name at playback.
  frame->setEnterWithName(true);
  frame->setAnimationName(flatbuffers->currentAniamtionName() != nullptr ? flatbuffers->currentAniamtionName()->str()
                                                                         : std::string());
  return withIndexAndTween(frame, flatbuffers);
}

}  // namespace timeline
}  // namespace studio
