#include "host/AudioDevice.h"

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

PFNALCSETTHREADCONTEXTPROC threadContextFunction(ALCdevice* device) {
  if (!alcIsExtensionPresent(device, "ALC_EXT_thread_local_context")) return nullptr;
  return reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(device, "alcSetThreadContext"));
}

}  // namespace

std::shared_ptr<AudioDevice> AudioDevice::acquire() {
  std::lock_guard<std::mutex> lock(deviceMutex());
  if (std::shared_ptr<AudioDevice> existing = sharedDevice().lock()) return existing;
  ALCdevice* device = alcOpenDevice(nullptr);
  if (device == nullptr) {
    host::log("audio: no OpenAL device could be opened");
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (context == nullptr) {
    host::log("audio: no OpenAL context could be created (error 0x%x)", alcGetError(device));
    alcCloseDevice(device);
    return nullptr;
  }
  alcMakeContextCurrent(context);
  std::shared_ptr<AudioDevice> created(new AudioDevice(device, context));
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
