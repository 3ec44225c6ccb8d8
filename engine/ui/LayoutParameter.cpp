#include "ui/LayoutParameter.h"

#include <new>

namespace gx::ui {

const Margin Margin::ZERO = Margin(0, 0, 0, 0);

namespace {

template <typename T>
T* createAutoreleased() {
  T* parameter = new (std::nothrow) T();
  if (parameter != nullptr) parameter->autorelease();
  return parameter;
}

}  // namespace

LayoutParameter* LayoutParameter::create() {
  return createAutoreleased<LayoutParameter>();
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
  return createAutoreleased<LinearLayoutParameter>();
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() {
  return LinearLayoutParameter::create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
  LayoutParameter::copyProperties(model);
  if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) setGravity(linear->_linearGravity);
}

RelativeLayoutParameter* RelativeLayoutParameter::create() {
  return createAutoreleased<RelativeLayoutParameter>();
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance() {
  return RelativeLayoutParameter::create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
  LayoutParameter::copyProperties(model);
  if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
    setAlign(relative->_relativeAlign);
    setRelativeName(relative->_relativeLayoutName);
    setRelativeToWidgetName(relative->_relativeWidgetName);
  }
}

}  // namespace gx::ui
