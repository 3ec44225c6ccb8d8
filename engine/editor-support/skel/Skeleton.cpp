#include "editor-support/skel/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor-support/skel/Extension.h"

namespace skel {

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;

// Brings an angle difference into (-180, 180] by one turn at most, as the two-bone solver does.
float wrapOnce(float degrees) {
  if (degrees > 180) return degrees - 360;
  if (degrees < -180) return degrees + 360;
  return degrees;
}

// The constraint whose chain holds `bone`: its last bone or a bone on the parent chain from
// there up to its first bone. -1 when none.
int constraintOwning(const spSkeleton* self, const spBone* bone) {
  for (int k = 0; k < self->ikConstraintsCount; ++k) {
    const spIkConstraint* constraint = self->ikConstraints[k];
    if (constraint->bonesCount == 0) continue;
    const spBone* first = constraint->bones[0];
    for (const spBone* child = constraint->bones[constraint->bonesCount - 1]; child != nullptr; child = child->parent) {
      if (child == bone) return k;
      if (child == first) break;
    }
  }
  return -1;
}

// The list a bone first falls into: the constraint of its nearest ancestor-or-self in a chain.
int cacheListOf(const spSkeleton* self, const spBone* bone) {
  for (const spBone* current = bone; current != nullptr; current = current->parent) {
    const int k = constraintOwning(self, current);
    if (k >= 0) return k;
  }
  return -1;
}
// The bone made from `data` among the skeleton's first `count` bones, or null.
spBone* boneOf(const spSkeleton* self, const spBoneData* data, int count) {
  for (int i = 0; i < count; ++i) {
    if (self->data->bones[i] == data) return self->bones[i];
  }
  return nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// Bones
// ---------------------------------------------------------------------------

void spBone_setToSetupPose(spBone* self) {
  self->x = self->data->x;
  self->y = self->data->y;
  self->rotation = self->data->rotation;
  self->ikRotation = self->rotation;
  self->scaleX = self->data->scaleX;
  self->scaleY = self->data->scaleY;
}

void spBone_updateWorldTransform(spBone* self) {
  const spSkeleton* skeleton = self->skeleton;
  const spBone* parent = self->parent;
  if (parent != nullptr) {
    self->worldX = self->x * parent->m00 + self->y * parent->m01 + parent->worldX;
    self->worldY = self->x * parent->m10 + self->y * parent->m11 + parent->worldY;
    if (self->data->inheritScale) {
      self->worldScaleX = parent->worldScaleX * self->scaleX;
      self->worldScaleY = parent->worldScaleY * self->scaleY;
    } else {
      self->worldScaleX = self->scaleX;
      self->worldScaleY = self->scaleY;
    }
    self->worldRotation = self->data->inheritRotation ? parent->worldRotation + self->ikRotation : self->ikRotation;
  } else {
    self->worldX = skeleton->flipX ? -self->x : self->x;
    self->worldY = skeleton->flipY ? -self->y : self->y;
    self->worldScaleX = self->scaleX;
    self->worldScaleY = self->scaleY;
    self->worldRotation = self->ikRotation;
  }
  const float radians = self->worldRotation * kDegreesToRadians;
  const float c = std::cos(radians), s = std::sin(radians);
  self->m00 = c * self->worldScaleX;
  self->m10 = s * self->worldScaleX;
  self->m01 = -s * self->worldScaleY;
  self->m11 = c * self->worldScaleY;
  if (skeleton->flipX) {
    self->m00 = -self->m00;
    self->m01 = -self->m01;
  }
  if (skeleton->flipY) {
    self->m10 = -self->m10;
    self->m11 = -self->m11;
  }
}

void spBone_worldToLocal(const spBone* self, float worldX, float worldY, float* localX, float* localY) {
  const float dx = worldX - self->worldX, dy = worldY - self->worldY;
  float m00 = self->m00, m11 = self->m11;
  if ((self->skeleton->flipX != 0) != (self->skeleton->flipY != 0)) {
    m00 = -m00;
    m11 = -m11;
  }
  const float invDet = 1 / (m00 * m11 - self->m01 * self->m10);
  *localX = dx * m00 * invDet - dy * self->m01 * invDet;
  *localY = dy * m11 * invDet - dx * self->m10 * invDet;
}

void spBone_localToWorld(const spBone* self, float localX, float localY, float* worldX, float* worldY) {
  *worldX = localX * self->m00 + localY * self->m01 + self->worldX;
  *worldY = localX * self->m10 + localY * self->m11 + self->worldY;
}

// ---------------------------------------------------------------------------
// Slots
// ---------------------------------------------------------------------------

void spSlot_setAttachment(spSlot* self, spAttachment* attachment) {
  self->attachment = attachment;
  self->attachmentTime = self->bone->skeleton->time;
  self->deformCount = 0;
}

void spSlot_setToSetupPose(spSlot* self) {
  self->r = self->data->r;
  self->g = self->data->g;
  self->b = self->data->b;
  self->a = self->data->a;
  spAttachment* attachment = nullptr;
  if (self->data->attachmentName != nullptr) {
    const spSkeleton* skeleton = self->bone->skeleton;
    int slotIndex = 0;
    while (slotIndex < skeleton->slotsCount && skeleton->data->slots[slotIndex] != self->data) ++slotIndex;
    attachment = spSkeleton_getAttachmentForSlotIndex(skeleton, slotIndex, self->data->attachmentName);
  }
  spSlot_setAttachment(self, attachment);
}

// ---------------------------------------------------------------------------
// IK
// ---------------------------------------------------------------------------

void spIkConstraint_apply(spIkConstraint* self) {
  switch (self->bonesCount) {
    case 1:
      spIkConstraint_apply1(self->bones[0], self->target->worldX, self->target->worldY, self->mix);
      break;
    case 2:
      // The solver works in the child's parent space: a child that is a root has none.
      if (self->bones[1]->parent == nullptr) break;
      spIkConstraint_apply2(self->bones[0], self->bones[1], self->target->worldX, self->target->worldY,
                            self->bendSign, self->mix);
      break;
    default:
      break;
  }
}

void spIkConstraint_apply1(spBone* bone, float targetX, float targetY, float alpha) {
  const float parentRotation =
      (bone->data->inheritRotation && bone->parent != nullptr) ? bone->parent->worldRotation : 0;
  const float rotation = bone->rotation;
  const float rotationIK =
      std::atan2(targetY - bone->worldY, targetX - bone->worldX) * kRadiansToDegrees - parentRotation;
  bone->ikRotation = rotation + (rotationIK - rotation) * alpha;
}

void spIkConstraint_apply2(spBone* parent, spBone* child, float targetX, float targetY, int bendDirection,
                           float alpha) {
  const float childRotation = child->rotation, parentRotation = parent->rotation;
  if (alpha == 0) {
    child->ikRotation = childRotation;
    parent->ikRotation = parentRotation;
    return;
  }
  float positionX, positionY;
  const spBone* grandparent = parent->parent;
  if (grandparent != nullptr) {
    spBone_worldToLocal(grandparent, targetX, targetY, &positionX, &positionY);
    targetX = (positionX - parent->x) * grandparent->worldScaleX;
    targetY = (positionY - parent->y) * grandparent->worldScaleY;
  } else {
    targetX -= parent->x;
    targetY -= parent->y;
  }
  if (child->parent == parent) {
    positionX = child->x;
    positionY = child->y;
  } else {
    float worldX, worldY;
    spBone_localToWorld(child->parent, child->x, child->y, &worldX, &worldY);
    spBone_worldToLocal(parent, worldX, worldY, &positionX, &positionY);
  }
  const float childX = positionX * parent->worldScaleX, childY = positionY * parent->worldScaleY;
  const float offset = std::atan2(childY, childX);
  const float len1 = std::sqrt(childX * childX + childY * childY);
  const float len2 = child->data->length * child->worldScaleX;
  const float cosDenominator = 2 * len1 * len2;
  if (cosDenominator < 0.0001f) {
    child->ikRotation =
        childRotation + (std::atan2(targetY, targetX) * kRadiansToDegrees - parentRotation - childRotation) * alpha;
    return;
  }
  const float cosine = std::clamp(
      (targetX * targetX + targetY * targetY - len1 * len1 - len2 * len2) / cosDenominator, -1.0f, 1.0f);
  const float childAngle = std::acos(cosine) * static_cast<float>(bendDirection);
  const float adjacent = len1 + len2 * cosine, opposite = len2 * std::sin(childAngle);
  const float parentAngle =
      std::atan2(targetY * adjacent - targetX * opposite, targetX * adjacent + targetY * opposite);
  float rotation = wrapOnce((parentAngle - offset) * kRadiansToDegrees - parentRotation);
  parent->ikRotation = parentRotation + rotation * alpha;
  rotation = wrapOnce((childAngle + offset) * kRadiansToDegrees - childRotation);
  child->ikRotation =
      childRotation + (rotation + parent->worldRotation - child->parent->worldRotation) * alpha;
}

// ---------------------------------------------------------------------------
// Skeleton
// ---------------------------------------------------------------------------

spSkeleton* spSkeleton_create(const spSkeletonData* data) {
  auto* self = spCalloc<spSkeleton>(1);
  self->data = data;

  self->bonesCount = data->bonesCount;
  self->bones = spCalloc<spBone*>(static_cast<size_t>(self->bonesCount));
  for (int i = 0; i < self->bonesCount; ++i) {
    const spBoneData* boneData = data->bones[i];
    spBone* parent = boneData->parent != nullptr ? boneOf(self, boneData->parent, i) : nullptr;
    spBone* bone = spCalloc<spBone>(1);
    bone->data = boneData;
    bone->skeleton = self;
    bone->parent = parent;
    spBone_setToSetupPose(bone);
    self->bones[i] = bone;
  }
  self->root = self->bonesCount > 0 ? self->bones[0] : nullptr;

  self->slotsCount = data->slotsCount;
  self->slots = spCalloc<spSlot*>(static_cast<size_t>(self->slotsCount));
  for (int i = 0; i < self->slotsCount; ++i) {
    const spSlotData* slotData = data->slots[i];
    spBone* bone = boneOf(self, slotData->boneData, self->bonesCount);
    spSlot* slot = spCalloc<spSlot>(1);
    slot->data = slotData;
    slot->bone = bone;
    self->slots[i] = slot;
  }
  self->drawOrder = spMalloc<spSlot*>(static_cast<size_t>(self->slotsCount));
  if (self->slotsCount > 0) std::memcpy(self->drawOrder, self->slots, sizeof(spSlot*) * self->slotsCount);

  self->ikConstraintsCount = data->ikConstraintsCount;
  self->ikConstraints = spCalloc<spIkConstraint*>(static_cast<size_t>(self->ikConstraintsCount));
  for (int i = 0; i < self->ikConstraintsCount; ++i) {
    const spIkConstraintData* constraintData = data->ikConstraints[i];
    spIkConstraint* constraint = spCalloc<spIkConstraint>(1);
    constraint->data = constraintData;
    constraint->bonesCount = constraintData->bonesCount;
    constraint->bones = spCalloc<spBone*>(static_cast<size_t>(constraint->bonesCount));
    for (int ii = 0; ii < constraint->bonesCount; ++ii) {
      constraint->bones[ii] = spSkeleton_findBone(self, constraintData->bones[ii]->name);
    }
    constraint->target = spSkeleton_findBone(self, constraintData->target->name);
    constraint->bendSign = constraintData->bendSign;
    constraint->mix = constraintData->mix;
    self->ikConstraints[i] = constraint;
  }

  self->r = self->g = self->b = self->a = 1;
  for (int i = 0; i < self->slotsCount; ++i) spSlot_setToSetupPose(self->slots[i]);
  spSkeleton_updateCache(self);
  return self;
}

void spSkeleton_dispose(spSkeleton* self) {
  for (int i = 0; i < self->boneCacheCount; ++i) spFree(self->boneCache[i]);
  spFree(self->boneCache);
  spFree(self->boneCacheCounts);
  for (int i = 0; i < self->bonesCount; ++i) spFree(self->bones[i]);
  spFree(self->bones);
  for (int i = 0; i < self->slotsCount; ++i) {
    spFree(self->slots[i]->deformVertices);
    spFree(self->slots[i]);
  }
  spFree(self->slots);
  for (int i = 0; i < self->ikConstraintsCount; ++i) {
    spFree(self->ikConstraints[i]->bones);
    spFree(self->ikConstraints[i]);
  }
  spFree(self->ikConstraints);
  spFree(self->drawOrder);
  spFree(self);
}

void spSkeleton_updateCache(spSkeleton* self) {
  for (int i = 0; i < self->boneCacheCount; ++i) spFree(self->boneCache[i]);
  spFree(self->boneCache);
  spFree(self->boneCacheCounts);

  self->boneCacheCount = self->ikConstraintsCount + 1;
  self->boneCache = spCalloc<spBone**>(static_cast<size_t>(self->boneCacheCount));
  self->boneCacheCounts = spCalloc<int>(static_cast<size_t>(self->boneCacheCount));
  // Two passes with one rule: size the lists, then fill them.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      for (int i = 0; i < self->boneCacheCount; ++i) {
        self->boneCache[i] = spCalloc<spBone*>(static_cast<size_t>(self->boneCacheCounts[i]));
        self->boneCacheCounts[i] = 0;
      }
    }
    for (int i = 0; i < self->bonesCount; ++i) {
      spBone* bone = self->bones[i];
      const int k = cacheListOf(self, bone);
      const int lists[2] = {k < 0 ? 0 : k, k + 1};
      for (int list : {lists[0], lists[1]}) {
        if (list < 0 || (k < 0 && list != 0)) continue;
        if (pass == 1) self->boneCache[list][self->boneCacheCounts[list]] = bone;
        ++self->boneCacheCounts[list];
        if (k < 0) break;
      }
    }
  }
}

void spSkeleton_updateWorldTransform(const spSkeleton* self) {
  for (int i = 0; i < self->bonesCount; ++i) self->bones[i]->ikRotation = self->bones[i]->rotation;
  const int last = self->boneCacheCount - 1;
  for (int i = 0; i <= last; ++i) {
    spBone** bones = self->boneCache[i];
    for (int ii = 0, n = self->boneCacheCounts[i]; ii < n; ++ii) spBone_updateWorldTransform(bones[ii]);
    if (i == last) break;
    spIkConstraint_apply(self->ikConstraints[i]);
  }
}

void spSkeleton_setToSetupPose(const spSkeleton* self) {
  spSkeleton_setBonesToSetupPose(self);
  spSkeleton_setSlotsToSetupPose(self);
}

void spSkeleton_setBonesToSetupPose(const spSkeleton* self) {
  for (int i = 0; i < self->bonesCount; ++i) spBone_setToSetupPose(self->bones[i]);
  for (int i = 0; i < self->ikConstraintsCount; ++i) {
    spIkConstraint* constraint = self->ikConstraints[i];
    constraint->bendSign = constraint->data->bendSign;
    constraint->mix = constraint->data->mix;
  }
}

void spSkeleton_setSlotsToSetupPose(const spSkeleton* self) {
  if (self->slotsCount > 0) std::memcpy(self->drawOrder, self->slots, sizeof(spSlot*) * self->slotsCount);
  for (int i = 0; i < self->slotsCount; ++i) spSlot_setToSetupPose(self->slots[i]);
}

spBone* spSkeleton_findBone(const spSkeleton* self, const char* boneName) {
  const int index = spSkeleton_findBoneIndex(self, boneName);
  return index < 0 ? nullptr : self->bones[index];
}

int spSkeleton_findBoneIndex(const spSkeleton* self, const char* boneName) {
  return spSkeletonData_findBoneIndex(self->data, boneName);
}

spSlot* spSkeleton_findSlot(const spSkeleton* self, const char* slotName) {
  const int index = spSkeletonData_findSlotIndex(self->data, slotName);
  return index < 0 ? nullptr : self->slots[index];
}

int spSkeleton_setSkinByName(spSkeleton* self, const char* skinName) {
  if (skinName == nullptr) {
    spSkeleton_setSkin(self, nullptr);
    return 1;
  }
  const spSkin* skin = spSkeletonData_findSkin(self->data, skinName);
  if (skin == nullptr) return 0;
  spSkeleton_setSkin(self, skin);
  return 1;
}

void spSkeleton_setSkin(spSkeleton* self, const spSkin* newSkin) {
  if (newSkin != nullptr) {
    if (self->skin != nullptr) {
      // What the old skin shows is swapped for the new skin's attachment of the same key.
      for (const _Entry* entry = self->skin->entries; entry != nullptr; entry = entry->next) {
        if (entry->slotIndex < 0 || entry->slotIndex >= self->slotsCount) continue;
        spSlot* slot = self->slots[entry->slotIndex];
        if (slot->attachment != entry->attachment) continue;
        spAttachment* attachment = spSkin_getAttachment(newSkin, entry->slotIndex, entry->name);
        if (attachment != nullptr) spSlot_setAttachment(slot, attachment);
      }
    } else {
      for (int i = 0; i < self->slotsCount; ++i) {
        spSlot* slot = self->slots[i];
        const char* name = slot->data->attachmentName;
        if (name == nullptr) continue;
        spAttachment* attachment = spSkin_getAttachment(newSkin, i, name);
        if (attachment != nullptr) spSlot_setAttachment(slot, attachment);
      }
    }
  }
  self->skin = newSkin;
}

spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* self, int slotIndex, const char* attachmentName) {
  if (slotIndex == -1) return nullptr;
  if (self->skin != nullptr) {
    spAttachment* attachment = spSkin_getAttachment(self->skin, slotIndex, attachmentName);
    if (attachment != nullptr) return attachment;
  }
  if (self->data->defaultSkin != nullptr) return spSkin_getAttachment(self->data->defaultSkin, slotIndex, attachmentName);
  return nullptr;
}

void spSkeleton_update(spSkeleton* self, float deltaTime) { self->time += deltaTime; }

// ---------------------------------------------------------------------------
// World vertices
// ---------------------------------------------------------------------------

void spRegionAttachment_computeWorldVertices(const spRegionAttachment* self, const spBone* bone, float* out) {
  const spSkeleton* skeleton = bone->skeleton;
  const float x = skeleton->x + bone->worldX, y = skeleton->y + bone->worldY;
  for (int i = 0; i < 8; i += 2) {
    const float ox = self->offset[i], oy = self->offset[i + 1];
    out[i] = ox * bone->m00 + oy * bone->m01 + x;
    out[i + 1] = ox * bone->m10 + oy * bone->m11 + y;
  }
}

void spMeshAttachment_computeWorldVertices(const spMeshAttachment* self, const spSlot* slot, float* out) {
  const spBone* bone = slot->bone;
  const float x = bone->skeleton->x + bone->worldX, y = bone->skeleton->y + bone->worldY;
  const float* vertices = slot->deformCount == self->verticesCount ? slot->deformVertices : self->vertices;
  for (int i = 0; i + 1 < self->verticesCount; i += 2) {
    const float vx = vertices[i], vy = vertices[i + 1];
    out[i] = vx * bone->m00 + vy * bone->m01 + x;
    out[i + 1] = vx * bone->m10 + vy * bone->m11 + y;
  }
}

void spSkinnedMeshAttachment_computeWorldVertices(const spSkinnedMeshAttachment* self, const spSlot* slot,
                                                   float* out) {
  const spSkeleton* skeleton = slot->bone->skeleton;
  spBone* const* bones = skeleton->bones;
  // Deformed offsets count only when they were made for this mesh: one pair per influence.
  const float* deform = (slot->deformCount != 0 && slot->deformCount == self->weightsCount / 3 * 2)
                            ? slot->deformVertices : nullptr;
  int w = 0, b = 0, f = 0;
  for (int v = 0; v + 1 < self->uvsCount && b < self->bonesCount; v += 2) {
    float wx = 0, wy = 0;
    const int influences = self->bones[b++];
    for (int end = b + influences; b < end; ++b, w += 3, f += 2) {
      const spBone* bone = bones[self->bones[b]];
      float vx = self->weights[w], vy = self->weights[w + 1];
      const float weight = self->weights[w + 2];
      if (deform != nullptr) {
        vx += deform[f];
        vy += deform[f + 1];
      }
      wx += (vx * bone->m00 + vy * bone->m01 + bone->worldX) * weight;
      wy += (vx * bone->m10 + vy * bone->m11 + bone->worldY) * weight;
    }
    out[v] = wx + skeleton->x;
    out[v + 1] = wy + skeleton->y;
  }
}

}  // namespace skel
