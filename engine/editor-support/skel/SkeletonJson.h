// Reads an exported skeleton JSON document into spSkeletonData, creating attachments through
// an attachment loader (normally the atlas loader) and building the animations. Positions and
// sizes are multiplied by `scale`, so one export serves several display sizes.
//
// A document that breaks the setup sections (bones, IK, slots, skins) fails the load with an
// error text; an animation that breaks is left out with an error text and the others are
// read. Members the reader needs fail with "Missing member: " and the member's name; indices
// that would reach outside their arrays (draw-order offsets, deform offsets, skinned-mesh bone
// indices, triangle indices) fail with a text naming what they belong to.
#pragma once

#include "editor-support/skel/Atlas.h"
#include "editor-support/skel/SkeletonData.h"

namespace skel {

struct spSkeletonJson {
  float scale;  // 1
  spAttachmentLoader* attachmentLoader;
  const char* error;  // the last failure, owned, or null
  int ownsLoader;
};

spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* attachmentLoader);
// A reader that owns a new atlas attachment loader over `atlas`.
spSkeletonJson* spSkeletonJson_create(spAtlas* atlas);
void spSkeletonJson_dispose(spSkeletonJson* self);

spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* self, const char* json);
spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* self, const char* path);

// The error becomes message + value (cut to 255 characters).
void _spSkeletonJson_setError(spSkeletonJson* self, const char* message, const char* value);

}  // namespace skel
