#include "host/AudioDevice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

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

// Set once the configured output had no device: later handles go straight to the silent
// output, without asking the system again (which logs its own complaints every time).
std::atomic<bool> g_silent{false};

constexpr ALCint kSilentRate = 44100;
constexpr ALCsizei kSilentBlockFrames = 1024;

// OpenAL Soft's loopback device; null (and logged) when OpenAL has none.
ALCdevice* openLoopbackDevice() {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    host::log("audio: OpenAL has no loopback device");
    return nullptr;
  }
  auto open =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  return open != nullptr ? open(nullptr) : nullptr;
}

// The attributes of a loopback context mixing 16-bit stereo at `rate`.
struct LoopbackAttributes {
  explicit LoopbackAttributes(ALCint rate)
      : values{ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, rate, 0} {}
  ALCint values[7];
};

PFNALCSETTHREADCONTEXTPROC threadContextFunction(ALCdevice* device) {
  if (!alcIsExtensionPresent(device, "ALC_EXT_thread_local_context")) return nullptr;
  return reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(device, "alcSetThreadContext"));
}

}  // namespace

// Renders the loopback device block by block at the pace a sound card would take them, and
// drops what it mixed. The render thread ends before OpenAL's own clean-up at exit, which
// would otherwise pull the device from under it (the device may still be held then).
class AudioDevice::SilentOutput {
 public:
  explicit SilentOutput(ALCdevice* device)
      : render_(reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(device, "alcRenderSamplesSOFT"))),
        thread_([this, device] { run(device); }) {
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(stopLiveOutput); });
    std::lock_guard<std::mutex> lock(liveMutex());
    live() = this;
  }
  ~SilentOutput() {
    {
      std::lock_guard<std::mutex> lock(liveMutex());
      if (live() == this) live() = nullptr;
    }
    stop();
  }

 private:
  static std::mutex& liveMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
  }
  static SilentOutput*& live() {
    static SilentOutput* output = nullptr;  // guarded by liveMutex
    return output;
  }
  static void stopLiveOutput() {
    std::lock_guard<std::mutex> lock(liveMutex());
    if (live() != nullptr) live()->stop();
  }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    std::lock_guard<std::mutex> joining(joinMutex_);
    if (thread_.joinable()) thread_.join();
  }

  void run(ALCdevice* device) {
    std::vector<int16_t> block(static_cast<size_t>(kSilentBlockFrames) * 2);
    const auto period = std::chrono::microseconds(1000000LL * kSilentBlockFrames / kSilentRate);
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      lock.unlock();
      if (render_ != nullptr) render_(device, block.data(), kSilentBlockFrames);
      lock.lock();
      next += period;
      wake_.wait_until(lock, next, [this] { return stopping_; });
    }
  }

  LPALCRENDERSAMPLESSOFT render_;
  std::mutex mutex_;                  // guards stopping_
  std::condition_variable wake_;      // the owner asks the thread to end
  bool stopping_ = false;
  std::mutex joinMutex_;              // one joiner: the owner or the exit handler
  std::thread thread_;                // started last: it reads the fields above
};

bool AudioDevice::isSilent() {
  return g_silent.load();
}

namespace {

// A context on the device, made current; null (and the device closed) when none can be made.
ALCcontext* currentContextOn(ALCdevice* device, const ALCint* attributes) {
  ALCcontext* context = alcCreateContext(device, attributes);
  if (context == nullptr) {
    host::log("audio: no OpenAL context could be created (error 0x%x)", alcGetError(device));
    alcCloseDevice(device);
    return nullptr;
  }
  alcMakeContextCurrent(context);
  return context;
}

}  // namespace

std::shared_ptr<AudioDevice> AudioDevice::openSilent() {
  ALCdevice* device = openLoopbackDevice();
  if (device == nullptr) {
    host::log("audio: no sound device, and no silent output either: sounds are off");
    return nullptr;
  }
  ALCcontext* context = currentContextOn(device, LoopbackAttributes(kSilentRate).values);
  if (context == nullptr) return nullptr;
  std::shared_ptr<AudioDevice> created(new AudioDevice(device, context, false));
  created->silent_ = std::make_unique<SilentOutput>(device);
  return created;
}

std::shared_ptr<AudioDevice> AudioDevice::open() {
  const int rate = loopbackRate.load();
  if (rate > 0) {
    ALCdevice* device = openLoopbackDevice();
    if (device == nullptr) return nullptr;
    ALCcontext* context = currentContextOn(device, LoopbackAttributes(rate).values);
    return context != nullptr ? std::shared_ptr<AudioDevice>(new AudioDevice(device, context, true)) : nullptr;
  }
  ALCdevice* device = g_silent.load() ? nullptr : alcOpenDevice(nullptr);
  if (device == nullptr) {
    if (!g_silent.exchange(true)) host::log("audio: no sound device; the game plays on with silent sounds");
    return openSilent();
  }
  ALCcontext* context = currentContextOn(device, nullptr);
  return context != nullptr ? std::shared_ptr<AudioDevice>(new AudioDevice(device, context, false)) : nullptr;
}

std::shared_ptr<AudioDevice> AudioDevice::acquire() {
  std::lock_guard<std::mutex> lock(deviceMutex());
  if (std::shared_ptr<AudioDevice> existing = sharedDevice().lock()) return existing;
  std::shared_ptr<AudioDevice> created = open();
  sharedDevice() = created;
  return created;
}

AudioDevice::AudioDevice(ALCdevice* device, ALCcontext* context, bool loopback)
    : device_(device), context_(context), loopback_(loopback) {}

AudioDevice::~AudioDevice() {
  // Held under the lock so that a new handle never opens a second device beside this one
  // while it closes.
  std::lock_guard<std::mutex> lock(deviceMutex());
  silent_.reset();  // no render runs while the context goes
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
