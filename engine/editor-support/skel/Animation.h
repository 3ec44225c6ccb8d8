// Animations: named lists of timelines. Each timeline keys one property (of a bone, a slot,
// an IK constraint, the draw order or the events) at frame times; applying it at a time poses
// a skeleton instance, fully or mixed with the current pose by alpha. Eased segments are
// sampled when they are set, so evaluating one costs a short scan.
#pragma once

#include "editor-support/skel/Skeleton.h"

namespace skel {

// The events one apply fires, in order. It grows when an apply fires more than it holds,
// and keeps its size, so the steady state allocates nothing.
struct spEventBuffer {
  spEvent** events;
  int count;
  int capacity;
};
spEventBuffer* spEventBuffer_create(int capacity);
void spEventBuffer_dispose(spEventBuffer* self);
void spEventBuffer_add(spEventBuffer* self, spEvent* event);

enum spTimelineType {
  SP_TIMELINE_SCALE = 0,
  SP_TIMELINE_ROTATE = 1,
  SP_TIMELINE_TRANSLATE = 2,
  SP_TIMELINE_COLOR = 3,
  SP_TIMELINE_ATTACHMENT = 4,
  SP_TIMELINE_EVENT = 5,
  SP_TIMELINE_DRAWORDER = 6,
  SP_TIMELINE_FFD = 7,
  SP_TIMELINE_IKCONSTRAINT = 8,
};

struct spTimeline;
struct _spTimelineVtable {
  // `firedEvents` is null when the caller collects no events (an animation mixed out).
  void (*apply)(const spTimeline* self, spSkeleton* skeleton, float lastTime, float time,
                spEventBuffer* firedEvents, float alpha);
  void (*dispose)(spTimeline* self);
};

struct spTimeline {
  spTimelineType type;
  const _spTimelineVtable* vtable;
};
void spTimeline_dispose(spTimeline* self);
void spTimeline_apply(const spTimeline* self, spSkeleton* skeleton, float lastTime, float time,
                      spEventBuffer* firedEvents, float alpha);

// Curves: 19 floats per segment (every frame but the last): the type (0 linear, 1 stepped,
// 2 Bézier) and nine sampled points.
struct spCurveTimeline : spTimeline {
  int curvesCount;  // floats
  float* curves;
};
void spCurveTimeline_setLinear(spCurveTimeline* self, int frameIndex);
void spCurveTimeline_setStepped(spCurveTimeline* self, int frameIndex);
void spCurveTimeline_setCurve(spCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2, float cy2);
float spCurveTimeline_getCurvePercent(const spCurveTimeline* self, int frameIndex, float percent);

// Rotate (time, angle), translate and scale (time, x, y).
struct spBaseTimeline : spCurveTimeline {
  int framesCount;  // floats
  float* frames;
  int boneIndex;
};
using spRotateTimeline = spBaseTimeline;
using spTranslateTimeline = spBaseTimeline;
using spScaleTimeline = spBaseTimeline;
spRotateTimeline* spRotateTimeline_create(int framesCount);
void spRotateTimeline_setFrame(spRotateTimeline* self, int frameIndex, float time, float angle);
spTranslateTimeline* spTranslateTimeline_create(int framesCount);
void spTranslateTimeline_setFrame(spTranslateTimeline* self, int frameIndex, float time, float x, float y);
spScaleTimeline* spScaleTimeline_create(int framesCount);
void spScaleTimeline_setFrame(spScaleTimeline* self, int frameIndex, float time, float x, float y);

struct spColorTimeline : spCurveTimeline {
  int framesCount;  // floats: time, r, g, b, a per frame
  float* frames;
  int slotIndex;
};
spColorTimeline* spColorTimeline_create(int framesCount);
void spColorTimeline_setFrame(spColorTimeline* self, int frameIndex, float time, float r, float g, float b, float a);

struct spIkConstraintTimeline : spCurveTimeline {
  int framesCount;  // floats: time, mix, bend direction per frame
  float* frames;
  int ikConstraintIndex;
};
spIkConstraintTimeline* spIkConstraintTimeline_create(int framesCount);
void spIkConstraintTimeline_setFrame(spIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection);

struct spAttachmentTimeline : spTimeline {
  int framesCount;  // frames
  float* frames;
  int slotIndex;
  const char** attachmentNames;  // owned copies, null for no attachment
};
spAttachmentTimeline* spAttachmentTimeline_create(int framesCount);
void spAttachmentTimeline_setFrame(spAttachmentTimeline* self, int frameIndex, float time, const char* attachmentName);

struct spEventTimeline : spTimeline {
  int framesCount;
  float* frames;
  spEvent** events;  // owned
};
spEventTimeline* spEventTimeline_create(int framesCount);
void spEventTimeline_setFrame(spEventTimeline* self, int frameIndex, float time, spEvent* event);

struct spDrawOrderTimeline : spTimeline {
  int framesCount;
  float* frames;
  const int** drawOrders;  // per frame slotsCount slot indices (owned), or null for the setup order
  int slotsCount;
};
spDrawOrderTimeline* spDrawOrderTimeline_create(int framesCount, int slotsCount);
void spDrawOrderTimeline_setFrame(spDrawOrderTimeline* self, int frameIndex, float time, const int* drawOrder);

struct spFFDTimeline : spCurveTimeline {
  int framesCount;
  float* frames;
  int frameVerticesCount;
  const float** frameVertices;  // per frame frameVerticesCount floats (owned)
  int slotIndex;
  spAttachment* attachment;
};
spFFDTimeline* spFFDTimeline_create(int framesCount, int frameVerticesCount);
void spFFDTimeline_setFrame(spFFDTimeline* self, int frameIndex, float time, const float* vertices);

struct spAnimation {
  const char* name;  // owned
  float duration;
  int timelinesCount;
  spTimeline** timelines;  // capacity given at creation
};
spAnimation* spAnimation_create(const char* name, int timelinesCapacity);
void spAnimation_dispose(spAnimation* self);
void spAnimation_apply(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEventBuffer* events);
void spAnimation_mix(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                     spEventBuffer* events, float alpha);

}  // namespace skel
