// The one OpenAL device and context of the process. Every user of sound (the effects engine,
// the music players, the id-based engine, the video player) holds a handle to it: the device
// opens with the first handle and closes when the last one goes. Two contexts would leave
// one engine calling into the other's sources, and two devices under a file output would both
// write one file, so nobody opens a device of their own.
//
// Which output the device uses is OpenAL's own configuration (ALSOFT_CONF, ALSOFT_DRIVERS):
// tests run it with the null or the wave output. When the configured output has no device
// (a machine without sound hardware or server), the process falls back, once and for good, to
// a silent output: OpenAL renders on a thread of ours at the real pace into nothing, so
// sounds start, play for their length and end as they would, and nobody hears them.
#pragma once

#include <memory>

#include <AL/alc.h>

namespace host {

class AudioDevice {
 public:
  // A handle on the shared device, opening it when nobody holds one. Null (and logged) when
  // no device or context can be made. Any thread.
  static std::shared_ptr<AudioDevice> acquire();

  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  ALCdevice* device() const { return device_; }
  ALCcontext* context() const { return context_; }

  // Makes the shared context current for the whole process (the platform's one current
  // context, which an audio-session interruption takes away and gives back).
  bool makeCurrent() const;
  // Makes the shared context current for the calling thread only, whatever the process's
  // current context is: the music players' threads keep playing through an interruption of
  // the effects. False when OpenAL lacks thread contexts; the thread then follows the
  // process's current context.
  bool makeCurrentOnThisThread() const;
  static void clearThreadContext();

  // True while the process plays through the silent output.
  static bool isSilent();

 private:
  class SilentOutput;

  AudioDevice(ALCdevice* device, ALCcontext* context);
  static std::shared_ptr<AudioDevice> openSilent();

  ALCdevice* device_;    // owned: closed by the destructor
  ALCcontext* context_;  // owned: destroyed by the destructor
  std::unique_ptr<SilentOutput> silent_;  // the render thread of the silent output, when used
};

}  // namespace host
