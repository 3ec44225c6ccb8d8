/*
 * Draws one textured rectangle, either by itself or as one quad in a batch node's atlas. The
 * initialisers lead to one initWithTexture, which fills _quad with corners, colours and texture
 * coordinates; later setters rewrite the part they affect. A sprite that draws itself keeps its
 * corners in node space and has them placed by the matrix at draw time. A batched sprite is marked
 * dirty instead, and updateTransform writes corners already placed in the batch node's space into
 * the atlas. _batchNode chooses between the two paths, and setBatchNode keeps the atlas, the flags
 * and the corners in step with it.
 */
#include "2d/Sprite.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/RefPtr.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace gx {

// A cache key, not the path of a file: whiteTexture registers the image it builds under this name,
// so later lookups find the same texture.
const char* const Sprite::WHITE_TEXTURE_KEY = "/cc_2x2_white_image";

namespace {

// The stand-in for a missing texture: 2 x 2 opaque white pixels, cached once.
Texture2D* whiteTexture() {
  TextureCache* cache = Director::getInstance()->getTextureCache();
  Texture2D* texture = cache->getTextureForKey(Sprite::WHITE_TEXTURE_KEY);
  if (texture != nullptr) return texture;
  static const unsigned char WHITE_PIXELS[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  auto* image = new (std::nothrow) Image();
  if (image == nullptr) return nullptr;
  // 2 x 2 pixels of 4 bytes make up the 16 bytes of the array. If this fails, texture is still
  // null from the lookup and the caller gets null.
  if (image->initWithRawData(WHITE_PIXELS, sizeof(WHITE_PIXELS), 2, 2, 8, false)) {
    texture = cache->addImage(image, Sprite::WHITE_TEXTURE_KEY);
  }
  image->release();
  return texture;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

template <class Init>
Sprite* Sprite::createWith(Init init) {
  // The factories meet here, each with its own initialiser as a lambda. The new is nothrow, so
  // createFrom is handed a null pointer when memory runs out.
  return createFrom(new (std::nothrow) Sprite(), init);
}

Sprite* Sprite::create() {
  return createWith([](Sprite* sprite) { return sprite->init(); });
}

Sprite* Sprite::create(const std::string& filename) {
  return createWith([&](Sprite* sprite) { return sprite->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
  return createWith([&](Sprite* sprite) { return sprite->initWithFile(filename, rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
  return createWith([&](Sprite* sprite) { return sprite->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
  return createWith([&](Sprite* sprite) { return sprite->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
  if (spriteFrame == nullptr) return nullptr;
  return createWith([&](Sprite* sprite) { return sprite->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
  SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
  if (frame == nullptr) {
    log("Sprite: no sprite frame named \"%s\"", spriteFrameName.c_str());
    return nullptr;
  }
  return createWithSpriteFrame(frame);
}

Sprite::~Sprite() { GX_SAFE_RELEASE(_texture); }

Sprite::Extras::~Extras() { GX_SAFE_RELEASE(spriteFrame); }

// Made on first use, so a sprite that needs no kept frame, command or batch matrix carries just an
// empty pointer. Code that merely wants to look should test _extras, as setBatchNode does, because
// calling this allocates.
Sprite::Extras& Sprite::extras() {
  if (!_extras) _extras = std::make_unique<Extras>();
  return *_extras;
}

// ---------------------------------------------------------------------------
// Initialisers
// ---------------------------------------------------------------------------

bool Sprite::init() {
  // The overload with a rect accepts a null texture and falls back to the white one, unlike the
  // overload that takes the texture alone. With the zero rect the quad has no area until a texture
  // rect is set.
  return initWithTexture(nullptr, Rect::ZERO, false);
}

bool Sprite::initWithTexture(Texture2D* texture) {
  if (texture == nullptr) {
    log("Sprite: initWithTexture without a texture");
    return false;
  }
  Rect rect;
  rect.size = texture->getContentSize();
  return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
  return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
  Node::init();
  // A sprite can be initialised again while it is batched. It has to leave the batch first: with
  // _batchNode set, setTexture would return early and setTextureRect would not write the local
  // corners. Clearing the pointer also means that setBatchNode below finds no previous node to
  // notify.
  if (_batchNode != nullptr) _batchNode->forgetPlacedSprite(this);
  _batchNode = nullptr;
  _recursiveDirty = false;
  setDirty(false);
  _opacityModifyRGB = true;
  _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
  _flippedX = _flippedY = false;

  setAnchorPoint(Vec2(0.5f, 0.5f));
  _offsetPosition = Vec2::ZERO;

  // setTextureCoords writes nothing when the texture has no size, so the quad must start from
  // defined values.
  std::memset(static_cast<void*>(&_quad), 0, sizeof(_quad));
  const Color4B white(255, 255, 255, 255);
  _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = white;

  setGLProgramState(
      GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
  // The texture goes before the rect, because the texture coordinates are the rect divided by the
  // texture's size in pixels.
  setTexture(texture);
  setTextureRect(rect, rotated, rect.size);
  setBatchNode(nullptr);

  // These come after setBatchNode, which clears both flags when it is given null.
  _recursiveDirty = true;
  setDirty(true);
  return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
  if (spriteFrame == nullptr) {
    log("Sprite: initWithSpriteFrame without a frame");
    return false;
  }
  // This first step treats the frame's rect as neither turned nor trimmed; setSpriteFrame then
  // applies the frame's offset, rotation and original size, and so has to come second.
  const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
  setSpriteFrame(spriteFrame);
  return result;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
  SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
  if (frame == nullptr) {
    log("Sprite: no sprite frame named \"%s\"", spriteFrameName.c_str());
    return false;
  }
  return initWithSpriteFrame(frame);
}

bool Sprite::initWithFile(const std::string& filename) {
  // An empty name never reaches the cache and ends in the same logged failure as an image that
  // cannot be loaded.
  Texture2D* texture = filename.empty() ? nullptr : _director->getTextureCache()->addImage(filename);
  if (texture == nullptr) {
    log("Sprite: cannot load \"%s\"", filename.c_str());
    return false;
  }
  Rect rect;
  rect.size = texture->getContentSize();
  return initWithTexture(texture, rect);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
  Texture2D* texture = filename.empty() ? nullptr : _director->getTextureCache()->addImage(filename);
  if (texture == nullptr) {
    log("Sprite: cannot load \"%s\"", filename.c_str());
    return false;
  }
  return initWithTexture(texture, rect);
}

// ---------------------------------------------------------------------------
// Texture and frame
// ---------------------------------------------------------------------------

void Sprite::setTexture(const std::string& filename) {
  // After a failed load null is passed on, which becomes the white texture, and the zero rect
  // leaves a quad without area. The sprite then shows nothing instead of keeping its old image.
  Texture2D* texture = _director->getTextureCache()->addImage(filename);
  setTexture(texture);
  Rect rect = Rect::ZERO;
  if (texture != nullptr) rect.size = texture->getContentSize();
  setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture) {
  if (texture == nullptr) texture = whiteTexture();
  // A batched sprite draws from its batch node's texture.
  if (_batchNode != nullptr || _texture == texture) return;
  GX_SAFE_RETAIN(texture);
  GX_SAFE_RELEASE(_texture);
  _texture = texture;
  // Reached when the texture really changes. A blend function set earlier is overwritten here,
  // while setting the same texture again leaves it alone.
  updateBlendFunc();
}

void Sprite::setTextureRect(const Rect& rect) {
  setTextureRect(rect, false, rect.size);
}

// Takes the part of the texture to show, in points, and the size the image had before its empty
// borders were trimmed. The untrimmed size becomes the content size, so anchor and layout do not
// shift between frames trimmed differently.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
  _rectRotated = rotated;
  setContentSize(untrimmedSize);
  setVertexRect(rect);
  setTextureCoords(rect);

  Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
  if (_flippedX) relativeOffset.x = -relativeOffset.x;
  if (_flippedY) relativeOffset.y = -relativeOffset.y;
  // Places the trimmed rect inside the content size. With content 100 x 80, a rect of 60 x 40 and
  // a centre offset of (10, 5), the corner lies at 10 + 20 = 30 and 5 + 20 = 25. Flipped in x it
  // lies at -10 + 20 = 10, so the quad covers 10 to 70, the mirror image of 30 to 90.
  _offsetPosition.x = relativeOffset.x + (_contentSize.width - _rect.size.width) / 2;
  _offsetPosition.y = relativeOffset.y + (_contentSize.height - _rect.size.height) / 2;

  if (_batchNode != nullptr) {
    // The corners of a batched sprite depend on its matrix to the batch node, so they are left to
    // updateTransform.
    setDirty(true);
  } else {
    setLocalQuadVertices();
  }
}

// Writes the corners in node space with z at 0, since the matrix applied at draw time brings in
// the node's position. Batched corners are written by setBatchQuadVertices instead.
void Sprite::setLocalQuadVertices() {
  const float x1 = _offsetPosition.x;
  const float y1 = _offsetPosition.y;
  const float x2 = x1 + _rect.size.width;
  const float y2 = y1 + _rect.size.height;
  _quad.bl.vertices = Vec3(x1, y1, 0);
  _quad.br.vertices = Vec3(x2, y1, 0);
  _quad.tl.vertices = Vec3(x1, y2, 0);
  _quad.tr.vertices = Vec3(x2, y2, 0);
}

void Sprite::setTextureCoords(Rect rect) {
  // Converted because the texture's width and height below are in pixels while the sprite's rect
  // is in points.
  rect = rectPointsToPixels(rect);
  Texture2D* texture = _batchNode != nullptr ? _textureAtlas->getTexture() : _texture;
  if (texture == nullptr) return;
  const float atlasWidth = static_cast<float>(texture->getPixelsWide());
  const float atlasHeight = static_cast<float>(texture->getPixelsHigh());
  if (atlasWidth <= 0 || atlasHeight <= 0) return;

  if (_rectRotated) {
    // Stored turned clockwise: the image's bottom edge runs down the rect's left side.
    float left = rect.origin.x / atlasWidth;
    // Width and height change places, because the image lies on its side. A 30 x 50 pixel rect at
    // (10, 20) in a 100 x 200 texture covers 50 across and 30 down: left 0.1, right 0.6, top 0.1,
    // bottom 0.25.
    float right = (rect.origin.x + rect.size.height) / atlasWidth;
    float top = rect.origin.y / atlasHeight;
    float bottom = (rect.origin.y + rect.size.width) / atlasHeight;
    // The image's width runs down the texture here, so a horizontal flip swaps top and bottom, and
    // a vertical one left and right.
    if (_flippedX) std::swap(top, bottom);
    if (_flippedY) std::swap(left, right);
    _quad.bl.texCoords = {left, top};
    _quad.br.texCoords = {left, bottom};
    _quad.tl.texCoords = {right, top};
    _quad.tr.texCoords = {right, bottom};
  } else {
    float left = rect.origin.x / atlasWidth;
    float right = (rect.origin.x + rect.size.width) / atlasWidth;
    float top = rect.origin.y / atlasHeight;
    float bottom = (rect.origin.y + rect.size.height) / atlasHeight;
    if (_flippedX) std::swap(left, right);
    if (_flippedY) std::swap(top, bottom);
    // The texture's rows count from the top of the image, so the lower corners take the larger
    // coordinate. The same 30 x 50 rect stored upright gives 0.1 to 0.4 across and 0.1 to 0.35
    // down.
    _quad.bl.texCoords = {left, bottom};
    _quad.br.texCoords = {right, bottom};
    _quad.tl.texCoords = {left, top};
    _quad.tr.texCoords = {right, top};
  }
}

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
  SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
  if (frame == nullptr) {
    log("Sprite: no sprite frame named \"%s\"", spriteFrameName.c_str());
    return;
  }
  setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame) {
  if (newFrame == nullptr) {
    log("Sprite: setSpriteFrame without a frame");
    return;
  }
  // A reference to the pointer inside the extras, so the assignment below changes the kept frame
  // itself. The new frame is retained before the old one is released.
  SpriteFrame*& kept = extras().spriteFrame;
  if (kept != newFrame) {
    newFrame->retain();
    GX_SAFE_RELEASE(kept);
    kept = newFrame;
  }
  // Must be stored before setTextureRect, which works out the quad's position from it.
  _unflippedOffsetPositionFromCenter = newFrame->getOffset();
  Texture2D* texture = newFrame->getTexture();
  // On a batched sprite setTexture changes nothing, so the frame's rect must refer to the batch
  // node's texture to show the intended pixels.
  if (texture != _texture) setTexture(texture);
  _rectRotated = newFrame->isRotated();
  setTextureRect(newFrame->getRect(), _rectRotated, newFrame->getOriginalSize());
}

// Builds a frame from the sprite's present state instead of returning the one kept by
// setSpriteFrame, so comparing pointers with that one tells nothing; isFrameDisplayed compares
// values. Points are turned back into pixels: at a scale factor of 2, a content size of 50 x 40 is
// passed as 100 x 80.
SpriteFrame* Sprite::getSpriteFrame() const {
  const float scale = contentScaleFactor();
  return SpriteFrame::createWithTexture(_texture, rectPointsToPixels(_rect), _rectRotated,
                                        _unflippedOffsetPositionFromCenter * scale, _contentSize * scale);
}

// Compares rect, GL texture name and offset, so another frame object with the same values counts
// as displayed. A missing texture counts as name 0 on both sides.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
  if (frame == nullptr) return false;
  Texture2D* frameTexture = frame->getTexture();
  const GLuint frameName = frameTexture != nullptr ? frameTexture->getName() : 0;
  const GLuint ownName = _texture != nullptr ? _texture->getName() : 0;
  return frame->getRect().equals(_rect) && frameName == ownName &&
         frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex) {
  Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
  if (animation == nullptr) {
    log("Sprite: no animation named \"%s\"", animationName.c_str());
    return;
  }
  const Vector<AnimationFrame*>& frames = animation->getFrames();
  // The index is signed, so negative values are refused as well; with 4 frames, 0 to 3 are
  // accepted.
  if (frameIndex < 0 || frameIndex >= frames.size()) {
    log("Sprite: animation \"%s\" has no frame %zd", animationName.c_str(), frameIndex);
    return;
  }
  setSpriteFrame(frames.at(frameIndex)->getSpriteFrame());
}

// ---------------------------------------------------------------------------
// Appearance
// ---------------------------------------------------------------------------

void Sprite::setFlippedX(bool flippedX) {
  if (_flippedX == flippedX) return;
  _flippedX = flippedX;
  // Handing the sprite's own rect and size back changes neither. It makes setTextureRect mirror
  // the offset and swap the texture coordinates under the new flag, which is why the flag is
  // stored first.
  setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setFlippedY(bool flippedY) {
  if (_flippedY == flippedY) return;
  _flippedY = flippedY;
  setTextureRect(_rect, _rectRotated, _contentSize);
}

// Blend function and vertex colour have to agree. Premultiplied blending does not multiply the
// source colour by its alpha, so updateColor must scale the colour by the opacity; otherwise a
// faded sprite would stay too bright.
void Sprite::updateBlendFunc() {
  const bool premultiplied = _texture != nullptr && _texture->hasPremultipliedAlpha();
  _blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
  setOpacityModifyRGB(premultiplied);
}

void Sprite::setOpacityModifyRGB(bool modify) {
  if (_opacityModifyRGB == modify) return;
  _opacityModifyRGB = modify;
  updateColor();
}

void Sprite::updateColor() {
  Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
  if (_opacityModifyRGB) {
    // Colour (200, 100, 50) at opacity 128 becomes (100, 50, 25) with alpha 128, fractions being
    // cut off. Without the scaling the colour stays as it is and only alpha carries the opacity.
    const float factor = _displayedOpacity / 255.0f;
    color.r = static_cast<GLubyte>(color.r * factor);
    color.g = static_cast<GLubyte>(color.g * factor);
    color.b = static_cast<GLubyte>(color.b * factor);
  }
  _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = color;

  if (_batchNode == nullptr) return;
  // With a slot in the atlas the new colours are copied there at once, as the corners in _quad
  // need no recomputing. Without one, the dirty flag leaves the copy to updateTransform.
  if (_atlasIndex != INDEX_NOT_INITIALIZED) {
    _textureAtlas->updateQuad(&_quad, _atlasIndex);
  } else {
    setDirty(true);
  }
}

std::string Sprite::getDescription() const {
  Texture2D* texture = _batchNode != nullptr ? _textureAtlas->getTexture() : _texture;
  char text[96];
  std::snprintf(text, sizeof(text), "<Sprite | Tag = %d, TextureID = %d>", _tag,
                texture != nullptr ? static_cast<int>(texture->getName()) : 0);
  return text;
}

// ---------------------------------------------------------------------------
// Transform setters: a batched sprite's quad follows at the batch node's next frame
// ---------------------------------------------------------------------------

void Sprite::markQuadDirty() {
  _recursiveDirty = true;
  setDirty(true);
  // The placed corners of nested sprites are built from this sprite's matrix, so a change here
  // makes theirs out of date too.
  if (!_children.empty()) setDirtyRecursively(true);
}

void Sprite::setDirtyRecursively(bool value) {
  _recursiveDirty = value;
  setDirty(value);
  for (Node* child : _children) {
    if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setDirtyRecursively(true);
  }
}

// As in the setters that follow, Node stores the value and the sprite is then marked. Several
// changes before a frame cost a batched sprite one recomputation, since updateTransform works
// while the dirty flag is set and then clears it.
void Sprite::setPosition(const Vec2& position) {
  Node::setPosition(position);
  setDirtyAfterTransformChange();
}

void Sprite::setPosition(float x, float y) {
  Node::setPosition(x, y);
  setDirtyAfterTransformChange();
}

void Sprite::setPositionZ(float positionZ) {
  Node::setPositionZ(positionZ);
  setDirtyAfterTransformChange();
}

void Sprite::setRotation(float rotation) {
  Node::setRotation(rotation);
  setDirtyAfterTransformChange();
}

void Sprite::setRotationSkewX(float rotationX) {
  Node::setRotationSkewX(rotationX);
  setDirtyAfterTransformChange();
}

void Sprite::setRotationSkewY(float rotationY) {
  Node::setRotationSkewY(rotationY);
  setDirtyAfterTransformChange();
}

void Sprite::setSkewX(float skewX) {
  Node::setSkewX(skewX);
  setDirtyAfterTransformChange();
}

void Sprite::setSkewY(float skewY) {
  Node::setSkewY(skewY);
  setDirtyAfterTransformChange();
}

void Sprite::setScaleX(float scaleX) {
  Node::setScaleX(scaleX);
  setDirtyAfterTransformChange();
}

void Sprite::setScaleY(float scaleY) {
  Node::setScaleY(scaleY);
  setDirtyAfterTransformChange();
}

void Sprite::setScale(float scale) {
  Node::setScale(scale);
  setDirtyAfterTransformChange();
}

void Sprite::setScale(float scaleX, float scaleY) {
  Node::setScale(scaleX, scaleY);
  setDirtyAfterTransformChange();
}

void Sprite::setAnchorPoint(const Vec2& anchor) {
  Node::setAnchorPoint(anchor);
  setDirtyAfterTransformChange();
}

void Sprite::setVisible(bool visible) {
  Node::setVisible(visible);
  // Visibility is handled like a change of transform, because updateTransform hides a batched
  // sprite by collapsing its quad, not by taking it out of the atlas.
  setDirtyAfterTransformChange();
}

void Sprite::ignoreAnchorPointForPosition(bool value) {
  Node::ignoreAnchorPointForPosition(value);
}

// ---------------------------------------------------------------------------
// Children
// ---------------------------------------------------------------------------

void Sprite::setLocalZOrder(int localZOrder) {
  // Node's setter stores the new z-order before it tells the parent, and the batch node takes
  // a child whose z-order already equals the new one as in place: it must hear of it first.
  if (_batchNode != nullptr && _parent == _batchNode && localZOrder != _localZOrder) {
    _batchNode->reorderChild(this, localZOrder);
    // This path returns without calling Node's setter, so the event dispatcher is told of the
    // change here.
    if (_eventDispatcher != nullptr) _eventDispatcher->setDirtyForNode(this);
    return;
  }
  Node::setLocalZOrder(localZOrder);
}

bool Sprite::acceptsChild(Node* child) const {
  if (!canAddChild(child, "Sprite::addChild")) return false;
  if (_batchNode != nullptr && dynamic_cast<Sprite*>(child) == nullptr) {
    log("Sprite::addChild: a sprite under a batch node takes only sprites as children");
    return false;
  }
  // Room is reserved last, so a child refused by the checks above claims none. The count covers
  // the child's whole subtree, and a failure here still leaves both tree and batch unchanged.
  return _batchNode == nullptr || _batchNode->reserveQuads(countSpritesInSubtree(child));
}

void Sprite::addChild(Node* child, int zOrder, int tag) {
  if (!acceptsChild(child)) return;
  appendToBatch(child);
  Node::addChild(child, zOrder, tag);
}

void Sprite::addChild(Node* child, int zOrder, const std::string& name) {
  if (!acceptsChild(child)) return;
  appendToBatch(child);
  Node::addChild(child, zOrder, name);
}

void Sprite::appendToBatch(Node* child) {
  if (_batchNode == nullptr) return;
  // The cast holds because acceptsChild has refused children that are not sprites while a batch
  // node is set. Both addChild overloads call it first.
  _batchNode->appendChild(static_cast<Sprite*>(child));
  if (!_reorderChildDirty) setReorderChildDirtyRecursively();
  // A leaf keeps no copy of its matrix to the batch node; the new child needs it next frame.
  setDirty(true);
}

void Sprite::reorderChild(Node* child, int zOrder) {
  if (child == nullptr || !_children.contains(child)) return;
  // One request is enough until the next sort: the flag stays set until sortAllChildren clears it,
  // so further reorderings skip this step.
  if (_batchNode != nullptr && !_reorderChildDirty) {
    setReorderChildDirtyRecursively();
    _batchNode->reorderBatch(true);
  }
  Node::reorderChild(child, zOrder);
}

void Sprite::removeChild(Node* child, bool cleanup) {
  if (child == nullptr || !_children.contains(child)) return;
  // The atlas slot is given up before Node lets go of the child, since that may drop its last
  // reference.
  if (_batchNode != nullptr) _batchNode->removeSpriteFromAtlas(static_cast<Sprite*>(child));
  Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
  if (_batchNode != nullptr) {
    for (Node* child : _children) {
      if (auto* sprite = dynamic_cast<Sprite*>(child)) _batchNode->removeSpriteFromAtlas(sprite);
    }
  }
  Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::sortAllChildren() {
  if (!_reorderChildDirty) return;
  // std::sort does not preserve the order of equal elements, so children of equal z-order keep a
  // fixed order only if nodeComparisonLess tells them apart.
  std::sort(_children.begin(), _children.end(), nodeComparisonLess);
  if (_batchNode != nullptr) {
    // In a batch the drawing order is the order of quads in the atlas, which depends on
    // grandchildren as well, so the sort goes down the tree. Branches whose flag is not set return
    // at once.
    for (Node* child : _children) child->sortAllChildren();
  }
  _reorderChildDirty = false;
}

// Marks this sprite and the sprites above it, up to the batch node, so that a sort starting at the
// top finds its way down to the changed branch. The parent's own call already marks the rest of
// the way, and later turns of the loop return immediately.
void Sprite::setReorderChildDirtyRecursively() {
  if (_reorderChildDirty) return;
  _reorderChildDirty = true;
  for (Node* node = _parent; node != nullptr && node != _batchNode; node = node->getParent()) {
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (sprite == nullptr) break;
    sprite->setReorderChildDirtyRecursively();
  }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  if (!_children.empty()) {
    Node::visit(renderer, parentTransform, parentFlags);
    return;
  }
  if (!_visible) return;
  const uint32_t flags = processParentFlags(parentTransform, parentFlags);
  // A leaf has no children to sort or visit, so it is drawn directly. Passing _modelViewTransform
  // itself matters: draw recognises a visit by the address of the matrix, not by its values.
  if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);
}

void Sprite::worldQuad(const Mat4& modelView, V3F_C4B_T2F_Quad* out) const {
  // The renderer's own transform of node-space quads, term for term, worked on the four
  // corners side by side (which the compiler turns into vector arithmetic) and on copies, so
  // that it need not fear that writing a corner changes the matrix or the next corner.
  const V3F_C4B_T2F* corners[4] = {&_quad.tl, &_quad.bl, &_quad.tr, &_quad.br};
  float x[4], y[4], z[4];
  for (int k = 0; k < 4; ++k) {
    x[k] = corners[k]->vertices.x;
    y[k] = corners[k]->vertices.y;
    z[k] = corners[k]->vertices.z;
  }
  const float* m = modelView.m;
  const float m0 = m[0], m1 = m[1], m2 = m[2], m4 = m[4], m5 = m[5], m6 = m[6];
  const float m8 = m[8], m9 = m[9], m10 = m[10], m12 = m[12], m13 = m[13], m14 = m[14];
  float placedX[4], placedY[4], placedZ[4];
  for (int k = 0; k < 4; ++k) {
    // The matrix is stored by columns, with the translation in elements 12 to 14. At scale 2 and
    // translation (100, 50), corner (10, 5) lands at 2 * 10 + 100 = 120 and 2 * 5 + 50 = 60. The
    // bottom row is not used, so the matrix must be affine.
    placedX[k] = m0 * x[k] + m4 * y[k] + m8 * z[k] + m12;
    placedY[k] = m1 * x[k] + m5 * y[k] + m9 * z[k] + m13;
    placedZ[k] = m2 * x[k] + m6 * y[k] + m10 * z[k] + m14;
  }
  V3F_C4B_T2F* placed[4] = {&out->tl, &out->bl, &out->tr, &out->br};
  for (int k = 0; k < 4; ++k) {
    placed[k]->vertices = Vec3(placedX[k], placedY[k], placedZ[k]);
    placed[k]->colors = corners[k]->colors;
    placed[k]->texCoords = corners[k]->texCoords;
  }
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  if (_texture == nullptr) return;
  const GLuint textureName = _texture->getName();
  if (&transform != &_modelViewTransform) {
    // Not from a visit: the matrix may not outlive this call, so the command keeps a copy.
    if (flags & DIRTY_TRANSFORM) _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds) return;
    QuadCommand& command = quadCommand();
    command.init(_globalZOrder, textureName, getGLProgramState(), _blendFunc, &_quad, 1, transform, flags);
    renderer->addCommand(&command);
    return;
  }
  // A sprite that has not moved and was out of view last time is dropped before its corners are
  // computed. _insideBounds carries that answer from one frame to the next.
  if (!(flags & DIRTY_TRANSFORM) && !_insideBounds) return;
  V3F_C4B_T2F_Quad* placed = renderer->nextWorldQuad();
  worldQuad(transform, placed);
  if (flags & DIRTY_TRANSFORM) _insideBounds = renderer->checkVisibility(*placed);
  if (!_insideBounds) return;
  // The quad is added after the visibility test, so a culled sprite contributes nothing to the
  // renderer's list.
  const ssize_t index = renderer->addWorldQuad();
  // A sprite that continues the run of the sprite drawn before it needs no command of its own.
  GLProgramState* state = getGLProgramState();
  if (renderer->extendWorldRun(index, _globalZOrder, textureName, state, _blendFunc, flags)) return;
  QuadCommand& command = quadCommand();
  command.initWorldQuad(_globalZOrder, textureName, state, _blendFunc, index, transform, flags);
  renderer->addCommand(&command);
}

// The renderer runs queued commands after draw has returned, so the command belongs to the sprite
// and is reused in later frames. A sprite that just extends the runs of others never allocates
// one.
QuadCommand& Sprite::quadCommand() {
  std::unique_ptr<QuadCommand>& command = extras().quadCommand;
  if (!command) command = std::make_unique<QuadCommand>();
  return *command;
}

void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode) {
  SpriteBatchNode* previous = _batchNode;
  _batchNode = spriteBatchNode;
  if (_batchNode != nullptr) {
    // Resets a matrix left from an earlier batch, which nested sprites would otherwise multiply
    // into theirs. A sprite without a stored matrix needs nothing, as updateTransform treats a
    // missing one like identity.
    if (_extras && _extras->transformToBatch) *_extras->transformToBatch = Mat4::IDENTITY;
    setTextureAtlas(_batchNode->getTextureAtlas());
  } else {
    _atlasIndex = INDEX_NOT_INITIALIZED;
    setTextureAtlas(nullptr);
    _recursiveDirty = false;
    setDirty(false);
    // While batched, _quad held corners placed in the batch node's space. They must go back to
    // node space, or the matrix would be applied to them a second time when the sprite draws
    // itself.
    setLocalQuadVertices();
  }
  // A batch node that placed this sprite holds it until it names another: last, since that
  // may be the sprite's last reference (a batch node that goes lets go of what it placed).
  if (previous != nullptr && previous != spriteBatchNode) previous->forgetPlacedSprite(this);
}

void Sprite::setBatchQuadVertices(float a, float b, float c, float d, float tx, float ty) {
  const float x1 = _offsetPosition.x;
  const float y1 = _offsetPosition.y;
  const float x2 = x1 + _rect.size.width;
  const float y2 = y1 + _rect.size.height;
  // Applies the 2D part of the matrix and takes z straight from the node. For a quarter turn (a 0,
  // b 1, c -1, d 0) moved by (100, 50), corner (10, 5) goes to x = -5 + 100 = 95 and y = 10 + 50 =
  // 60.
  auto corner = [&](float x, float y) { return Vec3(x * a + y * c + tx, x * b + y * d + ty, _positionZ); };
  _quad.bl.vertices = corner(x1, y1);
  _quad.br.vertices = corner(x2, y1);
  _quad.tl.vertices = corner(x1, y2);
  _quad.tr.vertices = corner(x2, y2);
}

// Brings a batched sprite's quad in the atlas up to date, then goes on to its children. A parent
// has to run before its children, because they read its _shouldBeHidden and its stored matrix.
void Sprite::updateTransform() {
  if (isDirty()) {
    const bool parentIsBatch = _parent == nullptr || _parent == _batchNode;
    // Only a sprite nested under another needs its parent's matrix and hidden state.
    auto* parentSprite = parentIsBatch ? nullptr : dynamic_cast<Sprite*>(_parent);
    if (!_visible || (parentSprite != nullptr && parentSprite->_shouldBeHidden)) {
      // Four equal corners make a quad without area, so nothing is drawn while the sprite keeps
      // its atlas slot. The flag passes the hidden state on to nested sprites.
      _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3(0, 0, 0);
      _shouldBeHidden = true;
    } else {
      _shouldBeHidden = false;
      if (parentSprite == nullptr && _children.empty() && _transformDirty && hasTransform2D()) {
        // A moving leaf right under the batch node: its matrix is used once, here, so it is
        // not stored (as in a visit) and only its six varying terms are computed.
        const Affine2D t = computeAffine2D();
        setBatchQuadVertices(t.a, t.b, t.c, t.d, t.tx, t.ty);
      } else {
        // Otherwise its own matrix (only children read the copy), or its parent's times its own.
        const Mat4* toBatch = &getNodeToParentTransform();
        if (parentSprite != nullptr || !_children.empty()) {
          std::unique_ptr<Mat4>& transformToBatch = extras().transformToBatch;
          if (!transformToBatch) transformToBatch.reset(new Mat4());
          // A parent without a stored matrix leaves the child's own matrix as the result.
          // Otherwise the two combine: a child at (10, 5) in a parent moved by (100, 50) has its
          // origin at (110, 55).
          const Mat4* parentToBatch = parentSprite != nullptr && parentSprite->_extras
                                          ? parentSprite->_extras->transformToBatch.get()
                                          : nullptr;
          *transformToBatch = parentToBatch != nullptr ? *parentToBatch * *toBatch : *toBatch;
          toBatch = transformToBatch.get();
        }
        const float* m = toBatch->m;
        setBatchQuadVertices(m[0], m[1], m[4], m[5], m[12], m[13]);
      }
    }

    // Hidden quads are written too, since the atlas would otherwise go on drawing the old corners.
    // The sprite must have its slot in _atlasIndex by now.
    if (_textureAtlas != nullptr) _textureAtlas->updateQuad(&_quad, _atlasIndex);
    _recursiveDirty = false;
    setDirty(false);
  }
  // Runs even when this sprite was clean, because a child may have been changed on its own.
  if (!_children.empty()) Node::updateTransform();
}

}  // namespace gx
