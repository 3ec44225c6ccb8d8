/*
 * Keeps the one shared audio manager, which owns the sound engine and two long audio sources, the
 * first of them for background music. The chosen mode decides the session category and whether
 * music may start, and it is applied again when the application comes back to the front.
 * Interruptions switch off the session and detach the OpenAL context; their end restores both,
 * with timed retries if the session refuses. Only the creation and release of the shared instance
 * are under the lock; the manager's own methods take none. Each source keeps its volume, mute and
 * loop settings itself, so they carry over to the player of the next file.
 */
#include "audio/ios/CDAudioManager.h"

#include <mutex>
#include <thread>
#include <utility>

#include <AL/al.h>
#include <AL/alc.h>

#include "audio/ios/CDOpenALSupport.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "host/NotificationCenter.h"
#include "host/RunLoop.h"

namespace SimpleAudio {
namespace ios {

const char* const kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";

namespace {

// Tries of the session's activation after an interruption, and the time between them.
constexpr unsigned int kActivationRetries = 10;
// The first retry comes after one interval, so ten of them end about 5 seconds after the failed
// activation.
constexpr float kActivationRetryInterval = 0.5f;

// The class-level state of the shared manager, under one lock: creation may run on the
// asynchronous initialiser's thread while the main thread asks for the manager.
struct SharedManager {
  std::mutex mutex;
  gx::RefPtr<CDAudioManager> instance;
  int configuredMode = kAMM_FxPlusMusicIfNoOtherAudio;
  bool configured = false;
  int state = 0;            // 0 not created, 1 being created asynchronously, 2 created
  std::thread initialiser;  // the asynchronous creation, joined by end
};

// Never destroyed: an application object of static storage ends the manager at exit.
SharedManager& shared() {
  // The language makes this initialisation happen once even if two threads arrive together.
  static auto* manager = new SharedManager();
  return *manager;
}

struct ModeSettings {
  const char* category;
  bool musicAllowed;
};

// The session category and whether music may play, per mode; mode 2 (and any unknown mode)
// depends on other programs' audio.
ModeSettings settingsForMode(int mode, bool otherAudioPlaying) {
  switch (mode) {
    case kAMM_FxOnly:
      return {host::kAudioSessionCategoryAmbient, false};
    case kAMM_FxPlusMusic:
      return {host::kAudioSessionCategorySoloAmbient, true};
    case kAMM_MediaPlayback:
      return {host::kAudioSessionCategoryPlayback, true};
    case kAMM_PlayAndRecord:
      return {host::kAudioSessionCategoryPlayAndRecord, true};
    default:
      // Ambient sound mixes with other programs' audio, so music is held back there; solo ambient
      // silences the others and leaves room for it.
      return otherAudioPlaying ? ModeSettings{host::kAudioSessionCategoryAmbient, false}
                               : ModeSettings{host::kAudioSessionCategorySoloAmbient, true};
  }
}

}  // namespace

// =============================================================================================
// The shared manager
// =============================================================================================

CDAudioManager* CDAudioManager::sharedManager() {
  return sharedManagerCreating(true);
}

CDAudioManager* CDAudioManager::sharedManagerCreating(bool onMainThread) {
  CDAudioManager* manager = nullptr;
  bool created = false;
  {
    // The constructor runs under this lock, so a second caller waits and gets the same instance.
    // Nothing the constructor reaches may ask for the shared manager, because the mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(shared().mutex);
    if (shared().instance == nullptr) {
      const int mode = shared().configured ? shared().configuredMode : kAMM_FxPlusMusicIfNoOtherAudio;
      shared().instance = gx::RefPtr<CDAudioManager>::adopt(new CDAudioManager(mode));
      shared().state = 2;
      created = true;
    }
    manager = shared().instance;
  }
  // Posted after the lock is released, so an observer may call sharedManager. From the
  // initialiser's thread it goes through the run loop, which makes the observers run on the main
  // thread.
  if (created) {
    if (onMainThread) {
      host::NotificationCenter::defaultCenter().post(kCDN_AudioManagerInitialised);
    } else {
      host::RunLoop::main().postToFrame(
          [] { host::NotificationCenter::defaultCenter().post(kCDN_AudioManagerInitialised); });
    }
  }
  return manager;
}

int CDAudioManager::sharedManagerState() {
  // A call made while the constructor runs waits for the lock and then reads 2, so 1 is seen only
  // before the creating thread has taken the lock.
  std::lock_guard<std::mutex> lock(shared().mutex);
  return shared().state;
}

CDAudioManager* CDAudioManager::existingManager() {
  // Gives null instead of creating a manager, for callers that must not bring one to life.
  std::lock_guard<std::mutex> lock(shared().mutex);
  return shared().instance;
}

void CDAudioManager::configure(int mode) {
  std::lock_guard<std::mutex> lock(shared().mutex);
  // Read only when a manager is created; one that exists keeps its mode until setMode is called.
  shared().configuredMode = mode;
  shared().configured = true;
}

void CDAudioManager::initAsynchronously(int mode) {
  std::lock_guard<std::mutex> lock(shared().mutex);
  // Once a creation has begun or finished, the call is ignored along with its mode.
  if (shared().state != 0) return;
  shared().state = 1;
  shared().configuredMode = mode;
  shared().configured = true;
  // Assigning to a std::thread that is still joinable would end the program.
  if (shared().initialiser.joinable()) shared().initialiser.join();
  // The new thread waits for the lock until this function returns. If sharedManager gets there
  // first, the thread finds the instance and creates nothing.
  shared().initialiser = std::thread([] { sharedManagerCreating(false); });
}

void CDAudioManager::end() {
  std::thread initialiser;
  gx::RefPtr<CDAudioManager> manager;  // let go of outside the lock
  {
    std::lock_guard<std::mutex> lock(shared().mutex);
    initialiser = std::move(shared().initialiser);
  }
  // Joined without the lock, because the initialiser needs that lock to finish. Joining before the
  // instance is taken also means that a manager still being created is released here too.
  if (initialiser.joinable()) initialiser.join();
  {
    std::lock_guard<std::mutex> lock(shared().mutex);
    manager = std::move(shared().instance);
    // A later call may create a manager again; it uses the mode configured last, since that
    // setting is kept.
    shared().state = 0;
  }
}

// =============================================================================================
// Life
// =============================================================================================

CDAudioManager::CDAudioManager(int mode) {
  host::AudioSession::shared().setDelegate(this);
  mode_ = mode;
  // Runs before the sound engine and the channels exist, so setMode must not use them.
  setMode(mode);
  soundEngine_ = gx::RefPtr<CDSoundEngine>::adopt(new CDSoundEngine());
  // The order matters: the music source is pushed first and so becomes channel 0, which
  // backgroundMusic_ takes below.
  for (bool isBackgroundMusic : {true, false}) {
    auto source = gx::RefPtr<CDLongAudioSource>::adopt(new CDLongAudioSource());
    source->setBackgroundMusic(isBackgroundMusic);
    audioSourceChannels_.push_back(std::move(source));
  }
  backgroundMusic_ = audioSourceChannels_[0];
  // Only the music source reports to the manager, so the completion listener is not told when
  // channel 1 ends.
  backgroundMusic_->setDelegate(this);
  host::NotificationCenter::defaultCenter().addObserver(this, kCDN_BadAlContext,
                                                        [this] { badAlContextHandler(); });
}

CDAudioManager::~CDAudioManager() {
  stopBackgroundMusic();
  // The scheduler holds a pointer to this object, so a pending retry must go before the object
  // does.
  if (retryScheduler_ != nullptr) {
    retryScheduler_->unschedule(GX_SCHEDULE_SELECTOR(CDAudioManager::retrySessionActivation), this);
  }
  soundEngine_.reset();
  host::NotificationCenter::defaultCenter().removeObserver(this);
  audioSessionSetActive(false);
  backgroundMusic_ = nullptr;
  audioSourceChannels_.clear();
  // Cleared only if it is still this manager, so a delegate set since then stays in place.
  if (host::AudioSession::shared().delegate() == this) host::AudioSession::shared().setDelegate(nullptr);
}

// =============================================================================================
// Session
// =============================================================================================

void CDAudioManager::setMode(int mode) {
  // Keeps the mode that was asked for, not its outcome, so that applying it again can decide
  // afresh whether other audio is playing.
  mode_ = mode;
  const bool otherAudio =
      (mode < kAMM_FxOnly || mode > kAMM_PlayAndRecord || mode == kAMM_FxPlusMusicIfNoOtherAudio) &&
      isOtherAudioPlaying();
  const ModeSettings settings = settingsForMode(mode, otherAudio);
  audioSessionCategory_ = settings.category;
  // Only gates later starts and resumes; music that is already playing is not stopped here.
  willPlayBackgroundMusic_ = settings.musicAllowed;
  audioSessionSetCategory(audioSessionCategory_);
}

bool CDAudioManager::isOtherAudioPlaying() const {
  return host::AudioSession::shared().isOtherAudioPlaying();
}

bool CDAudioManager::isDeviceMuted() const {
  return host::AudioSession::shared().audioRoute().empty();
}

bool CDAudioManager::audioSessionSetActive(bool active) {
  if (!host::AudioSession::shared().setActive(active)) return false;
  // Changed only on success, so after a refusal the field still tells the last state that was
  // reached.
  audioSessionActive_ = active;
  return true;
}

bool CDAudioManager::audioSessionSetCategory(const std::string& category) {
  return host::AudioSession::shared().setCategory(category);
}

// =============================================================================================
// Channels and background music
// =============================================================================================

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) {
  // The range matches the two sources made by the constructor: 0 for music and 1 for the other.
  if (channel < 0 || channel > 1) return nullptr;
  return audioSourceChannels_[static_cast<size_t>(channel)];
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
  CDLongAudioSource* source = audioSourceForChannel(channel);
  if (source != nullptr) source->load(filePath);
  return source;
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath) {
  backgroundMusic_->load(filePath);
}

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
  backgroundMusic_->load(filePath);
  // -1 repeats without end, 0 plays once. The file is loaded and its loops set even when the mode
  // or mute prevents the play below.
  backgroundMusic_->setNumberOfLoops(loop ? -1 : 0);
  if (willPlayBackgroundMusic_ && !mute_) backgroundMusic_->play();
}

void CDAudioManager::stopBackgroundMusic() {
  backgroundMusic_->stop();
}

void CDAudioManager::pauseBackgroundMusic() {
  backgroundMusic_->pause();
}

void CDAudioManager::resumeBackgroundMusic() {
  if (!willPlayBackgroundMusic_ || mute_) return;
  // Acts only after a pause: stop clears the paused flag, so stopped music stays stopped.
  if (backgroundMusic_->paused()) backgroundMusic_->resume();
}

void CDAudioManager::rewindBackgroundMusic() {
  backgroundMusic_->rewind();
}

bool CDAudioManager::isBackgroundMusicPlaying() const {
  return backgroundMusic_->isPlaying();
}

void CDAudioManager::setBackgroundMusicCompletionListener(gx::Ref* listener, void (gx::Ref::*selector)()) {
  // There is one listener at a time, and a null listener or selector turns the callback off.
  backgroundMusicCompletionListener_ = listener;
  backgroundMusicCompletionSelector_ = selector;
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource* /*audioSource*/) {
  if (backgroundMusicCompletionSelector_ != nullptr && backgroundMusicCompletionListener_ != nullptr)
    (backgroundMusicCompletionListener_->*backgroundMusicCompletionSelector_)();
}

void CDAudioManager::setMute(bool mute) {
  if (mute == mute_) return;
  mute_ = mute;
  soundEngine_->setMute(mute);
  // The sources are muted by volume alone, so a playing file runs on silently and its position
  // keeps moving.
  for (CDLongAudioSource* source : audioSourceChannels_) source->setMute(mute);
}

void CDAudioManager::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  soundEngine_->setEnabled(enabled);
  for (CDLongAudioSource* source : audioSourceChannels_) source->setEnabled(enabled);
}

// =============================================================================================
// Application events
// =============================================================================================

void CDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle) {
  resignBehavior_ = resignBehavior;
  // The behaviour can be changed at any time, but the observers are added once. A later call with
  // autoHandle false does not remove them.
  if (!autoHandle || isObservingAppEvents_) return;
  host::NotificationCenter& center = host::NotificationCenter::defaultCenter();
  center.addObserver(this, host::kApplicationWillResignActiveNotification,
                     [this] { applicationWillResignActive(); });
  center.addObserver(this, host::kApplicationDidBecomeActiveNotification,
                     [this] { applicationDidBecomeActive(); });
  center.addObserver(this, host::kApplicationWillTerminateNotification,
                     [this] { applicationWillTerminate(); });
  isObservingAppEvents_ = true;
}

void CDAudioManager::applicationWillResignActive() {
  resigned_ = true;
  // Holds only while the application is inactive; setMode puts the mode's own category back on
  // return.
  audioSessionSetCategory(host::kAudioSessionCategoryAmbient);
  if (resignBehavior_ == kAMRBStop) {
    for (CDLongAudioSource* source : audioSourceChannels_) source->stop();
  } else if (resignBehavior_ == kAMRBStopPlay) {
    for (CDLongAudioSource* source : audioSourceChannels_) {
      // Both the flag and the position must be read before stop, after which the source no longer
      // counts as playing. A true flag also proves that the player exists, because isPlaying tests
      // for it.
      source->systemPaused_ = source->isPlaying();
      if (source->systemPaused_) source->systemPauseLocation_ = source->audioSourcePlayer()->currentTime();
      source->stop();
    }
  }
}

void CDAudioManager::applicationDidBecomeActive() {
  // Ignores an activation that no resignation came before, such as the one at launch.
  if (!resigned_) return;
  resigned_ = false;
  // Decides again whether music is allowed. If another program began to play meanwhile,
  // kAMM_FxPlusMusicIfNoOtherAudio now forbids it and the test below restarts nothing.
  setMode(mode_);
  if (resignBehavior_ != kAMRBStopPlay || !willPlayBackgroundMusic_) return;
  // Brought back where each source was stopped.
  for (CDLongAudioSource* source : audioSourceChannels_) {
    if (!source->systemPaused_) continue;
    if (source->audioSourcePlayer() != nullptr)
      source->audioSourcePlayer()->setCurrentTime(source->systemPauseLocation_);
    source->play();
    // play clears this flag as well, except on a disabled source, where it returns first.
    source->systemPaused_ = false;
  }
}

void CDAudioManager::applicationWillTerminate() {
  stopBackgroundMusic();
}

// =============================================================================================
// Interruptions
// =============================================================================================

void CDAudioManager::audioSessionInterrupted() {
  // A repeated notice changes nothing; audioSessionResumed has the matching test, so the two work
  // as a pair.
  if (interrupted_) return;
  interrupted_ = true;
  audioSessionSetActive(false);
  if (alcGetCurrentContext() != nullptr) {
    // The pending error is cleared while there is still a context to read it from.
    alGetError();
    alcMakeContextCurrent(nullptr);
  }
}

void CDAudioManager::audioSessionResumed() {
  if (!interrupted_) return;
  interrupted_ = false;
  // A failed activation is tried again on the scheduler, never by sleeping on the main
  // thread: the frame goes on meanwhile.
  if (!audioSessionSetActive(true)) {
    activationRetriesLeft_ = kActivationRetries;
    // Must come before schedule, since it is what sets retryScheduler_.
    followCurrentScheduler();
    // The count given is of repeats after the first run: 9 repeats make the 10 tries that
    // activationRetriesLeft_ counts down.
    retryScheduler_->schedule(GX_SCHEDULE_SELECTOR(CDAudioManager::retrySessionActivation), this,
                              kActivationRetryInterval, kActivationRetries - 1, kActivationRetryInterval,
                              false);
  }
  // The context is restored even if the session is not active yet, but one that is already current
  // is left alone.
  if (alcGetCurrentContext() == nullptr) {
    alcMakeContextCurrent(soundEngine_->openALContext());
    alGetError();
  }
}

// The retries run on the director's scheduler of the moment they begin: a script may have
// replaced the one an earlier interruption used, which then runs no more frames. Retries still
// pending there are taken off it.
void CDAudioManager::followCurrentScheduler() {
  gx::Scheduler* current = gx::Director::getInstance()->getScheduler();
  if (current == retryScheduler_) return;
  if (retryScheduler_ != nullptr) {
    // Only one scheduler is remembered, so a retry left on the old one would be out of the
    // destructor's reach.
    retryScheduler_->unschedule(GX_SCHEDULE_SELECTOR(CDAudioManager::retrySessionActivation), this);
  }
  retryScheduler_ = current;
}

void CDAudioManager::retrySessionActivation(float /*dt*/) {
  // Ten failures count down from 10 to 0 and the last call takes itself off the scheduler. A
  // success on the third try sets the remaining 7 to 0 and ends the retries in the same call.
  if (activationRetriesLeft_ > 0) {
    --activationRetriesLeft_;
    if (audioSessionSetActive(true)) activationRetriesLeft_ = 0;
  }
  if (activationRetriesLeft_ == 0)
    retryScheduler_->unschedule(GX_SCHEDULE_SELECTOR(CDAudioManager::retrySessionActivation), this);
}

void CDAudioManager::badAlContextHandler() {
  // Both tests are needed: without a recorded interruption audioSessionResumed would return at
  // once, and a context that is still current needs no repair.
  if (interrupted_ && alcGetCurrentContext() == nullptr) {
    // The session ended its interruption without telling: bring the context back.
    interrupted_ = true;
    audioSessionResumed();
  }
}

// =============================================================================================
// CDLongAudioSource
// =============================================================================================

CDLongAudioSource::~CDLongAudioSource() = default;

void CDLongAudioSource::load(const std::string& filePath) {
  // Loading the same path again keeps the player and starts it from the beginning, since rewind
  // also plays.
  if (state_ != 0 && filePath == audioSourceFilePath_) {
    pause();
    rewind();
  } else {
    // The old player goes first, so the source never holds two, and a file that cannot be opened
    // leaves none.
    audioSourcePlayer_.reset();
    audioSourceFilePath_ = filePath;
    audioSourcePlayer_ = host::LongAudioPlayer::create(CDUtilities::fullPathFromRelativePath(filePath));
    if (audioSourcePlayer_) {
      audioSourcePlayer_->prepareToPlay();
      audioSourcePlayer_->setDelegate(this);
      // Told only of a new file that opened, not of a reload of the same path.
      if (delegate_ != nullptr) delegate_->cdAudioSourceFileDidChange(this);
    }
  }
  if (audioSourcePlayer_) {
    // A muted source stays silent with its new file.
    audioSourcePlayer_->setVolume(mute_ ? 0.0f : volume_);
    audioSourcePlayer_->setNumberOfLoops(numberOfLoops_);
  }
  // Set even when no player could be made, which is why the other methods test the pointer as
  // well.
  state_ = 1;
}

void CDLongAudioSource::play() {
  // A disabled source ignores the call and keeps its flags as they were.
  if (!enabled_) return;
  systemPaused_ = false;
  paused_ = false;
  stopped_ = false;
  if (audioSourcePlayer_) audioSourcePlayer_->play();
}

void CDLongAudioSource::stop() {
  paused_ = false;
  // Blocks resume until play or rewind clears it, so a stopped source is not started by mistake
  // for a paused one.
  stopped_ = true;
  if (audioSourcePlayer_) audioSourcePlayer_->stop();
}

void CDLongAudioSource::pause() {
  paused_ = true;
  if (audioSourcePlayer_) audioSourcePlayer_->pause();
}

void CDLongAudioSource::rewind() {
  paused_ = false;
  if (audioSourcePlayer_) {
    audioSourcePlayer_->setCurrentTime(0);
    // Going back to the start also starts the sound: a source paused at 30 s plays on from 0.
    audioSourcePlayer_->play();
  }
  stopped_ = false;
}

void CDLongAudioSource::resume() {
  if (stopped_) return;
  paused_ = false;
  if (audioSourcePlayer_) audioSourcePlayer_->play();
}

bool CDLongAudioSource::isPlaying() const {
  return state_ != 0 && audioSourcePlayer_ && audioSourcePlayer_->isPlaying();
}

void CDLongAudioSource::setVolume(float volume) {
  volume_ = volume;
  // While muted the value is only stored: 0.5 set now leaves the player at 0 until setMute(false)
  // applies it.
  if (state_ != 0 && !mute_ && audioSourcePlayer_) audioSourcePlayer_->setVolume(volume);
}

void CDLongAudioSource::setMute(bool mute) {
  if (mute == mute_) return;
  if (audioSourcePlayer_) audioSourcePlayer_->setVolume(mute ? 0.0f : volume_);
  mute_ = mute;
}

void CDLongAudioSource::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Enabling starts nothing; the source waits for the next play. Disabling, below, halts the
  // player at its beginning and clears both flags.
  if (enabled) return;
  if (audioSourcePlayer_) {
    audioSourcePlayer_->pause();
    audioSourcePlayer_->setCurrentTime(0);
  }
  paused_ = false;
  stopped_ = false;
}

void CDLongAudioSource::setNumberOfLoops(int numberOfLoops) {
  if (audioSourcePlayer_) audioSourcePlayer_->setNumberOfLoops(numberOfLoops);
  // Stored as well as applied, so load can give it to the next file's player.
  numberOfLoops_ = numberOfLoops;
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(host::LongAudioPlayer& /*player*/,
                                                    bool /*successfully*/) {
  // For the music source this leads to the manager's cdAudioSourceDidFinishPlaying and on to the
  // game's listener.
  if (delegate_ != nullptr) delegate_->cdAudioSourceDidFinishPlaying(this);
}

void CDLongAudioSource::audioPlayerBeginInterruption(host::LongAudioPlayer& /*player*/) {}

void CDLongAudioSource::audioPlayerEndInterruption(host::LongAudioPlayer& player) {
  // Asks for the existing manager, so that the end of an interruption never creates one.
  CDAudioManager* manager = CDAudioManager::existingManager();
  // Music stays silent if the mode forbids it; other sources, or music without a manager, play on.
  if (backgroundMusic_ && manager != nullptr && !manager->willPlayBackgroundMusic()) return;
  player.play();
}

}  // namespace ios
}  // namespace SimpleAudio
