// Skeleton JSON documents read over a fixed atlas, then posed: every animation applied at a
// few times, world transforms computed and every slot's world vertices taken; then the file
// made into a skeleton node over the atlas's real page and played on the stage, drawn.
#include <algorithm>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "SkelFuzz.h"
#include "editor-support/skel/AnimationState.h"
#include "editor-support/skel/Atlas.h"
#include "editor-support/skel/SkeletonJson.h"

namespace {

using namespace skel;


// Walks the slots in draw order and writes each attachment's vertices from the start of one shared
// buffer, which only grows, so a small attachment after a large one needs no new memory.
void worldVertices(const spSkeleton* skeleton, std::vector<float>& out) {
  for (int i = 0; i < skeleton->slotsCount; ++i) {
    const spSlot* slot = skeleton->drawOrder[i];
    const spAttachment* attachment = slot->attachment;
    if (attachment == nullptr) continue;
    switch (attachment->type) {
      case SP_ATTACHMENT_REGION:
        // Four corners of x and y make 8 floats.
        out.resize(std::max<size_t>(out.size(), 8));
        spRegionAttachment_computeWorldVertices(static_cast<const spRegionAttachment*>(attachment), slot->bone, out.data());
        break;
      case SP_ATTACHMENT_MESH: {
        const auto* mesh = static_cast<const spMeshAttachment*>(attachment);
        out.resize(std::max<size_t>(out.size(), static_cast<size_t>(mesh->verticesCount)));
        spMeshAttachment_computeWorldVertices(mesh, slot, out.data());
        break;
      }
      case SP_ATTACHMENT_SKINNED_MESH: {
        const auto* mesh = static_cast<const spSkinnedMeshAttachment*>(attachment);
        // Sized by the uvs: each u, v pair belongs to one vertex, which yields one x, y pair.
        out.resize(std::max<size_t>(out.size(), static_cast<size_t>(mesh->uvsCount)));
        spSkinnedMeshAttachment_computeWorldVertices(mesh, slot, out.data());
        break;
      }
      default:
        break;
    }
  }
}

// Borrows the data: the skeleton and the animation states refer to it, so they are disposed of
// here, before the caller frees it.
void play(spSkeletonData* data) {
  spSkeleton* skeleton = spSkeleton_create(data);
  spAnimationStateData* stateData = spAnimationStateData_create(data);
  spAnimationState* state = spAnimationState_create(stateData);
  std::vector<float> vertices;
  for (int i = 0; i < data->animationsCount && i < 8; ++i) {
    // Tracks alternate, so animation 2 takes track 0 over from animation 0; of the eight at most,
    // 0, 3 and 6 loop.
    spAnimationState_setAnimation(state, i % 2, data->animations[i], i % 3 == 0);
    // The deltas add up: poses fall at 0, 0.3, 1.0 and 2.5 s after the animation is set.
    for (float delta : {0.0f, 0.3f, 0.7f, 1.5f}) {
      spAnimationState_update(state, delta);
      spAnimationState_apply(state, skeleton);
      spSkeleton_updateWorldTransform(skeleton);
      worldVertices(skeleton, vertices);
    }
  }
  // Each skin is set over the one before, so changing skins is exercised too.
  for (int i = 0; i < data->skinsCount; ++i) spSkeleton_setSkin(skeleton, data->skins[i]);
  spAnimationState_dispose(state);
  spAnimationStateData_dispose(stateData);
  spSkeleton_dispose(skeleton);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = gxfuzz::skelFolder();
  // Lives across inputs, as attachments read from each document refer to its regions.
  static spAtlas* const atlas =
      spAtlas_create(gxfuzz::kSkelAtlas, static_cast<int>(sizeof(gxfuzz::kSkelAtlas) - 1), "nowhere", nullptr);
  const std::string text(reinterpret_cast<const char*>(data), size);  // zero-terminated
  spSkeletonJson* json = spSkeletonJson_create(atlas);
  spSkeletonData* skeletonData = spSkeletonJson_readSkeletonData(json, text.c_str());
  spSkeletonJson_dispose(json);
  if (skeletonData != nullptr) {
    play(skeletonData);
    spSkeletonData_dispose(skeletonData);
    // The file holds all the bytes, while the reader above saw them only up to the first zero.
    gxfuzz::showSkeleton(gxfuzz::scratchFile("input.json", data, size), "parts.atlas");
  }
  gxfuzz::endFrame();
  return 0;
}
