// Light nodes for the 3D mesh shaders: directional, point, spot and ambient. A light's
// colour is the node colour, its direction the node's rotation and its position the node's
// 3D position. A light joins its scene's light list when it enters the scene and leaves it
// on exit.
#pragma once

#include "2d/Node.h"

namespace gx {

enum class LightType {
  DIRECTIONAL = 0,
  POINT = 1,
  SPOT = 2,
  AMBIENT = 3,
};

// The light bits matched against the light masks of meshes.
enum class LightFlag {
  LIGHT0 = 1,
  LIGHT1 = 1 << 1,
  LIGHT2 = 1 << 2,
  LIGHT3 = 1 << 3,
  LIGHT4 = 1 << 4,
  LIGHT5 = 1 << 5,
  LIGHT6 = 1 << 6,
  LIGHT7 = 1 << 7,
  LIGHT8 = 1 << 8,
  LIGHT9 = 1 << 9,
  LIGHT10 = 1 << 10,
  LIGHT11 = 1 << 11,
  LIGHT12 = 1 << 12,
};

class BaseLight : public Node {
 public:
  virtual LightType getLightType() const = 0;

  float getIntensity() const { return _intensity; }
  void setIntensity(float intensity) { _intensity = intensity; }
  LightFlag getLightFlag() const { return _lightFlag; }
  void setLightFlag(LightFlag flag) { _lightFlag = flag; }
  bool isEnabled() const { return _enabled; }
  void setEnabled(bool enabled) { _enabled = enabled; }

  void onEnter() override;
  void onExit() override;

 protected:
  BaseLight() = default;
  ~BaseLight() override = default;

  // Turns the node so that its negated Z axis points along the direction.
  void setRotationFromDirection(const Vec3& direction);

  float _intensity = 1.0f;
  LightFlag _lightFlag = LightFlag::LIGHT0;
  bool _enabled = true;
};

class DirectionLight : public BaseLight {
 public:
  static DirectionLight* create(const Vec3& direction, const Color3B& color);

  LightType getLightType() const override { return LightType::DIRECTIONAL; }
  void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
  // The direction in the parent's space and in the world.
  Vec3 getDirection() const;
  Vec3 getDirectionInWorld() const;

 protected:
  DirectionLight() = default;
};

class PointLight : public BaseLight {
 public:
  static PointLight* create(const Vec3& position, const Color3B& color, float range);

  LightType getLightType() const override { return LightType::POINT; }
  float getRange() const { return _range; }
  void setRange(float range) { _range = range; }

 protected:
  PointLight() = default;

  float _range = 0;
};

class SpotLight : public BaseLight {
 public:
  static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color,
                           float innerAngle, float outerAngle, float range);

  LightType getLightType() const override { return LightType::SPOT; }
  void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
  Vec3 getDirection() const;
  Vec3 getDirectionInWorld() const;
  float getRange() const { return _range; }
  void setRange(float range) { _range = range; }
  // Angles in radians; the cosines are kept with them.
  void setInnerAngle(float angle);
  float getInnerAngle() const { return _innerAngle; }
  float getCosInnerAngle() const { return _cosInnerAngle; }
  void setOuterAngle(float angle);
  float getOuterAngle() const { return _outerAngle; }
  float getCosOuterAngle() const { return _cosOuterAngle; }

 protected:
  SpotLight() = default;

  float _range = 0;
  float _innerAngle = 0;
  float _cosInnerAngle = 0;
  float _outerAngle = 0;
  float _cosOuterAngle = 0;
};

class AmbientLight : public BaseLight {
 public:
  static AmbientLight* create(const Color3B& color);

  LightType getLightType() const override { return LightType::AMBIENT; }

 protected:
  AmbientLight() = default;
};

}  // namespace gx
