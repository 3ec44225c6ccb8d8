// Plays animations on a skeleton over numbered tracks. Each track has a current entry and a
// queue of entries that start after a delay; switching entries cross-fades over the mix
// duration that spAnimationStateData gives for the pair. Each frame the owner calls
// spAnimationState_update, then spAnimationState_apply, then computes world transforms.
// Listeners hear start, end, complete and event notifications and may change the tracks
// while they are called.
#pragma once

#include "editor-support/skel/Animation.h"

namespace skel {

enum spEventType {
  SP_ANIMATION_START = 0,
  SP_ANIMATION_END = 1,
  SP_ANIMATION_COMPLETE = 2,
  SP_ANIMATION_EVENT = 3,
};

struct spAnimationState;
using spAnimationStateListener = void (*)(spAnimationState* state, int trackIndex, spEventType type,
                                          spEvent* event, int loopCount);

struct _ToEntry;
struct _FromEntry;

struct spAnimationStateData {
  const spSkeletonData* skeletonData;
  float defaultMix;
  _FromEntry* entries;  // keyed by the "from" animation; newest first
};
spAnimationStateData* spAnimationStateData_create(const spSkeletonData* skeletonData);
void spAnimationStateData_dispose(spAnimationStateData* self);
void spAnimationStateData_setMix(spAnimationStateData* self, const spAnimation* from, const spAnimation* to, float duration);
void spAnimationStateData_setMixByName(spAnimationStateData* self, const char* fromName, const char* toName, float duration);
float spAnimationStateData_getMix(const spAnimationStateData* self, const spAnimation* from, const spAnimation* to);

struct spTrackEntry {
  spAnimationState* state;
  spTrackEntry* next;      // queued after this one
  spTrackEntry* previous;  // being faded out
  const spAnimation* animation;
  int loop;
  float delay, time, lastTime, endTime, timeScale;
  spAnimationStateListener listener;
  float mixTime, mixDuration, mix;
  void* rendererHandle;  // owned by the node layer
  int ending;  // private: its end is being told, so listeners cannot end it a second time
};

struct spAnimationState {
  spAnimationStateData* data;
  float timeScale;
  spAnimationStateListener listener;
  int tracksCount;
  spTrackEntry** tracks;
  void* rendererHandle;
  // Private: the events one track's apply fires, and the two entry hooks.
  spEventBuffer* events;
  spTrackEntry* (*createTrackEntry)(spAnimationState* state);
  void (*disposeTrackEntry)(spTrackEntry* entry);
  int tracksCapacity;
};

// Events a state's buffer holds before it first grows.
constexpr int spAnimationState_eventsCapacity = 64;

spAnimationState* spAnimationState_create(spAnimationStateData* data);
void spAnimationState_dispose(spAnimationState* self);
void spAnimationState_update(spAnimationState* self, float delta);
void spAnimationState_apply(spAnimationState* self, spSkeleton* skeleton);
void spAnimationState_clearTracks(spAnimationState* self);
void spAnimationState_clearTrack(spAnimationState* self, int trackIndex);
spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* self, int trackIndex, const char* animationName, int loop);
spTrackEntry* spAnimationState_setAnimation(spAnimationState* self, int trackIndex, const spAnimation* animation, int loop);
spTrackEntry* spAnimationState_addAnimationByName(spAnimationState* self, int trackIndex, const char* animationName,
                                                  int loop, float delay);
spTrackEntry* spAnimationState_addAnimation(spAnimationState* self, int trackIndex, const spAnimation* animation, int loop,
                                            float delay);
spTrackEntry* spAnimationState_getCurrent(const spAnimationState* self, int trackIndex);

// The default entry hooks.
spTrackEntry* _spAnimationState_createTrackEntry(spAnimationState* self);
void _spAnimationState_disposeTrackEntry(spTrackEntry* entry);
void _spTrackEntry_dispose(spTrackEntry* entry);

}  // namespace skel
