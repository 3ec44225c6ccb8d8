// A node that draws one image stretched to any content size while its borders keep their
// size. Cap insets (in points of the untrimmed image, y down) cut the image into a 3 x 3
// grid: the corners never scale, the top and bottom stretch across, the left and right
// stretch up, the centre both ways. The image is a texture, a rectangle of one, or a sheet
// frame (trimmed or stored rotated). With nine-slicing off the source sprite is drawn once,
// unscaled. The pieces are protected children of this node; the source sprite is no child.
#pragma once

#include <string>

#include "2d/Node.h"
#include "2d/NodeLink.h"
#include "base/RefPtr.h"
#include "base/Vector.h"
#include "math/Geometry.h"

namespace gx {
class Sprite;
class SpriteBatchNode;
class SpriteFrame;
}  // namespace gx

namespace gx::ui {

class Scale9Sprite : public Node {
 public:
  enum class State { NORMAL = 0, GRAY = 1 };

  Scale9Sprite();
  ~Scale9Sprite() override;

  static Scale9Sprite* create();
  static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
  static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
  static Scale9Sprite* create(const std::string& file, const Rect& rect);
  static Scale9Sprite* create(const std::string& file);
  static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
  static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
  static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);
  static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);

  // --- the init chain ---------------------------------------------------------------------
  virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
  virtual bool initWithFile(const std::string& file, const Rect& rect);
  virtual bool initWithFile(const Rect& capInsets, const std::string& file);
  virtual bool initWithFile(const std::string& file);
  virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
  virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
  virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
  virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
  virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
  virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
  virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                    const Rect& capInsets);
  virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
  virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
  // Rebuilds from a new image; false (and no pieces) without a sprite frame to show. While
  // there is no image yet, `sprite` becomes it: false, with a logged reason and nothing
  // changed, when drawing it would come back to this node or one of its ancestors.
  virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
  virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                const Size& originalSize, const Rect& capInsets);
  virtual void setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets = Rect::ZERO);
  virtual void setFlippedX(bool flippedX);
  virtual bool isFlippedX() const { return _flippedX; }
  virtual void setFlippedY(bool flippedY);
  virtual bool isFlippedY() const { return _flippedY; }
  virtual void sortAllProtectedChildren();

  bool init() override;

  // A new node over this one's image with other insets; this node is unchanged.
  Scale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets) const;

  void setState(State state);
  void setScale9Enabled(bool enabled);
  bool isScale9Enabled() const { return _scale9Enabled; }

  void setCapInsets(const Rect& capInsets);
  const Rect& getCapInsets() const { return _capInsets; }
  void setInsetLeft(float inset);
  void setInsetTop(float inset);
  void setInsetRight(float inset);
  void setInsetBottom(float inset);
  float getInsetLeft() const { return _insetLeft; }
  float getInsetTop() const { return _insetTop; }
  float getInsetRight() const { return _insetRight; }
  float getInsetBottom() const { return _insetBottom; }

  void setPreferredSize(const Size& size);
  const Size& getPreferredSize() const { return _preferredSize; }
  const Size& getOriginalSize() const { return _originalSize; }
  Sprite* getSprite() const { return _scale9Image; }
  // The pieces that exist, in the order they were cut.
  const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

  // --- node operations --------------------------------------------------------------------
  void setScaleX(float scaleX) override;
  float getScaleX() const override;
  void setScaleY(float scaleY) override;
  float getScaleY() const override;
  void setScale(float scale) override;
  float getScale() const override;
  void setScale(float scaleX, float scaleY) override;
  void setAnchorPoint(const Vec2& anchorPoint) override;
  void setContentSize(const Size& size) override;
  void onEnter() override;
  void onEnterTransitionDidFinish() override;
  void onExit() override;
  void onExitTransitionDidStart() override;
  void cleanup() override;
  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
  using Node::visit;
  void updateDisplayedOpacity(uint8_t parentOpacity) override;
  void updateDisplayedColor(const Color3B& parentColor) override;
  void disableCascadeOpacity() override;
  void disableCascadeColor() override;
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  void updateCapInset();
  void updatePositions();
  void createSlicedSprites();
  void cleanupSlicedSprites();
  void setInsetsFromCapInsets(const Rect& capInsets);
  void applyToPieces(void (Node::*operation)());

  bool _spritesGenerated = false;  // a first update succeeded
  Rect _spriteRect;                // the image in its texture, points
  bool _spriteFrameRotated = false;
  Rect _capInsetsInternal;         // what the slicing uses (thirds filled in)
  bool _positionsAreDirty = true;

  NodeLink<Sprite> _scale9Image{this};  // the source sprite; never a child
  // The nine pieces, null while not cut: links (see NodeLink.h), no children (a piece names no
  // parent), so a script that reached one could otherwise give it this node.
  NodeLink<Sprite> _topLeftSprite{this};
  NodeLink<Sprite> _topSprite{this};
  NodeLink<Sprite> _topRightSprite{this};
  NodeLink<Sprite> _leftSprite{this};
  NodeLink<Sprite> _centerSprite{this};
  NodeLink<Sprite> _rightSprite{this};
  NodeLink<Sprite> _bottomLeftSprite{this};
  NodeLink<Sprite> _bottomSprite{this};
  NodeLink<Sprite> _bottomRightSprite{this};

  bool _scale9Enabled = true;
  Size _topLeftSize;      // unscaled cells before trimming
  Size _centerSize;
  Size _bottomRightSize;
  Vec2 _centerOffset;     // how far trimming moved the centre piece from its cell's middle
  Size _originalSize;     // the untrimmed image
  Vec2 _offset;           // the frame's trim offset
  Size _preferredSize;
  Rect _capInsets;        // as last given
  float _insetLeft = 0.0f;
  float _insetTop = 0.0f;
  float _insetRight = 0.0f;
  float _insetBottom = 0.0f;

  Vector<Node*> _protectedChildren;  // the pieces that exist (the links above), retained
  bool _reorderProtectedChildDirty = false;
  bool _flippedX = false;  // the node's scale on that axis is stored negated
  bool _flippedY = false;
};

// The overlap of two rectangles; width and height never below 0.
Rect intersectRect(const Rect& first, const Rect& second);

}  // namespace gx::ui
