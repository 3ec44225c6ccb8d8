// The file player that music channels play through, standing in for the platform's: one
// sound file streamed by a decode thread of its own into an OpenAL source of the shared
// context (AudioDevice). It plays, pauses, stops (keeping its position, as the platform's
// player does), seeks, loops a set number of times (-1 for ever) and has a volume. The end
// of playback and interruptions of the audio session reach the delegate on the main thread:
// the decode thread hands its notice to the main thread's next frame, and nothing of the player is
// touched after it is gone.
//
// Play, pause, stop and seeks have taken effect on the source when they return (the decode
// thread carries them out while the caller waits for its word), as the platform player's do:
// what is heard from then on is what was asked, however late the thread would have woken.
//
// Everything but the decode thread's own work runs on the main thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/AudioDecoder.h"
#include "host/AudioDevice.h"

namespace host {

class LongAudioPlayer;

class LongAudioPlayerDelegate {
 public:
  virtual ~LongAudioPlayerDelegate() = default;
  // Playing ran to the end of its last loop (successfully false when decoding failed).
  virtual void audioPlayerDidFinishPlaying(LongAudioPlayer& player, bool successfully) = 0;
  // The audio session was interrupted: the player has paused itself.
  virtual void audioPlayerBeginInterruption(LongAudioPlayer& player) = 0;
  // The interruption is over; the player stays paused until told to play.
  virtual void audioPlayerEndInterruption(LongAudioPlayer& player) = 0;
};

class LongAudioPlayer {
 public:
  // A player over the file at `path`; null (logged) when the file cannot be decoded or no
  // audio device can be opened.
  static std::unique_ptr<LongAudioPlayer> create(const std::string& path);
  ~LongAudioPlayer();
  LongAudioPlayer(const LongAudioPlayer&) = delete;
  LongAudioPlayer& operator=(const LongAudioPlayer&) = delete;

  // Not owned; null for none.
  void setDelegate(LongAudioPlayerDelegate* delegate) { delegate_ = delegate; }

  // Starts the decode thread and fills the first buffers, so that play starts at once.
  bool prepareToPlay();
  // Plays from the current position.
  bool play();
  // Both keep the position; a later play goes on from there.
  void pause();
  void stop();
  // True from play until pause, stop, an interruption or the end of the last loop.
  bool isPlaying() const;

  // Seconds from the start of the file.
  double currentTime() const;
  void setCurrentTime(double seconds);
  double duration() const;

  float volume() const { return volume_; }
  void setVolume(float volume);
  // -1 loops for ever, 0 plays once, n plays n + 1 times.
  int numberOfLoops() const { return numberOfLoops_; }
  void setNumberOfLoops(int loops);

  const std::string& path() const { return path_; }

 private:
  struct Link;    // the main thread's way back to a live player, shared with posted notices
  struct Stream;  // the decode thread's state

  LongAudioPlayer(std::string path, std::shared_ptr<AudioDevice> device,
                  std::unique_ptr<AudioDecoder> decoder);
  void startThread();
  // Main thread: returns once the decode thread carried out request `command`.
  void waitCarriedOut(uint64_t command);
  void decodeLoop();
  void finished(bool successfully);  // main thread, from the decode thread's notice
  void interruptionBegan();
  void interruptionEnded();

  std::string path_;
  std::shared_ptr<AudioDevice> device_;  // the shared device, held while the player lives
  double duration_ = 0;                  // seconds, from the file's frame count
  int sampleRate_ = 0;
  LongAudioPlayerDelegate* delegate_ = nullptr;  // not owned
  float volume_ = 1.0f;                          // main thread's copy
  int numberOfLoops_ = 0;                        // main thread's copy
  std::shared_ptr<Link> link_;

  // Shared with the decode thread, under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a command for the decode thread
  std::condition_variable done_;  // the decode thread carried out a command
  std::unique_ptr<Stream> stream_;
  std::thread thread_;  // the decode thread, started by the first prepare or play
};

}  // namespace host
