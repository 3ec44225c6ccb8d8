/*
 * Advances the clocks of track entries, poses a skeleton from them and tells listeners what
 * happened. Entries reach a track through setAnimation, which replaces the current one, or
 * addAnimation, which queues behind it; the fade between two entries is arranged in setCurrent.
 * Update moves time forward and decides on switching or clearing from lastTime, which apply writes
 * after posing, so the two are meant to alternate. Listeners may change the tracks in the middle
 * of these steps, so notify reports whether the entry is still in place, and callers stop using it
 * when it is not.
 */
#include "editor-support/skel/AnimationState.h"

#include <cmath>
#include <cstring>

#include "editor-support/skel/Extension.h"

namespace skel {

// ---------------------------------------------------------------------------
// Mix durations
// ---------------------------------------------------------------------------

struct _ToEntry {
  // Compared by pointer, so two animations with equal names are still different keys.
  const spAnimation* animation;
  float duration;
  _ToEntry* next;
};

// One node per "from" animation, holding the list of its targets. A mix is directional: setting
// walk to run leaves run to walk at the default.
struct _FromEntry {
  const spAnimation* animation;
  _ToEntry* toEntries;
  _FromEntry* next;
};

spAnimationStateData* spAnimationStateData_create(const spSkeletonData* skeletonData) {
  auto* self = spCalloc<spAnimationStateData>(1);
  self->skeletonData = skeletonData;
  return self;
}

// Frees both levels of the list, reading each next pointer before its node goes. The animations
// and the skeleton data are borrowed and stay.
void spAnimationStateData_dispose(spAnimationStateData* self) {
  for (_FromEntry* from = self->entries; from != nullptr;) {
    for (_ToEntry* to = from->toEntries; to != nullptr;) {
      _ToEntry* next = to->next;
      spFree(to);
      to = next;
    }
    _FromEntry* next = from->next;
    spFree(from);
    from = next;
  }
  spFree(self);
}

// Keeps at most one node per pair: an existing duration is overwritten in place, otherwise a node
// is put at the head of its list.
void spAnimationStateData_setMix(spAnimationStateData* self, const spAnimation* from, const spAnimation* to, float duration) {
  _FromEntry* fromEntry = self->entries;
  while (fromEntry != nullptr && fromEntry->animation != from) fromEntry = fromEntry->next;
  if (fromEntry == nullptr) {
    fromEntry = spCalloc<_FromEntry>(1);
    fromEntry->animation = from;
    fromEntry->next = self->entries;
    self->entries = fromEntry;
  }
  for (_ToEntry* toEntry = fromEntry->toEntries; toEntry != nullptr; toEntry = toEntry->next) {
    if (toEntry->animation == to) {
      toEntry->duration = duration;
      return;
    }
  }
  auto* toEntry = spCalloc<_ToEntry>(1);
  toEntry->animation = to;
  toEntry->duration = duration;
  toEntry->next = fromEntry->toEntries;
  fromEntry->toEntries = toEntry;
}

void spAnimationStateData_setMixByName(spAnimationStateData* self, const char* fromName, const char* toName, float duration) {
  const spAnimation* from = spSkeletonData_findAnimation(self->skeletonData, fromName);
  const spAnimation* to = spSkeletonData_findAnimation(self->skeletonData, toName);
  // An unknown name leaves the table as it was, and the caller is not told.
  if (from == nullptr || to == nullptr) return;
  spAnimationStateData_setMix(self, from, to, duration);
}

float spAnimationStateData_getMix(const spAnimationStateData* self, const spAnimation* from, const spAnimation* to) {
  for (const _FromEntry* fromEntry = self->entries; fromEntry != nullptr; fromEntry = fromEntry->next) {
    if (fromEntry->animation != from) continue;
    for (const _ToEntry* toEntry = fromEntry->toEntries; toEntry != nullptr; toEntry = toEntry->next) {
      // A stored 0 is returned as it is, so a pair can be made to switch without a fade even when
      // defaultMix is positive.
      if (toEntry->animation == to) return toEntry->duration;
    }
  }
  return self->defaultMix;
}

// ---------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------

spTrackEntry* _spAnimationState_createTrackEntry(spAnimationState* self) {
  // The fields not set below rely on spCalloc's zeroing: no neighbours, no listener, no fade and
  // not ending.
  auto* entry = spCalloc<spTrackEntry>(1);
  entry->state = self;
  entry->timeScale = 1;
  // Lies before time 0, so a non-looping entry of zero length still counts as unfinished until its
  // first apply and gets its complete notification there.
  entry->lastTime = -1;
  entry->mix = 1;
  return entry;
}

void _spTrackEntry_dispose(spTrackEntry* entry) {
  // The faded-out entry goes through the state's hook, so a custom hook sees it too. The queue in
  // `next` is left alone; disposeAllEntries handles that.
  if (entry->previous != nullptr) entry->state->disposeTrackEntry(entry->previous);
  spFree(entry);
}

void _spAnimationState_disposeTrackEntry(spTrackEntry* entry) { _spTrackEntry_dispose(entry); }

namespace {

// The entry and everything queued after it.
void disposeAllEntries(spAnimationState* self, spTrackEntry* entry) {
  while (entry != nullptr) {
    // Read first, because the hook frees the entry.
    spTrackEntry* next = entry->next;
    self->disposeTrackEntry(entry);
    entry = next;
  }
}

spTrackEntry* newEntry(spAnimationState* self, const spAnimation* animation, int loop) {
  spTrackEntry* entry = self->createTrackEntry(self);
  entry->animation = animation;
  entry->loop = loop;
  entry->endTime = animation->duration;
  return entry;
}

// The track's entry, growing the tracks to hold `index`.
spTrackEntry* expandToIndex(spAnimationState* self, int index) {
  if (index < self->tracksCount) return self->tracks[index];
  if (index >= self->tracksCapacity) {
    // Grows to exactly index + 1 slots; asking for track 3 with none in use gives a capacity of 4.
    auto** tracks = spCalloc<spTrackEntry*>(static_cast<size_t>(index) + 1);
    if (self->tracksCount > 0) std::memcpy(tracks, self->tracks, sizeof(spTrackEntry*) * static_cast<size_t>(self->tracksCount));
    spFree(self->tracks);
    self->tracks = tracks;
    self->tracksCapacity = index + 1;
  }
  // The array survives clearTracks with tracksCount at 0, so slots taken back into use can hold
  // old pointers and must be emptied here.
  for (int i = self->tracksCount; i <= index; ++i) self->tracks[i] = nullptr;
  self->tracksCount = index + 1;
  return nullptr;
}

// Tells the entry's listener, then the state's; false when the track's entry changed on the way.
bool notify(spAnimationState* self, int trackIndex, spTrackEntry* entry, spEventType type, spEvent* event, int loopCount) {
  if (entry->listener != nullptr) {
    entry->listener(self, trackIndex, type, event, loopCount);
    // The entry may have been disposed by the listener, so its address is compared with the
    // track's slot and nothing is read through it.
    if (trackIndex >= self->tracksCount || self->tracks[trackIndex] != entry) return false;
  }
  if (self->listener != nullptr) {
    self->listener(self, trackIndex, type, event, loopCount);
    if (trackIndex >= self->tracksCount || self->tracks[trackIndex] != entry) return false;
  }
  return true;
}

// Installs an entry as the track's current one: ends the old entry, chooses what the new one fades
// from, disposes what is left over, then announces the start. The new entry enters the track after
// the end notification, so a listener of the end still sees the old one there.
void setCurrent(spAnimationState* self, int index, spTrackEntry* entry) {
  spTrackEntry* current = expandToIndex(self, index);
  if (current != nullptr) {
    spTrackEntry* previous = current->previous;
    // Detached so that disposing `current` does not take the older fade source with it; from here
    // on `previous` is this method's to hand on or dispose.
    current->previous = nullptr;
    const bool told = current->ending;  // already ending: a listener of its end is replacing it
    current->ending = 1;
    if (!told && !notify(self, index, current, SP_ANIMATION_END, nullptr, 0)) {
      // A listener replaced or cleared the ending entry (and disposed it): mix from what the
      // track holds now, and keep nothing of the old fade.
      if (previous != nullptr) self->disposeTrackEntry(previous);
      previous = nullptr;
      // A listener may have called clearTracks, which sets tracksCount to 0. Expanding again makes
      // the slot exist before the entry is stored in it.
      current = index < self->tracksCount ? self->tracks[index] : expandToIndex(self, index);
      if (current != nullptr) {
        previous = current->previous;
        current->previous = nullptr;
      }
    }
    if (current != nullptr) {
      // Looked up after the end notification, since a listener may have changed which entry the
      // track fades from.
      entry->mixDuration = spAnimationStateData_getMix(self->data, current->animation, entry->animation);
      if (entry->mixDuration > 0) {
        entry->mixTime = 0;
        // A fade less than half done continues from the entry it started from.
        if (previous != nullptr && current->mixTime / current->mixDuration < 0.5f) {
          // With a fade of 0.4, a switch at mixTime 0.1 is at 0.25, so the old source is kept and
          // the barely visible current entry is disposed below. At 0.3 it is 0.75, and the current
          // entry becomes the source instead. Either way one source remains, so fades never chain.
          entry->previous = previous;
          previous = current;
        } else {
          entry->previous = current;
        }
      } else {
        self->disposeTrackEntry(current);
      }
    }
    if (previous != nullptr) self->disposeTrackEntry(previous);
  }
  self->tracks[index] = entry;
  if (entry->listener != nullptr) {
    entry->listener(self, index, SP_ANIMATION_START, nullptr, 0);
    // The entry's own listener may have replaced it, in which case the state's listener is not
    // told of a start that no longer holds.
    if (index >= self->tracksCount || self->tracks[index] != entry) return;
  }
  if (self->listener != nullptr) self->listener(self, index, SP_ANIMATION_START, nullptr, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

spAnimationState* spAnimationState_create(spAnimationStateData* data) {
  auto* self = spCalloc<spAnimationState>(1);
  self->data = data;
  self->timeScale = 1;
  self->events = spEventBuffer_create(spAnimationState_eventsCapacity);
  self->createTrackEntry = _spAnimationState_createTrackEntry;
  self->disposeTrackEntry = _spAnimationState_disposeTrackEntry;
  return self;
}

// Disposes current and queued entries without telling listeners of an end. The state is freed last
// because the entry hook is read from it; the data stays with the caller.
void spAnimationState_dispose(spAnimationState* self) {
  spEventBuffer_dispose(self->events);
  for (int i = 0; i < self->tracksCount; ++i) disposeAllEntries(self, self->tracks[i]);
  spFree(self->tracks);
  spFree(self);
}

// Adds scaled time to the entries, then starts a due queued entry or clears a finished track. Both
// tests use lastTime from the previous apply, so a switch waits until the time that triggers it
// has been posed.
void spAnimationState_update(spAnimationState* self, float delta) {
  delta *= self->timeScale;
  for (int i = 0; i < self->tracksCount; ++i) {
    spTrackEntry* current = self->tracks[i];
    if (current == nullptr) continue;
    current->time += delta * current->timeScale;
    if (current->previous != nullptr) {
      const float previousDelta = delta * current->previous->timeScale;
      current->previous->time += previousDelta;
      // The fade runs at the outgoing entry's speed: with its timeScale at 0, the fade stands
      // still.
      current->mixTime += previousDelta;
    }
    if (current->next != nullptr) {
      spTrackEntry* next = current->next;
      // Carries the overshoot over: with lastTime 1.05 and a delay of 1, the next entry starts at
      // 0.05. A negative result means it is still waiting.
      next->time = current->lastTime - next->delay;
      if (next->time >= 0) {
        // Must be detached before setCurrent: a listener of the end that calls setAnimation
        // disposes the current entry's queue, and would free the entry about to be installed.
        current->next = nullptr;  // the queue moves with it
        setCurrent(self, i, next);
      }
    } else if (!current->loop && current->lastTime >= current->endTime) {
      // Without a successor, a finished entry that does not loop leaves the track after its final
      // pose has been applied.
      spAnimationState_clearTrack(self, i);
    }
  }
}

// Poses the skeleton track by track in index order, so higher tracks are applied over lower ones.
// After posing a track it sends the collected events, then completion, and stores the time last.
void spAnimationState_apply(spAnimationState* self, spSkeleton* skeleton) {
  for (int i = 0; i < self->tracksCount; ++i) {
    spTrackEntry* current = self->tracks[i];
    if (current == nullptr) continue;
    spEventBuffer* events = self->events;
    events->count = 0;

    float time = current->time;
    if (!current->loop && time > current->endTime) time = current->endTime;
    spTrackEntry* previous = current->previous;
    if (previous == nullptr) {
      if (current->mix == 1) {
        spAnimation_apply(current->animation, skeleton, current->lastTime, time, current->loop, events);
      } else {
        spAnimation_mix(current->animation, skeleton, current->lastTime, time, current->loop, events, current->mix);
      }
    } else {
      float previousTime = previous->time;
      if (!previous->loop && previousTime > previous->endTime) previousTime = previous->endTime;
      // The outgoing pose is laid down in full and the current animation is mixed over it. No
      // buffer is passed, so an entry that is fading out fires no events.
      spAnimation_apply(previous->animation, skeleton, previousTime, previousTime, previous->loop, nullptr);
      // With mixTime 0.1, mixDuration 0.4 and mix 1, alpha is 0.25. At 1 the current pose replaces
      // the old one, so the source can go.
      float alpha = current->mixTime / current->mixDuration * current->mix;
      if (alpha >= 1) {
        alpha = 1;
        self->disposeTrackEntry(previous);
        current->previous = nullptr;
      }
      spAnimation_mix(current->animation, skeleton, current->lastTime, time, current->loop, events, alpha);
    }

    bool entryChanged = false;
    // Listeners may fire events of their own through apply; the count is read each time.
    for (int ii = 0; ii < events->count && !entryChanged; ++ii) {
      entryChanged = !notify(self, i, current, SP_ANIMATION_EVENT, events->events[ii], 0);
    }
    // The entry may be gone, so neither the completion test nor lastTime may touch it.
    if (entryChanged) continue;

    const float endTime = current->endTime;
    // A loop completes when the wrapped time falls: with endTime 2, going from 1.9 to 2.1 wraps to
    // 1.9 and 0.1. For endTime 0 fmod gives NaN and the test is false, so a zero-length loop never
    // completes. Without looping it happens once, on crossing endTime.
    const bool completed = current->loop
                               ? std::fmod(current->lastTime, endTime) > std::fmod(time, endTime)
                               : (current->lastTime < endTime && time >= endTime);
    if (completed) {
      const float loops = endTime > 0 ? time / endTime : 0;
      // Capped because converting a float beyond the int range is undefined. In the example above,
      // 2.1 / 2 gives a count of 1.
      const int count = loops >= 2147483647.0f ? 2147483647 : static_cast<int>(loops);
      if (!notify(self, i, current, SP_ANIMATION_COMPLETE, nullptr, count)) continue;
    }
    // Stores the unclamped time, so it keeps growing past endTime and a queued entry with a delay
    // longer than the animation is still reached.
    current->lastTime = current->time;
  }
}

void spAnimationState_clearTracks(spAnimationState* self) {
  for (int i = 0; i < self->tracksCount; ++i) spAnimationState_clearTrack(self, i);
  // Keeps the array and its capacity for reuse.
  self->tracksCount = 0;
}

void spAnimationState_clearTrack(spAnimationState* self, int trackIndex) {
  if (trackIndex < 0 || trackIndex >= self->tracksCount) return;
  spTrackEntry* current = self->tracks[trackIndex];
  // The flag stops a listener that clears the track during the end notification from ending the
  // same entry again.
  if (current == nullptr || current->ending) return;
  current->ending = 1;
  // A listener that changed the track took the ending entry's place and disposal with it.
  if (!notify(self, trackIndex, current, SP_ANIMATION_END, nullptr, 0)) return;
  self->tracks[trackIndex] = nullptr;
  // Takes the queue as well, including what a listener appended during the end notification.
  disposeAllEntries(self, current);
}

spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* self, int trackIndex, const char* animationName, int loop) {
  const spAnimation* animation = spSkeletonData_findAnimation(self->data->skeletonData, animationName);
  return animation != nullptr ? spAnimationState_setAnimation(self, trackIndex, animation, loop) : nullptr;
}

spTrackEntry* spAnimationState_setAnimation(spAnimationState* self, int trackIndex, const spAnimation* animation, int loop) {
  if (trackIndex < 0 || animation == nullptr) return nullptr;
  spTrackEntry* current = expandToIndex(self, trackIndex);
  if (current != nullptr) {
    // Dropped before the switch: setting an animation cancels everything that was waiting on the
    // track.
    disposeAllEntries(self, current->next);
    current->next = nullptr;
  }
  spTrackEntry* entry = newEntry(self, animation, loop);
  setCurrent(self, trackIndex, entry);
  return entry;
}

spTrackEntry* spAnimationState_addAnimationByName(spAnimationState* self, int trackIndex, const char* animationName,
                                                  int loop, float delay) {
  const spAnimation* animation = spSkeletonData_findAnimation(self->data->skeletonData, animationName);
  return animation != nullptr ? spAnimationState_addAnimation(self, trackIndex, animation, loop, delay) : nullptr;
}

spTrackEntry* spAnimationState_addAnimation(spAnimationState* self, int trackIndex, const spAnimation* animation, int loop,
                                            float delay) {
  if (trackIndex < 0 || animation == nullptr) return nullptr;
  spTrackEntry* entry = newEntry(self, animation, loop);
  spTrackEntry* last = expandToIndex(self, trackIndex);
  if (last != nullptr) {
    while (last->next != nullptr) last = last->next;
    last->next = entry;
  } else {
    // On an empty track the entry becomes current at once; update reads `delay` from queued
    // entries and not from this one.
    self->tracks[trackIndex] = entry;
  }
  if (delay <= 0) {
    // Zero or negative delays count from the end of the entry before, less the fade. With endTime
    // 2 and a mix of 0.2, delay 0 becomes 1.8, so the fade finishes as the old animation does;
    // -0.5 becomes 1.3.
    delay = last != nullptr ? delay + last->endTime - spAnimationStateData_getMix(self->data, last->animation, animation) : 0;
  }
  entry->delay = delay;
  return entry;
}

spTrackEntry* spAnimationState_getCurrent(const spAnimationState* self, int trackIndex) {
  if (trackIndex < 0 || trackIndex >= self->tracksCount) return nullptr;
  return self->tracks[trackIndex];
}

}  // namespace skel
