// The process-wide record of what the GL implementation can do (texture limits, compressed
// formats, vertex array objects) and a small dictionary of named values that the debug
// console prints. Created on the first query, before any GL context exists; the GPU part is
// filled in by gatherGPUInfo once the GL view is installed.
#pragma once

#include <cstdint>
#include <string>

#include "base/Ref.h"
#include "base/Value.h"

namespace gx {

// The engine's version text, "gx 3.4".
const char* gxVersion();

class Configuration : public Ref {
 public:
  static Configuration* getInstance();
  static void destroyInstance();

  ~Configuration() override;

  // Stores the start-up values; always true.
  bool init();
  // Reads the limits and extensions of the current GL context and records them as values.
  void gatherGPUInfo();

  // Whether the GL extension string exists and contains `searchName` anywhere.
  bool checkForGLExtension(const std::string& searchName) const;

  int getMaxTextureSize() const { return _maxTextureSize; }
  int getMaxTextureUnits() const { return _maxTextureUnits; }
  int getMaxSamplesAllowed() const { return _maxSamplesAllowed; }
  bool supportsNPOT() const { return _supportsNPOT; }
  bool supportsPVRTC() const { return _supportsPVRTC; }
  // ETC textures are never used, whatever the driver lists; the value "gl.supports_ETC1"
  // still records the extension test.
  bool supportsETC() const { return false; }
  bool supportsS3TC() const { return _supportsS3TC; }
  bool supportsATITC() const { return _supportsATITC; }
  bool supportsBGRA8888() const { return _supportsBGRA8888; }
  bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
  bool supportsShareableVAO() const { return _supportsShareableVAO; }
  int getMaxSupportDirLightInShader() const { return _maxDirLightInShader; }
  int getMaxSupportPointLightInShader() const { return _maxPointLightInShader; }
  int getMaxSupportSpotLightInShader() const { return _maxSpotLightInShader; }

  // The capabilities the image decoders consult, for any thread: the texture loader decodes
  // off the main thread, which owns the record (and may replace it), so they come from a
  // copy that the record publishes whenever it learns them.
  struct DecodingCapabilities {
    bool pvrtc;
    bool npot;
    bool bgra8888;
  };
  static DecodingCapabilities decodingCapabilities();

  // The stored value of `key`, or `defaultValue` when nothing is stored under it.
  const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
  // The description of the whole dictionary.
  std::string getInfo() const;

 protected:
  Configuration() = default;

 private:
  int _maxTextureSize = 0;
  bool _supportsPVRTC = false;
  bool _supportsETC1 = false;
  bool _supportsS3TC = false;
  bool _supportsATITC = false;
  bool _supportsNPOT = false;
  bool _supportsBGRA8888 = false;
  bool _supportsDiscardFramebuffer = false;
  bool _supportsShareableVAO = false;
  int _maxSamplesAllowed = 0;
  int _maxTextureUnits = 0;
  const char* _glExtensions = nullptr;  // the driver's extension string; owned by GL
  int _maxDirLightInShader = 1;         // light limits baked into the lit built-in shaders
  int _maxPointLightInShader = 1;
  int _maxSpotLightInShader = 1;
  ValueMap _valueDict;  // the named values: start-up values, then the GPU information

  void publishDecodingCapabilities() const;

  static Configuration* s_sharedConfiguration;
};

}  // namespace gx
