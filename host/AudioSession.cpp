/*
 * Keeps a simulated audio session in one shared object whose fields are guarded by a single mutex,
 * so that getters and setters may be called from different threads. Activation requests are
 * counted and can be made to fail a set number of times. An interruption changes the state under
 * the lock, then tells the delegate and finally posts a notification. The two interruption calls
 * work as a pair: a repeated begin, or an end without a begin, returns early.
 */
#include "host/AudioSession.h"

#include "host/NotificationCenter.h"

namespace host {

const char* const kAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
const char* const kAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
const char* const kAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
const char* const kAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";
const char* const kAudioSessionInterruptionBeganNotification = "AudioSessionInterruptionBegan";
const char* const kAudioSessionInterruptionEndedNotification = "AudioSessionInterruptionEnded";

// Never destroyed: an audio manager ended by an object of static storage reaches it at exit.
AudioSession& AudioSession::shared() {
  static auto* session = new AudioSession();
  return *session;
}

void AudioSession::setDelegate(AudioSessionDelegate* delegate) {
  const std::lock_guard<std::mutex> lock(mutex_);
  delegate_ = delegate;
}
AudioSessionDelegate* AudioSession::delegate() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return delegate_;
}
std::string AudioSession::category() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return category_;
}
bool AudioSession::isActive() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return active_;
}
bool AudioSession::isOtherAudioPlaying() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return otherAudioPlaying_;
}
std::string AudioSession::audioRoute() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return audioRoute_;
}
void AudioSession::setOtherAudioPlaying(bool playing) {
  const std::lock_guard<std::mutex> lock(mutex_);
  otherAudioPlaying_ = playing;
}
void AudioSession::setAudioRoute(const std::string& route) {
  const std::lock_guard<std::mutex> lock(mutex_);
  audioRoute_ = route;
}
// Replaces what is left of an earlier count rather than adding to it; zero lets activations
// succeed again.
void AudioSession::failNextActivations(int count) {
  const std::lock_guard<std::mutex> lock(mutex_);
  failingActivations_ = count;
}
int AudioSession::activationAttempts() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return activationAttempts_;
}
bool AudioSession::isInterrupted() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return interrupted_;
}

// Compares the text, not the pointer, so a caller may pass its own copy of the name. An unknown
// name leaves the current category in place.
bool AudioSession::setCategory(const std::string& category) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const char* known : {kAudioSessionCategoryAmbient, kAudioSessionCategorySoloAmbient,
                            kAudioSessionCategoryPlayback, kAudioSessionCategoryPlayAndRecord}) {
    if (category == known) {
      category_ = category;
      return true;
    }
  }
  return false;
}

// After failNextActivations(2), two calls with true return false and the third succeeds, leaving
// activationAttempts at 3. A failed activation leaves active_ as it was, and a deactivation
// neither counts nor uses up a failure.
bool AudioSession::setActive(bool active) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (active) {
    ++activationAttempts_;
    if (failingActivations_ > 0) {
      --failingActivations_;
      return false;
    }
  }
  active_ = active;
  return true;
}

// The delegate and the players are told outside the lock: they call back into the session.
void AudioSession::beginInterruption() {
  AudioSessionDelegate* delegate = nullptr;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (interrupted_) return;
    interrupted_ = true;
    active_ = false;
    // Copied under the lock because setDelegate may run on another thread once it is released.
    delegate = delegate_;
  }
  if (delegate != nullptr) delegate->beginInterruption();
  NotificationCenter::defaultCenter().post(kAudioSessionInterruptionBeganNotification);
}

void AudioSession::endInterruption() {
  AudioSessionDelegate* delegate = nullptr;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!interrupted_) return;
    // active_ stays false here: the session becomes active again only through setActive(true).
    interrupted_ = false;
    delegate = delegate_;
  }
  if (delegate != nullptr) delegate->endInterruption();
  NotificationCenter::defaultCenter().post(kAudioSessionInterruptionEndedNotification);
}

// Ends an interruption silently, with no call to the delegate and no notification, so a later
// endInterruption does nothing. The values match the field initialisers in the header.
void AudioSession::reset() {
  const std::lock_guard<std::mutex> lock(mutex_);
  category_ = kAudioSessionCategorySoloAmbient;
  active_ = false;
  otherAudioPlaying_ = false;
  audioRoute_ = "Speaker";
  failingActivations_ = 0;
  activationAttempts_ = 0;
  interrupted_ = false;
}

}  // namespace host
