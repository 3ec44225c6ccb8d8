// A sprite frame names a rectangle of a texture: the place one image occupies in a sprite
// sheet, whether the packer stored it turned 90 degrees clockwise, and how the trimmed image
// sits inside its untrimmed size (the offset of its centre from the untrimmed centre). Every
// geometric value is kept twice, in pixels (as the sheet gives it) and in points (pixels over
// the director's content scale factor). Sprites show frames and animations sequence them.
#pragma once

#include <string>

#include "base/Ref.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

namespace gx {

class Texture2D;

class SpriteFrame : public Ref, public Clonable {
 public:
  // Rect in points; it is also the untrimmed size, with no offset and no rotation.
  static SpriteFrame* create(const std::string& filename, const Rect& rect);
  static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
  // Everything in pixels.
  static SpriteFrame* create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                             const Size& originalSize);
  static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                        const Vec2& offset, const Size& originalSize);

  SpriteFrame() = default;
  ~SpriteFrame() override;

  bool initWithTexture(Texture2D* texture, const Rect& rect);
  bool initWithTextureFilename(const std::string& filename, const Rect& rect);
  bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                       const Size& originalSize);
  bool initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                               const Vec2& offset, const Size& originalSize);

  // The held texture; else, for a frame made from a file name, the texture cache's texture
  // of that file (not stored here); else null.
  Texture2D* getTexture();
  void setTexture(Texture2D* texture);
  const std::string& getTextureFilename() const { return _textureFilename; }

  const Rect& getRect() const { return _rect; }
  void setRect(const Rect& rect);
  const Rect& getRectInPixels() const { return _rectInPixels; }
  void setRectInPixels(const Rect& rectInPixels);
  bool isRotated() const { return _rotated; }
  void setRotated(bool rotated) { _rotated = rotated; }
  const Vec2& getOffset() const { return _offset; }
  void setOffset(const Vec2& offset);
  const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
  void setOffsetInPixels(const Vec2& offsetInPixels);
  const Size& getOriginalSize() const { return _originalSize; }
  void setOriginalSize(const Size& size) { _originalSize = size; }
  const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }
  void setOriginalSizeInPixels(const Size& sizeInPixels) { _originalSizeInPixels = sizeInPixels; }

  // A new autoreleased frame with the same values and texture.
  SpriteFrame* clone() const override;

 private:
  SpriteFrame(const SpriteFrame&) = delete;
  SpriteFrame& operator=(const SpriteFrame&) = delete;

  // Stores the pixel values and derives the point values from them.
  void setPixelGeometry(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize);

  Vec2 _offset;                   // trimmed centre minus untrimmed centre, points, y up
  Size _originalSize;             // untrimmed size, points
  Rect _rectInPixels;             // the rectangle in the texture
  bool _rotated = false;          // stored turned 90 degrees clockwise in the texture
  Rect _rect;                     // the rectangle, points
  Vec2 _offsetInPixels;           // the offset, pixels
  Size _originalSizeInPixels;     // the untrimmed size, pixels
  Texture2D* _texture = nullptr;  // retained; may be null
  std::string _textureFilename;   // for frames that load their texture on demand; may be empty
};

// Conversions between points and pixels by the director's content scale factor.
float contentScaleFactor();
Rect rectPointsToPixels(const Rect& rect);
Rect rectPixelsToPoints(const Rect& rect);

}  // namespace gx
