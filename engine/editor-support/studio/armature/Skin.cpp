/*
 * Places the sprite that a bone displays and hands its quad to the renderer or to a texture atlas.
 * setSkinData turns the display's offset into _skinTransform, and updateArmatureTransform
 * multiplies that by the bone's transform and leaves the product in the cached _transform.
 * updateTransform writes the quad's corners from that cache, and the world-transform getters
 * extend it by the armature's own placement. The bone therefore has to be set before the combining
 * step, and that step has to run again after the bone moves.
 */
#include "editor-support/studio/armature/Skin.h"


#include "2d/SpriteFrameCache.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/Bone.h"
#include "math/Geometry.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace studio {

namespace {
constexpr float kRadiansToDegrees = 57.29578f;

}  // namespace

Skin* Skin::create() {
  return gx::create<Skin>([](Skin* skin) { return skin->init(); });
}

Skin* Skin::create(const std::string& fileName) {
  return gx::create<Skin>([&](Skin* skin) { return skin->initWithFile(fileName); });
}

Skin* Skin::createWithSpriteFrameName(const std::string& spriteFrameName) {
  return gx::create<Skin>([&](Skin* skin) { return skin->initWithSpriteFrameName(spriteFrameName); });
}

// An unknown frame name gives false without reaching initWithSpriteFrame. The display name is
// recorded either way, so it tells what was asked for, not what was loaded.
bool Skin::initWithSpriteFrameName(const std::string& spriteFrameName) {
  gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
  const bool result = frame != nullptr && initWithSpriteFrame(frame);
  _displayName = spriteFrameName;
  return result;
}

bool Skin::initWithFile(const std::string& fileName) {
  const bool result = gx::Sprite::initWithFile(fileName);
  _displayName = fileName;
  return result;
}

void Skin::setSkinData(const BaseData& data) {
  _skinData.copy(&data);
  setScaleX(_skinData.scaleX);
  setScaleY(_skinData.scaleY);
  // Node rotations are clockwise degrees while the skew pair is in radians, with opposite signs
  // for a plain rotation. Turned 30 degrees counter-clockwise, skewX is about -0.5236 and skewY
  // 0.5236, and both setters receive -30.
  setRotationSkewX(_skinData.skewX * kRadiansToDegrees);
  setRotationSkewY(-_skinData.skewY * kRadiansToDegrees);
  setPosition(_skinData.x, _skinData.y);
  // Has to be read after the setters and before updateArmatureTransform: at this point the node
  // transform holds the skin's own offset alone, and the next call overwrites it with the product
  // that includes the bone.
  _skinTransform = getNodeToParentTransform();
  updateArmatureTransform();
}

void Skin::updateArmatureTransform() {
  Bone* bone = getBone();
  if (bone == nullptr) return;
  // Written straight into the cached transform, not marked dirty: it stands until the skin's
  // own properties change again.
  _transform = gx::TransformConcat(bone->getNodeToArmatureTransform(), _skinTransform);
}

void Skin::updateTransform() {
  if (isVisible()) {
    const gx::Mat4& t = getNodeToParentTransform();
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    const auto place = [&](gx::V3F_C4B_T2F& corner, float x, float y) {
      // The matrix is column-major, with the translation in elements 12 and 13. With no rotation,
      // unit scale and a translation of (100, 50), a 20 by 10 rectangle at offset (0, 0) gets
      // corners from (100, 50) to (120, 60).
      corner.vertices = gx::Vec3(t.m[0] * x + t.m[4] * y + t.m[12], t.m[1] * x + t.m[5] * y + t.m[13], _positionZ);
    };
    place(_quad.bl, x1, y1);
    place(_quad.br, x2, y1);
    place(_quad.tl, x1, y2);
    place(_quad.tr, x2, y2);
  } else {
    // A hidden skin collapses to a quad without area, which still goes into the atlas below.
    _quad.bl.vertices = _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = gx::Vec3(0, 0, 0);
  }
  // Only into room the atlas has: the quad goes after the atlas's last one.
  if (_textureAtlas != nullptr && _textureAtlas->getTotalQuads() < _textureAtlas->getCapacity()) {
    _textureAtlas->updateQuad(&_quad, _textureAtlas->getTotalQuads());
  }
}

void Skin::draw(gx::Renderer* renderer, const gx::Mat4& /*transform*/, uint32_t flags) {
  if (_texture == nullptr) return;
  // The armature's model-view, loaded by its visit. The command refers to the skin's own copy,
  // which lives until the frame is drawn.
  _modelViewTransform = _director->getMatrix(gx::MATRIX_STACK_TYPE::MODELVIEW_STACK);
  gx::V3F_C4B_T2F_Quad* placed = renderer->nextWorldQuad();
  worldQuad(_modelViewTransform, placed);
  // Tested before addWorldQuad, so a skin outside the view returns without taking an index.
  if (!renderer->checkVisibility(*placed)) return;
  const ssize_t index = renderer->addWorldQuad();
  const GLuint textureName = _texture->getName();
  gx::GLProgramState* state = getGLProgramState();
  // When the quad can join the run before it, that run draws it and no command is needed;
  // otherwise this skin's command starts a new one.
  if (renderer->extendWorldRun(index, _globalZOrder, textureName, state, _blendFunc, flags)) return;
  gx::QuadCommand& command = quadCommand();
  command.initWorldQuad(_globalZOrder, textureName, state, _blendFunc, index, _modelViewTransform, flags);
  renderer->addCommand(&command);
}

namespace {

// Where the skin's armature places it in the world: nowhere else without a bone or an armature.
gx::Mat4 armatureToWorldOf(const Bone* bone) {
  const Armature* armature = bone != nullptr ? bone->getArmature() : nullptr;
  return armature != nullptr ? armature->getNodeToWorldTransform() : gx::Mat4::IDENTITY;
}

}  // namespace

gx::Mat4 Skin::getNodeToWorldTransform() const {
  const gx::Mat4 armatureToWorld = armatureToWorldOf(getBone());
  // The node transform already includes the bone's place in the armature, so only the armature's
  // world transform remains to be applied.
  return gx::TransformConcat(armatureToWorld, getNodeToParentTransform());
}

gx::Mat4 Skin::getNodeToWorldTransformAR() const {
  gx::Mat4 t = getNodeToParentTransform();
  const gx::Vec2 anchor = gx::PointApplyTransform(_anchorPointInPoints, t);
  // Moves the origin to the anchor and keeps rotation and scale: with a plain translation of (100,
  // 50) and an anchor at (10, 5), the new translation is (110, 55).
  t.m[12] = anchor.x;
  t.m[13] = anchor.y;
  const gx::Mat4 armatureToWorld = armatureToWorldOf(getBone());
  return gx::TransformConcat(armatureToWorld, t);
}

void Skin::setBone(Bone* bone) {
  _bone.reset(bone);
  if (bone != nullptr && bone->getArmature() != nullptr) _armature.reset(bone->getArmature());
}

Bone* Skin::getBone() const {
  // The cast holds because setBone, which takes a Bone, is what fills this reference.
  return static_cast<Bone*>(_bone.get());
}

}  // namespace studio
