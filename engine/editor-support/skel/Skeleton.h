// A posable instance of a skeleton: the local pose of every bone, the colour and attachment of
// every slot, the draw order, the active skin and the IK parameters. Timelines write the local
// pose; spSkeleton_updateWorldTransform turns it into world transforms (solving IK between
// the cache's lists); the world-vertex functions give the renderer an attachment's corners.
// Coordinates are y-up, rotations in degrees counter-clockwise.
#pragma once

#include "editor-support/skel/SkeletonData.h"

namespace skel {

struct spSkeleton;

struct spBone {
  const spBoneData* data;
  spSkeleton* skeleton;
  spBone* parent;
  float x, y, rotation, ikRotation, scaleX, scaleY;  // local pose; ikRotation is after IK
  float m00, m01, worldX;
  float m10, m11, worldY;
  float worldRotation, worldScaleX, worldScaleY;
};
void spBone_setToSetupPose(spBone* self);
void spBone_updateWorldTransform(spBone* self);
void spBone_worldToLocal(const spBone* self, float worldX, float worldY, float* localX, float* localY);
void spBone_localToWorld(const spBone* self, float localX, float localY, float* worldX, float* worldY);

struct spSlot {
  const spSlotData* data;
  spBone* bone;
  float r, g, b, a;
  spAttachment* attachment;  // owned by a skin, or null
  int deformCapacity;
  int deformCount;
  float* deformVertices;  // owned; written by deform timelines
  float attachmentTime;   // the skeleton time when the attachment was last set
};
void spSlot_setAttachment(spSlot* self, spAttachment* attachment);
void spSlot_setToSetupPose(spSlot* self);

struct spIkConstraint {
  const spIkConstraintData* data;
  int bonesCount;
  spBone** bones;  // owned array
  spBone* target;
  int bendSign;
  float mix;
};
void spIkConstraint_apply(spIkConstraint* self);
void spIkConstraint_apply1(spBone* bone, float targetX, float targetY, float alpha);
void spIkConstraint_apply2(spBone* parent, spBone* child, float targetX, float targetY, int bendDirection,
                           float alpha);

struct spSkeleton {
  const spSkeletonData* data;
  int bonesCount;
  spBone** bones;
  spBone* root;
  int slotsCount;
  spSlot** slots;
  spSlot** drawOrder;
  int ikConstraintsCount;
  spIkConstraint** ikConstraints;
  const spSkin* skin;
  float r, g, b, a;
  float time;
  int flipX, flipY;
  float x, y;
  // The bone cache: ikConstraintsCount + 1 lists of bones, transformed in list order with
  // constraint k applied after list k.
  int boneCacheCount;
  int* boneCacheCounts;
  spBone*** boneCache;
};

spSkeleton* spSkeleton_create(const spSkeletonData* data);
void spSkeleton_dispose(spSkeleton* self);
void spSkeleton_updateCache(spSkeleton* self);
void spSkeleton_updateWorldTransform(const spSkeleton* self);
void spSkeleton_setToSetupPose(const spSkeleton* self);
void spSkeleton_setBonesToSetupPose(const spSkeleton* self);
void spSkeleton_setSlotsToSetupPose(const spSkeleton* self);
spBone* spSkeleton_findBone(const spSkeleton* self, const char* boneName);
int spSkeleton_findBoneIndex(const spSkeleton* self, const char* boneName);
spSlot* spSkeleton_findSlot(const spSkeleton* self, const char* slotName);
// 1 when set; a missing skin returns 0 and changes nothing; null clears the active skin.
int spSkeleton_setSkinByName(spSkeleton* self, const char* skinName);
void spSkeleton_setSkin(spSkeleton* self, const spSkin* skin);
spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* self, int slotIndex, const char* attachmentName);
void spSkeleton_update(spSkeleton* self, float deltaTime);

// World vertices; `out` holds 8 floats for a region, verticesCount for a mesh and uvsCount
// for a skinned mesh.
void spRegionAttachment_computeWorldVertices(const spRegionAttachment* self, const spBone* bone, float* out);
void spMeshAttachment_computeWorldVertices(const spMeshAttachment* self, const spSlot* slot, float* out);
void spSkinnedMeshAttachment_computeWorldVertices(const spSkinnedMeshAttachment* self, const spSlot* slot, float* out);

}  // namespace skel
