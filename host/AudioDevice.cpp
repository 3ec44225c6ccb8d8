#include "host/AudioDevice.h"

#include <atomic>
#include <mutex>

#include <AL/alext.h>

#include "host/Log.h"

namespace host {
namespace {

// Both never destroyed: the last handle may go while the process exits.
std::mutex& deviceMutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}

// The device of the live handles; expires with the last one.
std::weak_ptr<AudioDevice>& sharedDevice() {
  static auto* device = new std::weak_ptr<AudioDevice>();
  return *device;
}

// The rate of the loopback devices to open; 0 for the configured output.
std::atomic<int> loopbackRate{0};

// OpenAL Soft's loopback device, mixing 16-bit stereo at `rate`; its context in `context`.
ALCdevice* openLoopback(int rate, ALCcontext** context) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    host::log("audio: OpenAL has no loopback device");
    return nullptr;
  }
  auto open =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  ALCdevice* device = open != nullptr ? open(nullptr) : nullptr;
  if (device == nullptr) return nullptr;
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_SHORT_SOFT,
                               ALC_FREQUENCY,
                               rate,
                               0};
  *context = alcCreateContext(device, attributes);
  return device;
}

PFNALCSETTHREADCONTEXTPROC threadContextFunction(ALCdevice* device) {
  if (!alcIsExtensionPresent(device, "ALC_EXT_thread_local_context")) return nullptr;
  return reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(device, "alcSetThreadContext"));
}

}  // namespace

std::shared_ptr<AudioDevice> AudioDevice::acquire() {
  std::lock_guard<std::mutex> lock(deviceMutex());
  if (std::shared_ptr<AudioDevice> existing = sharedDevice().lock()) return existing;
  const int rate = loopbackRate.load();
  ALCcontext* context = nullptr;
  ALCdevice* device = rate > 0 ? openLoopback(rate, &context) : alcOpenDevice(nullptr);
  if (device == nullptr) {
    host::log("audio: no OpenAL device could be opened");
    return nullptr;
  }
  if (rate == 0) context = alcCreateContext(device, nullptr);
  if (context == nullptr) {
    host::log("audio: no OpenAL context could be created (error 0x%x)", alcGetError(device));
    alcCloseDevice(device);
    return nullptr;
  }
  alcMakeContextCurrent(context);
  std::shared_ptr<AudioDevice> created(new AudioDevice(device, context, rate > 0));
  sharedDevice() = created;
  return created;
}

AudioDevice::~AudioDevice() {
  // Held under the lock so that a new handle never opens a second device beside this one
  // while it closes.
  std::lock_guard<std::mutex> lock(deviceMutex());
  if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
  alcDestroyContext(context_);
  alcCloseDevice(device_);
}

void AudioDevice::useLoopback(int sampleRate) {
  loopbackRate = sampleRate > 0 ? sampleRate : 0;
}

bool AudioDevice::renderSamples(int16_t* pcm, int frames) const {
  if (!loopback_ || frames < 0) return false;
  static const auto render =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (render == nullptr) return false;
  render(device_, pcm, frames);
  return true;
}

bool AudioDevice::makeCurrent() const {
  return alcMakeContextCurrent(context_) == ALC_TRUE;
}

bool AudioDevice::makeCurrentOnThisThread() const {
  PFNALCSETTHREADCONTEXTPROC setThreadContext = threadContextFunction(device_);
  return setThreadContext != nullptr && setThreadContext(context_) == ALC_TRUE;
}

void AudioDevice::clearThreadContext() {
  PFNALCSETTHREADCONTEXTPROC setThreadContext = threadContextFunction(nullptr);
  if (setThreadContext != nullptr) setThreadContext(nullptr);
}

}  // namespace host
