// The setup layer of a skeleton: bones, slots, skins with their attachments, events, IK
// constraints and animations as one skeleton JSON file describes them. One spSkeletonData is
// shared, read-only, by every skeleton instance, animation state and node made from it.
// Records are plain: a create function returns one zero-filled with its defaults, a dispose
// function frees it with everything it owns (through the runtime's allocation functions).
#pragma once

namespace skel {

struct spAnimation;
struct spAtlasRegion;
struct spSkin;

// ---------------------------------------------------------------------------
// Bones, slots, constraints, events
// ---------------------------------------------------------------------------

struct spBoneData {
  const char* name;           // owned
  spBoneData* parent;         // earlier in the data's bones, or null
  float length;
  float x, y, rotation;       // setup pose; degrees
  float scaleX, scaleY;       // 1
  int inheritScale, inheritRotation;  // 1
};
spBoneData* spBoneData_create(const char* name, spBoneData* parent);
void spBoneData_dispose(spBoneData* self);

struct spSlotData {
  const char* name;            // owned
  const spBoneData* boneData;
  const char* attachmentName;  // owned copy, or null
  float r, g, b, a;            // 1
  int additive;                // 0
};
spSlotData* spSlotData_create(const char* name, spBoneData* boneData);
void spSlotData_dispose(spSlotData* self);
void spSlotData_setAttachmentName(spSlotData* self, const char* attachmentName);

struct spIkConstraintData {
  const char* name;  // owned
  int bonesCount;
  spBoneData** bones;  // 1 or 2 are meaningful; owned array
  spBoneData* target;
  int bendSign;  // +1 or -1
  float mix;     // 1
};
spIkConstraintData* spIkConstraintData_create(const char* name);
void spIkConstraintData_dispose(spIkConstraintData* self);

struct spEventData {
  const char* name;  // owned
  int intValue;
  float floatValue;
  const char* stringValue;  // owned copy, or null
};
spEventData* spEventData_create(const char* name);
void spEventData_dispose(spEventData* self);

// One keyed occurrence of an event; lives inside an event timeline.
struct spEvent {
  spEventData* data;
  int intValue;
  float floatValue;
  const char* stringValue;  // owned copy, or null
};
spEvent* spEvent_create(spEventData* data);
void spEvent_dispose(spEvent* self);

// ---------------------------------------------------------------------------
// Attachments
// ---------------------------------------------------------------------------

enum spAttachmentType {
  SP_ATTACHMENT_REGION = 0,
  SP_ATTACHMENT_BOUNDING_BOX = 1,
  SP_ATTACHMENT_MESH = 2,
  SP_ATTACHMENT_SKINNED_MESH = 3,
};

struct spAttachment;
struct _spAttachmentVtable {
  void (*dispose)(spAttachment* self);
};

struct spAttachment {
  const char* name;  // owned
  spAttachmentType type;
  const _spAttachmentVtable* vtable;
};
void spAttachment_dispose(spAttachment* self);

// The texture-region fields shared by regions and meshes (set by the attachment loader).
struct spRegionFields {
  void* rendererHandle;  // the atlas region
  int regionOffsetX, regionOffsetY;               // pixels stripped left and bottom
  int regionWidth, regionHeight;                  // stripped size
  int regionOriginalWidth, regionOriginalHeight;  // unstripped size
};

struct spRegionAttachment : spAttachment, spRegionFields {
  const char* path;  // owned
  float x, y, scaleX, scaleY, rotation, width, height;
  float r, g, b, a;
  float offset[8];  // corners x1 y1 .. x4 y4 in bone space
  float uvs[8];
};
spRegionAttachment* spRegionAttachment_create(const char* name);
void spRegionAttachment_setUVs(spRegionAttachment* self, float u, float v, float u2, float v2, int rotate);
void spRegionAttachment_updateOffset(spRegionAttachment* self);

struct spBoundingBoxAttachment : spAttachment {
  int verticesCount;  // floats
  float* vertices;
};
spBoundingBoxAttachment* spBoundingBoxAttachment_create(const char* name);

// What plain and skinned meshes share: their region's texture rectangle, the triangles over
// their vertices, texture coordinates, colour and the editor's outline.
struct spMeshBase : spAttachment, spRegionFields {
  float regionU, regionV, regionU2, regionV2;
  int regionRotate;
  const char* path;  // owned
  float* regionUVs;  // 0-1 per vertex, as stored in the file
  float* uvs;        // texture coordinates
  int trianglesCount;
  int* triangles;  // vertex indices, three per triangle
  int hullCount;
  float r, g, b, a;
  int edgesCount;
  int* edges;
  float width, height;  // kept, not used for drawing
};

struct spMeshAttachment : spMeshBase {
  int verticesCount;  // floats, two per vertex
  float* vertices;    // bone space
};
spMeshAttachment* spMeshAttachment_create(const char* name);
void spMeshAttachment_updateUVs(spMeshAttachment* self);

struct spSkinnedMeshAttachment : spMeshBase {
  int bonesCount;
  int* bones;  // per vertex: n, then n bone indices
  int weightsCount;
  float* weights;  // per influence: x, y, weight
  int uvsCount;    // floats
};
spSkinnedMeshAttachment* spSkinnedMeshAttachment_create(const char* name);
void spSkinnedMeshAttachment_updateUVs(spSkinnedMeshAttachment* self);

// ---------------------------------------------------------------------------
// Skins
// ---------------------------------------------------------------------------

struct _Entry {
  int slotIndex;
  const char* name;  // the attachment's key within the slot; owned
  spAttachment* attachment;  // owned by the skin
  _Entry* next;
};
_Entry* _Entry_create(int slotIndex, const char* name, spAttachment* attachment);

struct spSkin {
  const char* name;  // owned
  _Entry* entries;   // newest first
};
spSkin* spSkin_create(const char* name);
void spSkin_dispose(spSkin* self);
void spSkin_addAttachment(spSkin* self, int slotIndex, const char* name, spAttachment* attachment);
spAttachment* spSkin_getAttachment(const spSkin* self, int slotIndex, const char* name);

// ---------------------------------------------------------------------------
// Attachment loader
// ---------------------------------------------------------------------------

struct spAttachmentLoader;
struct _spAttachmentLoaderVtable {
  spAttachment* (*newAttachment)(spAttachmentLoader* self, spSkin* skin, spAttachmentType type, const char* name,
                                 const char* path);
  void (*dispose)(spAttachmentLoader* self);
};

struct spAttachmentLoader {
  const char* error1;  // owned, or null
  const char* error2;
  const _spAttachmentLoaderVtable* vtable;
};
void spAttachmentLoader_dispose(spAttachmentLoader* self);
// Clears both errors, then asks the loader. Null with `error1` set is a failure; null
// without it means "skip this attachment".
spAttachment* spAttachmentLoader_newAttachment(spAttachmentLoader* self, spSkin* skin, spAttachmentType type,
                                               const char* name, const char* path);
void _spAttachmentLoader_setError(spAttachmentLoader* self, const char* error1, const char* error2);
void _spAttachmentLoader_setUnknownTypeError(spAttachmentLoader* self, spAttachmentType type);
// For loaders' own dispose: frees both error texts.
void _spAttachmentLoader_deinit(spAttachmentLoader* self);

// ---------------------------------------------------------------------------
// Skeleton data
// ---------------------------------------------------------------------------

struct spSkeletonData {
  const char* version;  // "skel", owned, or null
  const char* hash;
  float width, height;
  int bonesCount;
  spBoneData** bones;
  int slotsCount;
  spSlotData** slots;
  int skinsCount;
  spSkin** skins;
  spSkin* defaultSkin;  // also in skins
  int eventsCount;
  spEventData** events;
  int animationsCount;
  spAnimation** animations;
  int ikConstraintsCount;
  spIkConstraintData** ikConstraints;
};
spSkeletonData* spSkeletonData_create();
void spSkeletonData_dispose(spSkeletonData* self);
spBoneData* spSkeletonData_findBone(const spSkeletonData* self, const char* boneName);
int spSkeletonData_findBoneIndex(const spSkeletonData* self, const char* boneName);
spSlotData* spSkeletonData_findSlot(const spSkeletonData* self, const char* slotName);
int spSkeletonData_findSlotIndex(const spSkeletonData* self, const char* slotName);
spSkin* spSkeletonData_findSkin(const spSkeletonData* self, const char* skinName);
spEventData* spSkeletonData_findEvent(const spSkeletonData* self, const char* eventName);
spAnimation* spSkeletonData_findAnimation(const spSkeletonData* self, const char* animationName);
spIkConstraintData* spSkeletonData_findIkConstraint(const spSkeletonData* self, const char* ikConstraintName);

}  // namespace skel
