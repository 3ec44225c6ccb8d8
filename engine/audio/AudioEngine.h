// The id-based audio interface: every started sound is an instance with an integer id, and
// the engine keeps per instance its file, volume, loop flag, duration and state; per file the
// ids playing it; per named profile a limit on simultaneous instances and a minimum delay
// between starts. Starts beyond the global limit are refused. The OpenAL work is done by
// AudioEngineImpl (audio/ios), made on first use. Everything here runs on the main thread;
// times are read from the host clock, which tests step.
#pragma once

#include <functional>
#include <list>
#include <string>
#include <unordered_map>

#include "base/ScriptHeldObject.h"

namespace gx::experimental {

class AudioEngineImpl;

// A play profile. maxInstances 0 is no limit; a minDelay not above 0.0001 s is no delay.
// Scripts hold the engine's own profiles as plain userdata, emptied when the engine drops one
// (the default profile at `end`).
class AudioProfile : public ScriptHeldObject {
 public:
  std::string name;
  unsigned int maxInstances = 0;
  double minDelay = 0.0;
};

class AudioEngine {
 public:
  enum class AudioState { ERROR = -1, INITIALIZING = 0, PLAYING = 1, PAUSED = 2 };

  static constexpr int INVALID_AUDIO_ID = -1;
  static constexpr float TIME_UNKNOWN = -1.0f;

  // The profile, the ids started under it (in start order) and the time of the last start.
  // The helper begins with its profile, so a pointer to one is a pointer to the other.
  class ProfileHelper {
   public:
    AudioProfile profile;
    std::list<int> audioIDs;
    double lastPlayTime = 0.0;
  };

  // One live instance.
  struct AudioInfo {
    const std::string* filePath = nullptr;  // the key of _audioPathIDMap: the file as given
    ProfileHelper* profileHelper = nullptr;  // the helper it counts against, or null
    float volume = 1.0f;
    bool loop = false;
    float duration = TIME_UNKNOWN;
    AudioState state = AudioState::INITIALIZING;
  };

  static bool lazyInit();
  // Forgets every instance, destroys the implementation and the default profile; named
  // profiles stay, and ids start again at 0.
  static void end();

  static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                    const AudioProfile* profile = nullptr);
  static void setLoop(int audioID, bool loop);
  static bool isLoop(int audioID);
  static void setVolume(int audioID, float volume);
  static float getVolume(int audioID);
  static void pause(int audioID);
  static void pauseAll();
  static void resume(int audioID);
  static void resumeAll();
  static void stop(int audioID);
  static void stopAll();
  static bool setCurrentTime(int audioID, float time);
  static float getCurrentTime(int audioID);
  static float getDuration(int audioID);
  static AudioState getState(int audioID);
  static void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
  static int getMaxAudioInstance() { return _maxInstances; }
  // Accepts 1..32.
  static bool setMaxAudioInstance(int maxInstances);
  static void uncache(const std::string& filePath);
  static void uncacheAll();
  static AudioProfile* getProfile(int audioID);
  static AudioProfile* getProfile(const std::string& profileName);
  // Made (all zero) on the first call; it limits starts without a profile from then on.
  static AudioProfile* getDefaultProfile();

  // For tests and tools: the implementation, when one exists.
  static AudioEngineImpl* getImpl() { return _audioEngineImpl; }

 protected:
  // Forgets an instance; the implementation calls it when one ends.
  static void remove(int audioID);
  static bool switchState(int audioID, AudioState from, AudioState to);
  static void switchAll(AudioState from, AudioState to);

  static std::unordered_map<int, AudioInfo> _audioIDInfoMap;
  static std::unordered_map<std::string, std::list<int>> _audioPathIDMap;
  static std::unordered_map<std::string, ProfileHelper> _audioPathProfileHelperMap;
  static int _maxInstances;
  static ProfileHelper* _defaultProfileHelper;
  static AudioEngineImpl* _audioEngineImpl;

  friend class AudioEngineImpl;
};

}  // namespace gx::experimental
