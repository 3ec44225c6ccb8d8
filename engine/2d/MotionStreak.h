// A fading textured ribbon behind a moving point. The node itself never moves: setting its
// position records the head of the streak, and the per-frame update appends a point there
// whenever the head has moved far enough, fades every point over a fixed time, drops the
// faded ones and rebuilds a triangle strip of constant width along the rest. The texture
// runs across the ribbon in u and along it in v. All arrays are sized once from the fade
// time (60 points per second of fade, plus 2) and reused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/Protocols.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "math/Vec2.h"
#include "renderer/CustomCommand.h"
#include "renderer/Texture2D.h"
#include "renderer/VertexTypes.h"

namespace gx {

class Renderer;
class Texture2D;

class MotionStreak : public Node, public TextureProtocol {
 public:
  // minSeg −1 means stroke / 5. Null when the node cannot be made (or, for the path form,
  // when the image cannot be loaded: a streak without texture draws nothing).
  static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                              Texture2D* texture);
  static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                              const std::string& path);

  bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);
  bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path);

  // Recolours the existing points, keeping the alphas the fading has reached.
  void tintWithColor(const Color3B& colors);
  // Drops every point at once.
  void reset();

  bool isFastMode() const { return _fastMode; }
  void setFastMode(bool fastMode) { _fastMode = fastMode; }
  bool isStartingPositionInitialized() const { return _startingPositionInitialized; }
  void setStartingPositionInitialized(bool initialized) { _startingPositionInitialized = initialized; }

  // The head of the streak; the node's own position stays where it is.
  void setPosition(const Vec2& position) override;
  const Vec2& getPosition() const override { return _positionR; }
  void setPosition(float x, float y) override;
  void getPosition(float* x, float* y) const override;
  void setPositionX(float x) override;
  float getPositionX() const override { return _positionR.x; }
  void setPositionY(float y) override;
  float getPositionY() const override { return _positionR.y; }

  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
  void update(float delta) override;

  // The streak's colour lives in its vertices: opacity does nothing here.
  uint8_t getOpacity() const override { return 0; }
  void setOpacity(uint8_t) override {}
  void setOpacityModifyRGB(bool) override {}
  bool isOpacityModifyRGB() const override { return false; }

  Texture2D* getTexture() const override { return _texture; }
  void setTexture(Texture2D* texture) override;
  void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
  const BlendFunc& getBlendFunc() const override { return _blendFunc; }

  unsigned int getMaxPoints() const { return _maxPoints; }
  unsigned int getNumberOfPoints() const { return _nuPoints; }
  float getMinSegmentSquared() const { return _minSeg; }
  const Vec2* getPointVertexes() const { return _pointVertexes.data(); }
  const float* getPointStates() const { return _pointState.data(); }
  const Vec2* getVertices() const { return _vertices.data(); }
  const Color4B* getColorPointer() const { return _colorPointer.data(); }
  const Tex2F* getTexCoords() const { return _texCoords.data(); }

 protected:
  MotionStreak() = default;
  ~MotionStreak() override;

  void onDraw(const Mat4& transform, uint32_t flags);
  // Fades every point by `fadeStep`, drops the faded ones and moves the rest to the front.
  void fadePoints(float fadeStep);
  bool shouldAppendHead() const;
  void appendHead();

  bool _fastMode = false;  // extend the strip by the new point only
  bool _startingPositionInitialized = false;
  RefPtr<Texture2D> _texture;
  BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
  Vec2 _positionR;          // the head
  float _stroke = 0.0f;     // ribbon width
  float _fadeDelta = 0.0f;  // 1 / fade seconds
  float _minSeg = 0.0f;     // squared minimum distance between points
  unsigned int _maxPoints = 0;
  unsigned int _nuPoints = 0;
  unsigned int _previousNuPoints = 0;  // points at the last texture-coordinate update

  std::vector<Vec2> _pointVertexes;    // maxPoints positions
  std::vector<float> _pointState;      // maxPoints remaining lives, 1 … 0
  std::vector<Vec2> _vertices;         // 2 × maxPoints strip vertices: point i owns 2i and 2i + 1
  std::vector<Color4B> _colorPointer;  // 2 × maxPoints
  std::vector<Tex2F> _texCoords;       // 2 × maxPoints

  CustomCommand _customCommand;
  Mat4 _drawTransform;      // the transform of the last visit, for the callback (bound by value
                            // it would allocate every frame)
  uint32_t _drawFlags = 0;  // the flags of the last visit
};

}  // namespace gx
