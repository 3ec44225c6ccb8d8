/*
 * Keeps one body per contour and rewrites the transformed vertices of each whenever
 * updateTransform runs on an active detector. The source vertices stay in the contour data and are
 * only read, so each update starts from them and no error builds up over repeated transforms.
 */
#include "editor-support/studio/armature/ColliderDetector.h"

#include <algorithm>

#include "math/Geometry.h"

namespace studio {

ColliderBody::ColliderBody(ContourData* contourData) : _contourData(contourData) {
  if (_contourData != nullptr) {
    // The size is fixed here: updateTransform fills these slots but never adds any.
    _calculatedVertexList.assign(_contourData->vertices.size(), gx::Vec2::ZERO);
  }
}

ColliderBody::~ColliderBody() = default;

ColliderDetector* ColliderDetector::create() {
  return create(nullptr);
}

ColliderDetector* ColliderDetector::create(Bone* bone) {
  return gx::create<ColliderDetector>([](ColliderDetector* detector, Bone* owner) { return detector->init(owner); }, bone);
}

ColliderDetector::~ColliderDetector() {
  _colliderBodyList.clear();
}

bool ColliderDetector::init() {
  _colliderBodyList.clear();
  return true;
}

bool ColliderDetector::init(Bone* bone) {
  init();
  setBone(bone);
  return true;
}

void ColliderDetector::addContourData(ContourData* contourData) {
  // updateTransform reads the contour of each body without a null check, so a null one must not
  // enter the list.
  if (contourData == nullptr) return;
  auto* body = new ColliderBody(contourData);
  _colliderBodyList.pushBack(body);
  body->release();  // the list keeps the only reference
}

void ColliderDetector::addContourDataList(const gx::Vector<ContourData*>& contourDataList) {
  for (ContourData* contourData : contourDataList) addContourData(contourData);
}

void ColliderDetector::updateTransform(const gx::Mat4& t) {
  // While inactive, the lists keep the values of the last active update.
  if (!_active) return;
  for (ColliderBody* body : _colliderBodyList) {
    const std::vector<gx::Vec2>& vertices = body->getContourData()->vertices;
    std::vector<gx::Vec2>& calculated = body->calculatedVertexList();
    // A contour that gained vertices after the body was built: only the body's own count.
    const size_t count = std::min(vertices.size(), calculated.size());
    // With 4 slots and 6 contour vertices the last 2 are skipped; with 3 vertices the fourth slot
    // keeps its old value.
    for (size_t i = 0; i < count; ++i) calculated[i] = gx::PointApplyTransform(vertices[i], t);
  }
}

}  // namespace studio
