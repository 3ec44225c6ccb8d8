// The one OpenAL device and context of the process. Every user of sound (the effects engine,
// the music players, the id-based engine, the video player) holds a handle to it: the device
// opens with the first handle and closes when the last one goes. Two contexts would leave
// one engine calling into the other's sources, and two devices under a file output would both
// write one file, so nobody opens a device of their own.
//
// Which output the device uses is OpenAL's own configuration (ALSOFT_CONF, ALSOFT_DRIVERS):
// tests run it with the null output. Tests that listen to what was played open OpenAL Soft's
// loopback device instead (ALC_SOFT_loopback): it mixes nothing on its own time, only the
// number of frames a caller asks `renderSamples` for, so what a test hears never depends on
// how fast the machine is. When the configured output has no device (a machine without sound
// hardware or server), the process falls back, once and for good, to a silent output: a
// loopback device that a thread of ours renders at the real pace into nothing, so sounds
// start, play for their length and end as they would, and nobody hears them.
#pragma once

#include <cstdint>
#include <memory>

#include <AL/alc.h>

namespace host {

class AudioDevice {
 public:
  // A handle on the shared device, opening it when nobody holds one. Null (and logged) when
  // no device or context can be made. Any thread.
  static std::shared_ptr<AudioDevice> acquire();

  // Devices opened from now on are loopback devices mixing 16-bit interleaved stereo at
  // `sampleRate`; 0 goes back to OpenAL's configured output. Before the device opens.
  static void useLoopback(int sampleRate);
  // Loopback devices only: mixes the next `frames` frames into `pcm` (2 values a frame), on
  // the calling thread. False on any other device.
  bool renderSamples(int16_t* pcm, int frames) const;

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

  AudioDevice(ALCdevice* device, ALCcontext* context, bool loopback);
  // The device asked for: a test's loopback device, the configured output, or the silent
  // output when that has none. Under the device lock.
  static std::shared_ptr<AudioDevice> open();
  static std::shared_ptr<AudioDevice> openSilent();

  ALCdevice* device_;    // owned: closed by the destructor
  ALCcontext* context_;  // owned: destroyed by the destructor
  bool loopback_;        // a test's loopback device: mixes only what renderSamples asks for
  std::unique_ptr<SilentOutput> silent_;  // the render thread of the silent output, when used
};

}  // namespace host
