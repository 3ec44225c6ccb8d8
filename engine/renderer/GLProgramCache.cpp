/*
 * Keeps shader programs by string key and builds the built-in ones only when they are first looked
 * up. A table pairs each built-in key with its sources, and a bit set marks the built-ins still to
 * be made. A lookup tries the stored programs first, then compiles and stores a marked built-in
 * whose key matches. Adding or removing a program under a built-in key clears its mark, so the
 * caller's choice wins over the table. Stored programs are held by one reference each.
 */
#include "renderer/GLProgramCache.h"

#include <cstdio>
#include <new>

#include "base/Configuration.h"
#include "renderer/GLProgram.h"
#include "renderer/Shaders.h"

namespace gx {

namespace {

// A built-in program: its key, its two sources, and whether the light macros go in front.
struct BuiltInProgram {
  const char* const* key;
  const char* const* vertexSource;
  const char* const* fragmentSource;
  // Set for the three rows with normals; their sources need the light counts, which are known only
  // at run time.
  bool lit;
};

// Indexed by GLProgramCache type. Pointers to the constants, since those are set at start-up.
const BuiltInProgram kBuiltInPrograms[GLProgramCache::TYPE_MAX] = {
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, &ccPositionTextureColor_vert,
     &ccPositionTextureColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, &ccPositionTextureColor_noMVP_vert,
     &ccPositionTextureColor_noMVP_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, &ccPositionTextureColor_vert,
     &ccPositionTextureColorAlphaTest_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, &ccPositionTextureColor_noMVP_vert,
     &ccPositionTextureColorAlphaTest_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_COLOR, &ccPositionColor_vert, &ccPositionColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, &ccPositionColorTextureAsPointsize_vert,
     &ccPositionColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, &ccPositionTextureColor_noMVP_vert, &ccPositionColor_frag,
     false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE, &ccPositionTexture_vert, &ccPositionTexture_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, &ccPositionTexture_uColor_vert,
     &ccPositionTexture_uColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, &ccPositionTextureA8Color_vert,
     &ccPositionTextureA8Color_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_U_COLOR, &ccPosition_uColor_vert, &ccPosition_uColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, &ccPositionColorLengthTexture_vert,
     &ccPositionColorLengthTexture_frag, false},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, &ccLabel_vert, &ccLabelDistanceFieldNormal_frag,
     false},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, &ccLabel_vert, &ccLabelDistanceFieldGlow_frag, false},
    {&GLProgram::SHADER_NAME_LABEL_NORMAL, &ccLabel_vert, &ccLabelNormal_frag, false},
    {&GLProgram::SHADER_NAME_LABEL_OUTLINE, &ccLabel_vert, &ccLabelOutline_frag, false},
    {&GLProgram::SHADER_3D_POSITION, &cc3D_PositionTex_vert, &cc3D_Color_frag, false},
    {&GLProgram::SHADER_3D_POSITION_TEXTURE, &cc3D_PositionTex_vert, &cc3D_ColorTex_frag, false},
    {&GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, &cc3D_SkinPositionTex_vert, &cc3D_ColorTex_frag, false},
    {&GLProgram::SHADER_3D_POSITION_NORMAL, &cc3D_PositionNormalTex_vert, &cc3D_ColorNormal_frag, true},
    {&GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, &cc3D_PositionNormalTex_vert, &cc3D_ColorNormalTex_frag,
     true},
    {&GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, &cc3D_SkinPositionNormalTex_vert,
     &cc3D_ColorNormalTex_frag, true},
};

}  // namespace

GLProgramCache* GLProgramCache::s_sharedCache = nullptr;

// The first call creates the cache and only marks the built-ins, so no shader is compiled here. If
// allocation fails the result is null and the next call tries again.
GLProgramCache* GLProgramCache::getInstance() {
  if (!s_sharedCache) {
    s_sharedCache = new (std::nothrow) GLProgramCache();
    if (s_sharedCache) s_sharedCache->loadDefaultGLPrograms();
  }
  return s_sharedCache;
}

// Gives up the singleton's own reference; clearing the pointer lets a later getInstance start a
// new cache.
void GLProgramCache::destroyInstance() {
  if (s_sharedCache) {
    s_sharedCache->release();
    s_sharedCache = nullptr;
  }
}

GLProgramCache::~GLProgramCache() {
  for (auto& entry : _programs) entry.second->release();
}

// Drops whatever is stored under the built-in keys and marks them all to be made anew. The marks
// are set after the loop because addGLProgram clears the mark of each key it is given.
void GLProgramCache::loadDefaultGLPrograms() {
  for (int type = 0; type < TYPE_MAX; ++type) addGLProgram(nullptr, *kBuiltInPrograms[type].key);
  _builtInsToMake.set();
}

GLProgram* GLProgramCache::makeBuiltIn(int type) {
  // Cleared before the work starts, so each marking leads to one attempt at most.
  _builtInsToMake.reset(static_cast<size_t>(type));
  auto* program = new (std::nothrow) GLProgram();
  if (!program) return nullptr;
  loadDefaultGLProgram(program, type);
  addGLProgram(program, *kBuiltInPrograms[type].key);
  program->release();  // the cache's reference is the only one
  return program;
}

// Rebuilds programs in place: the GLProgram objects stay the same, so pointers held elsewhere
// remain valid while the GL names and locations inside them change.
void GLProgramCache::reloadDefaultGLPrograms() {
  // Those not made yet will be made in the current context when asked for.
  for (int type = 0; type < TYPE_MAX; ++type) {
    auto found = _programs.find(*kBuiltInPrograms[type].key);
    if (found == _programs.end()) continue;
    GLProgram* program = found->second;
    // Old locations and sent values must go first, or uniforms equal to the old values would not
    // be sent to the new GL program.
    program->reset();
    loadDefaultGLProgram(program, type);
  }
}

void GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type) {
  if (type < 0 || type >= TYPE_MAX) return;
  const BuiltInProgram& builtIn = kBuiltInPrograms[type];
  if (builtIn.lit) {
    // The defines go ahead of the source because the preprocessor must see them before their first
    // use.
    std::string macros = getShaderMacrosForLight();
    std::string vertexSource = macros + *builtIn.vertexSource;
    std::string fragmentSource = macros + *builtIn.fragmentSource;
    program->initWithByteArrays(vertexSource.c_str(), fragmentSource.c_str());
  } else {
    program->initWithByteArrays(*builtIn.vertexSource, *builtIn.fragmentSource);
  }
  // The single-colour program also answers to the attribute name older code uses.
  if (type == TYPE_POSITION_U_COLOR)
    program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
  // Attribute bindings take effect only at link time, and uniform locations exist only after it,
  // so the order is bind, link, updateUniforms.
  program->link();
  program->updateUniforms();
}

// Returns a borrowed pointer, or null for an unknown key; a caller that keeps it must retain it,
// as replacing the key releases the cache's reference.
GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
  auto found = _programs.find(key);
  if (found != _programs.end()) return found->second;
  // Once no built-in is pending, a miss skips the scan of the table.
  if (_builtInsToMake.none()) return nullptr;
  for (int type = 0; type < TYPE_MAX; ++type) {
    if (_builtInsToMake.test(static_cast<size_t>(type)) && key == *kBuiltInPrograms[type].key)
      return const_cast<GLProgramCache*>(this)->makeBuiltIn(type);  // made once, as if made before
  }
  return nullptr;
}

// Stores a program under the key, replacing any earlier one; null just removes the entry. For
// example, null under a built-in key that is still pending makes later lookups of that key return
// null.
void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
  for (int type = 0; type < TYPE_MAX && _builtInsToMake.any(); ++type) {
    if (key == *kBuiltInPrograms[type].key) _builtInsToMake.reset(static_cast<size_t>(type));
  }
  auto found = _programs.find(key);
  if (found != _programs.end()) {
    // Adding the same program again must leave its reference count unchanged.
    if (found->second == program) return;
    found->second->release();
    _programs.erase(found);
  }
  if (program) {
    program->retain();
    _programs[key] = program;
  }
}

std::string GLProgramCache::getShaderMacrosForLight() const {
  Configuration* configuration = Configuration::getInstance();
  // The fixed text is about 100 characters and three ints add at most 11 each, so 256 bytes are
  // enough.
  char macros[256];
  std::snprintf(macros, sizeof(macros),
                "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n#define "
                "MAX_SPOT_LIGHT_NUM %d \n",
                configuration->getMaxSupportDirLightInShader(),
                configuration->getMaxSupportPointLightInShader(),
                configuration->getMaxSupportSpotLightInShader());
  return macros;
}

}  // namespace gx
