// Owning pointers of the simulation's objects: a space, body, shape or constraint held by one
// of these is freed with the simulation's own function when its owner lets go of it. Only the
// simulation's types are named here, so a header can hold one without including it.
#pragma once

#include <memory>

struct cpBody;
struct cpConstraint;
struct cpShape;
struct cpSpace;

namespace gx {

struct ChipmunkFree {
  void operator()(cpSpace* space) const;
  void operator()(cpBody* body) const;
  void operator()(cpShape* shape) const;
  void operator()(cpConstraint* constraint) const;
};

template <class T>
using ChipmunkPtr = std::unique_ptr<T, ChipmunkFree>;

}  // namespace gx
