/*
 * Builds layouts whose type is set during initialisation. Every create goes through one template
 * that runs init or, when a size is given, initWithSize, which runs init first and then sets the
 * content size. Each init sets the type only once Layout::init has succeeded, and a failure is
 * passed back as false.
 */
#include "ui/Box.h"

namespace gx::ui {

namespace {

// Two-phase creation of a box, with or without a size.
template <typename Box, typename... Size>
Box* createBox(const Size&... size) {
  return gx::create<Box>([&](Box* box) {
    // Inside this template Size names the parameter pack and hides the Size type; the pack is
    // empty for a create without arguments.
    if constexpr (sizeof...(Size) == 0) {
      return box->init();
    } else {
      return box->initWithSize(size...);
    }
  });
}

template <typename Box>
bool initBoxWithSize(Box* box, const Size& size) {
  if (!box->init()) return false;
  box->setContentSize(size);
  return true;
}

}  // namespace

HBox* HBox::create() {
  return createBox<HBox>();
}

HBox* HBox::create(const Size& size) {
  return createBox<HBox>(size);
}

bool HBox::init() {
  if (!Layout::init()) return false;
  setLayoutType(Type::HORIZONTAL);
  return true;
}

bool HBox::initWithSize(const Size& size) {
  return initBoxWithSize(this, size);
}

VBox* VBox::create() {
  return createBox<VBox>();
}

VBox* VBox::create(const Size& size) {
  return createBox<VBox>(size);
}

bool VBox::init() {
  if (!Layout::init()) return false;
  setLayoutType(Type::VERTICAL);
  return true;
}

bool VBox::initWithSize(const Size& size) {
  return initBoxWithSize(this, size);
}

RelativeBox* RelativeBox::create() {
  return createBox<RelativeBox>();
}

RelativeBox* RelativeBox::create(const Size& size) {
  return createBox<RelativeBox>(size);
}

bool RelativeBox::init() {
  if (!Layout::init()) return false;
  setLayoutType(Type::RELATIVE);
  return true;
}

bool RelativeBox::initWithSize(const Size& size) {
  return initBoxWithSize(this, size);
}

}  // namespace gx::ui
