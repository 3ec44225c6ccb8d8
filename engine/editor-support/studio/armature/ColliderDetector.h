// The collision contours of a bone's sprite display: one body per contour of the display's
// texture data, whose vertices the detector recomputes in the armature's parent space each time
// the bone moves while the display is current. No physics bodies: the product is the vertex
// lists, for scripts' own hit tests and for drawing the outlines.
#pragma once

#include <vector>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Vector.h"
#include "editor-support/studio/armature/ArmatureData.h"
#include "math/Mat4.h"
#include "math/Vec2.h"

namespace studio {

class Bone;

class ColliderBody : public gx::Ref {
 public:
  explicit ColliderBody(ContourData* contourData);
  ~ColliderBody() override;

  ContourData* getContourData() const { return _contourData; }
  virtual const std::vector<gx::Vec2>& getCalculatedVertexList() const { return _calculatedVertexList; }
  std::vector<gx::Vec2>& calculatedVertexList() { return _calculatedVertexList; }

 private:
  gx::RefPtr<ContourData> _contourData;
  std::vector<gx::Vec2> _calculatedVertexList;  // one per contour vertex; (0, 0) until updated
};

class ColliderDetector : public gx::Ref {
 public:
  static ColliderDetector* create();
  static ColliderDetector* create(Bone* bone);

  ColliderDetector() = default;
  ~ColliderDetector() override;

  virtual bool init();
  virtual bool init(Bone* bone);

  void addContourData(ContourData* contourData);
  void addContourDataList(const gx::Vector<ContourData*>& contourDataList);
  void setActive(bool active) { _active = active; }
  bool getActive() const { return _active; }
  const gx::Vector<ColliderBody*>& getColliderBodyList() const { return _colliderBodyList; }
  // Nothing while inactive.
  void updateTransform(const gx::Mat4& t);

  virtual void setBone(Bone* bone) { _bone = bone; }
  virtual Bone* getBone() const { return _bone; }

 private:
  gx::Vector<ColliderBody*> _colliderBodyList;
  bool _active = false;
  Bone* _bone = nullptr;  // weak
};

}  // namespace studio
