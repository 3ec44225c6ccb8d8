// The scene node of a skeleton: it loads the skeleton JSON and atlas files, owns one skeleton
// instance and draws it. Every frame it turns the attachments of the slots, in draw order,
// into textured triangles and draws them through a PolygonBatch inside one custom render
// command, flushing only when the texture or the blend mode changes; it can overlay its slots
// and bones for debugging. It does not animate (SkeletonAnimation does).
#pragma once

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "2d/Node.h"
#include "base/Protocols.h"
#include "base/RefPtr.h"
#include "editor-support/skel/Atlas.h"
#include "editor-support/skel/Skeleton.h"
#include "math/Mat4.h"
#include "renderer/CustomCommand.h"

namespace gx {
class Texture2D;
}

namespace skel {

class PolygonBatch;

// The corners of a region as two triangles.
extern const int quadTriangles[6];

// An object of the runtime's C interface, owned: disposed with the function the interface
// names for its type when the owner goes.
template <class T, void (*Dispose)(T*)>
struct Disposer {
  void operator()(T* object) const { Dispose(object); }
};
template <class T, void (*Dispose)(T*)>
using Owned = std::unique_ptr<T, Disposer<T, Dispose>>;

class SkeletonRenderer : public gx::Node, public gx::BlendProtocol {
 public:
  // The node over the two files, or null (with the reader's error logged) when either does
  // not load.
  static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                          float scale = 1);
  // The same over an atlas the caller keeps.
  static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, spAtlas* atlas, float scale = 1);

  void draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t transformFlags) override;
  gx::Rect getBoundingBox() const override;
  void update(float deltaTime) override;
  void setOpacityModifyRGB(bool value) override;
  bool isOpacityModifyRGB() const override;

  virtual void drawSkeleton(const gx::Mat4& transform, uint32_t transformFlags);
  void setBlendFunc(const gx::BlendFunc& blendFunc) override;
  const gx::BlendFunc& getBlendFunc() const override;
  virtual gx::Texture2D* getTexture(spRegionAttachment* attachment) const;
  virtual gx::Texture2D* getTexture(spMeshAttachment* attachment) const;
  virtual gx::Texture2D* getTexture(spSkinnedMeshAttachment* attachment) const;

  // Whether the skin exists (a missing one changes nothing).
  bool setSkin(const std::string& skinName);
  void setToSetupPose();
  void setBonesToSetupPose();
  void setSlotsToSetupPose();
  spSkeleton* getSkeleton() const { return _skeleton.get(); }

  void setTimeScale(float scale) { _timeScale = scale; }
  float getTimeScale() const { return _timeScale; }
  void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
  bool getDebugSlotsEnabled() const { return _debugSlots; }
  void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
  bool getDebugBonesEnabled() const { return _debugBones; }

 protected:
  SkeletonRenderer();
  ~SkeletonRenderer() override;
  // A new node of class T (which befriends this class) initialised from `files`,
  // autoreleased; null when they do not load.
  template <class T, class... Files>
  static T* createLoaded(Files&&... files) {
    return gx::createFrom(new (std::nothrow) T(),
                          [&](T* node) { return node->initWithFile(std::forward<Files>(files)...); });
  }

  // Loads the files and makes the skeleton; false (logged) when either does not load.
  bool initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale);
  bool initWithFile(const std::string& skeletonDataFile, spAtlas* atlas, float scale);

  // The world vertices of a drawable attachment into the scratch buffer, with its texture
  // coordinates, triangles and colour; false for attachments that draw nothing.
  struct Drawable {
    gx::Texture2D* texture;
    const float* uvs;
    int verticesCount;  // floats
    const int* triangles;
    int trianglesCount;
    float r, g, b, a;
  };
  bool computeDrawable(const spSlot* slot, Drawable* drawable) const;

  // Declared in the order they are made, so each goes before what it was made from.
  Owned<spAtlas, spAtlas_dispose> _atlas;  // when the node read it, else null
  Owned<spSkeletonData, spSkeletonData_dispose> _skeletonData;
  Owned<spSkeleton, spSkeleton_dispose> _skeleton;
  float _timeScale = 1;
  bool _debugSlots = false;
  bool _debugBones = false;
  bool _premultipliedAlpha = false;
  gx::BlendFunc _blendFunc;
  gx::RefPtr<PolygonBatch> _batch;
  mutable std::vector<float> _worldVertices;   // sized at load to the largest attachment
  gx::CustomCommand _drawCommand;
  gx::Mat4 _drawTransform;  // what the queued command draws with
  uint32_t _drawFlags = 0;

 private:
  void initialize();
  bool loadSkeleton(const std::string& skeletonDataFile, spAtlas* atlas, float scale);
  void drawDebug(const gx::Mat4& transform) const;
};

}  // namespace skel
