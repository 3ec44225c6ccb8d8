/*
 * Shows part of a sprite's picture as a pie swept around a midpoint or as a bar, according to a
 * percentage. A change of percentage builds a small vertex list, worked out as fractions of a unit
 * square and then mapped onto the sprite's quad for positions, texture coordinates and colour.
 * Changing the sprite, type or direction empties the list and the next change of percentage fills
 * it, so set those first. Drawing queues a command that later hands the list to GL.
 */
#include "2d/ProgressTimer.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <exception>
#include <new>

#include "2d/Sprite.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace gx {

namespace {

constexpr float kProgressTwoPi = 6.2831855f;  // 2π as a float
// The four corners of the unit square as bit pairs: clockwise from the top right forward,
// counter-clockwise from the top left in reverse.
constexpr unsigned int kCornerBits = 0x4B;

// NaN comes out as 0, because std::max returns its first argument when the comparison is false;
// the constants have to stay first.
float clamp01(float value) {
  return std::min(1.0f, std::max(0.0f, value));
}

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
  auto* timer = new (std::nothrow) ProgressTimer();
  if (timer == nullptr) return nullptr;
  timer->initWithSprite(sprite);
  timer->autorelease();
  return timer;
}

ProgressTimer::~ProgressTimer() = default;

bool ProgressTimer::initWithSprite(Sprite* sprite) {
  setPercentage(0.0f);
  _vertexData.clear();
  setAnchorPoint(Vec2(0.5f, 0.5f));
  _type = Type::RADIAL;
  _reverseDirection = false;
  setMidpoint(Vec2(0.5f, 0.5f));
  setBarChangeRate(Vec2(1.0f, 1.0f));
  setSprite(sprite);
  // The vertices stay in local coordinates, so the program has to apply the matrix, which onDraw
  // uploads.
  setGLProgramState(
      GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
  return true;
}

// --- properties ------------------------------------------------------------------------

void ProgressTimer::setPercentage(float percentage) {
  // The raw argument is compared with the clamped value: a repeated 50 does no work, while a
  // repeated 150 is clamped to 100 and rebuilds each time.
  if (_percentage == percentage) return;
  _percentage = std::min(100.0f, std::max(0.0f, percentage));
  updateProgress();
}

void ProgressTimer::setSprite(Sprite* sprite) {
  // A sprite that canLink refuses leaves the old one and its vertices in place.
  if (_sprite == sprite || !canLink(sprite, "ProgressTimer::setSprite: the sprite")) return;
  _sprite = sprite;
  setContentSize(_sprite != nullptr ? _sprite->getContentSize() : Size::ZERO);
  // The old vertices hold positions and texture coordinates taken from the previous sprite's quad.
  _vertexData.clear();
}

void ProgressTimer::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  if (_sprite != nullptr) nodes.push_back(_sprite);
}

void ProgressTimer::setType(Type type) {
  if (_type == type) return;
  // The two types order their vertices differently, so a list built for one cannot be drawn as the
  // other.
  _vertexData.clear();
  _type = type;
}

void ProgressTimer::setReverseProgress(bool reverse) {
  if (_reverseDirection == reverse) return;
  _reverseDirection = reverse;
  _vertexData.clear();
}

void ProgressTimer::setMidpoint(const Vec2& point) {
  _midpoint = Vec2(clamp01(point.x), clamp01(point.y));
}

void ProgressTimer::setAnchorPoint(const Vec2& anchorPoint) {
  Node::setAnchorPoint(anchorPoint);
}

uint8_t ProgressTimer::getOpacity() const {
  return _sprite != nullptr ? _sprite->getOpacity() : Node::getOpacity();
}

void ProgressTimer::setOpacity(uint8_t opacity) {
  // The sprite has to change before updateColor runs, which copies the colour out of the sprite's
  // quad.
  if (_sprite != nullptr) {
    _sprite->setOpacity(opacity);
  } else {
    Node::setOpacity(opacity);
  }
  updateColor();
}

const Color3B& ProgressTimer::getColor() const {
  return _sprite != nullptr ? _sprite->getColor() : Node::getColor();
}

void ProgressTimer::setColor(const Color3B& color) {
  if (_sprite != nullptr) {
    _sprite->setColor(color);
  } else {
    Node::setColor(color);
  }
  updateColor();
}

// --- alpha points ----------------------------------------------------------------------

Vec2 ProgressTimer::boundaryTexCoord(int index) const {
  if (index < 0 || index > 3) return Vec2::ZERO;
  // Each corner takes two bits, x in the higher one. Forward, index 1 reads bits 3 and 2, giving
  // (1, 0), the bottom right; in reverse it reads bits 5 and 4, giving (0, 0), the bottom left.
  const auto bit = [](unsigned int n) { return static_cast<float>((kCornerBits >> n) & 1u); };
  if (_reverseDirection) return Vec2(bit(7 - 2 * index), bit(6 - 2 * index));
  return Vec2(bit(2 * index + 1), bit(2 * index));
}

Tex2F ProgressTimer::textureCoordFromAlphaPoint(Vec2 alpha) const {
  if (_sprite == nullptr) return Tex2F{};
  const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
  // These are the values at alpha 0 and alpha 1, not the smaller and larger ones: v may fall from
  // bottom to top, and the interpolation works either way.
  const Vec2 min(quad.bl.texCoords.u, quad.bl.texCoords.v);
  const Vec2 max(quad.tr.texCoords.u, quad.tr.texCoords.v);
  // A frame stored turned in its sheet runs the other way through the texture.
  if (_sprite->isTextureRectRotated()) std::swap(alpha.x, alpha.y);
  return Tex2F{min.x * (1.0f - alpha.x) + max.x * alpha.x, min.y * (1.0f - alpha.y) + max.y * alpha.y};
}

Vec2 ProgressTimer::vertexFromAlphaPoint(const Vec2& alpha) const {
  if (_sprite == nullptr) return Vec2::ZERO;
  const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
  const Vec2 min(quad.bl.vertices.x, quad.bl.vertices.y);
  const Vec2 max(quad.tr.vertices.x, quad.tr.vertices.y);
  return Vec2(min.x * (1.0f - alpha.x) + max.x * alpha.x, min.y * (1.0f - alpha.y) + max.y * alpha.y);
}

// The list must already hold record i, as nothing checks it. The colour is left alone, so
// updateColor may run before or after.
void ProgressTimer::setVertexFromAlphaPoint(size_t i, const Vec2& alpha) {
  _vertexData[i].vertices = vertexFromAlphaPoint(alpha);
  _vertexData[i].texCoords = textureCoordFromAlphaPoint(alpha);
}

bool ProgressTimer::resizeVertexData(size_t count) {
  try {
    // Existing records are replaced too, not kept, so the caller has to refill positions and
    // colours. On failure the list ends empty and draw skips it.
    _vertexData.assign(count, V2F_C4B_T2F());
    return true;
  } catch (const std::exception&) {
    _vertexData.clear();
    log("ProgressTimer: no memory for %zu vertices", count);
    return false;
  }
}

void ProgressTimer::updateColor() {
  if (_sprite == nullptr || _vertexData.empty()) return;
  const Color4B color = _sprite->getQuad().tl.colors;
  for (V2F_C4B_T2F& vertex : _vertexData) vertex.colors = color;
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

void ProgressTimer::updateProgress() {
  switch (_type) {
    case Type::RADIAL:
      updateRadial();
      break;
    case Type::BAR:
      updateBar();
      break;
  }
}

// Builds a fan: midpoint, top point, the corners passed, then the point where the sweep ends. At
// 25% forward with a centred midpoint the ray points right and meets the right edge at (1, 0.5);
// one corner, (1, 1), was passed, so the fan has 4 vertices.
void ProgressTimer::updateRadial() {
  if (_sprite == nullptr) return;

  const float alpha = _percentage / 100.0f;
  const float angle = kProgressTwoPi * (_reverseDirection ? alpha : 1.0f - alpha);
  const Vec2 topMid(_midpoint.x, 1.0f);
  // Only the direction from the midpoint matters here; the point itself need not lie on the
  // square's border.
  const Vec2 percentagePt = topMid.rotateByAngle(_midpoint, angle);

  // Where the sweep leaves the square, and how many whole corners it passed.
  int index = 0;
  Vec2 hit;
  if (alpha == 0.0f) {
    hit = topMid;
    index = 0;
  } else if (alpha == 1.0f) {
    hit = topMid;
    index = 4;
  } else {
    float minT = FLT_MAX;
    for (int i = 0; i <= 4; ++i) {
      Vec2 edgeA = boundaryTexCoord(i % 4);
      Vec2 edgeB = boundaryTexCoord((i + 3) % 4);
      // The top edge is split at the midpoint: its right part first, its left part last.
      if (i == 0) edgeB = edgeA * _midpoint.x + edgeB * (1.0f - _midpoint.x);
      if (i == 4) edgeA = edgeA * _midpoint.x + edgeB * (1.0f - _midpoint.x);
      float s = 0.0f;
      float t = 0.0f;
      if (!Vec2::isLineIntersect(edgeA, edgeB, _midpoint, percentagePt, &s, &t)) continue;
      // Both halves of the top edge lie on one line, so only s tells which half was hit. The other
      // edges need no such test: from inside the square, the nearest line ahead is the one the ray
      // leaves through.
      if ((i == 0 || i == 4) && !(s >= 0.0f && s <= 1.0f)) continue;
      // A negative t lies behind the midpoint. On a tie at a corner the lower index stays, so that
      // corner is not added twice.
      if (t >= 0.0f && t < minT) {
        minT = t;
        index = i;
      }
    }
    hit = minT < FLT_MAX ? _midpoint + (percentagePt - _midpoint) * minT : percentagePt;
  }

  // The three extra records are the midpoint, the top point and the hit. A full circle has index 4
  // and so 7 vertices.
  const size_t count = static_cast<size_t>(index) + 3;
  if (_vertexData.size() != count && !resizeVertexData(count)) return;
  // All records are refilled: the direction may have changed without discarding them.
  setVertexFromAlphaPoint(0, _midpoint);
  setVertexFromAlphaPoint(1, topMid);
  for (int i = 0; i < index; ++i) setVertexFromAlphaPoint(static_cast<size_t>(i) + 2, boundaryTexCoord(i));
  updateColor();
  setVertexFromAlphaPoint(count - 1, hit);
}

// Finds the visible span from the midpoint and the change rate; an axis with rate 0 stays full.
// With midpoint (0, 0.5), rate (1, 0) and 30%, x first spans -0.15 to 0.15 and is shifted to 0 to
// 0.3, while y spans 0 to 1.
void ProgressTimer::updateBar() {
  if (_sprite == nullptr) return;

  const float alpha = _percentage / 100.0f;
  const Vec2 offset = Vec2((1.0f - _barChangeRate.x) + alpha * _barChangeRate.x,
                           (1.0f - _barChangeRate.y) + alpha * _barChangeRate.y) *
                      0.5f;
  Vec2 min = _midpoint - offset;
  Vec2 max = _midpoint + offset;
  // Keep the visible part inside the square by shifting it, not shrinking it.
  auto shiftInside = [](float& low, float& high) {
    if (low < 0.0f) {
      high += -low;
      low = 0.0f;
    }
    if (high > 1.0f) {
      low -= high - 1.0f;
      high = 1.0f;
    }
  };
  shiftInside(min.x, max.x);
  shiftInside(min.y, max.y);

  if (!_reverseDirection) {
    if (_vertexData.size() != 4 && !resizeVertexData(4)) return;
    setVertexFromAlphaPoint(0, Vec2(min.x, max.y));
    setVertexFromAlphaPoint(1, Vec2(min.x, min.y));
    setVertexFromAlphaPoint(2, Vec2(max.x, max.y));
    setVertexFromAlphaPoint(3, Vec2(max.x, min.y));
  } else {
    // The outer corners stay put while the list has 8 records, so they are written only after a
    // resize. For rate (1, 0), a centred midpoint and 40%, the two strips cover x from 0 to 0.3
    // and from 0.7 to 1.
    if (_vertexData.size() != 8) {
      if (!resizeVertexData(8)) return;
      setVertexFromAlphaPoint(0, Vec2(0.0f, 1.0f));
      setVertexFromAlphaPoint(1, Vec2(0.0f, 0.0f));
      setVertexFromAlphaPoint(6, Vec2(1.0f, 1.0f));
      setVertexFromAlphaPoint(7, Vec2(1.0f, 0.0f));
    }
    setVertexFromAlphaPoint(2, Vec2(min.x, max.y));
    setVertexFromAlphaPoint(3, Vec2(min.x, min.y));
    setVertexFromAlphaPoint(4, Vec2(max.x, max.y));
    setVertexFromAlphaPoint(5, Vec2(max.x, min.y));
  }
  updateColor();
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  if (_vertexData.empty() || _sprite == nullptr) return;
  // The command runs later, so the transform is copied into the timer rather than captured by
  // reference. The timer must outlive the queued command.
  _drawTransform = transform;
  _drawFlags = flags;
  _customCommand.init(_globalZOrder, transform, flags);
  _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
  renderer->addCommand(&_customCommand);
}

void ProgressTimer::onDraw(const Mat4& transform, uint32_t) {
  GLProgram* program = getGLProgram();
  Texture2D* texture = _sprite != nullptr ? _sprite->getTexture() : nullptr;
  // Checked again because the sprite or the list may have changed since draw queued the command.
  if (program == nullptr || texture == nullptr || _vertexData.empty()) return;

  program->use();
  program->setUniformsForBuiltins(transform);
  const BlendFunc& blend = _sprite->getBlendFunc();
  GL::blendFunc(blend.src, blend.dst);
  GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
  GL::bindTexture2D(texture->getName());

  // The pointers below are addresses in client memory; with a buffer bound, GL would take them as
  // offsets into it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  constexpr GLsizei stride = sizeof(V2F_C4B_T2F);
  const auto* base = reinterpret_cast<const uint8_t*>(_vertexData.data());
  glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                        base + offsetof(V2F_C4B_T2F, vertices));
  glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                        base + offsetof(V2F_C4B_T2F, texCoords));
  // GL_TRUE maps the colour bytes from 0 to 255 onto 0 to 1.
  glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        base + offsetof(V2F_C4B_T2F, colors));

  const auto count = static_cast<GLsizei>(_vertexData.size());
  int batches = 1;
  if (_type == Type::RADIAL) {
    glDrawArrays(GL_TRIANGLE_FAN, 0, count);
  } else if (!_reverseDirection || count != 8) {
    glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
  } else {
    // Two separate strips keep the middle open; a single strip of 8 would also fill the gap
    // between them.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, count / 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 4, count / 2);
    batches = 2;
  }

  Renderer* renderer = _director->getRenderer();
  renderer->addDrawnBatches(batches);
  renderer->addDrawnVertices(count);
}

}  // namespace gx
