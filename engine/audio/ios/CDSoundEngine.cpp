/*
 * Plays short sounds by pairing a growable table of OpenAL buffers with a fixed array of sources
 * that are divided into groups. Loading copies PCM into a table slot; a play then checks the slot,
 * picks a source by a round-robin search of its group, sets the properties that changed and starts
 * it. A source can also be handed out as an object, which locks it out of that search until the
 * object is destroyed. Methods ending in Locked, and the table growth, expect the buffer mutex to
 * be held already, because it is not recursive. OpenAL keeps an error until it is read, so many
 * calls read it first just to clear it.
 */
#include "audio/ios/CDSoundEngine.h"

#include <algorithm>

#include "host/AudioDevice.h"
#include "host/NotificationCenter.h"

namespace SimpleAudio {
namespace ios {

const char* const kCDN_BadAlContext = "kCDN_BadAlContext";

namespace {

// The mixer output rate asked for before the device opens, and whether it was set.
float mixerOutputRate = 44100.0f;
bool mixerRateSet = false;

using MixerOutputRateProc = ALvoid (*)(const ALdouble value);

// Runs before the device is acquired, since the rate is a request about how the mixer opens.
// Without an earlier setMixerSampleRate call the request is 44100. The extension is looked up
// once, on the first call, and the result is kept for later engines.
void applyMixerOutputRate() {
  if (!mixerRateSet) {
    mixerOutputRate = 44100.0f;
    mixerRateSet = true;
  }
  // A platform extension; OpenAL here has none, and then the rate is only remembered.
  static auto proc =
      reinterpret_cast<MixerOutputRateProc>(alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
  if (proc != nullptr) proc(static_cast<ALdouble>(mixerOutputRate));
}

// The fraction of a byte count that is one sample frame per second of each format.
float secondsPerByteFactor(ALenum format) {
  // Bytes divided by bytes per frame gives frames, and the caller divides that by the frequency.
  // For example, 44100 bytes of MONO16 at 22050 Hz give 0.5 * 44100 / 22050 = 1 second. A format
  // outside these four gives 0, and so a duration of 0.
  switch (format) {
    case AL_FORMAT_MONO8:
      return 1.0f;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO8:
      return 0.5f;
    case AL_FORMAT_STEREO16:
      return 0.25f;
    default:
      return 0.0f;
  }
}

// A failed start has many causes; the notification goes out only when the context has been taken
// away, so observers can tell that case from the rest.
void postBadContextWhenNoneIsCurrent() {
  if (alcGetCurrentContext() == nullptr) host::NotificationCenter::defaultCenter().post(kCDN_BadAlContext);
}

}  // namespace

// Only stores the value. It reaches the mixer when the next engine is constructed, so a call made
// after construction does not affect that engine.
void CDSoundEngine::setMixerSampleRate(float sampleRate) {
  mixerOutputRate = sampleRate;
  mixerRateSet = true;
}

// =============================================================================================
// Life
// =============================================================================================

CDSoundEngine::CDSoundEngine() {
  // The table must have its full size before initOpenAL, which generates a buffer name into each
  // slot by index.
  buffers_.resize(CD_BUFFERS_START);
  if (!initOpenAL()) return;
  // The first group spans all the sources that were created, so group 0 works before any call to
  // defineSourceGroups.
  setUpSourceGroups({sourceTotal_});
  functioning_ = true;
  preMuteGain_ = masterGain();
  testGetGain();
}

CDSoundEngine::~CDSoundEngine() {
  // The loaders write to the buffer table, so they must finish before its buffers are deleted.
  // Destroying a std::thread that is still joinable would also end the process.
  for (std::thread& loader : loaders_) loader.join();
  if (functioning_) {
    // Resources of the context are freed in it, even when an interruption took it away.
    if (alcGetCurrentContext() != context_) device_->makeCurrent();
    stopAllSounds();
    sourceGroups_.clear();
    for (SourceInfo& source : sources_) {
      if (!source.usable) continue;
      // OpenAL refuses to delete a buffer that is attached to a source, so each source lets go of
      // its buffer before the table is deleted below.
      alSourcei(source.sourceId, AL_BUFFER, 0);
      alDeleteSources(1, &source.sourceId);
    }
    for (BufferInfo& buffer : buffers_) alDeleteBuffers(1, &buffer.bufferId);
  }
  // The device itself closes with its last user.
}

// Returns false with a null context when no device can be had. The constructor then leaves
// functioning_ false, and the play, load and stop-by-name methods return early on that flag.
bool CDSoundEngine::initOpenAL() {
  context_ = nullptr;
  applyMixerOutputRate();
  device_ = host::AudioDevice::acquire();
  if (!device_) return false;
  context_ = device_->context();
  device_->makeCurrent();
  generateBuffers(0, bufferTotal_ - 1);
  generateSources();
  alGetError();
  return true;
}

// Both indexes are inclusive. A slot whose name could not be generated is marked 2 (failed), and
// the loop goes on with the next one.
void CDSoundEngine::generateBuffers(int startIndex, int endIndex) {
  alGetError();
  for (int i = startIndex; i <= endIndex; ++i) {
    BufferInfo& buffer = buffers_[static_cast<size_t>(i)];
    alGenBuffers(1, &buffer.bufferId);
    buffer.bufferState = alGetError() == AL_NO_ERROR ? 0 : 2;
  }
}

// Stops at the first source that cannot be made, so the usable sources are always indexes 0 to
// sourceTotal_ - 1. Group set-up depends on this, because it hands out indexes counting up from 0.
void CDSoundEngine::generateSources() {
  sourceTotal_ = 0;
  alGetError();
  for (SourceInfo& source : sources_) source = SourceInfo{};
  for (SourceInfo& source : sources_) {
    alGenSources(1, &source.sourceId);
    if (alGetError() != AL_NO_ERROR) break;
    alSourcei(source.sourceId, AL_BUFFER, 0);
    if (alGetError() != AL_NO_ERROR) break;
    source.usable = true;
    ++sourceTotal_;
  }
}

// Checks whether a gain written to a source reads back exactly. Source 0 is left at 0.7, which
// does no harm to later plays: its state is not yet known, so the first play sets every property.
void CDSoundEngine::testGetGain() {
  if (sourceTotal_ == 0) return;
  const ALuint source = sources_[0].sourceId;
  alSourcef(source, AL_GAIN, 0.0f);
  alSourcef(source, AL_GAIN, 0.7f);
  ALfloat readBack = 0.0f;
  alGetSourcef(source, AL_GAIN, &readBack);
  getGainWorks_ = readBack == 0.7f;
}

// =============================================================================================
// Buffers
// =============================================================================================

bool CDSoundEngine::resizeBuffers(int increment) {
  const int oldTotal = bufferTotal_;
  // Resizing can move the slots, so a BufferInfo reference taken before this call is no longer
  // valid. The loading code takes its reference only after growing.
  buffers_.resize(static_cast<size_t>(oldTotal + increment));
  bufferTotal_ = oldTotal + increment;
  generateBuffers(oldTotal, bufferTotal_ - 1);
  return true;
}

bool CDSoundEngine::loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size,
                                       ALsizei freq) {
  std::lock_guard<std::mutex> lock(bufferLoadMutex_);
  if (!functioning_ || soundId < 0) return false;
  if (soundId >= bufferTotal_) {
    // Growth is rounded up to whole steps of 16. With 64 slots, id 70 needs 7 more and gets 16,
    // for a total of 80; id 80 needs 17 and gets 32, for a total of 96.
    const int needed = soundId - bufferTotal_ + 1;
    const int increment = (needed + CD_BUFFERS_INCREMENT - 1) / CD_BUFFERS_INCREMENT * CD_BUFFERS_INCREMENT;
    if (!resizeBuffers(increment)) return false;
  }
  BufferInfo& buffer = buffers_[static_cast<size_t>(soundId)];
  if (soundData == nullptr) {
    // The old buffer name stays in the slot, but state 2 makes plays refuse it. The next load
    // replaces the name before filling it.
    buffer.bufferState = 2;
    return false;
  }
  // A loaded or failed slot gets a fresh buffer name first, which also detaches the old one from
  // any source. This is how a failed slot can be loaded again.
  if (buffer.bufferState != 0 && !unloadBufferLocked(soundId)) return false;
  alGetError();
  alBufferData(buffer.bufferId, format, soundData, size, freq);
  lastErrorCode_ = alGetError();
  if (lastErrorCode_ != AL_NO_ERROR) {
    buffer.bufferState = 2;
    return false;
  }
  buffer.format = format;
  buffer.sizeInBytes = size;
  buffer.frequencyInHertz = freq;
  buffer.bufferState = 1;
  return true;
}

bool CDSoundEngine::unloadBuffer(int soundId) {
  std::lock_guard<std::mutex> lock(bufferLoadMutex_);
  return unloadBufferLocked(soundId);
}

// Empties a slot by deleting its buffer and generating a new name in its place, so the id stays
// ready for the next load. The caller holds the buffer mutex.
bool CDSoundEngine::unloadBufferLocked(int soundId) {
  if (soundId < 0 || soundId >= bufferTotal_) return false;
  BufferInfo& buffer = buffers_[static_cast<size_t>(soundId)];
  alGetError();
  for (SourceInfo& source : sources_) {
    if (!source.usable || source.attachedBufferId != buffer.bufferId) continue;
    // OpenAL may hand out the deleted name again. If the source still counted as holding that
    // name, a later play could skip attaching the new buffer.
    source.playStateKnown = false;
    alSourceStop(source.sourceId);
    alSourcei(source.sourceId, AL_BUFFER, 0);
    if (alGetError() == AL_NO_ERROR) source.attachedBufferId = 0;
  }
  alDeleteBuffers(1, &buffer.bufferId);
  lastErrorCode_ = alGetError();
  if (lastErrorCode_ != AL_NO_ERROR) {
    buffer.bufferState = 2;
    return false;
  }
  alGenBuffers(1, &buffer.bufferId);
  lastErrorCode_ = alGetError();
  buffer.bufferState = lastErrorCode_ == AL_NO_ERROR ? 0 : 2;
  return buffer.bufferState == 0;
}

bool CDSoundEngine::validateBufferIdLocked(int soundId) const {
  return soundId >= 0 && soundId < bufferTotal_ && buffers_[static_cast<size_t>(soundId)].bufferState == 1;
}

// The answer holds only while the lock does: a loader thread may change the slot straight after
// the return. playSound therefore does its own check under the lock it keeps.
bool CDSoundEngine::validateBufferId(int soundId) {
  std::lock_guard<std::mutex> lock(bufferLoadMutex_);
  return validateBufferIdLocked(soundId);
}

float CDSoundEngine::bufferDurationInSeconds(int soundId) {
  std::lock_guard<std::mutex> lock(bufferLoadMutex_);
  // -1 marks a buffer that is not loaded; the size and frequency getters below use the same value.
  if (!validateBufferIdLocked(soundId)) return -1.0f;
  const BufferInfo& buffer = buffers_[static_cast<size_t>(soundId)];
  return secondsPerByteFactor(buffer.format) * static_cast<float>(buffer.sizeInBytes) /
         static_cast<float>(buffer.frequencyInHertz);
}

ALsizei CDSoundEngine::bufferSizeInBytes(int soundId) {
  std::lock_guard<std::mutex> lock(bufferLoadMutex_);
  return validateBufferIdLocked(soundId) ? buffers_[static_cast<size_t>(soundId)].sizeInBytes : -1;
}

ALsizei CDSoundEngine::bufferFrequencyInHertz(int soundId) {
  std::lock_guard<std::mutex> lock(bufferLoadMutex_);
  return validateBufferIdLocked(soundId) ? buffers_[static_cast<size_t>(soundId)].frequencyInHertz : -1;
}

// =============================================================================================
// Source groups
// =============================================================================================

bool CDSoundEngine::setUpSourceGroups(const std::vector<int>& sizes) {
  // Replaces whole groups, so the non-interruptible and enabled flags return to their defaults and
  // must be set again after a redefinition.
  sourceGroups_.assign(sizes.size(), SourceGroup{});
  int sourceIndex = 0;
  for (size_t group = 0; group < sizes.size(); ++group) {
    const int total = std::max(0, sizes[group]);
    // Indexes run on from one group to the next, and each is stored shifted left by one to leave
    // bit 0 for the lock. Sizes {2, 3} give statuses {0, 2} and {4, 6, 8}. Nothing here checks the
    // sum, so the caller must keep it within sourceTotal.
    for (int i = 0; i < total; ++i) sourceGroups_[group].sourceStatuses.push_back(sourceIndex++ << 1);
  }
  return true;
}

bool CDSoundEngine::defineSourceGroups(const std::vector<int>& sizes) {
  if (!sourceGroups_.empty()) stopAllSounds();
  return setUpSourceGroups(sizes);
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
  if (sourceGroupId >= 0 && sourceGroupId < sourceGroupTotal())
    sourceGroups_[static_cast<size_t>(sourceGroupId)].nonInterruptible = isNonInterruptible;
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
  if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return;
  // The flag works in reverse of its name: true silences the group and makes playSound refuse it,
  // while false opens it again without restarting anything.
  if (enabled) stopSourceGroup(sourceGroupId);
  sourceGroups_[static_cast<size_t>(sourceGroupId)].enabled = enabled;
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const {
  return sourceGroupId >= 0 && sourceGroupId < sourceGroupTotal() &&
         sourceGroups_[static_cast<size_t>(sourceGroupId)].enabled;
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId) {
  if (!functioning_ || sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return;
  for (int status : sourceGroups_[static_cast<size_t>(sourceGroupId)].sourceStatuses)
    alSourceStop(sources_[static_cast<size_t>(status >> 1)].sourceId);
  alGetError();
}

void CDSoundEngine::lockSource(int sourceIndex, bool lock) {
  // A source object may set anything on its source.
  if (lock) sources_[static_cast<size_t>(sourceIndex)].playStateKnown = false;
  for (SourceGroup& group : sourceGroups_) {
    for (int& status : group.sourceStatuses) {
      // Bit 0 is shifted away for the comparison, so a locked source still matches: index 3 is
      // stored as 6 when free and 7 when locked. An index belongs to at most one group, so the
      // search ends at the first match.
      if ((status >> 1) != sourceIndex) continue;
      status = lock ? (status | 1) : (status & ~1);
      return;
    }
  }
}

// Walks the group once from startIndex, wrapping at the end. In a group of 3 with startIndex 2 and
// slot 2 locked, the cursor moves to 0, takes that source, and leaves startIndex at 1. An unknown
// or empty group yields CD_NO_FREE_SOURCE.
int CDSoundEngine::getSourceIndexForSourceGroup(int sourceGroupId) {
  if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return static_cast<int>(CD_NO_FREE_SOURCE);
  SourceGroup& group = sourceGroups_[static_cast<size_t>(sourceGroupId)];
  const int total = static_cast<int>(group.sourceStatuses.size());
  if (total == 0) return static_cast<int>(CD_NO_FREE_SOURCE);
  group.currentIndex = group.startIndex;
  while (true) {
    const int status = group.sourceStatuses[static_cast<size_t>(group.currentIndex)];
    if ((status & 1) == 0) {
      const int candidate = status >> 1;
      // An interruptible group gives up the next unlocked source even if it is sounding, so a new
      // play can cut off an earlier one. A non-interruptible group passes over playing sources,
      // but a paused one may still be taken.
      bool take = !group.nonInterruptible;
      if (!take) {
        ALint state = AL_STOPPED;
        alGetSourcei(sources_[static_cast<size_t>(candidate)].sourceId, AL_SOURCE_STATE, &state);
        take = state != AL_PLAYING;
      }
      if (take) {
        // The next search begins after the source just taken, which spreads plays over the group
        // instead of reusing the same source.
        group.startIndex = group.currentIndex + 1 == total ? 0 : group.currentIndex + 1;
        return candidate;
      }
    }
    group.currentIndex = group.currentIndex + 1 == total ? 0 : group.currentIndex + 1;
    // The cursor is back where it began, so every source was locked or busy. startIndex is left as
    // it was.
    if (group.currentIndex == group.startIndex) return static_cast<int>(CD_NO_FREE_SOURCE);
  }
}

// =============================================================================================
// Sounds
// =============================================================================================

ALuint CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain,
                                bool loop) {
  // Held for the whole play: the loader's thread may grow the table under the lookup.
  std::lock_guard<std::mutex> lock(bufferLoadMutex_);
  // An out-of-range group is not refused here, because sourceGroupEnabled answers false for it;
  // the source search then returns CD_NO_FREE_SOURCE.
  if (!enabled_ || !functioning_ || !validateBufferIdLocked(soundId) || sourceGroupEnabled(sourceGroupId))
    return CD_PLAY_REFUSED;
  const int sourceIndex = getSourceIndexForSourceGroup(sourceGroupId);
  if (sourceIndex == static_cast<int>(CD_NO_FREE_SOURCE)) return CD_NO_FREE_SOURCE;

  SourceInfo& source = sources_[static_cast<size_t>(sourceIndex)];
  const ALuint buffer = buffers_[static_cast<size_t>(soundId)].bufferId;
  alGetError();
  setPlayProperties(source, buffer, PlayProperties{pitch, pan, gain, loop});
  // Drops any error from setting the properties, so the check after the start reports on the start
  // alone.
  alGetError();
  // A source still playing its sound restarts it from the beginning.
  alSourcePlay(source.sourceId);
  lastErrorCode_ = alGetError();
  if (lastErrorCode_ == AL_NO_ERROR) {
    source.attachedBufferId = buffer;
    source.playStateKnown = true;
    return source.sourceId;
  }
  // The properties may not have taken effect, so the next play on this source must set all of them
  // again.
  source.playStateKnown = false;
  postBadContextWhenNoneIsCurrent();
  return CD_NO_FREE_SOURCE;
}

// Compares the request with what the last play left on the source and sends only the differences.
// When the state is not known, everything is sent. playStateKnown itself is set by playSound, once
// the start has succeeded.
void CDSoundEngine::setPlayProperties(SourceInfo& source, ALuint buffer, const PlayProperties& properties) {
  const bool known = source.playStateKnown;
  if (!known || source.attachedBufferId != buffer) {
    // A playing source takes no other buffer: stop it first.
    ALint state = AL_STOPPED;
    alGetSourcei(source.sourceId, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourceStop(source.sourceId);
    alSourcei(source.sourceId, AL_BUFFER, static_cast<ALint>(buffer));
  }
  // The common case of repeating a sound with the same settings ends here without any property
  // call.
  if (known && source.lastPlay == properties) return;
  const PlayProperties& last = source.lastPlay;
  if (!known || last.pitch != properties.pitch) alSourcef(source.sourceId, AL_PITCH, properties.pitch);
  if (!known || last.loop != properties.loop)
    alSourcei(source.sourceId, AL_LOOPING, properties.loop ? AL_TRUE : AL_FALSE);
  if (!known || last.gain != properties.gain) alSourcef(source.sourceId, AL_GAIN, properties.gain);
  if (!known || last.pan != properties.pan)
    alSource3f(source.sourceId, AL_POSITION, properties.pan, 0.0f, 0.0f);
  source.lastPlay = properties;
}

// Unusable entries hold source name 0, so they are skipped to keep 0 from matching. The stop,
// pause and resume methods rely on -1 to ignore foreign names, including the error codes playSound
// can return.
int CDSoundEngine::sourceIndexOf(ALuint sourceId) const {
  for (size_t i = 0; i < sources_.size(); ++i)
    if (sources_[i].usable && sources_[i].sourceId == sourceId) return static_cast<int>(i);
  return -1;
}

void CDSoundEngine::stopSound(ALuint sourceId) {
  if (!functioning_ || sourceIndexOf(sourceId) < 0) return;
  alSourceStop(sourceId);
  alGetError();
}

void CDSoundEngine::pauseSound(ALuint sourceId) {
  if (!functioning_ || sourceIndexOf(sourceId) < 0) return;
  alSourcePause(sourceId);
  alGetError();
}

void CDSoundEngine::resumeSound(ALuint sourceId) {
  if (!functioning_ || sourceIndexOf(sourceId) < 0) return;
  ALint state = AL_STOPPED;
  alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
  // Starting a stopped source would replay its sound, and starting a playing one would rewind it,
  // so only a paused source is started.
  if (state == AL_PAUSED) alSourcePlay(sourceId);
  alGetError();
}

void CDSoundEngine::stopAllSounds() {
  for (const SourceInfo& source : sources_)
    if (source.usable) alSourceStop(source.sourceId);
  alGetError();
}

void CDSoundEngine::pauseAllSounds() {
  for (const SourceInfo& source : sources_)
    if (source.usable) pauseSound(source.sourceId);
}

// Resumes every paused source, including any that were paused one at a time before pauseAllSounds.
void CDSoundEngine::resumeAllSounds() {
  for (const SourceInfo& source : sources_)
    if (source.usable) resumeSound(source.sourceId);
}

// =============================================================================================
// Source objects
// =============================================================================================

CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
  if (!functioning_) return nullptr;
  const int sourceIndex = getSourceIndexForSourceGroup(sourceGroupId);
  if (sourceIndex == static_cast<int>(CD_NO_FREE_SOURCE)) return nullptr;
  auto* soundSource =
      new CDSoundSource(sources_[static_cast<size_t>(sourceIndex)].sourceId, sourceIndex, this);
  // Locked before attaching, so the release on the failure path below finds a lock to undo.
  // Locking also makes the engine forget what it last set on the source.
  lockSource(sourceIndex, true);
  if (!soundSourceAttachToBuffer(soundSource, soundId)) {
    soundSource->release();
    return nullptr;
  }
  // The source keeps the settings of whatever used it last, so the caller is given known defaults.
  soundSource->setPitch(1.0f);
  soundSource->setPan(0.0f);
  soundSource->setGain(1.0f);
  soundSource->setLooping(false);
  soundSource->autorelease();
  return soundSource;
}

// On failure the object keeps its previous sound id. lastError_ is set only when OpenAL rejects
// the attach; a buffer that is not loaded returns false without touching it.
bool CDSoundEngine::soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId) {
  std::lock_guard<std::mutex> lock(bufferLoadMutex_);
  if (!validateBufferIdLocked(soundId)) return false;
  SourceInfo& source = sources_[static_cast<size_t>(soundSource->sourceIndex_)];
  ALint state = AL_STOPPED;
  alGetSourcei(source.sourceId, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING) alSourceStop(source.sourceId);
  alGetError();
  const ALuint buffer = buffers_[static_cast<size_t>(soundId)].bufferId;
  alSourcei(source.sourceId, AL_BUFFER, static_cast<ALint>(buffer));
  soundSource->lastError_ = alGetError();
  if (soundSource->lastError_ != AL_NO_ERROR) return false;
  // Recorded so that unloading this buffer can find the source and detach it, even though the
  // source is locked.
  source.attachedBufferId = buffer;
  soundSource->soundId_ = soundId;
  return true;
}

// Called from the source object's destructor; this puts the source back into its group's search.
void CDSoundEngine::soundSourcePreRelease(CDSoundSource* soundSource) {
  lockSource(soundSource->sourceIndex_, false);
}

// =============================================================================================
// Levels
// =============================================================================================

float CDSoundEngine::masterGain() const {
  // While muted, the listener's real gain is 0, so the remembered level is reported instead.
  // setMasterGain likewise changes only the remembered level until the sound is unmuted.
  if (mute_) return preMuteGain_;
  ALfloat gain = 0.0f;
  alGetListenerf(AL_GAIN, &gain);
  return gain;
}

void CDSoundEngine::setMasterGain(float gain) {
  if (mute_) {
    preMuteGain_ = gain;
  } else {
    alListenerf(AL_GAIN, gain);
  }
}

void CDSoundEngine::setMute(bool mute) {
  if (mute == mute_) return;
  if (mute) {
    // Must be read before mute_ is set; after that, masterGain would return the old remembered
    // value rather than the listener's current gain.
    preMuteGain_ = masterGain();
    mute_ = true;
    alListenerf(AL_GAIN, 0.0f);
  } else {
    mute_ = false;
    alListenerf(AL_GAIN, preMuteGain_);
  }
}

void CDSoundEngine::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Enabling again does not bring the stopped sounds back. Source objects are stopped here too,
  // but their own play checks only their own enabled flag.
  if (!enabled) stopAllSounds();
}

// =============================================================================================
// CDSoundSource
// =============================================================================================

CDSoundSource::CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* engine)
    : sourceId_(sourceId), sourceIndex_(sourceIndex), engine_(engine) {}

CDSoundSource::~CDSoundSource() {
  // Uses the engine through a plain pointer, so the engine must still exist when the last
  // reference to this object goes.
  engine_->soundSourcePreRelease(this);
}

float CDSoundSource::pitch() const {
  ALfloat value = 0.0f;
  alGetSourcef(sourceId_, AL_PITCH, &value);
  lastError_ = alGetError();
  return value;
}

void CDSoundSource::setPitch(float pitch) {
  alSourcef(sourceId_, AL_PITCH, pitch);
  lastError_ = alGetError();
}

float CDSoundSource::gain() const {
  if (mute_) return preMuteGain_;
  ALfloat value = 0.0f;
  alGetSourcef(sourceId_, AL_GAIN, &value);
  lastError_ = alGetError();
  return value;
}

void CDSoundSource::setGain(float gain) {
  // While muted, the new gain is only remembered and the source stays silent; unmuting applies it.
  if (mute_) {
    preMuteGain_ = gain;
    return;
  }
  alSourcef(sourceId_, AL_GAIN, gain);
  lastError_ = alGetError();
}

float CDSoundSource::pan() const {
  ALfloat position[3] = {};
  alGetSourcefv(sourceId_, AL_POSITION, position);
  lastError_ = alGetError();
  // Pan is stored as the x coordinate of the source's position, so reading that one component
  // gives back what setPan wrote.
  return position[0];
}

void CDSoundSource::setPan(float pan) {
  alSource3f(sourceId_, AL_POSITION, pan, 0.0f, 0.0f);
  lastError_ = alGetError();
}

bool CDSoundSource::looping() const {
  ALint value = AL_FALSE;
  alGetSourcei(sourceId_, AL_LOOPING, &value);
  lastError_ = alGetError();
  return value != AL_FALSE;
}

void CDSoundSource::setLooping(bool looping) {
  alSourcei(sourceId_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
  lastError_ = alGetError();
}

bool CDSoundSource::isPlaying() const {
  ALint state = AL_STOPPED;
  alGetSourcei(sourceId_, AL_SOURCE_STATE, &state);
  lastError_ = alGetError();
  // A paused source counts as not playing.
  return state == AL_PLAYING;
}

bool CDSoundSource::play() {
  if (!enabled_) return false;
  // An error left by an earlier call would otherwise be taken for a failed start.
  alGetError();
  alSourcePlay(sourceId_);
  lastError_ = alGetError();
  if (lastError_ != AL_NO_ERROR) postBadContextWhenNoneIsCurrent();
  return lastError_ == AL_NO_ERROR;
}

bool CDSoundSource::pause() {
  alSourcePause(sourceId_);
  lastError_ = alGetError();
  return lastError_ == AL_NO_ERROR;
}

bool CDSoundSource::stop() {
  alSourceStop(sourceId_);
  lastError_ = alGetError();
  return lastError_ == AL_NO_ERROR;
}

bool CDSoundSource::rewind() {
  alSourceRewind(sourceId_);
  lastError_ = alGetError();
  return lastError_ == AL_NO_ERROR;
}

// The result is not returned. To learn whether the change took effect, compare soundId() with the
// id that was asked for.
void CDSoundSource::setSoundId(int soundId) {
  engine_->soundSourceAttachToBuffer(this, soundId);
}

float CDSoundSource::durationInSeconds() {
  // Gives -1 when the attached buffer has since been unloaded.
  return engine_->bufferDurationInSeconds(soundId_);
}

void CDSoundSource::setMute(bool mute) {
  if (mute == mute_) return;
  if (mute) {
    // Gain is saved and zeroed while mute_ is still false, because once it is true gain() and
    // setGain() work on the remembered value and would not reach the source. Unmuting clears the
    // flag first for the same reason.
    preMuteGain_ = gain();
    setGain(0.0f);
    mute_ = true;
  } else {
    mute_ = false;
    setGain(preMuteGain_);
  }
}

void CDSoundSource::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // A stopped sound stays stopped after enabling again; until then play() returns false.
  if (!enabled) stop();
}

// =============================================================================================
// CDAudioInterruptTargetGroup
// =============================================================================================

CDAudioInterruptTargetGroup::CDAudioInterruptTargetGroup() {
  children_.reserve(32);
}

CDAudioInterruptTargetGroup::~CDAudioInterruptTargetGroup() {
  // The interface has no reference count of its own, so the cast crosses to the gx::Ref base of
  // the same object. Adding accepted only objects with that base, so the cast succeeds here.
  for (CDAudioInterruptProtocol* child : children_) dynamic_cast<gx::Ref*>(child)->release();
}

// The member's own mute and enabled values are overwritten, so a muted member joining an unmuted
// group becomes audible. A null target is ignored. Adding the same target twice stores and retains
// it twice, and each removal undoes one of the two.
void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* target) {
  auto* object = dynamic_cast<gx::Ref*>(target);
  if (object == nullptr) return;
  target->setMute(mute_);
  target->setEnabled(enabled_);
  object->retain();
  children_.push_back(target);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* target) {
  auto found = std::find(children_.begin(), children_.end(), target);
  if (found == children_.end()) return;
  // Erased before the release, which may destroy the target, so the list never holds a dead
  // pointer.
  children_.erase(found);
  dynamic_cast<gx::Ref*>(target)->release();
}

void CDAudioInterruptTargetGroup::setMute(bool mute) {
  // Setting the value the group already has does nothing, so a member changed on its own keeps its
  // state until the group's value really changes. setEnabled works the same way.
  if (mute == mute_) return;
  mute_ = mute;
  for (CDAudioInterruptProtocol* child : children_) child->setMute(mute);
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  for (CDAudioInterruptProtocol* child : children_) child->setEnabled(enabled);
}

}  // namespace ios
}  // namespace SimpleAudio
