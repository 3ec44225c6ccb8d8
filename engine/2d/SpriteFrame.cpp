/*
 * Describes a rectangle of a texture and keeps its geometry in pixels and in points, related by
 * the director's content scale factor. The short init forms take points, convert them to pixels
 * and pass on to the long forms, which end in setPixelGeometry. A frame holds its texture or keeps
 * a file name that getTexture turns into one on request. Derived values are computed when set, so
 * a later change of the scale factor does not reach them.
 */
#include "2d/SpriteFrame.h"

#include <new>

#include "base/Director.h"
#include "base/RefPtr.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace gx {

// Without a director the factor is 1, so points and pixels are equal.
float contentScaleFactor() {
  // Frames can outlive the director (caches purged after it); asking must not build a new one.
  const Director* director = Director::getInstanceIfCreated();
  return director != nullptr ? director->getContentScaleFactor() : 1.0f;
}

Rect rectPointsToPixels(const Rect& rect) {
  const float scale = contentScaleFactor();
  return Rect(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
              rect.size.height * scale);
}

Rect rectPixelsToPoints(const Rect& rect) {
  const float scale = contentScaleFactor();
  return Rect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale,
              rect.size.height / scale);
}

namespace {

// Runs one of the init forms on a new frame and hands it to the autorelease pool.
template <class Init>
SpriteFrame* createFrame(Init init) {
  return gx::create<SpriteFrame>([&](SpriteFrame* frame) {
    // The result is dropped, as the init forms used here return true in every case.
    init(frame);
    return true;
  });
}

}  // namespace

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
  return createFrame([&](SpriteFrame* frame) { frame->initWithTextureFilename(filename, rect); });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
  return createFrame([&](SpriteFrame* frame) { frame->initWithTexture(texture, rect); });
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
  return createFrame([&](SpriteFrame* frame) {
    frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
  });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                            const Vec2& offset, const Size& originalSize) {
  return createFrame(
      [&](SpriteFrame* frame) { frame->initWithTexture(texture, rect, rotated, offset, originalSize); });
}

SpriteFrame::~SpriteFrame() {
  GX_SAFE_RELEASE(_texture);
}

// The rectangle's own size serves as the untrimmed size. At scale 2 a size of 30 by 40 points
// becomes 60 by 80 pixels, and setPixelGeometry divides it back to 30 by 40.
bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect) {
  const Rect rectInPixels = rectPointsToPixels(rect);
  return initWithTexture(texture, rectInPixels, false, Vec2::ZERO, rectInPixels.size);
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect) {
  const Rect rectInPixels = rectPointsToPixels(rect);
  return initWithTextureFilename(filename, rectInPixels, false, Vec2::ZERO, rectInPixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize) {
  setTexture(texture);
  setPixelGeometry(rect, rotated, offset, originalSize);
  return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize) {
  // A texture held from earlier would win over the file name in getTexture, so it is dropped
  // first. The file is not loaded until getTexture asks for it.
  setTexture(nullptr);
  _textureFilename = filename;
  setPixelGeometry(rect, rotated, offset, originalSize);
  return true;
}

void SpriteFrame::setPixelGeometry(const Rect& rect, bool rotated, const Vec2& offset,
                                   const Size& originalSize) {
  const float scale = contentScaleFactor();
  _rectInPixels = rect;
  _rect = rectPixelsToPoints(rect);
  _offsetInPixels = offset;
  _offset = offset / scale;
  _originalSizeInPixels = originalSize;
  _originalSize = originalSize / scale;
  _rotated = rotated;
}

Texture2D* SpriteFrame::getTexture() {
  if (_texture != nullptr) return _texture;
  if (!_textureFilename.empty())
    return Director::getInstance()->getTextureCache()->addImage(_textureFilename);
  return nullptr;
}

// Null is accepted and leaves getTexture to the file name. The new texture is retained before the
// old one is released, in case that release would have ended its life.
void SpriteFrame::setTexture(Texture2D* texture) {
  if (texture == _texture) return;
  GX_SAFE_RETAIN(texture);
  GX_SAFE_RELEASE(_texture);
  _texture = texture;
}

// Changes the rectangle alone: the untrimmed size and the offset keep their values.
void SpriteFrame::setRect(const Rect& rect) {
  _rect = rect;
  _rectInPixels = rectPointsToPixels(rect);
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels) {
  _rectInPixels = rectInPixels;
  _rect = rectPixelsToPoints(rectInPixels);
}

void SpriteFrame::setOffset(const Vec2& offset) {
  _offset = offset;
  _offsetInPixels = offset * contentScaleFactor();
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels) {
  _offsetInPixels = offsetInPixels;
  _offset = offsetInPixels / contentScaleFactor();
}

// Builds from the pixel values, so the points are derived afresh at the present scale factor.
// Passing _texture instead of calling getTexture keeps cloning from loading a file; if none is
// held, the copy shares only the file name.
SpriteFrame* SpriteFrame::clone() const {
  SpriteFrame* copy =
      SpriteFrame::create(_textureFilename, _rectInPixels, _rotated, _offsetInPixels, _originalSizeInPixels);
  if (copy != nullptr) copy->setTexture(_texture);
  return copy;
}

}  // namespace gx
