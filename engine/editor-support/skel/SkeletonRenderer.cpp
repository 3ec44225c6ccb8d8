/*
 * Loads a skeleton and its atlas, then draws the posed attachments as textured triangles each
 * frame. Loading builds the skeleton data and a skeleton over it, and sizes one scratch vertex
 * buffer for the largest attachment. Drawing is deferred: draw only stores the transform and
 * queues a command, whose callback later walks the slots in draw order, has computeDrawable fill
 * the scratch buffer and hands the result to a polygon batch. The bounding box uses the same
 * helper and buffer, so each result must be consumed before the next slot is computed. Until a
 * load succeeds there is no skeleton, and updating or drawing does nothing.
 */
#include "editor-support/skel/SkeletonRenderer.h"

#include <algorithm>
#include <cfloat>
#include <new>

#include "2d/DrawPrimitives.h"
#include "base/ConsoleLog.h"
#include "base/Director.h"
#include "editor-support/skel/PolygonBatch.h"
#include "editor-support/skel/SkeletonJson.h"
#include "host/GLES.h"
#include "math/NumberCasts.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace skel {

// Two triangles that share the diagonal from corner 0 to corner 2, so a region's four corners
// cover its quad.
const int quadTriangles[6] = {0, 1, 2, 2, 3, 0};

namespace {

constexpr int kBatchCapacity = 2000;
// Counted in floats, so 1000 holds 500 x, y pairs.
constexpr size_t kWorldVerticesAtLeast = 1000;

// The float count of an attachment's world vertices, 0 for kinds that are not drawn.
int worldVerticesCount(const spAttachment* attachment) {
  switch (attachment->type) {
    case SP_ATTACHMENT_REGION:
      // Four corners with an x and a y each.
      return 8;
    case SP_ATTACHMENT_MESH:
      return static_cast<const spMeshAttachment*>(attachment)->verticesCount;
    case SP_ATTACHMENT_SKINNED_MESH:
      // A skinned mesh is sized by its texture coordinates: each u, v pair belongs to one computed
      // x, y pair, so the two arrays have the same float count.
      return static_cast<const spSkinnedMeshAttachment*>(attachment)->uvsCount;
    default:
      return 0;
  }
}

// The largest attachment of every skin, so drawing never outgrows the scratch buffer.
size_t largestAttachment(const spSkeletonData* data) {
  size_t largest = 0;
  for (int i = 0; i < data->skinsCount; ++i) {
    for (const _Entry* entry = data->skins[i]->entries; entry != nullptr; entry = entry->next) {
      largest = std::max(largest, static_cast<size_t>(worldVerticesCount(entry->attachment)));
    }
  }
  return largest;
}

gx::Texture2D* pageTexture(void* rendererHandle) {
  // The handle must be an atlas region, because the cast is unchecked; an attachment loader that
  // stores something else there would break this. The texture is found through the region's page,
  // and a null region gives a null texture, which drawSkeleton skips.
  const auto* region = static_cast<const spAtlasRegion*>(rendererHandle);
  return region != nullptr ? static_cast<gx::Texture2D*>(region->page->rendererHandle) : nullptr;
}

// A colour value's byte. A pose may hold any float (a curve overshoots without bound, a file may
// key NaN): the value's int saturates at the int range and NaN gives 0, so none converts with
// undefined behaviour; within the int range the byte is cut from it as ever.
uint8_t colorByte(float value) { return static_cast<uint8_t>(gx::saturatingCast<int>(value)); }

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                   float scale) {
  return createLoaded<SkeletonRenderer>(skeletonDataFile, atlasFile, scale);
}

SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile, spAtlas* atlas, float scale) {
  return createLoaded<SkeletonRenderer>(skeletonDataFile, atlas, scale);
}

SkeletonRenderer::SkeletonRenderer() { initialize(); }

void SkeletonRenderer::initialize() {
  _worldVertices.resize(kWorldVerticesAtLeast);
  _batch = PolygonBatch::createWithCapacity(kBatchCapacity);
  // This blend function expects colours already multiplied by alpha, which the opacity flag set
  // next makes drawSkeleton do. Change the two together.
  _blendFunc = gx::BlendFunc::ALPHA_PREMULTIPLIED;
  setOpacityModifyRGB(true);
  setGLProgram(gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
  // The callback captures this and reads the stored transform when the command runs, not when it
  // is set up here.
  _drawCommand.func = [this] { drawSkeleton(_drawTransform, _drawFlags); };
  scheduleUpdate();
}

bool SkeletonRenderer::initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) {
  // The renderer keeps this atlas because the attachments' handles lead into its regions and pages
  // each time a texture is looked up.
  _atlas.reset(spAtlas_createFromFile(atlasFile.c_str(), nullptr));
  if (_atlas == nullptr) {
    gx::log("Skel: Unable to read atlas file: %s", atlasFile.c_str());
    return false;
  }
  return loadSkeleton(skeletonDataFile, _atlas.get(), scale);
}

bool SkeletonRenderer::initWithFile(const std::string& skeletonDataFile, spAtlas* atlas, float scale) {
  if (atlas == nullptr) return false;
  // This atlas is borrowed, not stored in _atlas, so the caller must keep it alive for as long as
  // the renderer uses the skeleton.
  return loadSkeleton(skeletonDataFile, atlas, scale);
}

bool SkeletonRenderer::loadSkeleton(const std::string& skeletonDataFile, spAtlas* atlas, float scale) {
  Owned<spSkeletonJson, spSkeletonJson_dispose> json(spSkeletonJson_create(atlas));
  // The scale has to be set before reading, since positions and sizes are multiplied by it as they
  // are parsed.
  json->scale = scale;
  _skeletonData.reset(spSkeletonJson_readSkeletonDataFile(json.get(), skeletonDataFile.c_str()));
  if (_skeletonData == nullptr) {
    // The error text belongs to the reader, which is disposed on return, so it is logged here
    // while it still exists.
    gx::log("Skel: %s", json->error != nullptr ? json->error : "Unable to read skeleton file");
    return false;
  }
  spSkeletonData* data = _skeletonData.get();
  _skeleton.reset(spSkeleton_create(data));
  // The buffer only grows: a largest attachment of 1400 floats gives 1400, while one of 8 leaves
  // the initial 1000.
  _worldVertices.resize(std::max(_worldVertices.size(), largestAttachment(data)));
  return true;
}

SkeletonRenderer::~SkeletonRenderer() = default;

// ---------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------

void SkeletonRenderer::update(float deltaTime) {
  if (_skeleton != nullptr) spSkeleton_update(_skeleton.get(), deltaTime * _timeScale);
}

void SkeletonRenderer::draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t transformFlags) {
  if (_skeleton == nullptr) return;
  // Kept in members because the renderer runs the command after this call has returned, when the
  // argument references may no longer be valid.
  _drawTransform = transform;
  _drawFlags = transformFlags;
  _drawCommand.init(_globalZOrder);
  renderer->addCommand(&_drawCommand);
}

// Writes the slot's world vertices to the start of the shared scratch buffer and describes them in
// drawable. The texture coordinates and triangles are borrowed from the attachment, not copied.
// Returns false, leaving drawable unset, for an empty slot or a kind that is not drawn; true may
// still come with a null texture.
bool SkeletonRenderer::computeDrawable(const spSlot* slot, Drawable* drawable) const {
  spAttachment* attachment = slot->attachment;
  if (attachment == nullptr) return false;
  float* out = _worldVertices.data();
  switch (attachment->type) {
    case SP_ATTACHMENT_REGION: {
      auto* region = static_cast<spRegionAttachment*>(attachment);
      spRegionAttachment_computeWorldVertices(region, slot->bone, out);
      *drawable = {getTexture(region), region->uvs, 8, quadTriangles, 6, region->r, region->g, region->b, region->a};
      return true;
    }
    case SP_ATTACHMENT_MESH: {
      auto* mesh = static_cast<spMeshAttachment*>(attachment);
      spMeshAttachment_computeWorldVertices(mesh, slot, out);
      *drawable = {getTexture(mesh), mesh->uvs, mesh->verticesCount, mesh->triangles, mesh->trianglesCount,
                   mesh->r, mesh->g, mesh->b, mesh->a};
      return true;
    }
    case SP_ATTACHMENT_SKINNED_MESH: {
      auto* mesh = static_cast<spSkinnedMeshAttachment*>(attachment);
      spSkinnedMeshAttachment_computeWorldVertices(mesh, slot, out);
      *drawable = {getTexture(mesh), mesh->uvs, mesh->uvsCount, mesh->triangles, mesh->trianglesCount,
                   mesh->r, mesh->g, mesh->b, mesh->a};
      return true;
    }
    default:
      return false;
  }
}

void SkeletonRenderer::drawSkeleton(const gx::Mat4& transform, uint32_t) {
  getGLProgramState()->apply(transform);
  const gx::Color3B& color = getDisplayedColor();
  // The node's displayed colour and opacity overwrite the skeleton's own on each draw, so tint the
  // node rather than the skeleton.
  _skeleton->r = color.r / 255.0f;
  _skeleton->g = color.g / 255.0f;
  _skeleton->b = color.b / 255.0f;
  _skeleton->a = getDisplayedOpacity() / 255.0f;

  // Matches neither 0 nor 1, so the first drawn slot sets the blend function.
  int blendMode = -1;
  for (int i = 0; i < _skeleton->slotsCount; ++i) {
    const spSlot* slot = _skeleton->drawOrder[i];
    Drawable drawable;
    if (!computeDrawable(slot, &drawable) || drawable.texture == nullptr) continue;
    if (slot->data->additive != blendMode) {
      // Triangles already batched belong to the previous blend mode and must be drawn before it
      // changes.
      _batch->flush();
      gx::GL::blendFunc(_blendFunc.src, slot->data->additive ? GL_ONE : _blendFunc.dst);
      blendMode = slot->data->additive;
    }
    const float alpha = _skeleton->a * slot->a * drawable.a * 255;
    const int alphaByte = gx::saturatingCast<int>(alpha);
    // With premultiplied alpha the colours are scaled by the alpha, otherwise by 255. For a total
    // alpha of 0.2 and a full red, alpha is 51 and red becomes 51, or 255 without premultiplying.
    const float multiplier = _premultipliedAlpha ? static_cast<float>(alphaByte) : 255;
    const PolygonBatch::Color vertexColor = {colorByte(multiplier * (drawable.r * (_skeleton->r * slot->r))),
                                             colorByte(multiplier * (drawable.g * (_skeleton->g * slot->g))),
                                             colorByte(multiplier * (drawable.b * (_skeleton->b * slot->b))),
                                             colorByte(static_cast<float>(alphaByte))};
    _batch->add(drawable.texture, _worldVertices.data(), drawable.uvs, drawable.verticesCount, drawable.triangles,
                drawable.trianglesCount, vertexColor);
  }
  // Draws what the last slots left in the batch, and does so before the debug shapes so that they
  // appear on top.
  _batch->flush();
  if (_debugSlots || _debugBones) drawDebug(transform);
}

void SkeletonRenderer::drawDebug(const gx::Mat4& transform) const {
  namespace draw = gx::DrawPrimitives;
  gx::Director* director = gx::Director::getInstance();
  // The debug points are in skeleton space, so the node's transform is loaded for them; the
  // matching pop restores the caller's matrix.
  director->pushMatrix(gx::MATRIX_STACK_TYPE::MODELVIEW_STACK);
  director->loadMatrix(gx::MATRIX_STACK_TYPE::MODELVIEW_STACK, transform);
  if (_debugSlots) {
    draw::setDrawColor4B(0, 0, 255, 255);
    glLineWidth(1);
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
      const spSlot* slot = _skeleton->drawOrder[i];
      if (slot->attachment == nullptr || slot->attachment->type != SP_ATTACHMENT_REGION) continue;
      float corners[8];
      spRegionAttachment_computeWorldVertices(static_cast<spRegionAttachment*>(slot->attachment), slot->bone, corners);
      const gx::Vec2 points[4] = {{corners[0], corners[1]}, {corners[2], corners[3]}, {corners[4], corners[5]},
                                  {corners[6], corners[7]}};
      draw::drawPoly(points, 4, true);
    }
  }
  if (_debugBones) {
    glLineWidth(2);
    draw::setDrawColor4B(255, 0, 0, 255);
    for (int i = 0; i < _skeleton->bonesCount; ++i) {
      const spBone* bone = _skeleton->bones[i];
      // The bone's tip is its local point (length, 0) taken through the bone's matrix. With length
      // 10, m00 0, m10 1 and origin (5, 5), the tip is (5, 15).
      const float x = bone->data->length * bone->m00 + bone->worldX;
      const float y = bone->data->length * bone->m10 + bone->worldY;
      draw::drawLine(gx::Vec2(bone->worldX, bone->worldY), gx::Vec2(x, y));
    }
    draw::setPointSize(4);
    for (int i = 0; i < _skeleton->bonesCount; ++i) {
      const spBone* bone = _skeleton->bones[i];
      // Bone 0 is drawn blue; the green set at bone 1 stays in force for the bones after it.
      if (i == 0) {
        draw::setDrawColor4B(0, 0, 255, 255);
      } else if (i == 1) {
        draw::setDrawColor4B(0, 255, 0, 255);
      }
      draw::drawPoint(gx::Vec2(bone->worldX, bone->worldY));
    }
  }
  director->popMatrix(gx::MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

gx::Rect SkeletonRenderer::getBoundingBox() const {
  // Starts inverted so that the first vertex replaces all four limits.
  float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
  const float scaleX = getScaleX(), scaleY = getScaleY();
  bool any = false;
  for (int i = 0; _skeleton != nullptr && i < _skeleton->slotsCount; ++i) {
    Drawable drawable;
    // The texture is not checked here, so an attachment without one still counts towards the box.
    if (!computeDrawable(_skeleton->slots[i], &drawable)) continue;
    any = true;
    for (int ii = 0; ii + 1 < drawable.verticesCount; ii += 2) {
      // Scaling comes before the comparison so that a negative scale keeps min below max: x from 0
      // to 10 at scale -1 gives -10 to 0.
      const float x = _worldVertices[static_cast<size_t>(ii)] * scaleX;
      const float y = _worldVertices[static_cast<size_t>(ii) + 1] * scaleY;
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
    }
  }
  const gx::Vec2& position = getPosition();
  // Without vertices the limits are still the inverted start values, so an empty rectangle at the
  // node's position is returned instead.
  if (!any) return gx::Rect(position.x, position.y, 0, 0);
  return gx::Rect(position.x + minX, position.y + minY, maxX - minX, maxY - minY);
}

// ---------------------------------------------------------------------------
// Accessors
// ---------------------------------------------------------------------------

gx::Texture2D* SkeletonRenderer::getTexture(spRegionAttachment* attachment) const { return pageTexture(attachment->rendererHandle); }
gx::Texture2D* SkeletonRenderer::getTexture(spMeshAttachment* attachment) const { return pageTexture(attachment->rendererHandle); }
gx::Texture2D* SkeletonRenderer::getTexture(spSkinnedMeshAttachment* attachment) const {
  return pageTexture(attachment->rendererHandle);
}

bool SkeletonRenderer::setSkin(const std::string& skinName) {
  // False means either no skeleton or a refused name. The scratch buffer needs no resizing, as
  // loading measured every skin.
  return _skeleton != nullptr && spSkeleton_setSkinByName(_skeleton.get(), skinName.c_str()) != 0;
}

void SkeletonRenderer::setToSetupPose() {
  if (_skeleton != nullptr) spSkeleton_setToSetupPose(_skeleton.get());
}
void SkeletonRenderer::setBonesToSetupPose() {
  if (_skeleton != nullptr) spSkeleton_setBonesToSetupPose(_skeleton.get());
}
void SkeletonRenderer::setSlotsToSetupPose() {
  if (_skeleton != nullptr) spSkeleton_setSlotsToSetupPose(_skeleton.get());
}

// Takes effect at the next drawSkeleton; additive slots use only its source factor, their
// destination factor being GL_ONE.
void SkeletonRenderer::setBlendFunc(const gx::BlendFunc& blendFunc) { _blendFunc = blendFunc; }
const gx::BlendFunc& SkeletonRenderer::getBlendFunc() const { return _blendFunc; }
void SkeletonRenderer::setOpacityModifyRGB(bool value) { _premultipliedAlpha = value; }
bool SkeletonRenderer::isOpacityModifyRGB() const { return _premultipliedAlpha; }

}  // namespace skel
