#include "base/Configuration.h"

#include <atomic>
#include <cstring>
#include <new>

#include "host/GLES.h"

namespace gx {

namespace {

// GL_MAX_SAMPLES_APPLE: multisampling limit of the resolve extension; drivers without it
// answer with an error and leave the value at 0.
constexpr GLenum kMaxSamplesApple = 0x8D57;

std::string glString(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text ? reinterpret_cast<const char*>(text) : "";
}

int glInteger(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

}  // namespace

Configuration* Configuration::s_sharedConfiguration = nullptr;

namespace {

// What the image decoders ask, copied out of the main thread's record whenever it changes.
std::atomic<uint8_t> s_decodingCapabilities{0};
constexpr uint8_t kPVRTC = 1;
constexpr uint8_t kNPOT = 2;
constexpr uint8_t kBGRA8888 = 4;

}  // namespace

const char* gxVersion() {
  return "gx 3.4";
}

Configuration* Configuration::getInstance() {
  if (!s_sharedConfiguration) {
    s_sharedConfiguration = new (std::nothrow) Configuration();
    if (s_sharedConfiguration) s_sharedConfiguration->init();
  }
  return s_sharedConfiguration;
}

void Configuration::destroyInstance() {
  if (s_sharedConfiguration) {
    s_sharedConfiguration->release();
    s_sharedConfiguration = nullptr;
  }
}

Configuration::~Configuration() = default;

Configuration::DecodingCapabilities Configuration::decodingCapabilities() {
  const uint8_t bits = s_decodingCapabilities.load(std::memory_order_acquire);
  return {(bits & kPVRTC) != 0, (bits & kNPOT) != 0, (bits & kBGRA8888) != 0};
}

void Configuration::publishDecodingCapabilities() const {
  const uint8_t bits = static_cast<uint8_t>((_supportsPVRTC ? kPVRTC : 0) | (_supportsNPOT ? kNPOT : 0) |
                                            (_supportsBGRA8888 ? kBGRA8888 : 0));
  s_decodingCapabilities.store(bits, std::memory_order_release);
}

bool Configuration::init() {
  publishDecodingCapabilities();  // a fresh record knows no GPU yet
  _valueDict["gx.version"] = Value(gxVersion());
  _valueDict["gx.compiled_with_profiler"] = Value(false);
  _valueDict["gx.compiled_with_gl_state_cache"] = Value(true);
  _valueDict["gx.build_type"] = Value("RELEASE");
  return true;
}

void Configuration::gatherGPUInfo() {
  _valueDict["gl.vendor"] = Value(glString(GL_VENDOR));
  _valueDict["gl.renderer"] = Value(glString(GL_RENDERER));
  _valueDict["gl.version"] = Value(glString(GL_VERSION));

  _glExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));

  _maxTextureSize = glInteger(GL_MAX_TEXTURE_SIZE);
  _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);
  _maxTextureUnits = glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
  _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);
  _maxSamplesAllowed = glInteger(kMaxSamplesApple);
  glGetError();  // drivers without the multisample extension flag the query
  _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

  // Each capability: its field, the extension text that enables it, and its value key, in
  // the order the values are recorded.
  struct Capability {
    bool Configuration::*field;
    const char* extension;
    const char* key;
  };
  static const Capability capabilities[] = {
      {&Configuration::_supportsETC1, "GL_OES_compressed_ETC1_RGB8_texture", "gl.supports_ETC1"},
      {&Configuration::_supportsS3TC, "GL_EXT_texture_compression_s3tc", "gl.supports_S3TC"},
      {&Configuration::_supportsATITC, "GL_AMD_compressed_ATC_texture", "gl.supports_ATITC"},
      {&Configuration::_supportsPVRTC, "GL_IMG_texture_compression_pvrtc", "gl.supports_PVRTC"},
      {&Configuration::_supportsNPOT, nullptr, "gl.supports_NPOT"},
      {&Configuration::_supportsBGRA8888, "GL_IMG_texture_format_BGRA888", "gl.supports_BGRA8888"},
      {&Configuration::_supportsDiscardFramebuffer, "GL_EXT_discard_framebuffer",
       "gl.supports_discard_framebuffer"},
      {&Configuration::_supportsShareableVAO, "vertex_array_object", "gl.supports_vertex_array_object"},
  };
  for (const Capability& capability : capabilities) {
    // GLES2 requires non-power-of-two textures (with clamped, unmipmapped use).
    bool supported = capability.extension ? checkForGLExtension(capability.extension) : true;
    this->*capability.field = supported;
    // A listed extension whose entry points the host could not resolve would bind nothing.
    if (capability.field == &Configuration::_supportsShareableVAO && !host::hasVertexArrayObjects()) {
      _supportsShareableVAO = supported = false;
    }
    _valueDict[capability.key] = Value(supported);
  }
  publishDecodingCapabilities();
}

bool Configuration::checkForGLExtension(const std::string& searchName) const {
  return _glExtensions && std::strstr(_glExtensions, searchName.c_str()) != nullptr;
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
  auto found = _valueDict.find(key);
  return found != _valueDict.end() ? found->second : defaultValue;
}

std::string Configuration::getInfo() const {
  Value forDescription(_valueDict);
  return forDescription.getDescription();
}

}  // namespace gx
