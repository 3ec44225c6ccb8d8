// Shows part of a sprite according to a percentage: a pie that sweeps clockwise around a
// midpoint from 12 o'clock (radial), or a bar that grows from a midpoint in the directions a
// change rate selects (bar). The timer draws its own geometry with the sprite's texture,
// blend function and colour; the sprite is held, not added as a child. Geometry is built
// from alpha points, points of the sprite's unit square ((0, 0) bottom left, (1, 1) top
// right), mapped onto the sprite's quad for positions and texture coordinates. It is rebuilt
// only when the percentage changes. The sprite is a link (see NodeLink.h): it may not be the
// timer, one of its ancestors or a node that leads back to one, which would hold the timer and
// the sprite in a circle.
#pragma once

#include <cstdint>
#include <vector>

#include "2d/Node.h"
#include "2d/NodeLink.h"
#include "2d/Sprite.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "math/Vec2.h"
#include "renderer/CustomCommand.h"
#include "renderer/VertexTypes.h"

namespace gx {

class Renderer;
class Sprite;

class ProgressTimer : public Node {
 public:
  enum class Type {
    RADIAL = 0,
    BAR = 1,
  };

  // Null when the timer cannot be made; a null sprite gives a timer that draws nothing.
  static ProgressTimer* create(Sprite* sprite);

  bool initWithSprite(Sprite* sprite);

  Type getType() const { return _type; }
  // A change discards the geometry until the next percentage change.
  void setType(Type type);
  float getPercentage() const { return _percentage; }
  // Clamped to 0 … 100; a new value rebuilds the geometry.
  void setPercentage(float percentage);
  Sprite* getSprite() const { return _sprite; }
  // A change takes the sprite's content size and discards the geometry. A sprite that is this
  // timer, one of its ancestors or leads back to one is refused (logged); the one before stays.
  void setSprite(Sprite* sprite);
  bool isReverseDirection() const { return _reverseDirection; }
  // Stores the flag only.
  void setReverseDirection(bool value) { _reverseDirection = value; }
  // Stores the flag and discards the geometry.
  void setReverseProgress(bool reverse);
  // Each coordinate clamped to 0 … 1.
  void setMidpoint(const Vec2& point);
  const Vec2& getMidpoint() const { return _midpoint; }
  void setBarChangeRate(const Vec2& barChangeRate) { _barChangeRate = barChangeRate; }
  const Vec2& getBarChangeRate() const { return _barChangeRate; }

  void setAnchorPoint(const Vec2& anchorPoint) override;
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
  // The sprite, which the timer draws with its own geometry.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;
  // Forwarded to the sprite; without one the node's own values are used.
  uint8_t getOpacity() const override;
  void setOpacity(uint8_t opacity) override;
  const Color3B& getColor() const override;
  void setColor(const Color3B& color) override;

  // The built geometry (empty while discarded).
  int getVertexCount() const { return static_cast<int>(_vertexData.size()); }
  const V2F_C4B_T2F* getVertexData() const { return _vertexData.data(); }
  // The alpha point of the square's corner `index` (0 … 3) in the current direction.
  Vec2 boundaryTexCoord(int index) const;

 protected:
  ProgressTimer() = default;
  ~ProgressTimer() override;

  void updateColor() override;
  void updateProgress();
  void updateRadial();
  void updateBar();
  void onDraw(const Mat4& transform, uint32_t flags);
  Tex2F textureCoordFromAlphaPoint(Vec2 alpha) const;
  Vec2 vertexFromAlphaPoint(const Vec2& alpha) const;
  // Gives record i both its position and its texture coordinate from one alpha point.
  void setVertexFromAlphaPoint(size_t i, const Vec2& alpha);
  // Replaces the geometry by `count` records; false (logged) when memory runs out.
  bool resizeVertexData(size_t count);

  Type _type = Type::RADIAL;
  Vec2 _midpoint;
  Vec2 _barChangeRate;
  float _percentage = 0.0f;
  NodeLink<Sprite> _sprite{this};
  std::vector<V2F_C4B_T2F> _vertexData;  // the geometry; empty while discarded
  CustomCommand _customCommand;
  Mat4 _drawTransform;      // the transform of the last visit, for the callback (bound by value
                            // it would allocate every frame)
  uint32_t _drawFlags = 0;  // the flags of the last visit
  bool _reverseDirection = false;
};

}  // namespace gx
