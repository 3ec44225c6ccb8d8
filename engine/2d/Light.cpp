/*
 * Builds the light nodes and keeps the scene's light list in step with the lights' time on stage.
 * A factory stores direction, position and colour in the node's own state, so moving or turning
 * the node, or an ancestor, changes the light. Directions are not stored but read back from the
 * node's transforms. The factories return autoreleased objects, or null when allocation fails.
 */
#include "2d/Light.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "2d/Scene.h"

namespace gx {

namespace {

constexpr float kLightRadiansToDegrees = 57.29578f;

// The negated third column of a transform: where its -Z axis points.
Vec3 negatedZAxis(const Mat4& m) {
  // Not normalized: an identity transform gives (0, 0, -1), and a Z scale of 2 gives a vector of
  // length 2.
  return Vec3(-m.m[8], -m.m[9], -m.m[10]);
}

}  // namespace

// ---------------------------------------------------------------------------
// BaseLight
// ---------------------------------------------------------------------------

void BaseLight::setRotationFromDirection(const Vec3& direction) {
  // Only the ratios of the components count, so the direction need not have unit length. For (0,
  // -1, -1), projLen is 1, rotY is 0 and rotX is -45 degrees.
  const float projLen = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  const float rotY = std::atan2(-direction.x, -direction.z) * kLightRadiansToDegrees;
  const float rotX = -std::atan2(-direction.y, projLen) * kLightRadiansToDegrees;
  setRotation3D(Vec3(rotX, rotY, 0.0f));
}

void BaseLight::onEnter() {
  if (Scene* scene = getScene()) {
    auto& lights = scene->_lights;
    // The search keeps a light from being listed twice.
    if (std::find(lights.begin(), lights.end(), this) == lights.end()) lights.push_back(this);
  }
  Node::onEnter();
}

void BaseLight::onExit() {
  if (Scene* scene = getScene()) {
    auto& lights = scene->_lights;
    auto found = std::find(lights.begin(), lights.end(), this);
    // A light that is not in the list is left alone, so exiting without an entry does no harm
    // here.
    if (found != lights.end()) lights.erase(found);
  }
  Node::onExit();
}

// ---------------------------------------------------------------------------
// The kinds
// ---------------------------------------------------------------------------

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color) {
  auto* light = new (std::nothrow) DirectionLight();
  if (light == nullptr) return nullptr;
  light->setRotationFromDirection(direction);
  light->setColor(color);
  light->autorelease();
  return light;
}

Vec3 DirectionLight::getDirection() const {
  return negatedZAxis(getNodeToParentTransform());
}

Vec3 DirectionLight::getDirectionInWorld() const {
  // Includes the rotation and scale of the ancestors, which getDirection leaves out.
  return negatedZAxis(getNodeToWorldTransform());
}

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range) {
  auto* light = new (std::nothrow) PointLight();
  if (light == nullptr) return nullptr;
  light->setPosition3D(position);
  light->setColor(color);
  light->_range = range;
  light->autorelease();
  return light;
}

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range) {
  auto* light = new (std::nothrow) SpotLight();
  if (light == nullptr) return nullptr;
  light->setRotationFromDirection(direction);
  light->setPosition3D(position);
  light->setColor(color);
  // The setters fill the cosines too: an inner angle of 0 stores a cosine of 1, while the field
  // starts at 0.
  light->setInnerAngle(innerAngle);
  light->setOuterAngle(outerAngle);
  light->_range = range;
  light->autorelease();
  return light;
}

Vec3 SpotLight::getDirection() const {
  return negatedZAxis(getNodeToParentTransform());
}

Vec3 SpotLight::getDirectionInWorld() const {
  return negatedZAxis(getNodeToWorldTransform());
}

void SpotLight::setInnerAngle(float angle) {
  _innerAngle = angle;
  // Kept beside the angle so that getCosInnerAngle needs no trigonometry; both must change
  // together.
  _cosInnerAngle = std::cos(angle);
}

void SpotLight::setOuterAngle(float angle) {
  _outerAngle = angle;
  _cosOuterAngle = std::cos(angle);
}

AmbientLight* AmbientLight::create(const Color3B& color) {
  auto* light = new (std::nothrow) AmbientLight();
  if (light == nullptr) return nullptr;
  light->setColor(color);
  light->autorelease();
  return light;
}

}  // namespace gx
