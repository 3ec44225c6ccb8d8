// Atlas texts of the skeleton runtime, and the attachment loader over every region they give;
// then a fixed skeleton made into a node over the atlas (its pages looked up in a folder that
// holds "parts.png") and drawn on the stage.
#include <string>

#include "FuzzSupport.h"
#include "SkelFuzz.h"
#include "editor-support/skel/Atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace skel;
  static const std::string folder = gxfuzz::skelFolder();
  if (size > (1u << 20)) return -1;
  spAtlas* atlas = spAtlas_create(reinterpret_cast<const char*>(data), static_cast<int>(size), "nowhere", nullptr);
  if (atlas == nullptr) return 0;
  spAtlasAttachmentLoader* loader = spAtlasAttachmentLoader_create(atlas);
  for (const spAtlasRegion* region = atlas->regions; region != nullptr; region = region->next) {
    for (spAttachmentType type : {SP_ATTACHMENT_REGION, SP_ATTACHMENT_MESH, SP_ATTACHMENT_SKINNED_MESH}) {
      spAttachment* attachment = spAttachmentLoader_newAttachment(loader, nullptr, type, region->name, region->name);
      if (attachment != nullptr) spAttachment_dispose(attachment);
    }
  }
  spAttachmentLoader_dispose(loader);
  spAtlas_dispose(atlas);
  gxfuzz::showSkeleton("fixed.json", gxfuzz::scratchFile("input.atlas", data, size));
  gxfuzz::endFrame();
  return 0;
}
