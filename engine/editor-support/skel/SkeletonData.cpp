/*
 * Creates, frees and searches the records that make up a skeleton's setup data, and computes the
 * corner positions and texture coordinates of its attachments. Records point at one another
 * freely, but ownership runs one way, from spSkeletonData down through its arrays and skins to the
 * attachments, so disposing the skeleton data releases the whole tree and cross references such as
 * a bone's parent are left alone. Attachments are freed through a table of functions set at
 * creation, since the skin holds them by their base type. Lookups by name are linear scans that
 * return the first match.
 */
#include "editor-support/skel/SkeletonData.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "editor-support/skel/Animation.h"
#include "editor-support/skel/Extension.h"

namespace skel {

namespace {
constexpr float kDataDegreesToRadians = 0.017453292f;

// Null matches nothing, not even another null, so an unnamed record cannot be found by a null
// name.
bool sameName(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// The first element of `items` whose name equals `name`, by index; -1 when none.
template <class T>
int indexByName(T* const* items, int count, const char* name) {
  for (int i = 0; i < count; ++i) {
    if (sameName(items[i]->name, name)) return i;
  }
  return -1;
}
template <class T>
T* findByName(T* const* items, int count, const char* name) {
  const int index = indexByName(items, count, name);
  return index < 0 ? nullptr : items[index];
}
}  // namespace

// ---------------------------------------------------------------------------
// Bones, slots, constraints, events
// ---------------------------------------------------------------------------

spBoneData* spBoneData_create(const char* name, spBoneData* parent) {
  // The record starts zero-filled, so just the fields whose default is not zero are set here. The
  // parent is borrowed, not copied.
  auto* self = spCalloc<spBoneData>(1);
  self->name = spCopyString(name);
  self->parent = parent;
  self->scaleX = self->scaleY = 1;
  self->inheritScale = self->inheritRotation = 1;
  return self;
}

// Leaves the parent alone: it is a bone of its own in the skeleton data's array and is freed from
// there.
void spBoneData_dispose(spBoneData* self) {
  spFree(self->name);
  spFree(self);
}

spSlotData* spSlotData_create(const char* name, spBoneData* boneData) {
  auto* self = spCalloc<spSlotData>(1);
  self->name = spCopyString(name);
  self->boneData = boneData;
  // Opaque white, which leaves the slot's colour neutral until the reader finds one.
  self->r = self->g = self->b = self->a = 1;
  return self;
}

void spSlotData_dispose(spSlotData* self) {
  spFree(self->name);
  spFree(self->attachmentName);
  spFree(self);
}

void spSlotData_setAttachmentName(spSlotData* self, const char* attachmentName) {
  spReplaceString(&self->attachmentName, attachmentName);
}

spIkConstraintData* spIkConstraintData_create(const char* name) {
  auto* self = spCalloc<spIkConstraintData>(1);
  self->name = spCopyString(name);
  self->bendSign = 1;
  self->mix = 1;
  return self;
}

// Frees the array of bone pointers but not the bones in it, nor the target; those belong to the
// skeleton data.
void spIkConstraintData_dispose(spIkConstraintData* self) {
  spFree(self->name);
  spFree(self->bones);
  spFree(self);
}

spEventData* spEventData_create(const char* name) {
  auto* self = spCalloc<spEventData>(1);
  self->name = spCopyString(name);
  return self;
}

void spEventData_dispose(spEventData* self) {
  spFree(self->name);
  spFree(self->stringValue);
  spFree(self);
}

// The integer, float and string stay zero and null. Defaults kept in the event data are not copied
// here, so the caller has to fill them in.
spEvent* spEvent_create(spEventData* data) {
  auto* self = spCalloc<spEvent>(1);
  self->data = data;
  return self;
}

// The event data is shared by the occurrences of the event and outlives them, so it is not freed
// here.
void spEvent_dispose(spEvent* self) {
  spFree(self->stringValue);
  spFree(self);
}

// ---------------------------------------------------------------------------
// Attachments
// ---------------------------------------------------------------------------

void spAttachment_dispose(spAttachment* self) { self->vtable->dispose(self); }

namespace {

// The downcast holds because createAttachment pairs this function's table with the region type.
// The renderer handle is borrowed and stays untouched.
void disposeRegion(spAttachment* attachment) {
  auto* self = static_cast<spRegionAttachment*>(attachment);
  spFree(self->path);
  spFree(self->name);
  spFree(self);
}

void disposeBoundingBox(spAttachment* attachment) {
  auto* self = static_cast<spBoundingBoxAttachment*>(attachment);
  spFree(self->vertices);
  spFree(self->name);
  spFree(self);
}

// Frees what every mesh owns, then the kind's own arrays.
void disposeMeshBase(spMeshBase* self, std::initializer_list<const void*> arrays) {
  // The arrays were passed as pointer values, so they must go before the struct that held them,
  // which is freed last.
  for (const void* array : arrays) spFree(array);
  spFree(self->path);
  spFree(self->regionUVs);
  spFree(self->uvs);
  spFree(self->triangles);
  spFree(self->edges);
  spFree(self->name);
  spFree(self);
}

void disposeMesh(spAttachment* attachment) {
  auto* self = static_cast<spMeshAttachment*>(attachment);
  disposeMeshBase(self, {self->vertices});
}

void disposeSkinnedMesh(spAttachment* attachment) {
  auto* self = static_cast<spSkinnedMeshAttachment*>(attachment);
  // The base part cannot see these two arrays, so a new owned array in the skinned mesh has to be
  // added to this list or it leaks.
  disposeMeshBase(self, {self->bones, self->weights});
}

const _spAttachmentVtable kRegionVtable = {disposeRegion};
const _spAttachmentVtable kBoundingBoxVtable = {disposeBoundingBox};
const _spAttachmentVtable kMeshVtable = {disposeMesh};
const _spAttachmentVtable kSkinnedMeshVtable = {disposeSkinnedMesh};

// Sets the name, type and table together. The type decides which struct the readers cast to and
// the table decides which one is freed, so both must agree with T.
template <class T>
T* createAttachment(const char* name, spAttachmentType type, const _spAttachmentVtable* vtable) {
  T* self = spCalloc<T>(1);
  self->name = spCopyString(name);
  self->type = type;
  self->vtable = vtable;
  return self;
}

// Region-relative coordinates into the region's texture rectangle; a rotated region was
// packed turned a quarter, so u comes from the stored v and v is mirrored.
void regionUVsToTexture(const spMeshBase& region, const float* regionUVs, float* uvs, int count) {
  const float width = region.regionU2 - region.regionU;
  const float height = region.regionV2 - region.regionV;
  // The count is in floats, two per vertex. With an odd count the lone last float is not read and
  // its output keeps the value it had.
  for (int i = 0; i + 1 < count; i += 2) {
    const float ru = regionUVs[i], rv = regionUVs[i + 1];
    // For a rectangle from 0 to 0.5 in u and 0 to 1 in v, the stored pair (0.25, 0.5) becomes
    // (0.125, 0.5) when upright. When rotated it becomes u = 0.5 * 0.5 = 0.25 and v = 1 - 0.25 =
    // 0.75.
    if (region.regionRotate) {
      uvs[i] = region.regionU + rv * width;
      uvs[i + 1] = region.regionV + height - ru * height;
    } else {
      uvs[i] = region.regionU + ru * width;
      uvs[i + 1] = region.regionV + rv * height;
    }
  }
}

}  // namespace

spRegionAttachment* spRegionAttachment_create(const char* name) {
  auto* self = createAttachment<spRegionAttachment>(name, SP_ATTACHMENT_REGION, &kRegionVtable);
  self->scaleX = self->scaleY = 1;
  self->r = self->g = self->b = self->a = 1;
  return self;
}

void spRegionAttachment_setUVs(spRegionAttachment* self, float u, float v, float u2, float v2, int rotate) {
  // The pairs follow the corner order of spRegionAttachment_updateOffset: low x and low y first,
  // then low x and high y, high x and high y, high x and low y. The rotated table holds the same
  // four pairs moved on by one corner. Changing the order in one function without the other turns
  // the picture.
  const float plain[8] = {u, v2, u, v, u2, v, u2, v2};
  const float rotated[8] = {u2, v2, u, v2, u, v, u2, v};
  std::memcpy(self->uvs, rotate ? rotated : plain, sizeof(self->uvs));
}

void spRegionAttachment_updateOffset(spRegionAttachment* self) {
  // A region without a size of its own (no atlas region) keeps the attachment's size.
  const float originalWidth = self->regionOriginalWidth != 0 ? static_cast<float>(self->regionOriginalWidth) : self->width;
  const float originalHeight = self->regionOriginalHeight != 0 ? static_cast<float>(self->regionOriginalHeight) : self->height;
  // Attachment units per region pixel, including the attachment's own scale. A size of zero gives
  // a factor of zero instead of a division by zero.
  const float regionScaleX = originalWidth != 0 ? self->width / originalWidth * self->scaleX : 0;
  const float regionScaleY = originalHeight != 0 ? self->height / originalHeight * self->scaleY : 0;
  // Centres the unstripped rectangle on the origin, then moves in by the stripped border. With
  // width 100, original width 50, scale 1, offset 5 and region width 40, the factor is 2, localX
  // is -50 + 10 = -40 and localX2 is -40 + 80 = 40.
  const float localX = -self->width / 2 * self->scaleX + self->regionOffsetX * regionScaleX;
  const float localY = -self->height / 2 * self->scaleY + self->regionOffsetY * regionScaleY;
  const float localX2 = localX + self->regionWidth * regionScaleX;
  const float localY2 = localY + self->regionHeight * regionScaleY;
  const float radians = self->rotation * kDataDegreesToRadians;
  const float c = std::cos(radians), s = std::sin(radians);
  const float corners[8] = {localX, localY, localX, localY2, localX2, localY2, localX2, localY};
  for (int i = 0; i < 8; i += 2) {
    const float px = corners[i], py = corners[i + 1];
    // Rotation comes first and the translation after it, so x and y are not turned by the
    // attachment's rotation. The results are stored, so this has to run again after a change to
    // size, scale, rotation, position or region fields.
    self->offset[i] = px * c - py * s + self->x;
    self->offset[i + 1] = py * c + px * s + self->y;
  }
}

spBoundingBoxAttachment* spBoundingBoxAttachment_create(const char* name) {
  return createAttachment<spBoundingBoxAttachment>(name, SP_ATTACHMENT_BOUNDING_BOX, &kBoundingBoxVtable);
}

spMeshAttachment* spMeshAttachment_create(const char* name) {
  auto* self = createAttachment<spMeshAttachment>(name, SP_ATTACHMENT_MESH, &kMeshVtable);
  self->r = self->g = self->b = self->a = 1;
  return self;
}

// Dropping the old array first lets this run again after the region changes. It reads as many
// floats from regionUVs as there are vertex floats, so both arrays must have the same length,
// which the JSON reader checks beforehand.
void spMeshAttachment_updateUVs(spMeshAttachment* self) {
  spFree(self->uvs);
  self->uvs = spCalloc<float>(static_cast<size_t>(self->verticesCount));
  regionUVsToTexture(*self, self->regionUVs, self->uvs, self->verticesCount);
}

spSkinnedMeshAttachment* spSkinnedMeshAttachment_create(const char* name) {
  auto* self = createAttachment<spSkinnedMeshAttachment>(name, SP_ATTACHMENT_SKINNED_MESH, &kSkinnedMeshVtable);
  self->r = self->g = self->b = self->a = 1;
  return self;
}

// The length comes from uvsCount here, because a skinned mesh has no plain vertex array to take it
// from.
void spSkinnedMeshAttachment_updateUVs(spSkinnedMeshAttachment* self) {
  spFree(self->uvs);
  self->uvs = spCalloc<float>(static_cast<size_t>(self->uvsCount));
  regionUVsToTexture(*self, self->regionUVs, self->uvs, self->uvsCount);
}

// ---------------------------------------------------------------------------
// Skins
// ---------------------------------------------------------------------------

_Entry* _Entry_create(int slotIndex, const char* name, spAttachment* attachment) {
  auto* self = spCalloc<_Entry>(1);
  self->slotIndex = slotIndex;
  self->name = spCopyString(name);
  // The name is copied but the attachment is taken over as it is: once the entry is in a skin, the
  // skin disposes it.
  self->attachment = attachment;
  return self;
}

spSkin* spSkin_create(const char* name) {
  auto* self = spCalloc<spSkin>(1);
  self->name = spCopyString(name);
  return self;
}

void spSkin_dispose(spSkin* self) {
  _Entry* entry = self->entries;
  while (entry != nullptr) {
    // The link has to be read before the entry that holds it is freed.
    _Entry* next = entry->next;
    spAttachment_dispose(entry->attachment);
    spFree(entry->name);
    spFree(entry);
    entry = next;
  }
  spFree(self->name);
  spFree(self);
}

void spSkin_addAttachment(spSkin* self, int slotIndex, const char* name, spAttachment* attachment) {
  _Entry* entry = _Entry_create(slotIndex, name, attachment);
  // Adding at the head takes constant time and makes the newest entry win. A second attachment
  // under the same slot and name hides the first, which stays in the list and is still freed with
  // the skin.
  entry->next = self->entries;
  self->entries = entry;
}

spAttachment* spSkin_getAttachment(const spSkin* self, int slotIndex, const char* name) {
  for (const _Entry* entry = self->entries; entry != nullptr; entry = entry->next) {
    if (entry->slotIndex == slotIndex && sameName(entry->name, name)) return entry->attachment;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Attachment loader
// ---------------------------------------------------------------------------

void _spAttachmentLoader_deinit(spAttachmentLoader* self) {
  spFree(self->error1);
  spFree(self->error2);
  // Clearing the pointers is what allows this to run before each new attachment and again at
  // disposal without freeing a text twice.
  self->error1 = self->error2 = nullptr;
}

void spAttachmentLoader_dispose(spAttachmentLoader* self) {
  // The table's function releases what the loader holds, and the struct itself is freed on the
  // next line, so that function must not free it.
  self->vtable->dispose(self);
  spFree(self);
}

spAttachment* spAttachmentLoader_newAttachment(spAttachmentLoader* self, spSkin* skin, spAttachmentType type,
                                               const char* name, const char* path) {
  _spAttachmentLoader_deinit(self);
  return self->vtable->newAttachment(self, skin, type, name, path);
}

void _spAttachmentLoader_setError(spAttachmentLoader* self, const char* error1, const char* error2) {
  spReplaceString(&self->error1, error1);
  spReplaceString(&self->error2, error2);
}

void _spAttachmentLoader_setUnknownTypeError(spAttachmentLoader* self, spAttachmentType type) {
  // The longest int, -2147483648, takes 11 characters and a terminator, so 16 are enough.
  char number[16];
  std::snprintf(number, sizeof(number), "%d", static_cast<int>(type));
  _spAttachmentLoader_setError(self, "Unknown attachment type: ", number);
}

// ---------------------------------------------------------------------------
// Skeleton data
// ---------------------------------------------------------------------------

spSkeletonData* spSkeletonData_create() { return spCalloc<spSkeletonData>(1); }

// The loops follow the counts, not the sizes the arrays were allocated with, so data that was only
// partly read can be disposed too. The default skin is also an element of the skins array and is
// freed there, not a second time.
void spSkeletonData_dispose(spSkeletonData* self) {
  for (int i = 0; i < self->bonesCount; ++i) spBoneData_dispose(self->bones[i]);
  for (int i = 0; i < self->slotsCount; ++i) spSlotData_dispose(self->slots[i]);
  for (int i = 0; i < self->skinsCount; ++i) spSkin_dispose(self->skins[i]);
  for (int i = 0; i < self->eventsCount; ++i) spEventData_dispose(self->events[i]);
  for (int i = 0; i < self->animationsCount; ++i) spAnimation_dispose(self->animations[i]);
  for (int i = 0; i < self->ikConstraintsCount; ++i) spIkConstraintData_dispose(self->ikConstraints[i]);
  spFree(self->bones);
  spFree(self->slots);
  spFree(self->skins);
  spFree(self->events);
  spFree(self->animations);
  spFree(self->ikConstraints);
  spFree(self->version);
  spFree(self->hash);
  spFree(self);
}

spBoneData* spSkeletonData_findBone(const spSkeletonData* self, const char* boneName) {
  return findByName(self->bones, self->bonesCount, boneName);
}
int spSkeletonData_findBoneIndex(const spSkeletonData* self, const char* boneName) {
  return indexByName(self->bones, self->bonesCount, boneName);
}
spSlotData* spSkeletonData_findSlot(const spSkeletonData* self, const char* slotName) {
  return findByName(self->slots, self->slotsCount, slotName);
}
int spSkeletonData_findSlotIndex(const spSkeletonData* self, const char* slotName) {
  return indexByName(self->slots, self->slotsCount, slotName);
}
spSkin* spSkeletonData_findSkin(const spSkeletonData* self, const char* skinName) {
  return findByName(self->skins, self->skinsCount, skinName);
}
spEventData* spSkeletonData_findEvent(const spSkeletonData* self, const char* eventName) {
  return findByName(self->events, self->eventsCount, eventName);
}
spAnimation* spSkeletonData_findAnimation(const spSkeletonData* self, const char* animationName) {
  return findByName(self->animations, self->animationsCount, animationName);
}
spIkConstraintData* spSkeletonData_findIkConstraint(const spSkeletonData* self, const char* ikConstraintName) {
  return findByName(self->ikConstraints, self->ikConstraintsCount, ikConstraintName);
}

}  // namespace skel
