// Helpers of the skeleton runtime tests: skeleton data read from JSON text through a loader
// that needs no atlas (every region is a 16 x 16 square over the whole texture), owned
// handles that dispose what the runtime made, and the fixture folder.
#pragma once

#include <memory>
#include <string>

#include "editor-support/skel/Animation.h"
#include "editor-support/skel/AnimationState.h"
#include "editor-support/skel/Extension.h"
#include "editor-support/skel/Atlas.h"
#include "editor-support/skel/Json.h"
#include "editor-support/skel/Skeleton.h"
#include "editor-support/skel/SkeletonData.h"
#include "editor-support/skel/SkeletonJson.h"
#include "support/TestData.h"

namespace skeltest {

struct DataDeleter {
  void operator()(skel::spSkeletonData* data) const { skel::spSkeletonData_dispose(data); }
};
struct SkeletonDeleter {
  void operator()(skel::spSkeleton* skeleton) const { skel::spSkeleton_dispose(skeleton); }
};
struct JsonDeleter {
  void operator()(skel::Json* json) const { skel::Json_dispose(json); }
};
struct AtlasDeleter {
  void operator()(skel::spAtlas* atlas) const { skel::spAtlas_dispose(atlas); }
};
using DataPtr = std::unique_ptr<skel::spSkeletonData, DataDeleter>;
using SkeletonPtr = std::unique_ptr<skel::spSkeleton, SkeletonDeleter>;
using JsonPtr = std::unique_ptr<skel::Json, JsonDeleter>;
using AtlasPtr = std::unique_ptr<skel::spAtlas, AtlasDeleter>;

// Regions of 16 x 16 pixels spanning the texture; no atlas behind them.
inline skel::spAttachment* newSquareAttachment(skel::spAttachmentLoader* loader, skel::spSkin*,
                                               skel::spAttachmentType type, const char* name, const char*) {
  using namespace skel;
  auto squareRegion = [](spRegionFields* fields) {
    fields->regionWidth = fields->regionHeight = 16;
    fields->regionOriginalWidth = fields->regionOriginalHeight = 16;
  };
  switch (type) {
    case SP_ATTACHMENT_REGION: {
      spRegionAttachment* region = spRegionAttachment_create(name);
      squareRegion(region);
      spRegionAttachment_setUVs(region, 0, 0, 1, 1, 0);
      return region;
    }
    case SP_ATTACHMENT_BOUNDING_BOX:
      return spBoundingBoxAttachment_create(name);
    case SP_ATTACHMENT_MESH: {
      spMeshAttachment* mesh = spMeshAttachment_create(name);
      squareRegion(mesh);
      mesh->regionU2 = mesh->regionV2 = 1;
      return mesh;
    }
    case SP_ATTACHMENT_SKINNED_MESH: {
      spSkinnedMeshAttachment* mesh = spSkinnedMeshAttachment_create(name);
      squareRegion(mesh);
      mesh->regionU2 = mesh->regionV2 = 1;
      return mesh;
    }
  }
  _spAttachmentLoader_setUnknownTypeError(loader, type);
  return nullptr;
}

inline void disposeSquareLoader(skel::spAttachmentLoader* loader) { skel::_spAttachmentLoader_deinit(loader); }

inline const skel::_spAttachmentLoaderVtable kSquareLoaderVtable = {newSquareAttachment, disposeSquareLoader};

// Reads `json` at `scale`; `error` gets the reader's error text ("" for none).
inline DataPtr readSkeleton(const std::string& json, std::string* error = nullptr, float scale = 1) {
  using namespace skel;
  auto* loader = spCalloc<spAttachmentLoader>(1);
  loader->vtable = &kSquareLoaderVtable;
  spSkeletonJson* reader = spSkeletonJson_createWithLoader(loader);
  reader->scale = scale;
  DataPtr data(spSkeletonJson_readSkeletonData(reader, json.c_str()));
  if (error != nullptr) *error = reader->error != nullptr ? reader->error : "";
  spSkeletonJson_dispose(reader);
  spAttachmentLoader_dispose(loader);
  return data;
}

inline std::string fixture(const std::string& name) { return gxtest::dataPath("skel/" + name); }

}  // namespace skeltest
