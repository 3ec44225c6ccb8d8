// The effects engine: short sounds played through OpenAL. It keeps a table of sound buffers
// addressed by small buffer ids, up to 32 OpenAL sources of the process's one context, and a
// partition of those sources into groups. Playing a sound takes a source of a group by a
// round-robin search that skips locked sources and, in non-interruptible groups, sources
// still playing; the OpenAL source name is the sound's identity from then on.
// `CDSoundSource` holds one source locked for a caller; `CDAudioInterruptTargetGroup`
// passes mute and enable changes on to its members.
//
// Everything runs on the main thread except buffer loading, which the asynchronous loader
// runs on its own thread: the buffer table is read and changed only under the buffer-load
// lock.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

#include "base/Ref.h"

namespace host {
class AudioDevice;
}

namespace SimpleAudio {
namespace ios {

// Results of a play that did not start: the sound was refused (engine off, buffer not
// loaded, group turned off), or no source could be taken or started.
constexpr unsigned int CD_PLAY_REFUSED = 0x0FEEDBAB;
constexpr unsigned int CD_NO_FREE_SOURCE = 0x0FEEDFAC;
constexpr int CD_MAX_SOURCES = 32;
constexpr int CD_BUFFERS_START = 64;
constexpr int CD_BUFFERS_INCREMENT = 16;

// Posted when a start fails while no OpenAL context is current.
extern const char* const kCDN_BadAlContext;

// What can be muted and turned off as one.
class CDAudioInterruptProtocol {
 public:
  virtual ~CDAudioInterruptProtocol() = default;
  virtual bool mute() const = 0;
  virtual void setMute(bool mute) = 0;
  virtual bool enabled() const = 0;
  virtual void setEnabled(bool enabled) = 0;
};

class CDAudioTransportProtocol {
 public:
  virtual ~CDAudioTransportProtocol() = default;
  virtual bool play() = 0;
  virtual bool pause() = 0;
  virtual bool stop() = 0;
  virtual bool rewind() = 0;
};

struct CDBufferLoadRequest;
class CDSoundSource;

class CDSoundEngine : public gx::Ref, public CDAudioInterruptProtocol {
 public:
  // The rate asked of the platform's mixer before the device opens (an extension OpenAL on
  // this system lacks: then only remembered).
  static void setMixerSampleRate(float sampleRate);

  // Opens (or joins) the shared device and makes the sources and one group of them all.
  // When OpenAL cannot be set up the engine stays inert: `functioning` is false.
  CDSoundEngine();
  ~CDSoundEngine() override;

  // --- buffers -------------------------------------------------------------------------------
  // Decodes the file and loads it into the buffer id (the file loading's side).
  bool loadBuffer(int soundId, const std::string& filePath);
  // Copies PCM into the buffer id, growing the table when the id is beyond it. Null data
  // marks the slot failed. Any thread.
  bool loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq);
  // Loads the requests on a thread of its own; progress and "kCDN_AsynchLoadComplete" follow.
  void loadBuffersAsynchronously(std::vector<CDBufferLoadRequest> loadRequests);
  bool unloadBuffer(int soundId);
  bool validateBufferId(int soundId);
  float bufferDurationInSeconds(int soundId);
  ALsizei bufferSizeInBytes(int soundId);
  ALsizei bufferFrequencyInHertz(int soundId);
  int bufferTotal() const { return bufferTotal_; }

  // --- source groups -------------------------------------------------------------------------
  // Replaces the groups (stopping every sound); the sizes must not add up to more than
  // `sourceTotal`.
  bool defineSourceGroups(const std::vector<int>& sizes);
  int sourceGroupTotal() const { return static_cast<int>(sourceGroups_.size()); }
  void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
  // True stops the group's sounds and refuses plays in it until set back to false.
  void setSourceGroupEnabled(int sourceGroupId, bool enabled);
  bool sourceGroupEnabled(int sourceGroupId) const;
  void stopSourceGroup(int sourceGroupId);

  // --- sounds --------------------------------------------------------------------------------
  // The source name the sound plays on, or CD_PLAY_REFUSED / CD_NO_FREE_SOURCE.
  ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
  // By source name; names of sources that are not this engine's are ignored.
  void stopSound(ALuint sourceId);
  void pauseSound(ALuint sourceId);
  void resumeSound(ALuint sourceId);
  void stopAllSounds();
  void pauseAllSounds();
  void resumeAllSounds();

  // A source of the group, locked for the caller and attached to the buffer; autoreleased.
  // Null when none can be taken.
  CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

  // --- levels --------------------------------------------------------------------------------
  float masterGain() const;
  void setMasterGain(float gain);
  bool mute() const override { return mute_; }
  void setMute(bool mute) override;
  bool enabled() const override { return enabled_; }
  void setEnabled(bool enabled) override;

  ALCcontext* openALContext() const { return context_; }
  ALenum lastErrorCode() const { return lastErrorCode_; }
  bool functioning() const { return functioning_; }
  float asynchLoadProgress() const { return asynchLoadProgress_; }
  // Virtual so that an observer can follow the loader's steps.
  virtual void setAsynchLoadProgress(float progress) { asynchLoadProgress_ = progress; }
  bool getGainWorks() const { return getGainWorks_; }
  int sourceTotal() const { return sourceTotal_; }

 private:
  friend class CDSoundSource;

  struct BufferInfo {
    ALuint bufferId = 0;
    int bufferState = 0;  // 0 empty, 1 loaded, 2 failed
    ALenum format = 0;
    ALsizei sizeInBytes = 0;
    ALsizei frequencyInHertz = 0;
  };
  // What a play last set on a source, so that the next play of the same sound sets only
  // what changed: every OpenAL call takes the library's locks.
  struct PlayProperties {
    float pitch = 0.0f;
    float pan = 0.0f;
    float gain = 0.0f;
    bool loop = false;
    bool operator==(const PlayProperties& other) const {
      return pitch == other.pitch && pan == other.pan && gain == other.gain && loop == other.loop;
    }
  };
  struct SourceInfo {
    bool usable = false;
    ALuint sourceId = 0;
    ALuint attachedBufferId = 0;  // the buffer this engine last attached, 0 for none
    // True while the source holds `attachedBufferId` and `lastPlay` as the last play set
    // them; a source object (which may change anything) or an unload clears it.
    bool playStateKnown = false;
    PlayProperties lastPlay;
  };
  struct SourceGroup {
    int startIndex = 0;    // where the next search begins
    int currentIndex = 0;  // the search cursor
    bool enabled = false;  // true refuses plays (see setSourceGroupEnabled)
    bool nonInterruptible = false;
    std::vector<int> sourceStatuses;  // source index << 1, bit 0 set while locked
  };

  bool initOpenAL();
  void generateBuffers(int startIndex, int endIndex);
  void generateSources();
  void testGetGain();
  bool resizeBuffers(int increment);
  bool unloadBufferLocked(int soundId);
  bool validateBufferIdLocked(int soundId) const;
  bool setUpSourceGroups(const std::vector<int>& sizes);
  int getSourceIndexForSourceGroup(int sourceGroupId);
  void lockSource(int sourceIndex, bool lock);
  int sourceIndexOf(ALuint sourceId) const;
  void setPlayProperties(SourceInfo& source, ALuint buffer, const PlayProperties& properties);
  bool soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);
  void soundSourcePreRelease(CDSoundSource* soundSource);

  std::vector<BufferInfo> buffers_;                 // by buffer id; under bufferLoadMutex_
  std::array<SourceInfo, CD_MAX_SOURCES> sources_;  // by source index
  std::vector<SourceGroup> sourceGroups_;
  std::shared_ptr<host::AudioDevice> device_;  // the shared device, held while the engine lives
  ALCcontext* context_ = nullptr;              // the shared context; null when OpenAL failed
  float preMuteGain_ = 1.0f;                   // the listener gain to restore on unmute
  mutable std::mutex bufferLoadMutex_;         // guards buffers_ and bufferTotal_
  bool mute_ = false;
  bool enabled_ = true;
  ALenum lastErrorCode_ = AL_NO_ERROR;
  bool functioning_ = false;
  std::atomic<float> asynchLoadProgress_{0.0f};  // written by the loader's thread
  bool getGainWorks_ = false;
  int sourceTotal_ = 0;
  int bufferTotal_ = CD_BUFFERS_START;
  std::vector<std::thread> loaders_;  // asynchronous loads, joined before the engine goes
};

// One source of the engine held for a caller: it is never taken by another sound until this
// object goes.
class CDSoundSource : public gx::Ref, public CDAudioInterruptProtocol, public CDAudioTransportProtocol {
 public:
  CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* engine);
  ~CDSoundSource() override;

  float pitch() const;
  void setPitch(float pitch);
  float gain() const;
  void setGain(float gain);
  float pan() const;
  void setPan(float pan);
  bool looping() const;
  void setLooping(bool looping);
  bool isPlaying() const;
  bool play() override;
  bool pause() override;
  bool stop() override;
  bool rewind() override;
  int soundId() const { return soundId_; }
  void setSoundId(int soundId);
  float durationInSeconds();
  bool mute() const override { return mute_; }
  void setMute(bool mute) override;
  bool enabled() const override { return enabled_; }
  void setEnabled(bool enabled) override;
  ALenum lastError() const { return lastError_; }
  ALuint sourceId() const { return sourceId_; }

 private:
  friend class CDSoundEngine;

  mutable ALenum lastError_ = AL_NO_ERROR;
  ALuint sourceId_;
  int sourceIndex_;
  CDSoundEngine* engine_;  // not retained: the engine outlives its sources
  int soundId_ = -1;       // the buffer id attached
  float preMuteGain_ = 1.0f;
  bool enabled_ = true;
  bool mute_ = false;
};

// Members muted and enabled together; members are retained while they belong.
class CDAudioInterruptTargetGroup : public gx::Ref, public CDAudioInterruptProtocol {
 public:
  CDAudioInterruptTargetGroup();
  ~CDAudioInterruptTargetGroup() override;

  // The member takes the group's mute and enabled values. Members are engine objects
  // (gx::Ref); anything else is refused.
  void addAudioInterruptTarget(CDAudioInterruptProtocol* target);
  void removeAudioInterruptTarget(CDAudioInterruptProtocol* target);
  bool mute() const override { return mute_; }
  void setMute(bool mute) override;
  bool enabled() const override { return enabled_; }
  void setEnabled(bool enabled) override;

 private:
  bool mute_ = false;
  bool enabled_ = true;
  std::vector<CDAudioInterruptProtocol*> children_;  // retained through their gx::Ref
};

}  // namespace ios
}  // namespace SimpleAudio
