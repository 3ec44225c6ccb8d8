/*
 * Plays keyed animation onto a skeleton: given a time, it works out each timeline's keyed value
 * and mixes it by alpha into bones, slots and constraints. spAnimation_mix wraps the times when
 * looping, then calls each timeline through its vtable; the interpolated kinds find the next frame
 * by binary search, shape the progress with a curve and blend. Attachment and event timelines also
 * read lastTime, where a lastTime later than time means the animation looped. Frame times must
 * ascend before anything is applied. An animation owns its timelines and they own their keys,
 * while an event buffer merely borrows events.
 */
#include "editor-support/skel/Animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor-support/skel/Extension.h"

namespace skel {

namespace {

// Stored as a float in the first slot of a curve segment. Linear is 0, so a segment of zeros needs
// no set-up to be linear.
constexpr int kCurveLinear = 0, kCurveStepped = 1, kCurveBezier = 2;
// One type value plus nine sampled (x, y) points: 1 + 9 * 2.
constexpr int kBezierSize = 19;
// Time used to fire what lies after the last time when an animation loops.
constexpr float kEndOfTime = 2147483648.0f;

// Into [-180, 180]. A remainder instead of repeated turns, so a huge key cannot spin forever.
float wrapAngle(float degrees) {
  // 190 becomes -170 and -340 becomes 20. Angles already in range skip the remainder and come back
  // unchanged, so both 180 and -180 stay as they are.
  if (degrees > 180 || degrees < -180) {
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180) degrees -= 360;
    if (degrees < -180) degrees += 360;
  }
  return degrees;
}

// The index (in floats) of the first frame later than `target`, for frames of `step` floats;
// the caller knows target lies within the keyed range, so there are two frames at least. The
// callers therefore ask whether a time is not before the last frame, rather than at or after
// it: a NaN time or frame time then takes the last frame instead of a search past a lone one.
int binarySearch(const float* values, int valuesLength, float target, int step) {
  // low and high count whole frames, not floats. With times 0, 1, 2, 3, a step of 2 and target
  // 1.5, high starts at 2, drops to 1, then low rises to 1 and the result is (1 + 1) * 2 = 4, the
  // frame at time 2.
  int low = 0;
  int high = valuesLength / step - 2;
  // With two frames the answer can only be the second. No result is ever below step, so callers
  // can read the frame before it without a check.
  if (high <= 0) return step;
  int current = high >> 1;
  while (true) {
    // Equality moves low up, so a target exactly on a frame makes that frame the start of the
    // segment, not its end.
    if (values[(current + 1) * step] <= target) {
      low = current + 1;
    } else {
      high = current;
    }
    if (low == high) return (low + 1) * step;
    current = (low + high) >> 1;
  }
}

int binarySearch1(const float* values, int valuesLength, float target) { return binarySearch(values, valuesLength, target, 1); }

// Progress within the segment from prevTime to nextTime, clamped to [0, 1].
float segmentPercent(float time, float prevTime, float nextTime) {
  // Time 1.5 between frames at 1 and 2 gives 0.5.
  const float percent = (time - prevTime) / (nextTime - prevTime);
  if (!(percent > 0)) return 0;  // also NaN from a zero-length segment
  return percent > 1 ? 1 : percent;
}

// Allocates the concrete struct and ties it to its vtable. The apply and dispose functions cast
// back to that struct without checking, so T, type and vtable must agree.
template <class T>
T* createTimeline(spTimelineType type, const _spTimelineVtable* vtable) {
  T* self = spCalloc<T>(1);
  self->type = type;
  self->vtable = vtable;
  return self;
}

void initCurves(spCurveTimeline* self, int frameCount) {
  // Curves belong to the gaps between frames: three frames have two segments, 38 floats. One frame
  // or none has no curves at all.
  self->curvesCount = frameCount > 1 ? (frameCount - 1) * kBezierSize : 0;
  self->curves = spCalloc<float>(static_cast<size_t>(self->curvesCount));
}

float* curveSegment(spCurveTimeline* self, int frameIndex) {
  // For three frames curvesCount is 38, so indexes 0 and 1 pass, while index 2 would need 57
  // floats and gives null. The setters then do nothing.
  if (frameIndex < 0 || (frameIndex + 1) * kBezierSize > self->curvesCount) return nullptr;  // the last frame has none
  return self->curves + frameIndex * kBezierSize;
}

// Frames of `frameSize` floats: the first frame's time, the last frame's start.
template <class T>
bool beforeFirst(const T* self, float time) {
  // The count is tested first because an empty timeline has no frames[0] to read.
  return self->framesCount == 0 || time < self->frames[0];
}

// ---------------------------------------------------------------------------
// Apply functions
// ---------------------------------------------------------------------------

void applyRotate(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEventBuffer*, float alpha) {
  // Rotation keys are (time, angle) pairs, with the angle relative to the bone's setup rotation.
  // Before the first key the bone is left untouched.
  const auto* self = static_cast<const spRotateTimeline*>(timeline);
  const float* frames = self->frames;
  const int n = self->framesCount;
  if (beforeFirst(self, time)) return;
  spBone* bone = skeleton->bones[self->boneIndex];
  // From the last frame on, its angle holds. This test must precede the search, which assumes a
  // later frame exists.
  if (!(time < frames[n - 2])) {
    // The difference from the current pose is wrapped so mixing turns the short way. At alpha 1
    // the bone reaches the keyed angle, though possibly a whole turn away from it in number.
    const float amount = wrapAngle(bone->data->rotation + frames[n - 1] - bone->rotation);
    bone->rotation += amount * alpha;
    return;
  }
  // frameIndex points at the time of the following frame, so -2 and -1 are the earlier frame's
  // time and angle, and +1 is the later angle. Dividing by the frame size gives the frame number,
  // and one less is the segment's number.
  const int frameIndex = binarySearch(frames, n, time, 2);
  const float prevAngle = frames[frameIndex - 1];
  const float percent = spCurveTimeline_getCurvePercent(
      self, frameIndex / 2 - 1, segmentPercent(time, frames[frameIndex - 2], frames[frameIndex]));
  // Keys of 170 and -170 differ by -340, which wraps to 20, so halfway between them is 180 rather
  // than 0.
  float amount = wrapAngle(frames[frameIndex + 1] - prevAngle);
  amount = wrapAngle(bone->data->rotation + (prevAngle + amount * percent) - bone->rotation);
  bone->rotation += amount * alpha;
}

// Translate and scale: the keyed (x, y) at `time`; false before the first frame.
bool pairAt(const spBaseTimeline* self, float time, float* x, float* y) {
  // Frames are (time, x, y). The outputs are written only when the result is true, so callers must
  // test it before using them.
  const float* frames = self->frames;
  const int n = self->framesCount;
  if (beforeFirst(self, time)) return false;
  if (!(time < frames[n - 3])) {
    *x = frames[n - 2];
    *y = frames[n - 1];
    return true;
  }
  // Around frameIndex, -3 to -1 are the earlier frame's time, x and y, and +1 and +2 the later x
  // and y. One percent drives both axes, so they share a curve.
  const int frameIndex = binarySearch(frames, n, time, 3);
  const float percent = spCurveTimeline_getCurvePercent(
      self, frameIndex / 3 - 1, segmentPercent(time, frames[frameIndex - 3], frames[frameIndex]));
  const float prevX = frames[frameIndex - 2], prevY = frames[frameIndex - 1];
  *x = prevX + (frames[frameIndex + 1] - prevX) * percent;
  *y = prevY + (frames[frameIndex + 2] - prevY) * percent;
  return true;
}

void applyTranslate(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEventBuffer*, float alpha) {
  const auto* self = static_cast<const spTranslateTimeline*>(timeline);
  float x, y;
  if (!pairAt(self, time, &x, &y)) return;
  spBone* bone = skeleton->bones[self->boneIndex];
  // Keys are offsets from the setup position. With setup x 10, key 5 and current x 10, alpha 0.5
  // moves the bone to 12.5 and alpha 1 to 15.
  bone->x += (bone->data->x + x - bone->x) * alpha;
  bone->y += (bone->data->y + y - bone->y) * alpha;
}

void applyScale(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEventBuffer*, float alpha) {
  const auto* self = static_cast<const spScaleTimeline*>(timeline);
  float x, y;
  if (!pairAt(self, time, &x, &y)) return;
  spBone* bone = skeleton->bones[self->boneIndex];
  // Scale keys multiply the setup scale instead of adding to it: setup 2 with key 1.5 aims at 3,
  // and from a current 2 an alpha of 0.5 gives 2.5.
  bone->scaleX += (bone->data->scaleX * x - bone->scaleX) * alpha;
  bone->scaleY += (bone->data->scaleY * y - bone->scaleY) * alpha;
}

void applyColor(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEventBuffer*, float alpha) {
  // Frames are (time, r, g, b, a). The keyed colour is absolute; the slot's setup colour plays no
  // part in it.
  const auto* self = static_cast<const spColorTimeline*>(timeline);
  const float* frames = self->frames;
  const int n = self->framesCount;
  if (beforeFirst(self, time)) return;
  float color[4];
  if (!(time < frames[n - 5])) {
    std::memcpy(color, frames + n - 4, sizeof(color));
  } else {
    const int frameIndex = binarySearch(frames, n, time, 5);
    const float percent = spCurveTimeline_getCurvePercent(
        self, frameIndex / 5 - 1, segmentPercent(time, frames[frameIndex - 5], frames[frameIndex]));
    for (int i = 0; i < 4; ++i) {
      const float prev = frames[frameIndex - 4 + i];
      color[i] = prev + (frames[frameIndex + 1 + i] - prev) * percent;
    }
  }
  spSlot* slot = skeleton->slots[self->slotIndex];
  float* slotColor[4] = {&slot->r, &slot->g, &slot->b, &slot->a};
  // Full alpha assigns the key directly, which avoids the rounding left by adding a difference to
  // the old value.
  for (int i = 0; i < 4; ++i) {
    *slotColor[i] = alpha < 1 ? *slotColor[i] + (color[i] - *slotColor[i]) * alpha : color[i];
  }
}

void applyIkConstraint(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEventBuffer*, float alpha) {
  const auto* self = static_cast<const spIkConstraintTimeline*>(timeline);
  const float* frames = self->frames;
  const int n = self->framesCount;
  if (beforeFirst(self, time)) return;
  spIkConstraint* constraint = skeleton->ikConstraints[self->ikConstraintIndex];
  if (!(time < frames[n - 3])) {
    // The mix value is blended by alpha, but the bend sign cannot be in between, so it is taken
    // whole at any alpha.
    constraint->mix += (frames[n - 2] - constraint->mix) * alpha;
    constraint->bendSign = static_cast<int>(frames[n - 1]);
    return;
  }
  const int frameIndex = binarySearch(frames, n, time, 3);
  const float percent = spCurveTimeline_getCurvePercent(
      self, frameIndex / 3 - 1, segmentPercent(time, frames[frameIndex - 3], frames[frameIndex]));
  const float prevMix = frames[frameIndex - 2];
  const float mix = prevMix + (frames[frameIndex + 1] - prevMix) * percent;
  constraint->mix += (mix - constraint->mix) * alpha;
  // frameIndex - 1 is the last float of the earlier frame, so the bend sign holds through a
  // segment and changes only on reaching the next key.
  constraint->bendSign = static_cast<int>(frames[frameIndex - 1]);
}

// The frame in effect at `time` for one-value frames (time at or after frame 0).
int frameAt(const float* frames, int framesCount, float time) {
  // Checking the last frame first meets the search's need for a later frame. Otherwise the frame
  // in effect is the one just before the first later frame.
  if (!(time < frames[framesCount - 1])) return framesCount - 1;
  return binarySearch1(frames, framesCount, time) - 1;
}

void applyAttachment(const spTimeline* timeline, spSkeleton* skeleton, float lastTime, float time,
                     spEventBuffer* firedEvents, float alpha) {
  // Attachments switch rather than blend, so alpha has no effect here. The slot is set only when
  // the frame in effect is not older than lastTime, which leaves a change made elsewhere in place
  // until the next key.
  const auto* self = static_cast<const spAttachmentTimeline*>(timeline);
  if (self->framesCount == 0) return;
  const float* frames = self->frames;
  if (time < frames[0]) {
    // The animation looped: what was keyed after lastTime still applies.
    if (lastTime > time) applyAttachment(timeline, skeleton, lastTime, kEndOfTime, firedEvents, alpha);
    return;
  }
  // After a loop, lastTime belongs to the previous pass and would wrongly reject early keys. With
  // lastTime 0.8, time 0.3 and a key at 0.2, the reset to -1 lets that key apply.
  if (lastTime > time) lastTime = -1;
  const int frameIndex = frameAt(frames, self->framesCount, time);
  // A key exactly at lastTime is applied again; only strictly older ones are skipped.
  if (frames[frameIndex] < lastTime) return;
  const char* name = self->attachmentNames[frameIndex];
  spSlot* slot = skeleton->slots[self->slotIndex];
  // A null name is a key that clears the slot's attachment.
  spSlot_setAttachment(slot, name != nullptr ? spSkeleton_getAttachmentForSlotIndex(skeleton, self->slotIndex, name) : nullptr);
}

void applyEvent(const spTimeline* timeline, spSkeleton* skeleton, float lastTime, float time,
                spEventBuffer* firedEvents, float alpha) {
  // Fires the events with lastTime < frame time <= time, so passing each call's time as the next
  // call's lastTime fires an event once. An event at time 0 needs a lastTime below 0 on the first
  // call.
  const auto* self = static_cast<const spEventTimeline*>(timeline);
  if (firedEvents == nullptr || self->framesCount == 0) return;
  const float* frames = self->frames;
  const int n = self->framesCount;
  // A loop is split in two: the rest of the old pass, then the new one from its start. With events
  // at 0.1 and 0.9, lastTime 0.8 and time 0.2, the inner call fires 0.9 and the code below then
  // fires 0.1, so the order is kept.
  if (lastTime > time) {
    applyEvent(timeline, skeleton, lastTime, kEndOfTime, firedEvents, alpha);
    lastTime = -1;
  } else if (lastTime >= frames[n - 1]) {
    return;
  }
  if (time < frames[0]) return;
  int frameIndex = 0;
  // When lastTime is before the first frame, scanning starts at index 0; otherwise it starts at
  // the first frame later than lastTime.
  if (lastTime >= frames[0]) {
    if (n == 1) return;  // its one frame is not after lastTime (and the search needs two)
    frameIndex = binarySearch1(frames, n, lastTime);
    const float frameTime = frames[frameIndex];
    while (frameIndex > 0 && frames[frameIndex - 1] == frameTime) --frameIndex;  // fire every event of one time
  }
  for (; frameIndex < n && time >= frames[frameIndex]; ++frameIndex) spEventBuffer_add(firedEvents, self->events[frameIndex]);
}

void applyDrawOrder(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEventBuffer*, float) {
  const auto* self = static_cast<const spDrawOrderTimeline*>(timeline);
  if (beforeFirst(self, time)) return;
  // Draw order is not interpolated or mixed: the frame in effect replaces it whole, at any alpha.
  const int* order = self->drawOrders[frameAt(self->frames, self->framesCount, time)];
  // A timeline built for a different number of slots then stays within both arrays; positions
  // beyond the smaller count keep their present slot.
  const int count = std::min(self->slotsCount, skeleton->slotsCount);
  // A null order stands for the setup order, which is the order of the slots array itself.
  if (order == nullptr) {
    std::memcpy(skeleton->drawOrder, skeleton->slots, sizeof(spSlot*) * static_cast<size_t>(skeleton->slotsCount));
    return;
  }
  // order[i] is the index in slots of the slot drawn at position i, so each entry must be a valid
  // slot index.
  for (int i = 0; i < count; ++i) skeleton->drawOrder[i] = skeleton->slots[order[i]];
}

void applyFFD(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEventBuffer*, float alpha) {
  const auto* self = static_cast<const spFFDTimeline*>(timeline);
  spSlot* slot = skeleton->slots[self->slotIndex];
  // The keyed vertices fit one particular attachment. If the slot now shows another, its deform
  // data is left alone.
  if (slot->attachment != self->attachment) return;
  if (beforeFirst(self, time)) {
    // A count of zero marks the slot as having no deformed vertices; the buffer and its capacity
    // stay for reuse.
    slot->deformCount = 0;
    return;
  }
  const int count = self->frameVerticesCount;
  // The buffer only ever grows. Its old contents need not be copied, because a count that differs
  // forces alpha to 1 below and every value is overwritten.
  if (slot->deformCount < count && slot->deformCapacity < count) {
    spFree(slot->deformVertices);
    slot->deformVertices = spMalloc<float>(static_cast<size_t>(count));
    slot->deformCapacity = count;
  }
  // This must run before deformCount is updated. Mixing would otherwise read values from another
  // vertex count or from a freshly allocated buffer.
  if (slot->deformCount != count) alpha = 1;  // nothing deformed to mix with
  slot->deformCount = count;
  float* out = slot->deformVertices;
  const float* frames = self->frames;
  const int n = self->framesCount;

  if (!(time < frames[n - 1])) {
    const float* last = self->frameVertices[n - 1];
    for (int i = 0; i < count; ++i) out[i] = alpha < 1 ? out[i] + (last[i] - out[i]) * alpha : last[i];
    return;
  }
  const int frameIndex = binarySearch1(frames, n, time);
  const float percent = spCurveTimeline_getCurvePercent(
      self, frameIndex - 1, segmentPercent(time, frames[frameIndex - 1], frames[frameIndex]));
  // Here frames holds times alone and the vertices sit in one array per frame, so frameIndex is a
  // plain frame number and needs no division.
  const float* prev = self->frameVertices[frameIndex - 1];
  const float* next = self->frameVertices[frameIndex];
  for (int i = 0; i < count; ++i) {
    const float value = prev[i] + (next[i] - prev[i]) * percent;
    out[i] = alpha < 1 ? out[i] + (value - out[i]) * alpha : value;
  }
}

// ---------------------------------------------------------------------------
// Dispose functions
// ---------------------------------------------------------------------------

// Timelines keyed in one float array with curves: rotate, translate, scale, colour, IK.
template <class T>
void disposeKeyed(spTimeline* timeline) {
  auto* self = static_cast<T*>(timeline);
  spFree(self->curves);
  spFree(self->frames);
  spFree(self);
}

void disposeAttachment(spTimeline* timeline) {
  auto* self = static_cast<spAttachmentTimeline*>(timeline);
  // The timeline owns each name. They have to go before the array that holds them, and the struct
  // goes last because the other pointers are read from it.
  for (int i = 0; i < self->framesCount; ++i) spFree(self->attachmentNames[i]);
  spFree(self->attachmentNames);
  spFree(self->frames);
  spFree(self);
}

void disposeEvent(spTimeline* timeline) {
  auto* self = static_cast<spEventTimeline*>(timeline);
  // Events belong to the timeline, so any buffer they were fired into must not be read after this.
  for (int i = 0; i < self->framesCount; ++i) {
    if (self->events[i] != nullptr) spEvent_dispose(self->events[i]);
  }
  spFree(self->events);
  spFree(self->frames);
  spFree(self);
}

void disposeDrawOrder(spTimeline* timeline) {
  auto* self = static_cast<spDrawOrderTimeline*>(timeline);
  // Frames set to the setup order hold null here, and the others hold the copies made by
  // spDrawOrderTimeline_setFrame.
  for (int i = 0; i < self->framesCount; ++i) spFree(self->drawOrders[i]);
  spFree(self->drawOrders);
  spFree(self->frames);
  spFree(self);
}

void disposeFFD(spTimeline* timeline) {
  auto* self = static_cast<spFFDTimeline*>(timeline);
  for (int i = 0; i < self->framesCount; ++i) spFree(self->frameVertices[i]);
  spFree(self->frameVertices);
  spFree(self->curves);
  spFree(self->frames);
  spFree(self);
}

// Each table pairs an apply with the dispose for the same struct. Rotate, translate and scale
// share spBaseTimeline, so one dispose instance serves all three.
const _spTimelineVtable kRotateVtable = {applyRotate, disposeKeyed<spBaseTimeline>};
const _spTimelineVtable kTranslateVtable = {applyTranslate, disposeKeyed<spBaseTimeline>};
const _spTimelineVtable kScaleVtable = {applyScale, disposeKeyed<spBaseTimeline>};
const _spTimelineVtable kColorVtable = {applyColor, disposeKeyed<spColorTimeline>};
const _spTimelineVtable kIkConstraintVtable = {applyIkConstraint, disposeKeyed<spIkConstraintTimeline>};
const _spTimelineVtable kAttachmentVtable = {applyAttachment, disposeAttachment};
const _spTimelineVtable kEventVtable = {applyEvent, disposeEvent};
const _spTimelineVtable kDrawOrderVtable = {applyDrawOrder, disposeDrawOrder};
const _spTimelineVtable kFFDVtable = {applyFFD, disposeFFD};

spBaseTimeline* createBase(int framesCount, int frameSize, spTimelineType type, const _spTimelineVtable* vtable) {
  auto* self = createTimeline<spBaseTimeline>(type, vtable);
  initCurves(self, framesCount);
  // For keyed timelines framesCount counts floats, not frames: three rotate frames give 6.
  // initCurves above needs the real number of frames instead.
  self->framesCount = framesCount * frameSize;
  self->frames = spCalloc<float>(static_cast<size_t>(self->framesCount));
  return self;
}

// Stores one frame of `values` floats when the frame exists.
void setFrameValues(float* frames, int framesCount, int frameIndex, std::initializer_list<float> values) {
  const int size = static_cast<int>(values.size());
  // framesCount is in floats. With 6 floats and three values per frame, index 1 ends exactly at 6
  // and fits, while index 2 is ignored. Frames are stored where they are put and never sorted, so
  // the caller must give ascending times.
  if (frameIndex < 0 || (frameIndex + 1) * size > framesCount) return;
  std::copy(values.begin(), values.end(), frames + frameIndex * size);
}

}  // namespace

// ---------------------------------------------------------------------------
// Event buffer
// ---------------------------------------------------------------------------

spEventBuffer* spEventBuffer_create(int capacity) {
  auto* self = spCalloc<spEventBuffer>(1);
  // At least 1, because growing doubles the capacity and zero would stay zero.
  self->capacity = std::max(capacity, 1);
  self->events = spCalloc<spEvent*>(static_cast<size_t>(self->capacity));
  return self;
}

void spEventBuffer_dispose(spEventBuffer* self) {
  // Only the array of pointers is freed; the events still belong to their timelines.
  spFree(self->events);
  spFree(self);
}

void spEventBuffer_add(spEventBuffer* self, spEvent* event) {
  // Doubling keeps repeated adds cheap: from capacity 2, the third add moves to 4. Applying an
  // animation only appends, so the count carries on from whatever the buffer already holds.
  if (self->count == self->capacity) {
    const int capacity = self->capacity * 2;
    spEvent** events = spCalloc<spEvent*>(static_cast<size_t>(capacity));
    std::memcpy(events, self->events, sizeof(spEvent*) * static_cast<size_t>(self->count));
    spFree(self->events);
    self->events = events;
    self->capacity = capacity;
  }
  self->events[self->count++] = event;
}

// ---------------------------------------------------------------------------
// Timelines
// ---------------------------------------------------------------------------

void spTimeline_dispose(spTimeline* self) { self->vtable->dispose(self); }

void spTimeline_apply(const spTimeline* self, spSkeleton* skeleton, float lastTime, float time,
                      spEventBuffer* firedEvents, float alpha) {
  // The vtable set at creation picks the function, so a caller needs no knowledge of the
  // timeline's kind.
  self->vtable->apply(self, skeleton, lastTime, time, firedEvents, alpha);
}

void spCurveTimeline_setLinear(spCurveTimeline* self, int frameIndex) {
  // Only the type is changed. Points from an earlier bezier may remain, but are not read for this
  // type.
  if (float* segment = curveSegment(self, frameIndex)) segment[0] = kCurveLinear;
}

void spCurveTimeline_setStepped(spCurveTimeline* self, int frameIndex) {
  if (float* segment = curveSegment(self, frameIndex)) segment[0] = kCurveStepped;
}

// Samples a cubic curve from (0, 0) to (1, 1) with the two given control points, once, so that
// playback needs only a lookup. frameIndex names the frame where the segment starts.
void spCurveTimeline_setCurve(spCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2, float cy2) {
  float* segment = curveSegment(self, frameIndex);
  if (segment == nullptr) return;
  // Nine points at t = 0.1 .. 0.9 by forward differencing.
  const float subdiv1 = 0.1f, subdiv2 = subdiv1 * subdiv1, subdiv3 = subdiv2 * subdiv1;
  const float pre1 = 3 * subdiv1, pre2 = 3 * subdiv2, pre4 = 6 * subdiv2, pre5 = 6 * subdiv3;
  const float tmp1x = -cx1 * 2 + cx2, tmp1y = -cy1 * 2 + cy2;
  const float tmp2x = (cx1 - cx2) * 3 + 1, tmp2y = (cy1 - cy2) * 3 + 1;
  // These are the first, second and third differences for a step of 0.1. As a cubic's third
  // difference is constant, additions alone give the later points. With cy1 = cy2 = 0, y is t
  // cubed: dfy starts at 0.001 and ddfy at 0.006, giving 0.001, 0.008, 0.027.
  float dfx = cx1 * pre1 + tmp1x * pre2 + tmp2x * subdiv3, dfy = cy1 * pre1 + tmp1y * pre2 + tmp2y * subdiv3;
  float ddfx = tmp1x * pre4 + tmp2x * pre5, ddfy = tmp1y * pre4 + tmp2y * pre5;
  const float dddfx = tmp2x * pre5, dddfy = tmp2y * pre5;
  float x = dfx, y = dfy;
  segment[0] = kCurveBezier;
  for (int i = 1; i < kBezierSize; i += 2) {
    segment[i] = x;
    segment[i + 1] = y;
    // The order matters: each difference takes the next one's old value before that value is
    // advanced.
    dfx += ddfx;
    dfy += ddfy;
    ddfx += dddfx;
    ddfy += dddfy;
    x += dfx;
    y += dfy;
  }
}

float spCurveTimeline_getCurvePercent(const spCurveTimeline* self, int frameIndex, float percent) {
  // A segment outside the curves counts as linear.
  if (frameIndex < 0 || (frameIndex + 1) * kBezierSize > self->curvesCount) return percent;
  const float* segment = self->curves + frameIndex * kBezierSize;
  const float type = segment[0];
  if (type == kCurveLinear) return percent;
  // Stepped holds the earlier frame's value until the next frame is reached.
  if (type == kCurveStepped) return 0;
  float x = 0;
  for (int i = 1; i < kBezierSize; i += 2) {
    x = segment[i];
    // Finds the first sample at or past percent and interpolates from the one before, or from (0,
    // 0) for the first. Between samples (0.2, 0.008) and (0.3, 0.027), a percent of 0.25 gives
    // 0.008 + 0.019 * 0.5 = 0.0175.
    if (x >= percent) {
      const float prevX = i == 1 ? 0 : segment[i - 2];
      const float prevY = i == 1 ? 0 : segment[i - 1];
      return prevY + (segment[i + 1] - prevY) * (percent - prevX) / (x - prevX);
    }
  }
  // Past the ninth sample the curve runs straight to its end at (1, 1). The loop leaves x at that
  // last sample, below percent, so for a percent of at most 1 the divisor is above zero.
  const float y = segment[kBezierSize - 1];
  return y + (1 - y) * (percent - x) / (1 - x);
}

spRotateTimeline* spRotateTimeline_create(int framesCount) {
  return createBase(framesCount, 2, SP_TIMELINE_ROTATE, &kRotateVtable);
}
void spRotateTimeline_setFrame(spRotateTimeline* self, int frameIndex, float time, float angle) {
  setFrameValues(self->frames, self->framesCount, frameIndex, {time, angle});
}

spTranslateTimeline* spTranslateTimeline_create(int framesCount) {
  return createBase(framesCount, 3, SP_TIMELINE_TRANSLATE, &kTranslateVtable);
}
void spTranslateTimeline_setFrame(spTranslateTimeline* self, int frameIndex, float time, float x, float y) {
  setFrameValues(self->frames, self->framesCount, frameIndex, {time, x, y});
}

spScaleTimeline* spScaleTimeline_create(int framesCount) {
  return createBase(framesCount, 3, SP_TIMELINE_SCALE, &kScaleVtable);
}
void spScaleTimeline_setFrame(spScaleTimeline* self, int frameIndex, float time, float x, float y) {
  // Scale frames have the same three-float layout as translate frames, so the same setter serves
  // both.
  spTranslateTimeline_setFrame(self, frameIndex, time, x, y);
}

spColorTimeline* spColorTimeline_create(int framesCount) {
  auto* self = createTimeline<spColorTimeline>(SP_TIMELINE_COLOR, &kColorVtable);
  initCurves(self, framesCount);
  // Five floats per frame. applyColor steps by the same number, so the two must change together.
  self->framesCount = framesCount * 5;
  self->frames = spCalloc<float>(static_cast<size_t>(self->framesCount));
  return self;
}
void spColorTimeline_setFrame(spColorTimeline* self, int frameIndex, float time, float r, float g, float b, float a) {
  setFrameValues(self->frames, self->framesCount, frameIndex, {time, r, g, b, a});
}

spIkConstraintTimeline* spIkConstraintTimeline_create(int framesCount) {
  auto* self = createTimeline<spIkConstraintTimeline>(SP_TIMELINE_IKCONSTRAINT, &kIkConstraintVtable);
  initCurves(self, framesCount);
  self->framesCount = framesCount * 3;
  self->frames = spCalloc<float>(static_cast<size_t>(self->framesCount));
  return self;
}
void spIkConstraintTimeline_setFrame(spIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection) {
  // The bend direction is kept as a float to fit the shared array and cast back to int when
  // applied.
  setFrameValues(self->frames, self->framesCount, frameIndex, {time, mix, static_cast<float>(bendDirection)});
}

spAttachmentTimeline* spAttachmentTimeline_create(int framesCount) {
  auto* self = createTimeline<spAttachmentTimeline>(SP_TIMELINE_ATTACHMENT, &kAttachmentVtable);
  // One time per frame here, so framesCount is the true number of frames, unlike in the keyed
  // timelines. There are no curves, since names switch at once.
  self->framesCount = framesCount;
  self->frames = spCalloc<float>(static_cast<size_t>(framesCount));
  self->attachmentNames = spCalloc<const char*>(static_cast<size_t>(framesCount));
  return self;
}
void spAttachmentTimeline_setFrame(spAttachmentTimeline* self, int frameIndex, float time, const char* attachmentName) {
  if (frameIndex < 0 || frameIndex >= self->framesCount) return;
  self->frames[frameIndex] = time;
  // The stored name is the timeline's own and is freed in disposeAttachment.
  spReplaceString(&self->attachmentNames[frameIndex], attachmentName);
}

spEventTimeline* spEventTimeline_create(int framesCount) {
  auto* self = createTimeline<spEventTimeline>(SP_TIMELINE_EVENT, &kEventVtable);
  self->framesCount = framesCount;
  self->frames = spCalloc<float>(static_cast<size_t>(framesCount));
  self->events = spCalloc<spEvent*>(static_cast<size_t>(framesCount));
  return self;
}
void spEventTimeline_setFrame(spEventTimeline* self, int frameIndex, float time, spEvent* event) {
  if (frameIndex < 0 || frameIndex >= self->framesCount) {
    // The timeline takes over the event whatever the index, so one that cannot be stored is
    // disposed here instead of leaking. The caller must not use it afterwards in that case.
    spEvent_dispose(event);
    return;
  }
  self->frames[frameIndex] = time;
  if (self->events[frameIndex] != nullptr) spEvent_dispose(self->events[frameIndex]);
  self->events[frameIndex] = event;
}

spDrawOrderTimeline* spDrawOrderTimeline_create(int framesCount, int slotsCount) {
  auto* self = createTimeline<spDrawOrderTimeline>(SP_TIMELINE_DRAWORDER, &kDrawOrderVtable);
  self->framesCount = framesCount;
  self->frames = spCalloc<float>(static_cast<size_t>(framesCount));
  self->drawOrders = spCalloc<const int*>(static_cast<size_t>(framesCount));
  // The length of every order array, which callers of spDrawOrderTimeline_setFrame must supply in
  // full.
  self->slotsCount = slotsCount;
  return self;
}
void spDrawOrderTimeline_setFrame(spDrawOrderTimeline* self, int frameIndex, float time, const int* drawOrder) {
  if (frameIndex < 0 || frameIndex >= self->framesCount) return;
  self->frames[frameIndex] = time;
  spFree(self->drawOrders[frameIndex]);
  // Null is kept as null, which applyDrawOrder reads as the setup order. Otherwise a copy is
  // stored, so the caller keeps its own array.
  int* copy = nullptr;
  if (drawOrder != nullptr) {
    copy = spMalloc<int>(static_cast<size_t>(self->slotsCount));
    std::memcpy(copy, drawOrder, sizeof(int) * static_cast<size_t>(self->slotsCount));
  }
  self->drawOrders[frameIndex] = copy;
}

spFFDTimeline* spFFDTimeline_create(int framesCount, int frameVerticesCount) {
  auto* self = createTimeline<spFFDTimeline>(SP_TIMELINE_FFD, &kFFDVtable);
  initCurves(self, framesCount);
  self->framesCount = framesCount;
  self->frames = spCalloc<float>(static_cast<size_t>(framesCount));
  self->frameVertices = spCalloc<const float*>(static_cast<size_t>(framesCount));
  self->frameVerticesCount = frameVerticesCount;
  // Every frame holds its vertices, so applying never meets a missing one.
  for (int i = 0; i < framesCount; ++i) self->frameVertices[i] = spCalloc<float>(static_cast<size_t>(frameVerticesCount));
  return self;
}
void spFFDTimeline_setFrame(spFFDTimeline* self, int frameIndex, float time, const float* vertices) {
  if (frameIndex < 0 || frameIndex >= self->framesCount) return;
  self->frames[frameIndex] = time;
  // The array was allocated writable by spFFDTimeline_create and is const only through the field's
  // type, so it can be refilled in place.
  float* frame = const_cast<float*>(self->frameVertices[frameIndex]);
  if (vertices != nullptr) {
    std::memcpy(frame, vertices, sizeof(float) * static_cast<size_t>(self->frameVerticesCount));
  } else {
    // Null vertices store a frame of zeros and keep the array, so the rule that every frame has
    // its vertices still holds.
    std::memset(frame, 0, sizeof(float) * static_cast<size_t>(self->frameVerticesCount));
  }
}

// ---------------------------------------------------------------------------
// Animation
// ---------------------------------------------------------------------------

spAnimation* spAnimation_create(const char* name, int timelinesCapacity) {
  auto* self = spCalloc<spAnimation>(1);
  self->name = spCopyString(name);
  // A negative capacity would turn into a huge size when cast, so it is raised to 0. The capacity
  // is not recorded in the struct, so whoever fills the array must stay within it.
  self->timelines = spCalloc<spTimeline*>(static_cast<size_t>(std::max(timelinesCapacity, 0)));
  return self;
}

void spAnimation_dispose(spAnimation* self) {
  // Each timeline is disposed through its own vtable, so one timeline must not be shared between
  // animations.
  for (int i = 0; i < self->timelinesCount; ++i) spTimeline_dispose(self->timelines[i]);
  spFree(self->timelines);
  spFree(self->name);
  spFree(self);
}

void spAnimation_apply(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEventBuffer* events) {
  // An alpha of 1 replaces the current pose instead of mixing with it.
  spAnimation_mix(self, skeleton, lastTime, time, loop, events, 1);
}

void spAnimation_mix(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                     spEventBuffer* events, float alpha) {
  // A zero duration is left out because a remainder by zero is NaN. Without looping, times past
  // the end go through unchanged and the last frames hold.
  if (loop && self->duration != 0) {
    time = std::fmod(time, self->duration);
    // Both times are wrapped, so passing the end shows up as lastTime > time: with duration 2, 1.9
    // and 2.1 become 1.9 and about 0.1. The attachment and event timelines detect a loop by this.
    lastTime = std::fmod(lastTime, self->duration);
  }
  // Timelines run in array order on the same skeleton, so when two change the same value the later
  // one works from the earlier one's result.
  for (int i = 0; i < self->timelinesCount; ++i) spTimeline_apply(self->timelines[i], skeleton, lastTime, time, events, alpha);
}

}  // namespace skel
