// A sprite shows one rectangle of a texture: a whole image file, a sub-rectangle, or a frame
// of a sprite sheet, possibly stored turned 90 degrees in its sheet and possibly trimmed. It
// keeps one textured, coloured quad in its own space and draws it with a quad command, so
// that consecutive sprites of one texture, program and blend function are drawn together by
// the renderer. Under a SpriteBatchNode a sprite instead writes its quad, transformed into
// the batch node's space, into the batch node's texture atlas and never draws itself.
#pragma once

#include <memory>
#include <string>

#include "2d/Node.h"
#include "base/Protocols.h"
#include "base/Types.h"
#include "math/Geometry.h"
#include "math/Mat4.h"
#include "renderer/QuadCommand.h"
#include "renderer/VertexTypes.h"

namespace gx {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

class Sprite : public Node, public TextureProtocol {
 public:
  // The key under which the stand-in for a missing texture (2 x 2 opaque white) is cached.
  static const char* const WHITE_TEXTURE_KEY;
  // The atlas index of a sprite that has no quad in an atlas.
  static const int INDEX_NOT_INITIALIZED = -1;

  static Sprite* create();
  static Sprite* create(const std::string& filename);
  static Sprite* create(const std::string& filename, const Rect& rect);
  static Sprite* createWithTexture(Texture2D* texture);
  static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
  static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
  static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

  // --- batch mode -----------------------------------------------------------------------
  virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
  virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);

  // --- texture and frame ----------------------------------------------------------------
  virtual void setTexture(const std::string& filename);
  void setTexture(Texture2D* texture) override;
  Texture2D* getTexture() const override { return _texture; }
  virtual void setTextureRect(const Rect& rect);
  // `untrimmedSize` becomes the content size; the quad sits inside it by the frame's offset.
  virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
  virtual void setVertexRect(const Rect& rect) { _rect = rect; }
  virtual void setSpriteFrame(const std::string& spriteFrameName);
  virtual void setSpriteFrame(SpriteFrame* newFrame);
  virtual void setDisplayFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }
  virtual bool isFrameDisplayed(SpriteFrame* frame) const;
  // A new autoreleased frame describing what the sprite shows.
  virtual SpriteFrame* getSpriteFrame() const;
  virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
  virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
  // Shows frame `frameIndex` of the animation cached under the name.
  virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

  virtual bool isDirty() const { return _dirty; }
  virtual void setDirty(bool dirty) { _dirty = dirty; }

  void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
  const BlendFunc& getBlendFunc() const override { return _blendFunc; }

  // --- initialisers ---------------------------------------------------------------------
  virtual bool initWithTexture(Texture2D* texture);
  virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
  virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
  virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
  virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
  virtual bool initWithFile(const std::string& filename);
  virtual bool initWithFile(const std::string& filename, const Rect& rect);

  // --- plain accessors ------------------------------------------------------------------
  const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }
  bool isTextureRectRotated() const { return _rectRotated; }
  ssize_t getAtlasIndex() const { return _atlasIndex; }
  void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }
  const Rect& getTextureRect() const { return _rect; }
  TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
  void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
  const Vec2& getOffsetPosition() const { return _offsetPosition; }
  bool isFlippedX() const { return _flippedX; }
  void setFlippedX(bool flippedX);
  bool isFlippedY() const { return _flippedY; }
  void setFlippedY(bool flippedY);

  // --- node overrides -------------------------------------------------------------------
  std::string getDescription() const override;
  void setLocalZOrder(int localZOrder) override;
  void setScaleX(float scaleX) override;
  void setScaleY(float scaleY) override;
  void setScale(float scaleX, float scaleY) override;
  void setScale(float scale) override;
  void setPosition(const Vec2& position) override;
  void setPosition(float x, float y) override;
  void setPositionZ(float positionZ) override;
  void setSkewX(float skewX) override;
  void setSkewY(float skewY) override;
  void setAnchorPoint(const Vec2& anchor) override;
  void setVisible(bool visible) override;
  void setRotation(float rotation) override;
  void setRotationSkewX(float rotationX) override;
  void setRotationSkewY(float rotationY) override;
  void ignoreAnchorPointForPosition(bool value) override;
  using Node::addChild;
  void addChild(Node* child, int zOrder, int tag) override;
  void addChild(Node* child, int zOrder, const std::string& name) override;
  void removeChild(Node* child, bool cleanup) override;
  void removeAllChildrenWithCleanup(bool cleanup) override;
  void reorderChild(Node* child, int zOrder) override;
  void sortAllChildren() override;
  // A sprite without children skips the matrix stack: nothing it draws reads it.
  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
  using Node::visit;
  // Visited, it writes its quad in world space into the renderer's world quads (culled there
  // from its corners); drawn with any other transform, it queues its quad in its own space.
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
  void updateTransform() override;
  void setOpacityModifyRGB(bool modify) override;
  bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
  bool init() override;

  // Marks the sprite (and, with `value`, its sprite descendants) as needing a new quad.
  virtual void setDirtyRecursively(bool value);
  // Marks the sprite's children and its ancestors below the batch node as needing a sort.
  virtual void setReorderChildDirtyRecursively();

 protected:
  Sprite() = default;
  ~Sprite() override;

  void updateColor() override;
  virtual void setTextureCoords(Rect rect);
  virtual void updateBlendFunc();
  // After a transform setter: a batched sprite's quad (and its descendants') must be rebuilt.
  // Inline, as it runs for every setter call and is nearly always already done.
  void setDirtyAfterTransformChange() {
    if (!_recursiveDirty) markQuadDirty();
  }
  void markQuadDirty();
  // In batch mode a new child joins the batch node's atlas.
  void appendToBatch(Node* child);
  // The four corners of the quad in the sprite's own space, from the offset and the rect.
  void setLocalQuadVertices();
  // The same corners moved into the batch node's space by the affine terms of a matrix to it
  // (m[0], m[1], m[4], m[5], m[12], m[13]), at the sprite's vertex Z.
  void setBatchQuadVertices(float a, float b, float c, float d, float tx, float ty);
  // The quad moved into world space by the model-view matrix, colours and texture
  // coordinates as they are.
  void worldQuad(const Mat4& modelView, V3F_C4B_T2F_Quad* out) const;
  // Builds a sprite with one of its init functions; null (the sprite deleted) when it fails.
  template <class Init>
  static Sprite* createWith(Init init);
  // Whether `child` may become a child: not null, without a parent, a sprite when batched.
  bool acceptsChild(Node* child) const;

  // What a frame touches comes first: the node's six lines are whole, so the line after them
  // holds the second base's table pointer and what a batched sprite reads besides its quad;
  // the next two lines the quad, the rectangle, the texture and the blend function, all that a
  // drawn sprite reads (with its visibility, kept in the node's first line). What few sprites
  // need lives apart (Extras), so that a sprite ends with those lines.
  // The batch node drawing the sprite; not retained (it holds a sprite it placed, and tells the
  // sprites it draws when it goes).
  SpriteBatchNode* _batchNode = nullptr;
  TextureAtlas* _textureAtlas = nullptr;              // the batch node's atlas while batched; not retained
  ssize_t _atlasIndex = INDEX_NOT_INITIALIZED;        // the quad's index in that atlas
  Vec2 _offsetPosition;                               // the quad's lower-left corner inside the content size
  bool _shouldBeHidden = false;    // the sprite or an ancestor under the batch node is hidden
  bool _opacityModifyRGB = false;  // colours are multiplied by the opacity
  bool _flippedX = false;
  bool _flippedY = false;
  bool _rectRotated = false;                // the rectangle is stored turned 90 degrees clockwise
  Vec2 _unflippedOffsetPositionFromCenter;  // the frame's trim offset, before flipping
  // What few sprites need, made on the first need (null before).
  struct Extras {
    ~Extras();
    SpriteFrame* spriteFrame = nullptr;  // the frame last set; retained
    // The sprite's own draw command, reused every frame once made. A sprite that only
    // continues the run of world quads of the sprite drawn before it (most of a scene of like
    // sprites) never needs one, so it is made on the first draw that does.
    std::unique_ptr<QuadCommand> quadCommand;
    // Sprite space to batch-node space, kept only by a batched sprite that has children (they
    // read it) or a sprite parent; made on the first such update, null (the identity) before.
    std::unique_ptr<Mat4> transformToBatch;
  };
  std::unique_ptr<Extras> _extras;
  Extras& extras();
  alignas(64) V3F_C4B_T2F_Quad _quad;       // top-left, bottom-left, top-right, bottom-right
  Rect _rect;                               // texture rectangle, points
  Texture2D* _texture = nullptr;            // retained
  BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
  QuadCommand& quadCommand();

 private:
  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;
};

}  // namespace gx
