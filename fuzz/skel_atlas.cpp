// Atlas texts of the skeleton runtime, and the attachment loader over every region they give.
// Page images are looked up in a bundle that cannot exist, so pages come without textures.
#include "FuzzSupport.h"
#include "editor-support/skel/Atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace skel;
  gxfuzz::quietLog();
  gxfuzz::emptyBundle();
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
  gxfuzz::endFrame();
  return 0;
}
