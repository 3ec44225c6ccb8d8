// The shared audio manager: the audio-session set-up, the effects engine and two long-audio
// channels played through the host's file player (channel 0 the background music, channel 1
// a second long source). Its mode decides whether music may play at all (not while another
// program's audio plays, in mode 2); it releases and restores the OpenAL context around
// audio-session interruptions and can follow the application's resign and become-active
// events. `CDLongAudioSource` wraps one file player with the state to pause, resume, rewind,
// mute and disable it. Main thread, except the creation by `initAsynchronously`.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/ios/CDSoundEngine.h"
#include "base/Ref.h"
#include "base/RefPtr.h"
#include "host/AudioSession.h"
#include "host/LongAudioPlayer.h"

namespace gx {
class Scheduler;
}

namespace SimpleAudio {
namespace ios {

// Posted when the shared manager has been created.
extern const char* const kCDN_AudioManagerInitialised;

// The manager's modes.
enum tAudioManagerMode {
  kAMM_FxOnly = 0,                     // effects only, no music
  kAMM_FxPlusMusic = 1,                // effects and music
  kAMM_FxPlusMusicIfNoOtherAudio = 2,  // music unless another program's audio plays
  kAMM_MediaPlayback = 3,
  kAMM_PlayAndRecord = 4,
};

// What the manager does when the application resigns active.
enum tAudioManagerResignBehavior {
  kAMRBDoNothing = 0,
  kAMRBStopPlay = 1,  // stop on resign, bring back what played on become-active
  kAMRBStop = 2,      // stop on resign only
};

class CDLongAudioSource;

class CDLongAudioSourceDelegate {
 public:
  virtual ~CDLongAudioSourceDelegate() = default;
  virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) { (void)audioSource; }
  virtual void cdAudioSourceFileDidChange(CDLongAudioSource* audioSource) { (void)audioSource; }
};

class CDLongAudioSource : public gx::Ref,
                          public CDAudioInterruptProtocol,
                          public host::LongAudioPlayerDelegate {
 public:
  CDLongAudioSource() = default;
  ~CDLongAudioSource() override;

  // Loads a file; the file already loaded is rewound to play from the start instead.
  void load(const std::string& filePath);
  void play();
  void stop();
  void pause();
  void rewind();
  void resume();
  bool isPlaying() const;

  float volume() const { return volume_; }
  void setVolume(float volume);
  bool mute() const override { return mute_; }
  void setMute(bool mute) override;
  bool enabled() const override { return enabled_; }
  void setEnabled(bool enabled) override;
  int numberOfLoops() const { return numberOfLoops_; }
  void setNumberOfLoops(int numberOfLoops);
  host::LongAudioPlayer* audioSourcePlayer() const { return audioSourcePlayer_.get(); }
  const std::string& audioSourceFilePath() const { return audioSourceFilePath_; }
  CDLongAudioSourceDelegate* delegate() const { return delegate_; }
  void setDelegate(CDLongAudioSourceDelegate* delegate) { delegate_ = delegate; }
  bool backgroundMusic() const { return backgroundMusic_; }
  void setBackgroundMusic(bool backgroundMusic) { backgroundMusic_ = backgroundMusic; }
  bool paused() const { return paused_; }
  bool stopped() const { return stopped_; }
  int state() const { return state_; }

  // The file player's notices.
  void audioPlayerDidFinishPlaying(host::LongAudioPlayer& player, bool successfully) override;
  void audioPlayerBeginInterruption(host::LongAudioPlayer& player) override;
  void audioPlayerEndInterruption(host::LongAudioPlayer& player) override;

 private:
  friend class CDAudioManager;

  std::unique_ptr<host::LongAudioPlayer> audioSourcePlayer_;  // null when the file would not open
  std::string audioSourceFilePath_;                           // as given to load
  int numberOfLoops_ = 0;
  float volume_ = 1.0f;                            // used when not muted
  CDLongAudioSourceDelegate* delegate_ = nullptr;  // not retained
  bool mute_ = false;
  bool enabled_ = true;
  bool backgroundMusic_ = false;
  bool paused_ = false;
  bool stopped_ = false;
  bool systemPaused_ = false;         // stopped by the manager at resign (behaviour 1)
  double systemPauseLocation_ = 0.0;  // where the player was then, seconds
  int state_ = 0;                     // 0 nothing loaded yet, 1 a file was loaded
};

class CDAudioManager : public gx::Ref,
                       public CDLongAudioSourceDelegate,
                       public CDAudioInterruptProtocol,
                       public host::AudioSessionDelegate {
 public:
  // The shared manager, created on the first call (in mode 2 unless configured).
  static CDAudioManager* sharedManager();
  // 0 not created, 1 being created asynchronously, 2 created.
  static int sharedManagerState();
  // The shared manager when it exists, without creating it.
  static CDAudioManager* existingManager();
  static void configure(int mode);
  // Creates the shared manager on a thread of its own, once.
  static void initAsynchronously(int mode);
  // Releases the shared manager.
  static void end();

  void setMode(int mode);
  int mode() const { return mode_; }
  bool isOtherAudioPlaying() const;
  bool isDeviceMuted() const;
  bool audioSessionSetActive(bool active);
  bool audioSessionSetCategory(const std::string& category);
  const std::string& audioSessionCategory() const { return audioSessionCategory_; }
  // Channels 0 and 1 only; null for any other.
  CDLongAudioSource* audioSourceForChannel(int channel);
  CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);
  CDLongAudioSource* backgroundMusic() const { return backgroundMusic_; }
  CDSoundEngine* soundEngine() const { return soundEngine_; }
  bool willPlayBackgroundMusic() const { return willPlayBackgroundMusic_; }

  void preloadBackgroundMusic(const std::string& filePath);
  void playBackgroundMusic(const std::string& filePath, bool loop);
  void stopBackgroundMusic();
  void pauseBackgroundMusic();
  void resumeBackgroundMusic();
  void rewindBackgroundMusic();
  bool isBackgroundMusicPlaying() const;
  // `selector` runs when the music ends (the listener is not retained).
  void setBackgroundMusicCompletionListener(gx::Ref* listener, void (gx::Ref::*selector)());

  bool mute() const override { return mute_; }
  void setMute(bool mute) override;
  bool enabled() const override { return enabled_; }
  void setEnabled(bool enabled) override;

  void setResignBehavior(int resignBehavior, bool autoHandle);
  void applicationWillResignActive();
  void applicationDidBecomeActive();
  void applicationWillTerminate();

  void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) override;
  void beginInterruption() override { audioSessionInterrupted(); }
  void endInterruption() override { audioSessionResumed(); }
  void audioSessionInterrupted();
  void audioSessionResumed();
  void badAlContextHandler();
  bool audioSessionActive() const { return audioSessionActive_; }
  // Activation tries left after a failed one following an interruption.
  int activationRetriesLeft() const { return activationRetriesLeft_; }

 private:
  // Creates the manager when there is none; a thread of ours hands the notice to the main one.
  static CDAudioManager* sharedManagerCreating(bool onMainThread);
  explicit CDAudioManager(int mode);
  ~CDAudioManager() override;
  void retrySessionActivation(float dt);
  // Moves the retries to the director's current scheduler when it changed.
  void followCurrentScheduler();

  gx::RefPtr<CDSoundEngine> soundEngine_;
  CDLongAudioSource* backgroundMusic_ = nullptr;  // channel 0, which the channels hold
  std::vector<gx::RefPtr<CDLongAudioSource>> audioSourceChannels_;
  std::string audioSessionCategory_;
  int mode_ = kAMM_FxPlusMusicIfNoOtherAudio;
  void (gx::Ref::*backgroundMusicCompletionSelector_)() = nullptr;
  gx::Ref* backgroundMusicCompletionListener_ = nullptr;  // not retained
  bool willPlayBackgroundMusic_ = false;
  bool mute_ = false;
  bool resigned_ = false;
  bool interrupted_ = false;
  bool audioSessionActive_ = false;
  bool enabled_ = true;
  bool isObservingAppEvents_ = false;
  int resignBehavior_ = kAMRBDoNothing;
  int activationRetriesLeft_ = 0;
  gx::RefPtr<gx::Scheduler> retryScheduler_;  // where the activation retries run
};

}  // namespace ios
}  // namespace SimpleAudio
