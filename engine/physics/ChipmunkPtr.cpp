/*
 * Each overload passes its object to the matching Chipmunk free function, which detaches nothing,
 * so removal from a space must come first.
 */
#include "physics/ChipmunkPtr.h"

#include <chipmunk/chipmunk.h>

namespace gx {

void ChipmunkFree::operator()(cpSpace* space) const { cpSpaceFree(space); }
void ChipmunkFree::operator()(cpBody* body) const { cpBodyFree(body); }
void ChipmunkFree::operator()(cpShape* shape) const { cpShapeFree(shape); }
void ChipmunkFree::operator()(cpConstraint* constraint) const { cpConstraintFree(constraint); }

}  // namespace gx
