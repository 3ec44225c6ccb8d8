#include "2d/ParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "2d/ParticleBatchNode.h"
#include "2d/SpriteFrame.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/StringUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace gx {

namespace {

// A colour channel of the particle, already within [0, 1] after clamping, as a byte.
uint8_t channelByte(float unit) {
  return static_cast<uint8_t>(static_cast<int>(unit * 255.0f));
}

// Systems released with the autorelease pool may outlive the director at shutdown; without
// one the scale is 1.
float liveContentScaleFactor() {
  const Director* director = Director::getInstanceIfCreated();
  return director != nullptr ? director->getContentScaleFactor() : 1.0f;
}

void setQuadColor(V3F_C4B_T2F_Quad& quad, const Color4B& color) {
  quad.bl.colors = color;
  quad.br.colors = color;
  quad.tl.colors = color;
  quad.tr.colors = color;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

ParticleSystemQuad* ParticleSystemQuad::create() {
  return gx::createFrom(new (std::nothrow) ParticleSystemQuad(),
                        [](ParticleSystemQuad* system) { return system->init(); });
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
  return gx::createFrom(new (std::nothrow) ParticleSystemQuad(),
                        [&](ParticleSystemQuad* system) { return system->initWithFile(plistFile); });
}

ParticleSystemQuad* ParticleSystemQuad::create(ValueMap& dictionary) {
  return gx::createFrom(new (std::nothrow) ParticleSystemQuad(), [&](ParticleSystemQuad* system) {
    return system->initWithDictionary(dictionary, "");
  });
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles) {
  return gx::createFrom(new (std::nothrow) ParticleSystemQuad(), [&](ParticleSystemQuad* system) {
    return system->initWithTotalParticles(numberOfParticles);
  });
}

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles) {
  // A system loaded again inside a batch node (editors reset them) keeps no quads of its
  // own: its range in the batch follows the new count instead.
  const int oldTotal = _totalParticles;
  if (_batchNode != nullptr && !_batchNode->hasRoomFor(numberOfParticles - oldTotal)) return false;
  if (!ParticleSystem::initWithTotalParticles(numberOfParticles)) return false;
  if (_batchNode != nullptr) {
    _batchNode->resizeChildRange(this, oldTotal);
    updateTexCoords();
  } else if (!allocMemory()) {
    return false;
  }
  setGLProgramState(
      GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
  return true;
}

bool ParticleSystemQuad::allocMemory() {
  try {
    std::vector<V3F_C4B_T2F_Quad> quads(static_cast<size_t>(_totalParticles));
    _quads.swap(quads);
  } catch (const std::bad_alloc&) {
    _quads = {};
    return false;
  }
  return true;
}

std::string ParticleSystemQuad::getDescription() const {
  return StringUtils::format("<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag, _totalParticles);
}

void ParticleSystemQuad::listenRendererRecreated(EventCustom*) {}

// ---------------------------------------------------------------------------
// Texture and texture coordinates
// ---------------------------------------------------------------------------

V3F_C4B_T2F_Quad* ParticleSystemQuad::quadRange(ssize_t first, ssize_t count) {
  V3F_C4B_T2F_Quad* quads = _quads.data();
  auto size = static_cast<ssize_t>(_quads.size());
  if (_batchNode != nullptr) {
    // Scripts may attach a system or move its atlas index without a reserved range: the
    // writes stay inside the atlas whatever they did.
    TextureAtlas* atlas = _batchNode->getTextureAtlas();
    quads = atlas->getQuads();
    size = atlas->getCapacity();
    first += _atlasIndex;
  }
  if (first < 0 || count < 0 || first > size || count > size - first) return nullptr;
  return quads + first;
}

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect) {
  const float scale = liveContentScaleFactor();
  const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                  pointRect.size.height * scale);
  float wide = pointRect.size.width;
  float high = pointRect.size.height;
  if (_texture != nullptr) {
    wide = static_cast<float>(_texture->getPixelsWide());
    high = static_cast<float>(_texture->getPixelsHigh());
  }
  // Texture rows run downwards: the top of the rectangle has the smaller v.
  const float left = rect.origin.x / wide;
  const float right = left + rect.size.width / wide;
  const float top = rect.origin.y / high;
  const float bottom = top + rect.size.height / high;

  V3F_C4B_T2F_Quad* quads = quadRange(0, _totalParticles);
  if (quads == nullptr) return;
  for (int i = 0; i < _totalParticles; ++i) {
    V3F_C4B_T2F_Quad& quad = quads[i];
    quad.bl.texCoords = {left, bottom};
    quad.br.texCoords = {right, bottom};
    quad.tl.texCoords = {left, top};
    quad.tr.texCoords = {right, top};
  }
}

void ParticleSystemQuad::updateTexCoords() {
  if (_texture == nullptr) return;
  const Size size = _texture->getContentSize();
  initTexCoordsWithRect(Rect(0.0f, 0.0f, size.width, size.height));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
  if (texture == nullptr) {
    ParticleSystem::setTexture(nullptr);
    return;
  }
  if (_texture == nullptr || texture->getName() != _texture->getName()) ParticleSystem::setTexture(texture);
  initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
  const Size size = texture != nullptr ? texture->getContentSize() : Size::ZERO;
  setTextureWithRect(texture, Rect(0.0f, 0.0f, size.width, size.height));
}

void ParticleSystemQuad::setDisplayFrame(SpriteFrame* spriteFrame) {
  Texture2D* texture = spriteFrame != nullptr ? spriteFrame->getTexture() : nullptr;
  if (texture == nullptr) return;
  if (_texture == nullptr || texture->getName() != _texture->getName()) setTexture(texture);
}

// ---------------------------------------------------------------------------
// Per particle and per frame
// ---------------------------------------------------------------------------

void ParticleSystemQuad::updateQuadWithParticle(sParticle* particle, const Vec2& newPosition) {
  const ssize_t slot = _batchNode != nullptr ? static_cast<ssize_t>(particle->atlasIndex) : _particleIdx;
  V3F_C4B_T2F_Quad* quad = quadRange(slot, 1);
  if (quad == nullptr) return;

  // Channels are clamped before the byte conversion: a colour that drifted outside [0, 1]
  // (or became NaN from a broken description) must not wrap around or be undefined.
  const float r = clampUnit(particle->color.r);
  const float g = clampUnit(particle->color.g);
  const float b = clampUnit(particle->color.b);
  const float a = clampUnit(particle->color.a);
  const Color4B color =
      _opacityModifyRGB ? Color4B(channelByte(r * a), channelByte(g * a), channelByte(b * a), channelByte(a))
                        : Color4B(channelByte(r), channelByte(g), channelByte(b), channelByte(a));
  setQuadColor(*quad, color);

  const float half = particle->size * 0.5f;
  const float x = newPosition.x;
  const float y = newPosition.y;
  if (particle->rotation == 0.0f) {
    quad->bl.vertices.x = x - half;
    quad->bl.vertices.y = y - half;
    quad->br.vertices.x = x + half;
    quad->br.vertices.y = y - half;
    quad->tl.vertices.x = x - half;
    quad->tl.vertices.y = y + half;
    quad->tr.vertices.x = x + half;
    quad->tr.vertices.y = y + half;
    return;
  }
  // A positive rotation turns the square clockwise on screen.
  const float radians = particle->rotation * DEGREES_TO_RADIANS;
  const float c = std::cos(radians);
  const float s = std::sin(-radians);
  const auto corner = [&](V3F_C4B_T2F& vertex, float dx, float dy) {
    vertex.vertices.x = x + dx * c - dy * s;
    vertex.vertices.y = y + dx * s + dy * c;
  };
  corner(quad->bl, -half, -half);
  corner(quad->br, half, -half);
  corner(quad->tr, half, half);
  corner(quad->tl, -half, half);
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  // A batched system's quads are drawn by its batch node.
  if (_particleIdx <= 0 || _batchNode != nullptr || _quads.empty()) return;
  const ssize_t quadCount = std::min<ssize_t>(_particleIdx, static_cast<ssize_t>(_quads.size()));
  _quadCommand.init(_globalZOrder, _texture != nullptr ? _texture->getName() : 0, getGLProgramState(),
                    _blendFunc, _quads.data(), quadCount, transform, flags);
  renderer->addCommand(&_quadCommand);
}

// ---------------------------------------------------------------------------
// Pool size and batch node
// ---------------------------------------------------------------------------

bool ParticleSystemQuad::growPool(int count) {
  try {
    _particles.resize(static_cast<size_t>(count));
    if (_batchNode == nullptr) _quads.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::fill(_particles.begin(), _particles.end(), sParticle());
  std::fill(_quads.begin(), _quads.end(), V3F_C4B_T2F_Quad());
  _allocatedParticles = count;
  _totalParticles = count;
  if (_batchNode != nullptr) indexPoolForAtlas(count);
  return true;
}

void ParticleSystemQuad::setTotalParticles(int totalParticles) {
  totalParticles = std::max(totalParticles, 0);
  const int oldTotal = _totalParticles;
  if (_batchNode != nullptr && !_batchNode->hasRoomFor(totalParticles - oldTotal)) return;

  const bool grows = totalParticles > _allocatedParticles;
  if (grows && totalParticles > getMaxTotalParticles()) {
    log("ParticleSystemQuad: %d particles are more than the limit of %d", totalParticles, getMaxTotalParticles());
    return;
  }
  if (grows) {
    if (!growPool(totalParticles)) return;
  } else {
    _totalParticles = totalParticles;
  }
  if (_batchNode != nullptr) {
    // The batch reserved the old count for this system: its range follows the new count and
    // starts empty, and every particle gets a quad inside it again. Live particles beyond
    // the new count have no quad left, so they end now; the rest end at the reset below.
    _particleCount = std::min(_particleCount, _totalParticles);
    indexPoolForAtlas(_allocatedParticles);
    _batchNode->resizeChildRange(this, oldTotal);
  }
  if (grows || _batchNode != nullptr) updateTexCoords();
  _emissionRate = static_cast<float>(_totalParticles) / _life;
  resetSystem();
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode) {
  if (_batchNode == batchNode) return;
  ParticleBatchNode* oldBatchNode = _batchNode;
  ParticleSystem::setBatchNode(batchNode);

  if (batchNode == nullptr) {
    // Leaving: the system draws itself again, with the texture it was drawn with.
    allocMemory();
    setTexture(oldBatchNode->getTexture());
  } else if (oldBatchNode == nullptr) {
    // Joining: the quads (with their texture coordinates) move into the system's range.
    const ssize_t count = std::min<ssize_t>(_totalParticles, static_cast<ssize_t>(_quads.size()));
    if (V3F_C4B_T2F_Quad* range = quadRange(0, count))
      std::copy(_quads.begin(), _quads.begin() + count, range);
    _quads = {};
  }
}

}  // namespace gx
