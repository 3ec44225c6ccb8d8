// Conversions between the engine's single-precision points and the simulation's
// double-precision vectors. Only the physics area's sources include it.
#pragma once

#include <vector>

#include <chipmunk/chipmunk.h>

#include "math/Vec2.h"

namespace gx {

struct PhysicsHelper {
  static cpVect point2cpv(const Vec2& point) { return cpv(point.x, point.y); }
  static Vec2 cpv2point(const cpVect& vect) { return Vec2(static_cast<float>(vect.x), static_cast<float>(vect.y)); }

  static std::vector<cpVect> points2cpvs(const Vec2* points, int count) {
    std::vector<cpVect> vects;
    vects.reserve(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i) vects.push_back(point2cpv(points[i]));
    return vects;
  }

  static void cpvs2points(const cpVect* vects, Vec2* points, int count) {
    for (int i = 0; i < count; ++i) points[i] = cpv2point(vects[i]);
  }
};

}  // namespace gx
