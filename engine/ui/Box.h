// Layouts made with their type already set: a row (HBox), a column (VBox) and a relative
// arrangement (RelativeBox). They describe and clone themselves as plain layouts.
#pragma once

#include "ui/Layout.h"

namespace gx::ui {

class HBox : public Layout {
 public:
  static HBox* create();
  static HBox* create(const Size& size);
  bool init() override;
  virtual bool initWithSize(const Size& size);
};

class VBox : public Layout {
 public:
  static VBox* create();
  static VBox* create(const Size& size);
  bool init() override;
  virtual bool initWithSize(const Size& size);
};

class RelativeBox : public Layout {
 public:
  static RelativeBox* create();
  static RelativeBox* create(const Size& size);
  bool init() override;
  virtual bool initWithSize(const Size& size);
};

}  // namespace gx::ui
