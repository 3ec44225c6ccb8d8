// A component, named "__ui_layout", that keeps its owner's position and size relative to
// the owner's parent: as fractions of the parent's size, as fixed margins to the parent's
// edges, or stretched between two margins. Setters move or resize the owner at once and keep
// the other representations in step; `refreshLayout` re-applies the stored layout after the
// parent's size changed and then lays out the owner's own children.
#pragma once

#include "2d/Component.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

namespace gx {
class Node;
}

namespace gx::ui {

class LayoutComponent : public Component {
 public:
  // The name every layout component carries, the key in its owner's component container.
  static constexpr const char* kComponentName = "__ui_layout";

  enum class HorizontalEdge { NONE = 0, LEFT = 1, RIGHT = 2, CENTER = 3 };
  enum class VerticalEdge { NONE = 0, BOTTOM = 1, TOP = 2, CENTER = 3 };

  LayoutComponent();
  ~LayoutComponent() override = default;

  static LayoutComponent* create();
  // The node's component, added when it has none; null for a null node (nothing is bound).
  static LayoutComponent* bindLayoutComponent(Node* node);

  bool init() override;

  // --- position -------------------------------------------------------------------------
  void setPosition(const Vec2& position);
  const Vec2& getPosition() const;
  void setAnchorPosition(const Vec2& point);
  const Vec2& getAnchorPosition() const;
  void setPositionPercentX(float percent);
  float getPositionPercentX() const { return _positionPercentX; }
  void setPositionPercentY(float percent);
  float getPositionPercentY() const { return _positionPercentY; }
  void setPositionPercentXEnabled(bool enabled);
  bool isPositionPercentXEnabled() const { return _usingPositionPercentX; }
  void setPositionPercentYEnabled(bool enabled);
  bool isPositionPercentYEnabled() const { return _usingPositionPercentY; }

  // --- edges and margins ----------------------------------------------------------------
  void setHorizontalEdge(HorizontalEdge edge);
  HorizontalEdge getHorizontalEdge() const { return _horizontalEdge; }
  void setVerticalEdge(VerticalEdge edge);
  VerticalEdge getVerticalEdge() const { return _verticalEdge; }
  void setLeftMargin(float margin) { _leftMargin = margin; }
  float getLeftMargin() const { return _leftMargin; }
  void setRightMargin(float margin) { _rightMargin = margin; }
  float getRightMargin() const { return _rightMargin; }
  void setTopMargin(float margin) { _topMargin = margin; }
  float getTopMargin() const { return _topMargin; }
  void setBottomMargin(float margin) { _bottomMargin = margin; }
  float getBottomMargin() const { return _bottomMargin; }

  // --- size -----------------------------------------------------------------------------
  void setSize(const Size& size);
  const Size& getSize() const;
  void setSizeWidth(float width);
  float getSizeWidth() const;
  void setSizeHeight(float height);
  float getSizeHeight() const;
  void setPercentWidth(float percent);
  float getPercentWidth() const { return _percentWidth; }
  void setPercentHeight(float percent);
  float getPercentHeight() const { return _percentHeight; }
  void setPercentWidthEnabled(bool enabled);
  bool isPercentWidthEnabled() const { return _usingPercentWidth; }
  void setPercentHeightEnabled(bool enabled);
  bool isPercentHeightEnabled() const { return _usingPercentHeight; }
  void setStretchWidthEnabled(bool enabled);
  bool isStretchWidthEnabled() const { return _usingStretchWidth; }
  void setStretchHeightEnabled(bool enabled);
  bool isStretchHeightEnabled() const { return _usingStretchHeight; }
  void setPercentContentSize(const Vec2& percent);
  Vec2 getPercentContentSize() const { return Vec2(_percentWidth, _percentHeight); }
  // Sets both percent flags and leaves the stretch flags alone.
  void setUsingPercentContentSize(bool enabled);
  bool getUsingPercentContentSize() const { return _usingPercentWidth && _usingPercentHeight; }

  void setActiveEnabled(bool enabled) { _actived = enabled; }
  void setPercentOnlyEnabled(bool enabled) { _isPercentOnly = enabled; }

  void refreshLayout();

 protected:
  Node* getOwnerParent() const;
  void refreshHorizontalMargin();
  void refreshVerticalMargin();
  // The owner's x (or y) as a fraction of the parent's width (height); with a parent of
  // size 0 the fraction is 0 and the coordinate itself becomes 0 while the percent is on.
  void refreshPositionPercentX(Node* parent);
  void refreshPositionPercentY(Node* parent);

  HorizontalEdge _horizontalEdge = HorizontalEdge::NONE;
  VerticalEdge _verticalEdge = VerticalEdge::NONE;
  float _leftMargin = 0.0f;  // from the owner's box to the parent's sides, points
  float _rightMargin = 0.0f;
  float _bottomMargin = 0.0f;
  float _topMargin = 0.0f;
  bool _usingPositionPercentX = false;
  float _positionPercentX = 0.0f;
  bool _usingPositionPercentY = false;
  float _positionPercentY = 0.0f;
  bool _usingStretchWidth = false;
  bool _usingStretchHeight = false;
  float _percentWidth = 0.0f;
  bool _usingPercentWidth = false;
  float _percentHeight = 0.0f;
  bool _usingPercentHeight = false;
  bool _actived = true;
  bool _isPercentOnly = false;
};

}  // namespace gx::ui
