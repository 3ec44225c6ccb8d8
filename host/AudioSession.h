// The audio session, standing in for the platform's: the category the application asks for,
// its activation, whether another program's audio is playing and the audio route, and
// interruptions (a call coming in). Nothing outside the process changes them here: tests set
// the other-audio flag, the route and activation failures, and inject interruptions, which
// reach the session's delegate and, through the notification centre, every music player.
// Any thread (the audio manager may be created on a thread of its own); interruptions are
// injected on the main thread.
#pragma once

#include <mutex>
#include <string>

namespace host {

// The categories, as the application names them.
extern const char* const kAudioSessionCategoryAmbient;
extern const char* const kAudioSessionCategorySoloAmbient;
extern const char* const kAudioSessionCategoryPlayback;
extern const char* const kAudioSessionCategoryPlayAndRecord;
// Posted (on the main thread) when an interruption begins and when it ends.
extern const char* const kAudioSessionInterruptionBeganNotification;
extern const char* const kAudioSessionInterruptionEndedNotification;

class AudioSessionDelegate {
 public:
  virtual ~AudioSessionDelegate() = default;
  virtual void beginInterruption() = 0;
  virtual void endInterruption() = 0;
};

class AudioSession {
 public:
  static AudioSession& shared();

  // Not owned; null for none.
  void setDelegate(AudioSessionDelegate* delegate);
  AudioSessionDelegate* delegate() const;

  // Known categories only; false for anything else.
  bool setCategory(const std::string& category);
  std::string category() const;
  // False while activations are made to fail (below); deactivation always succeeds.
  bool setActive(bool active);
  bool isActive() const;

  bool isOtherAudioPlaying() const;
  // The route's name ("Speaker"); empty when there is no route.
  std::string audioRoute() const;

  // --- what tests set and inject ---
  void setOtherAudioPlaying(bool playing);
  void setAudioRoute(const std::string& route);
  // The next `count` activations fail.
  void failNextActivations(int count);
  int activationAttempts() const;
  // Tells the delegate, then the players; does nothing when already in that state.
  void beginInterruption();
  void endInterruption();
  bool isInterrupted() const;
  // Back to a fresh session (delegate kept).
  void reset();

 private:
  mutable std::mutex mutex_;                  // guards the fields below
  AudioSessionDelegate* delegate_ = nullptr;  // not owned
  std::string category_ = kAudioSessionCategorySoloAmbient;
  bool active_ = false;
  bool otherAudioPlaying_ = false;
  std::string audioRoute_ = "Speaker";
  int failingActivations_ = 0;  // activations left to fail
  int activationAttempts_ = 0;  // activations asked for since the last reset
  bool interrupted_ = false;
};

}  // namespace host
