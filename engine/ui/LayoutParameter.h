// How a container places one child widget. A widget stores at most one parameter of each
// kind; its layout gives it the kind the layout type needs, and the layout managers read
// the margin, the linear gravity or the relative alignment and names.
#pragma once

#include <string>

#include "base/Ref.h"

namespace gx::ui {

class LayoutParameter;

// Left, top, right, bottom. A positive left or top margin moves a widget right or down; a
// positive right or bottom margin widens the gap to the next widget.
class Margin {
 public:
  Margin() = default;
  Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

  void setMargin(float l, float t, float r, float b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  bool equals(const Margin& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }

  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;

  static const Margin ZERO;
};

// What the layout managers ask of an element: its current parameter.
class LayoutParameterProtocol {
 public:
  virtual ~LayoutParameterProtocol() = default;
  virtual LayoutParameter* getLayoutParameter() const = 0;
};

class LayoutParameter : public Ref {
 public:
  // The kind, also the key under which a widget stores the parameter.
  enum class Type { NONE = 0, LINEAR = 1, RELATIVE = 2 };

  LayoutParameter() = default;
  ~LayoutParameter() override = default;

  static LayoutParameter* create();

  void setMargin(const Margin& margin) { _margin = margin; }
  const Margin& getMargin() const { return _margin; }
  Type getLayoutType() const { return _layoutParameterType; }

  // createCloneInstance, then the copy's copyProperties with this parameter as model.
  LayoutParameter* clone();
  virtual LayoutParameter* createCloneInstance();
  virtual void copyProperties(LayoutParameter* model);

 protected:
  Margin _margin;
  Type _layoutParameterType = Type::NONE;  // fixed by the class, never copied
};

class LinearLayoutParameter : public LayoutParameter {
 public:
  enum class LinearGravity {
    NONE = 0,
    LEFT = 1,
    TOP = 2,
    RIGHT = 3,
    BOTTOM = 4,
    CENTER_VERTICAL = 5,
    CENTER_HORIZONTAL = 6,
  };

  LinearLayoutParameter() { _layoutParameterType = Type::LINEAR; }

  static LinearLayoutParameter* create();

  void setGravity(LinearGravity gravity) { _linearGravity = gravity; }
  LinearGravity getGravity() const { return _linearGravity; }

  LayoutParameter* createCloneInstance() override;
  void copyProperties(LayoutParameter* model) override;

 protected:
  LinearGravity _linearGravity = LinearGravity::NONE;
};

class RelativeLayoutParameter : public LayoutParameter {
 public:
  enum class RelativeAlign {
    NONE = 0,
    PARENT_TOP_LEFT,
    PARENT_TOP_CENTER_HORIZONTAL,
    PARENT_TOP_RIGHT,
    PARENT_LEFT_CENTER_VERTICAL,
    CENTER_IN_PARENT,
    PARENT_RIGHT_CENTER_VERTICAL,
    PARENT_LEFT_BOTTOM,
    PARENT_BOTTOM_CENTER_HORIZONTAL,
    PARENT_RIGHT_BOTTOM,
    LOCATION_ABOVE_LEFTALIGN,
    LOCATION_ABOVE_CENTER,
    LOCATION_ABOVE_RIGHTALIGN,
    LOCATION_LEFT_OF_TOPALIGN,
    LOCATION_LEFT_OF_CENTER,
    LOCATION_LEFT_OF_BOTTOMALIGN,
    LOCATION_RIGHT_OF_TOPALIGN,
    LOCATION_RIGHT_OF_CENTER,
    LOCATION_RIGHT_OF_BOTTOMALIGN,
    LOCATION_BELOW_LEFTALIGN,
    LOCATION_BELOW_CENTER,
    LOCATION_BELOW_RIGHTALIGN,
  };

  RelativeLayoutParameter() { _layoutParameterType = Type::RELATIVE; }

  static RelativeLayoutParameter* create();

  void setAlign(RelativeAlign align) { _relativeAlign = align; }
  RelativeAlign getAlign() const { return _relativeAlign; }
  void setRelativeToWidgetName(const std::string& name) { _relativeWidgetName = name; }
  const std::string& getRelativeToWidgetName() const { return _relativeWidgetName; }
  void setRelativeName(const std::string& name) { _relativeLayoutName = name; }
  const std::string& getRelativeName() const { return _relativeLayoutName; }

  LayoutParameter* createCloneInstance() override;
  void copyProperties(LayoutParameter* model) override;

 protected:
  friend class RelativeLayoutManager;

  RelativeAlign _relativeAlign = RelativeAlign::NONE;
  std::string _relativeWidgetName;  // the relative name of the widget this one is placed against
  std::string _relativeLayoutName;  // this widget's own name for the others
  bool _put = false;                // placed in the relative layout pass in progress
};

}  // namespace gx::ui
