// Sound files into PCM for OpenAL buffers: WAVE files of 8- or 16-bit PCM go through the
// direct path as they are, everything else through the converting decoder to 16-bit PCM.
// Relative paths are resolved in the game's folder (the bundle), and a list of buffers can be
// loaded on a thread of the effects engine's own.
#pragma once

#include <memory>
#include <string>

#include <AL/al.h>

namespace SimpleAudio {
namespace ios {

// Posted on the main thread when an asynchronous load has finished.
extern const char* const kCDN_AsynchLoadComplete;

// PCM for a buffer; null on failure, when the outputs are left as they were.
using CDAudioData = std::unique_ptr<unsigned char[]>;

// Chooses the decoder by the path's extension: "wav" in any case, or none, is the WAVE path.
CDAudioData CDGetOpenALAudioData(const std::string& path, ALsizei* outSize, ALenum* outFormat,
                                 ALsizei* outRate);
// WAVE files of 8 or 16 bits, little-endian, one or two channels.
CDAudioData CDloadWaveAudioData(const std::string& path, ALsizei* outSize, ALenum* outFormat,
                                ALsizei* outRate);
// Any file the converting decoder reads, as 16-bit PCM of one or two channels.
CDAudioData CDloadCafAudioData(const std::string& path, ALsizei* outSize, ALenum* outFormat,
                               ALsizei* outRate);

class CDUtilities {
 public:
  // An absolute or empty path as it is; a relative one looked up in the bundle, or as it is
  // when the bundle has nothing there.
  static std::string fullPathFromRelativePath(const std::string& path);
};

// One buffer of an asynchronous load.
struct CDBufferLoadRequest {
  CDBufferLoadRequest(int soundId, std::string filePath) : soundId(soundId), filePath(std::move(filePath)) {}
  int soundId;
  std::string filePath;
};

}  // namespace ios
}  // namespace SimpleAudio
