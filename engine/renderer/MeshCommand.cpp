/*
 * Draws an indexed mesh from GL buffers, either alone through execute or in a run that shares one
 * vertex setup. In a run, preBatchDraw binds texture, blending and vertex data, batchDraw sends
 * what differs per command and draws, and postBatchDraw unbinds. Colour and palette are stored in
 * the program state before it is applied, while light values go straight to the program
 * afterwards, so that order has to hold. The light arrays are one static set, refilled whenever a
 * mesh with normals is lit.
 */
#include "renderer/MeshCommand.h"

#include <xxhash.h>

#include <algorithm>
#include <vector>

#include "base/Configuration.h"
#include "math/Vec3.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"

namespace gx {

namespace {

// The light values sent to lit programs, sized to the configured limits; shared by all meshes.
struct LightUniformValues {
  std::vector<Vec3> dirColors, dirDirections;
  std::vector<Vec3> pointColors, pointPositions;
  std::vector<float> pointRangeInverses;
  std::vector<Vec3> spotColors, spotPositions, spotDirections;
  std::vector<float> spotInnerCos, spotOuterCos, spotRangeInverses;
};

LightUniformValues& lightValues() {
  static LightUniformValues values;
  return values;
}

// Nothing is clamped: a red of 128 at intensity 2 gives about 1.004.
Vec3 lightColor(const SceneLight& light) {
  return Vec3(light.color.r / 255.0f * light.intensity, light.color.g / 255.0f * light.intensity,
              light.color.b / 255.0f * light.intensity);
}

Vec3 normalized(Vec3 v) {
  v.normalize();
  return v;
}

// Hands the vector over as one run of floats, which relies on Vec3 being exactly three packed
// floats. The empty check comes first because values[0] does not exist when the configured limit
// is 0.
void sendVec3s(GLProgram* program, const char* name, const std::vector<Vec3>& values) {
  if (values.empty()) return;
  program->setUniformLocationWith3fv(program->getUniformLocationForName(name), &values[0].x,
                                     static_cast<unsigned int>(values.size()));
}

void sendFloats(GLProgram* program, const char* name, const std::vector<float>& values) {
  if (values.empty()) return;
  program->setUniformLocationWith1fv(program->getUniformLocationForName(name), values.data(),
                                     static_cast<unsigned int>(values.size()));
}

void countDraw(ssize_t indexCount) {
  if (Renderer* renderer = RenderContext::get().getRenderer()) {
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(indexCount);
  }
}

}  // namespace

MeshCommand::MeshCommand() {
  _type = Type::MESH;
}

MeshCommand::~MeshCommand() {
  releaseVAO();
}

void MeshCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       BlendFunc blendType, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                       GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags) {
  RenderCommand::init(globalOrder, mv, flags);
  // Compared before the fields below are overwritten, since the old values tell whether the VAO
  // still fits. A new texture or blend function alone keeps it.
  if (_vertexBuffer != vertexBuffer || _indexBuffer != indexBuffer || _glProgramState != glProgramState) {
    releaseVAO();  // the VAO captured the old buffers and attributes
  }
  _textureID = textureID;
  _glProgramState = glProgramState;
  _blendType = blendType;
  _vertexBuffer = vertexBuffer;
  _indexBuffer = indexBuffer;
  _primitiveType = primitive;
  _indexFormat = indexFormat;
  _indexCount = indexCount;
  _mv = mv;

  // Without a program state the program counts as 0. Cull, depth, colour and palette stay out of
  // the hash, so commands with equal ids may differ in them; batchDraw therefore handles those per
  // command.
  GLuint program = glProgramState ? glProgramState->getGLProgram()->getProgram() : 0;
  const uint32_t material[6] = {program, textureID, blendType.src, blendType.dst, vertexBuffer, indexBuffer};
  _materialID = XXH32(material, sizeof(material), 0);
}

// Reads the GL flags before touching them so that restoreRenderState can put them back. Each call
// overwrites the saved set, so a restore has to come before the next apply.
void MeshCommand::applyRenderState() {
  _renderStateCullFace = glIsEnabled(GL_CULL_FACE) != GL_FALSE;
  _renderStateDepthTest = glIsEnabled(GL_DEPTH_TEST) != GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &_renderStateDepthWrite);

  if (_cullFaceEnabled && !_renderStateCullFace) glEnable(GL_CULL_FACE);
  glCullFace(_cullFace);
  if (_depthTestEnabled && !_renderStateDepthTest) glEnable(GL_DEPTH_TEST);
  if (_depthWriteEnabled && !_renderStateDepthWrite) glDepthMask(GL_TRUE);
}

void MeshCommand::restoreRenderState() {
  if (_renderStateCullFace) {
    glEnable(GL_CULL_FACE);
  } else {
    glDisable(GL_CULL_FACE);
  }
  if (_renderStateDepthTest) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(_renderStateDepthWrite);
}

void MeshCommand::MatrixPalleteCallBack(GLProgram* /*glProgram*/, Uniform* uniform, int paletteSize,
                                        const float* palette) {
  glUniform4fv(uniform->location, paletteSize, palette);
}

// Only fills the program state, so it has to run before apply or applyUniforms sends the values.
// The callback captures the palette's pointer and size, not its contents, so the palette must stay
// alive and in place until then. The size counts Vec4 rows: 20 joints of three rows make 60.
void MeshCommand::setColorAndPalette() {
  _glProgramState->setUniformVec4("u_color", _displayColor);
  if (_matrixPalette && _matrixPaletteSize) {
    int size = _matrixPaletteSize;
    const float* palette = &_matrixPalette[0].x;
    _glProgramState->setUniformCallback("u_matrixPalette",
                                        [size, palette](GLProgram* program, Uniform* uniform) {
                                          MatrixPalleteCallBack(program, uniform, size, palette);
                                        });
  }
}

void MeshCommand::drawElements() {
  // The null pointer means offset 0 in the bound element array buffer, so the index buffer has to
  // be bound already, directly or through the VAO.
  glDrawElements(_primitiveType, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
  countDraw(_indexCount);
}

void MeshCommand::execute() {
  if (!_glProgramState) return;
  applyRenderState();
  GL::bindTexture2D(_textureID);
  GL::blendFunc(_blendType.src, _blendType.dst);
  // Bound before apply because attribute pointers refer to the array buffer that is bound when
  // they are set.
  glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
  setColorAndPalette();
  _glProgramState->apply(_mv);
  // Follows apply because it writes to the program directly and, for meshes without normals,
  // replaces the u_color that apply sent.
  if (!RenderContext::get().getSceneLights().empty()) setLightUniforms();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
  drawElements();
  restoreRenderState();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void MeshCommand::preBatchDraw() {
  if (!_glProgramState) return;
  GL::bindTexture2D(_textureID);
  GL::blendFunc(_blendType.src, _blendType.dst);
  // Built once and kept for later runs. Without shareable VAOs _vao stays 0, and buffers and
  // attributes are set by hand below.
  if (Configuration::getInstance()->supportsShareableVAO() && _vao == 0) buildVAO();
  if (_vao) {
    GL::bindVAO(_vao);
  } else {
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    _glProgramState->applyAttributes(true);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
  }
}

// Relies on preBatchDraw having set texture, blending and vertex data for the run. Program and
// uniforms are applied on their own here, instead of through apply, because the attributes are
// already in place.
void MeshCommand::batchDraw() {
  if (!_glProgramState) return;
  applyRenderState();
  setColorAndPalette();
  _glProgramState->applyGLProgram(_mv);
  _glProgramState->applyUniforms();
  if (!RenderContext::get().getSceneLights().empty()) setLightUniforms();
  drawElements();
  restoreRenderState();
}

// This command's own _vao decides what gets unbound, so call it on the command that ran
// preBatchDraw.
void MeshCommand::postBatchDraw() {
  restoreRenderState();
  if (_vao) {
    GL::bindVAO(0);
  } else {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
}

void MeshCommand::buildVAO() {
  releaseVAO();
  glGenVertexArraysOES(1, &_vao);
  GL::bindVAO(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
  uint32_t flags = _glProgramState->getVertexAttribsFlags();
  // Enabled arrays are recorded in the VAO, so they are switched on while it is bound, one
  // attribute index per set bit: flags of binary 101 enable 0 and 2.
  for (GLuint i = 0; flags != 0; ++i, flags >>= 1) {
    if (flags & 1u) glEnableVertexAttribArray(i);
  }
  _glProgramState->applyAttributes(false);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
  // The VAO goes first: it records the element array binding, so clearing that binding while it is
  // still bound would leave it without its index buffer.
  GL::bindVAO(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO() {
  if (_vao) {
    glDeleteVertexArraysOES(1, &_vao);
    _vao = 0;
    GL::bindVAO(0);
  }
}

void MeshCommand::resetLightUniformValues() {
  Configuration* configuration = Configuration::getInstance();
  // A negative limit becomes 0 before the cast, which would otherwise turn it into a huge size.
  auto dirCount = static_cast<size_t>(std::max(0, configuration->getMaxSupportDirLightInShader()));
  auto pointCount = static_cast<size_t>(std::max(0, configuration->getMaxSupportPointLightInShader()));
  auto spotCount = static_cast<size_t>(std::max(0, configuration->getMaxSupportSpotLightInShader()));
  LightUniformValues& values = lightValues();
  // Assigning resizes and overwrites every slot, so no light of the previously drawn mesh remains.
  values.dirColors.assign(dirCount, Vec3());
  values.dirDirections.assign(dirCount, Vec3());
  values.pointColors.assign(pointCount, Vec3());
  values.pointPositions.assign(pointCount, Vec3());
  values.pointRangeInverses.assign(pointCount, 0.0f);
  values.spotColors.assign(spotCount, Vec3());
  values.spotPositions.assign(spotCount, Vec3());
  values.spotDirections.assign(spotCount, Vec3());
  values.spotInnerCos.assign(spotCount, 0.0f);
  values.spotOuterCos.assign(spotCount, 0.0f);
  values.spotRangeInverses.assign(spotCount, 0.0f);
}

void MeshCommand::setLightUniforms() {
  const std::vector<SceneLight>& lights = RenderContext::get().getSceneLights();
  GLProgram* program = _glProgramState->getGLProgram();
  auto counts = [this](const SceneLight& light) {
    // The flag and the mask must share a bit: flag 2 passes mask 3 but not mask 5.
    return light.enabled && (light.lightFlag & _lightMask) != 0;
  };

  if (!(_glProgramState->getVertexAttribsFlags() & (1u << GLProgram::VERTEX_ATTRIB_NORMAL))) {
    // Without normals only ambient light colours the mesh.
    Vec3 ambient;
    bool anyAmbient = false;
    for (const SceneLight& light : lights) {
      if (light.kind != SceneLight::Kind::AMBIENT || !counts(light)) continue;
      anyAmbient = true;
      ambient.x += light.color.r * light.intensity;
      ambient.y += light.color.g * light.intensity;
      ambient.z += light.color.b * light.intensity;
    }
    // One light of red 255 at intensity 0.5 sums to 127.5, which becomes 0.5 here and turns a
    // display red of 0.8 into 0.4. If no ambient light counts, the factor stays zero and the mesh
    // is drawn black with its alpha kept.
    if (anyAmbient) ambient = Vec3(ambient.x / 255.0f, ambient.y / 255.0f, ambient.z / 255.0f);
    // Sent straight away: the state's values went out with apply already.
    program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"),
                                      _displayColor.x * ambient.x, _displayColor.y * ambient.y,
                                      _displayColor.z * ambient.z, _displayColor.w);
    return;
  }

  resetLightUniformValues();
  LightUniformValues& values = lightValues();
  size_t dirIndex = 0, pointIndex = 0, spotIndex = 0;
  Vec3 ambient;
  for (const SceneLight& light : lights) {
    if (!counts(light)) continue;
    Vec3 color = lightColor(light);
    // A range of 0 gives an inverse of 0 instead of a division by zero; a range of 200 gives
    // 0.005.
    float rangeInverse = light.range != 0.0f ? 1.0f / light.range : 0.0f;
    switch (light.kind) {
      case SceneLight::Kind::DIRECTIONAL:
        // Slots fill in scene order, and lights beyond the configured limit are dropped; this
        // holds for the point and spot lights below too. Ambient lights need no slot, as they are
        // summed.
        if (dirIndex < values.dirColors.size()) {
          values.dirColors[dirIndex] = color;
          values.dirDirections[dirIndex++] = normalized(light.direction);
        }
        break;
      case SceneLight::Kind::POINT:
        if (pointIndex < values.pointColors.size()) {
          values.pointColors[pointIndex] = color;
          values.pointPositions[pointIndex] = light.position;
          values.pointRangeInverses[pointIndex++] = rangeInverse;
        }
        break;
      case SceneLight::Kind::SPOT:
        if (spotIndex < values.spotColors.size()) {
          values.spotColors[spotIndex] = color;
          values.spotPositions[spotIndex] = light.position;
          values.spotDirections[spotIndex] = normalized(light.direction);
          values.spotInnerCos[spotIndex] = light.innerAngleCos;
          values.spotOuterCos[spotIndex] = light.outerAngleCos;
          values.spotRangeInverses[spotIndex++] = rangeInverse;
        }
        break;
      case SceneLight::Kind::AMBIENT:
        ambient.add(color);
        break;
    }
  }
  // The arrays go out at full length, with unused slots as zeros, so the program keeps no values
  // from an earlier draw.
  sendVec3s(program, "u_DirLightSourceColor", values.dirColors);
  sendVec3s(program, "u_DirLightSourceDirection", values.dirDirections);
  sendVec3s(program, "u_PointLightSourceColor", values.pointColors);
  sendVec3s(program, "u_PointLightSourcePosition", values.pointPositions);
  sendFloats(program, "u_PointLightSourceRangeInverse", values.pointRangeInverses);
  sendVec3s(program, "u_SpotLightSourceColor", values.spotColors);
  sendVec3s(program, "u_SpotLightSourcePosition", values.spotPositions);
  sendVec3s(program, "u_SpotLightSourceDirection", values.spotDirections);
  sendFloats(program, "u_SpotLightSourceInnerAngleCos", values.spotInnerCos);
  sendFloats(program, "u_SpotLightSourceOuterAngleCos", values.spotOuterCos);
  sendFloats(program, "u_SpotLightSourceRangeInverse", values.spotRangeInverses);
  program->setUniformLocationWith3f(program->getUniformLocationForName("u_AmbientLightSourceColor"),
                                    ambient.x, ambient.y, ambient.z);
}

}  // namespace gx
