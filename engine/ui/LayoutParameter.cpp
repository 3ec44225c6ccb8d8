/*
 * Makes and copies the parameters that tell a container how to place a child. Cloning runs in two
 * steps: a virtual call makes an empty object of the same kind, then the copy fills itself class
 * by class, base part first.
 */
#include "ui/LayoutParameter.h"

#include "base/RefPtr.h"

namespace gx::ui {

const Margin Margin::ZERO = Margin(0, 0, 0, 0);

LayoutParameter* LayoutParameter::create() {
  return gx::create<LayoutParameter>([](auto*) { return true; });
}

LayoutParameter* LayoutParameter::clone() {
  LayoutParameter* copy = createCloneInstance();
  if (copy != nullptr) copy->copyProperties(this);
  return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance() {
  return LayoutParameter::create();
}

void LayoutParameter::copyProperties(LayoutParameter* model) {
  if (model != nullptr) _margin = model->_margin;
}

LinearLayoutParameter* LinearLayoutParameter::create() {
  return gx::create<LinearLayoutParameter>([](auto*) { return true; });
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() {
  return LinearLayoutParameter::create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
  LayoutParameter::copyProperties(model);
  // A model of another kind passes on its margin alone; the gravity here then stays as it was.
  if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) setGravity(linear->_linearGravity);
}

RelativeLayoutParameter* RelativeLayoutParameter::create() {
  return gx::create<RelativeLayoutParameter>([](auto*) { return true; });
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance() {
  return RelativeLayoutParameter::create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
  LayoutParameter::copyProperties(model);
  // The cast fails for a null model or another kind. _put is not copied, so a clone starts as not
  // yet placed.
  if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
    setAlign(relative->_relativeAlign);
    setRelativeName(relative->_relativeLayoutName);
    setRelativeToWidgetName(relative->_relativeWidgetName);
  }
}

}  // namespace gx::ui
