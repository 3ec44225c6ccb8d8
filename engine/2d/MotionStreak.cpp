/*
 * Turns the path of a moving head into a fading triangle strip. The position setters only record
 * the head; update() then ages the points, may append one there and refreshes the texture
 * coordinates, and draw() queues a command whose callback hands the arrays to OpenGL. _nuPoints
 * tells how much of the arrays is live, oldest point first. initWithFade() has to succeed before
 * any of this, since it sizes them.
 */
#include "2d/MotionStreak.h"

#include <cmath>
#include <exception>
#include <new>

#include "base/Console.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "math/Geometry.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace gx {

namespace {

// The most points a streak keeps (a fade of a few hours at 60 points a second).
constexpr double kMaxStreakPoints = 1 << 20;

}  // namespace

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   Texture2D* texture) {
  return createFrom(new (std::nothrow) MotionStreak(), [&](MotionStreak* streak) {
    return streak->initWithFade(fade, minSeg, stroke, color, texture);
  });
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   const std::string& path) {
  return createFrom(new (std::nothrow) MotionStreak(), [&](MotionStreak* streak) {
    return streak->initWithFade(fade, minSeg, stroke, color, path);
  });
}

MotionStreak::~MotionStreak() = default;

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path) {
  // A failed load does not fail the call: the null texture is passed on, and draw() returns early
  // until setTexture() supplies one.
  Texture2D* texture = _director->getTextureCache()->addImage(path);
  if (texture == nullptr) log("MotionStreak: no texture from \"%s\"; the streak draws nothing", path.c_str());
  return initWithFade(fade, minSeg, stroke, color, texture);
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                                Texture2D* texture) {
  // The point arrays are sized from the fade time: refuse times that size nothing sensible.
  if (!(fade > 0.0f) || static_cast<double>(fade) * 60.0 > kMaxStreakPoints) {
    // The negated comparison also refuses a NaN fade, and the limit allows about 17,476 seconds
    // (1,048,576 / 60).
    log("MotionStreak: a fade of %g seconds cannot be drawn", fade);
    return false;
  }

  // Node's Vec2 form calls the virtual setPosition(x, y), which lands in this class and marks the
  // start position as set. The flag has to be cleared after this call, or update() would add a
  // point at the origin before the caller names one.
  Node::setPosition(Vec2::ZERO);
  setAnchorPoint(Vec2::ZERO);
  ignoreAnchorPointForPosition(true);
  _startingPositionInitialized = false;
  _positionR = Vec2::ZERO;
  _fastMode = true;
  const float segment = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
  // Squared so that shouldAppendHead() can compare squared distances: a stroke of 10 with minSeg
  // -1 gives 2, stored as 4.
  _minSeg = segment * segment;
  _stroke = stroke;
  _fadeDelta = 1.0f / fade;
  // The product is truncated: 0.51 seconds gives 30 + 2 = 32 points, and the shortest fade still
  // gets the 2 a strip needs.
  _maxPoints = static_cast<unsigned int>(static_cast<int>(fade * 60.0f) + 2);
  _nuPoints = 0;
  _previousNuPoints = 0;

  try {
    _pointVertexes.assign(_maxPoints, Vec2::ZERO);
    _pointState.assign(_maxPoints, 0.0f);
    _vertices.assign(2 * static_cast<size_t>(_maxPoints), Vec2::ZERO);
    _colorPointer.assign(2 * static_cast<size_t>(_maxPoints), Color4B());
    _texCoords.assign(2 * static_cast<size_t>(_maxPoints), Tex2F());
  } catch (const std::exception&) {
    log("MotionStreak: no memory for %u points", _maxPoints);
    return false;
  }

  _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
  setGLProgramState(
      GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
  setTexture(texture);
  setColor(color);
  scheduleUpdate();
  return true;
}

// --- the head --------------------------------------------------------------------------

void MotionStreak::setPosition(const Vec2& position) {
  _startingPositionInitialized = true;
  _positionR = position;
}

void MotionStreak::setPosition(float x, float y) {
  setPosition(Vec2(x, y));
}

void MotionStreak::getPosition(float* x, float* y) const {
  if (x != nullptr) *x = _positionR.x;
  if (y != nullptr) *y = _positionR.y;
}

void MotionStreak::setPositionX(float x) {
  _startingPositionInitialized = true;
  _positionR.x = x;
}

void MotionStreak::setPositionY(float y) {
  _startingPositionInitialized = true;
  _positionR.y = y;
}

void MotionStreak::setTexture(Texture2D* texture) {
  if (_texture == texture) return;
  _texture = texture;
}

void MotionStreak::tintWithColor(const Color3B& colors) {
  setColor(colors);
  for (unsigned int i = 0; i < _nuPoints * 2; ++i) {
    _colorPointer[i].r = colors.r;
    _colorPointer[i].g = colors.g;
    _colorPointer[i].b = colors.b;
  }
}

void MotionStreak::reset() {
  // The recorded head stays, so the next update can start again from it.
  _nuPoints = 0;
}

// ---------------------------------------------------------------------------
// Update
// ---------------------------------------------------------------------------

void MotionStreak::fadePoints(float fadeStep) {
  // Compacts in place: survivors slide down by the number dropped so far and keep their order.
  // With lives 0.2, 0.6 and 1.0 and a step of 0.25, the first is dropped and the others move to
  // slots 0 and 1 with 0.35 and 0.75.
  unsigned int removed = 0;
  for (unsigned int i = 0; i < _nuPoints; ++i) {
    _pointState[i] -= fadeStep;
    if (_pointState[i] <= 0.0f) {
      ++removed;
      continue;
    }
    const unsigned int j = i - removed;
    if (removed > 0) {
      _pointState[j] = _pointState[i];
      _pointVertexes[j] = _pointVertexes[i];
      // The vertices move with their points because fast mode does not compute them again.
      _vertices[2 * j] = _vertices[2 * i];
      _vertices[2 * j + 1] = _vertices[2 * i + 1];
      for (unsigned int side = 0; side < 2; ++side) {
        Color4B& to = _colorPointer[2 * j + side];
        const Color4B& from = _colorPointer[2 * i + side];
        to.r = from.r;
        to.g = from.g;
        to.b = from.b;
      }
    }
    const auto alpha = static_cast<uint8_t>(_pointState[j] * 255.0f);
    _colorPointer[2 * j].a = alpha;
    _colorPointer[2 * j + 1].a = alpha;
  }
  _nuPoints -= removed;
}

bool MotionStreak::shouldAppendHead() const {
  const unsigned int n = _nuPoints;
  if (n >= _maxPoints) return false;
  if (n > 0) {
    if (_pointVertexes[n - 1].distanceSquared(_positionR) < _minSeg) return false;
    // The head must also be about 1.41 times the minimum distance from the point before the last,
    // which rejects a sharp turn back. With _minSeg 4 and points at (0, 0) and (2, 0), a head at
    // (1, 2) passes the first test (5) but fails this one (5 < 8).
    if (n > 1 && _pointVertexes[n - 2].distanceSquared(_positionR) < _minSeg * 2.0f) return false;
  }
  return true;
}

void MotionStreak::appendHead() {
  const unsigned int n = _nuPoints;
  // Slot n is written unchecked: shouldAppendHead() must have returned true first.
  _pointVertexes[n] = _positionR;
  _pointState[n] = 1.0f;
  const Color4B color(_displayedColor, 255);
  _colorPointer[2 * n] = color;
  _colorPointer[2 * n + 1] = color;

  // A single point gives the ribbon no direction, so its two vertices wait for the second point
  // and both pairs are computed together.
  if (n > 0 && _fastMode) {
    if (n > 1) {
      ccVertexLineToPolygon(_pointVertexes.data(), _stroke, _vertices.data(), n, 1);
    } else {
      ccVertexLineToPolygon(_pointVertexes.data(), _stroke, _vertices.data(), 0, 2);
    }
  }
  ++_nuPoints;
}

void MotionStreak::update(float delta) {
  if (!_startingPositionInitialized) return;

  // Fading comes first: it can free a slot for the new point, which then starts at full life.
  fadePoints(delta * _fadeDelta);
  if (shouldAppendHead()) appendHead();
  if (!_fastMode) ccVertexLineToPolygon(_pointVertexes.data(), _stroke, _vertices.data(), 0, _nuPoints);

  // The coordinates depend only on the count, so one point lost and one gained needs no rebuild.
  // Four points get v = 0, 0.25, 0.5 and 0.75.
  if (_nuPoints != 0 && _nuPoints != _previousNuPoints) {
    const float step = 1.0f / static_cast<float>(_nuPoints);
    for (unsigned int i = 0; i < _nuPoints; ++i) {
      _texCoords[2 * i] = Tex2F{0.0f, step * i};
      _texCoords[2 * i + 1] = Tex2F{1.0f, step * i};
    }
    _previousNuPoints = _nuPoints;
  }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  // A ribbon needs two points; without a texture there is nothing to sample.
  if (_nuPoints <= 1 || _texture == nullptr) return;
  _drawTransform = transform;
  _drawFlags = flags;
  _customCommand.init(_globalZOrder, transform, flags);
  _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
  renderer->addCommand(&_customCommand);
}

void MotionStreak::onDraw(const Mat4& transform, uint32_t) {
  GLProgram* program = getGLProgram();
  // Checked again because the texture can change between queuing and running.
  if (program == nullptr || _texture == nullptr) return;
  program->use();
  program->setUniformsForBuiltins(transform);

  GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
  GL::blendFunc(_blendFunc.src, _blendFunc.dst);
  GL::bindTexture2D(_texture->getName());

  // With no buffer bound, OpenGL takes the pointers below as client memory and reads them at
  // glDrawArrays(), so the arrays must stay in place until then.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, _vertices.data());
  glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoords.data());
  glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0,
                        _colorPointer.data());
  const GLsizei count = static_cast<GLsizei>(_nuPoints) * 2;
  glDrawArrays(GL_TRIANGLE_STRIP, 0, count);

  Renderer* renderer = _director->getRenderer();
  renderer->addDrawnBatches(1);
  renderer->addDrawnVertices(count);
}

}  // namespace gx
