/*
 * Turns sound files into PCM and hands it to the effects engine, either at once or from a loader
 * thread. loadBuffer resolves the path, lets the extension pick a decoder, and passes the samples
 * with their size, format and rate to loadBufferFromData. The asynchronous variant takes the same
 * route for each request in turn and publishes its progress on the way.
 */
#include "audio/ios/CDOpenALSupport.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "audio/ios/CDSoundEngine.h"
#include "host/AudioDecoder.h"
#include "host/Bundle.h"
#include "host/NotificationCenter.h"
#include "host/RunLoop.h"

namespace SimpleAudio {
namespace ios {

const char* const kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";

namespace {

// The dot counts only after the last slash, so "sfx.v2/boom" has no extension, while
// "sfx/Boom.WAV" gives "wav".
std::string lowercaseExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

CDAudioData CDGetOpenALAudioData(const std::string& path, ALsizei* outSize, ALenum* outFormat,
                                 ALsizei* outRate) {
  const std::string extension = lowercaseExtension(path);
  if (extension.empty() || extension == "wav") return CDloadWaveAudioData(path, outSize, outFormat, outRate);
  return CDloadCafAudioData(path, outSize, outFormat, outRate);
}

CDAudioData CDloadWaveAudioData(const std::string& path, ALsizei* outSize, ALenum* outFormat,
                                ALsizei* outRate) {
  // The format sum below relies on the AL constants being consecutive: mono 8, mono 16, stereo 8,
  // stereo 16. Stereo at 16 bits adds 2 + 1 and lands on AL_FORMAT_STEREO16.
  host::WaveSamples wave;
  if (!host::readWaveFile(path, wave)) return nullptr;
  *outSize = static_cast<ALsizei>(wave.size);
  *outFormat = AL_FORMAT_MONO8 + (wave.channels > 1 ? 2 : 0) + (wave.bitsPerSample == 16 ? 1 : 0);
  *outRate = wave.sampleRate;
  return std::move(wave.bytes);
}

CDAudioData CDloadCafAudioData(const std::string& path, ALsizei* outSize, ALenum* outFormat,
                               ALsizei* outRate) {
  host::AudioDecoder decoder;
  if (!decoder.open(path)) return nullptr;
  // The decoder has checked the size against its limit before anything is allocated here.
  const int64_t frames = decoder.frames();
  const size_t size = static_cast<size_t>(frames) * static_cast<size_t>(decoder.bytesPerFrame());
  // The trailing parentheses zero the buffer, which provides the silence after a short decode;
  // outSize still reports the full estimated length.
  CDAudioData data(new unsigned char[size]());
  auto* samples = reinterpret_cast<int16_t*>(data.get());
  // A compressed file's frame count is an estimate: what is not decoded stays silent.
  for (int64_t done = 0; done < frames;) {
    const int64_t read = decoder.readFrames(samples + done * decoder.channels(), frames - done);
    // A zero or negative count must end the loop, since done would no longer advance; what was
    // decoded so far is still returned.
    if (read <= 0) break;
    done += read;
  }
  *outSize = static_cast<ALsizei>(size);
  *outFormat = decoder.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  *outRate = decoder.sampleRate();
  return data;
}

std::string CDUtilities::fullPathFromRelativePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  const size_t slash = path.find_last_of('/');
  // The lookup takes name and folder apart: "sfx/ui/click.wav" is asked for as "click.wav" in
  // "sfx/ui".
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash);
  const std::string found = host::pathForResource(name, directory);
  return found.empty() ? path : found;
}

// =============================================================================================
// Loading buffers from files
// =============================================================================================

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
  const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
  if (path.empty()) return false;
  ALsizei size = 0;
  ALenum format = 0;
  ALsizei rate = 0;
  // A failed decode leaves the zeros above in place, so loadBufferFromData gets null data with
  // size 0, and its answer becomes the result.
  CDAudioData data = CDGetOpenALAudioData(path, &size, &format, &rate);
  return loadBufferFromData(soundId, data.get(), format, size, rate);
}

void CDSoundEngine::loadBuffersAsynchronously(std::vector<CDBufferLoadRequest> loadRequests) {
  setAsynchLoadProgress(0.0f);
  // The thread touches the engine's buffer table (under its lock) and the progress, nothing
  // else; the engine joins it before it goes. The notice goes to the main thread's next frame.
  loaders_.emplace_back([this, requests = std::move(loadRequests)] {
    setAsynchLoadProgress(0.0f);
    float progress = 0.0f;
    for (const CDBufferLoadRequest& request : requests) {
      // The result is dropped: a file that fails still advances the progress, and the remaining
      // ones are loaded.
      loadBuffer(request.soundId, request.filePath);
      progress += 1.0f / static_cast<float>(requests.size());
      setAsynchLoadProgress(progress);
    }
    // Set outright because the summed fractions can round to slightly off 1, and an empty list
    // never enters the loop. It comes before the notice, so observers find the progress complete.
    setAsynchLoadProgress(1.0f);
    host::RunLoop::main().postToFrame(
        [] { host::NotificationCenter::defaultCenter().post(kCDN_AsynchLoadComplete); });
  });
}

}  // namespace ios
}  // namespace SimpleAudio
