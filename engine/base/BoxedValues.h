// Boxed numbers: __Integer, __Float, __Double and __Bool wrap one value in a Ref so that
// the deprecated collections (__Array, __Dictionary) and the deprecated script API can hold
// it. The value is set by `create` and never changes.
#pragma once

#include "base/DataVisitor.h"
#include "base/Ref.h"

namespace gx {

// Declares one box class: `create` (autoreleased), `getValue`, `acceptVisitor`, `clone`.
#define GX_BOXED_VALUE_CLASS(NAME, TYPE)                                      \
  class NAME : public Ref, public Clonable {                                  \
   public:                                                                    \
    static NAME* create(TYPE value) {                                         \
      auto* box = new NAME(value);                                            \
      box->autorelease();                                                     \
      return box;                                                             \
    }                                                                         \
    explicit NAME(TYPE value) : _value(value) {}                              \
                                                                              \
    TYPE getValue() const { return _value; }                                  \
                                                                              \
    virtual void acceptVisitor(DataVisitor& visitor) { visitor.visit(this); } \
    NAME* clone() const override { return create(_value); }                   \
                                                                              \
   private:                                                                   \
    /* The boxed value. */                                                    \
    TYPE _value;                                                              \
  }

GX_BOXED_VALUE_CLASS(__Integer, int);
GX_BOXED_VALUE_CLASS(__Float, float);
GX_BOXED_VALUE_CLASS(__Double, double);
GX_BOXED_VALUE_CLASS(__Bool, bool);

#undef GX_BOXED_VALUE_CLASS

}  // namespace gx
