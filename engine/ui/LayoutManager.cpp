#include "ui/LayoutManager.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "ui/Layout.h"
#include "ui/LayoutParameter.h"

namespace gx::ui {

namespace {

using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

}  // namespace

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
  return gx::create<LinearVerticalLayoutManager>([](auto*) { return true; });
}

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
  return gx::create<LinearHorizontalLayoutManager>([](auto*) { return true; });
}

RelativeLayoutManager* RelativeLayoutManager::create() {
  return gx::create<RelativeLayoutManager>([](auto*) { return true; });
}

// ---------------------------------------------------------------------------
// Linear
// ---------------------------------------------------------------------------

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
  const Size layoutSize = layout->getLayoutContentSize();
  float top = layoutSize.height;
  for (Node* node : layout->getLayoutElements()) {
    auto* element = dynamic_cast<LayoutParameterProtocol*>(node);
    if (element == nullptr) continue;
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(element->getLayoutParameter());
    if (parameter == nullptr) continue;
    const Vec2 anchor = node->getAnchorPoint();
    const Size size = node->getContentSize();
    float x = anchor.x * size.width;
    switch (parameter->getGravity()) {
      case Gravity::RIGHT:
        x = layoutSize.width - (1.0f - anchor.x) * size.width;
        break;
      case Gravity::CENTER_HORIZONTAL:
        x = layoutSize.width / 2.0f - size.width * (0.5f - anchor.x);
        break;
      default:
        break;
    }
    const float y = top - (1.0f - anchor.y) * size.height;
    const Margin& margin = parameter->getMargin();
    // The plain node form: the widget's position percent is not refreshed here.
    node->setPosition(x + margin.left, y - margin.top);
    top = node->getPosition().y - anchor.y * size.height - margin.bottom;
  }
}

void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
  const Size layoutSize = layout->getLayoutContentSize();
  float left = 0.0f;
  for (Node* node : layout->getLayoutElements()) {
    auto* widget = dynamic_cast<Widget*>(node);
    if (widget == nullptr) continue;
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter());
    if (parameter == nullptr) continue;
    const Vec2 anchor = widget->getAnchorPoint();
    const Size size = widget->getContentSize();
    const float x = left + anchor.x * size.width;
    float y = layoutSize.height - (1.0f - anchor.y) * size.height;
    switch (parameter->getGravity()) {
      case Gravity::BOTTOM:
        y = anchor.y * size.height;
        break;
      case Gravity::CENTER_VERTICAL:
        y = layoutSize.height / 2.0f - size.height * (0.5f - anchor.y);
        break;
      default:
        break;
    }
    const Margin& margin = parameter->getMargin();
    widget->setPosition(Vec2(x + margin.left, y - margin.top));
    left = widget->getRightBoundary() + margin.right;
  }
}

// ---------------------------------------------------------------------------
// Relative
// ---------------------------------------------------------------------------

void RelativeLayoutManager::getAllWidgets(LayoutProtocol* layout) {
  _names.clear();
  for (Node* node : layout->getLayoutElements()) {
    auto* widget = dynamic_cast<Widget*>(node);
    if (widget == nullptr) continue;
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
    if (parameter == nullptr) continue;
    parameter->_put = false;
    ++_unlayoutChildCount;
    _names.emplace_back(&parameter->getRelativeName(), static_cast<size_t>(_widgetChildren.size()));
    _widgetChildren.pushBack(widget);
    _parameters.push_back(parameter);
  }
  std::sort(_names.begin(), _names.end(), [](const auto& x, const auto& y) {
    const int order = x.first->compare(*y.first);
    return order != 0 ? order < 0 : x.second < y.second;
  });
  // The first collected widget (in child order) carrying the name each one refers to.
  _relativeIndex.assign(_names.size(), -1);
  for (size_t i = 0; i < _relativeIndex.size(); ++i) {
    const std::string& name = _parameters[i]->getRelativeToWidgetName();
    if (name.empty()) continue;
    const auto found =
        std::lower_bound(_names.begin(), _names.end(), name,
                         [](const auto& entry, const std::string& key) { return *entry.first < key; });
    if (found != _names.end() && *found->first == name) _relativeIndex[i] = static_cast<long>(found->second);
  }
}

Widget* RelativeLayoutManager::getRelativeWidget(size_t index) {
  _relativeWidgetLP = nullptr;
  const long relative = _relativeIndex[index];
  if (relative < 0) return nullptr;
  _relativeWidgetLP = _parameters[static_cast<size_t>(relative)];
  return _widgetChildren.at(relative);
}

namespace {

// Where a widget goes, one row per alignment. On each axis the widget's `part` (0 its low
// edge, 0.5 its middle, 1 its high edge) sits on a line of the parent or of the sibling it is
// placed against; then the margins marked 1 push it away from the edges it is aligned with.
enum Line : uint8_t { kZero, kParentMiddle, kParentEnd, kSiblingStart, kSiblingMiddle, kSiblingEnd };
struct LayoutAxisRule {
  Line line;
  float part;
};
struct Placement {
  LayoutAxisRule x, y;
  float left, right, top, bottom;  // the margins that apply
};
constexpr Placement kPlacements[] = {
    {{kZero, 0}, {kParentEnd, 1}, 1, 0, 1, 0},                   // none (as top left)
    {{kZero, 0}, {kParentEnd, 1}, 1, 0, 1, 0},                   // parent top left
    {{kParentMiddle, 0.5f}, {kParentEnd, 1}, 0, 0, 1, 0},        // parent top, centred
    {{kParentEnd, 1}, {kParentEnd, 1}, 0, 1, 1, 0},              // parent top right
    {{kZero, 0}, {kParentMiddle, 0.5f}, 1, 0, 0, 0},             // parent left, centred
    {{kParentMiddle, 0.5f}, {kParentMiddle, 0.5f}, 0, 0, 0, 0},  // centre of the parent
    {{kParentEnd, 1}, {kParentMiddle, 0.5f}, 0, 1, 0, 0},        // parent right, centred
    {{kZero, 0}, {kZero, 0}, 1, 0, 0, 1},                        // parent bottom left
    {{kParentMiddle, 0.5f}, {kZero, 0}, 0, 0, 0, 1},             // parent bottom, centred
    {{kParentEnd, 1}, {kZero, 0}, 0, 1, 0, 1},                   // parent bottom right
    {{kSiblingStart, 0}, {kSiblingEnd, 0}, 1, 0, 0, 1},          // above, left edges
    {{kSiblingMiddle, 0.5f}, {kSiblingEnd, 0}, 0, 0, 0, 1},      // above, centred
    {{kSiblingEnd, 1}, {kSiblingEnd, 0}, 0, 1, 0, 1},            // above, right edges
    {{kSiblingStart, 1}, {kSiblingEnd, 1}, 0, 1, 1, 0},          // left of, top edges
    {{kSiblingStart, 1}, {kSiblingMiddle, 0.5f}, 0, 1, 0, 0},    // left of, centred
    {{kSiblingStart, 1}, {kSiblingStart, 0}, 0, 1, 0, 1},        // left of, bottom edges
    {{kSiblingEnd, 0}, {kSiblingEnd, 1}, 1, 0, 1, 0},            // right of, top edges
    {{kSiblingEnd, 0}, {kSiblingMiddle, 0.5f}, 1, 0, 0, 0},      // right of, centred
    {{kSiblingEnd, 0}, {kSiblingStart, 0}, 1, 0, 0, 1},          // right of, bottom edges
    {{kSiblingStart, 0}, {kSiblingStart, 1}, 1, 0, 1, 0},        // below, left edges
    {{kSiblingMiddle, 0.5f}, {kSiblingStart, 1}, 0, 0, 1, 0},    // below, centred
    {{kSiblingEnd, 1}, {kSiblingStart, 1}, 0, 1, 1, 0},          // below, right edges
};

// The placement of an alignment; null for a value outside the enumeration (a script's).
const Placement* placementOf(Align align) {
  const auto index = static_cast<size_t>(align);
  return index < std::size(kPlacements) ? &kPlacements[index] : nullptr;
}

// One axis: the parent's extent, the sibling's low and high edges and its extent.
struct Extent {
  float parent, siblingStart, siblingEnd, siblingSize;
};

float place(const LayoutAxisRule& rule, const Extent& extent, float anchor, float size) {
  const float lines[] = {0.0f,
                         extent.parent * 0.5f,
                         extent.parent,
                         extent.siblingStart,
                         extent.siblingStart + extent.siblingSize * 0.5f,
                         extent.siblingEnd};
  return lines[rule.line] + (anchor - rule.part) * size;
}

}  // namespace

bool RelativeLayoutManager::caculateFinalPositionWithRelativeWidget(LayoutProtocol* layout, size_t index) {
  _finalPositionX = 0.0f;
  _finalPositionY = 0.0f;
  Widget* relative = getRelativeWidget(index);
  const Placement* placement = placementOf(_parameters[index]->getAlign());
  if (placement == nullptr) return true;  // stays at (0, 0)
  // Placing against a sibling waits for the sibling's own place (asked first: in a long
  // chain most widgets wait in most sweeps).
  if (placement->x.line >= kSiblingStart) {
    if (relative == nullptr) return true;  // stays at (0, 0), counts as placed
    if (_relativeWidgetLP != nullptr && !_relativeWidgetLP->_put) return false;
  }

  const Vec2 anchor = _widget->getAnchorPoint();
  const Size size = _widget->getContentSize();
  const Size layoutSize = layout->getLayoutContentSize();
  Extent x{layoutSize.width, 0.0f, 0.0f, 0.0f};
  Extent y{layoutSize.height, 0.0f, 0.0f, 0.0f};
  if (relative != nullptr) {
    const Size siblingSize = relative->getContentSize();
    x = {layoutSize.width, relative->getLeftBoundary(), relative->getRightBoundary(), siblingSize.width};
    y = {layoutSize.height, relative->getBottomBoundary(), relative->getTopBoundary(), siblingSize.height};
  }
  _finalPositionX = place(placement->x, x, anchor.x, size.width);
  _finalPositionY = place(placement->y, y, anchor.y, size.height);
  return true;
}

void RelativeLayoutManager::caculateFinalPositionWithRelativeAlign() {
  auto* parameter = static_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
  const Placement* placement = placementOf(parameter->getAlign());
  if (placement == nullptr) return;
  const Margin& m = parameter->getMargin();
  _finalPositionX += placement->left * m.left - placement->right * m.right;
  _finalPositionY += placement->bottom * m.bottom - placement->top * m.top;
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout) {
  getAllWidgets(layout);
  while (_unlayoutChildCount > 0) {
    int placed = 0;
    for (size_t index = 0; index < _parameters.size(); ++index) {
      RelativeLayoutParameter* parameter = _parameters[index];
      if (parameter->_put) continue;
      _widget = _widgetChildren.at(static_cast<ssize_t>(index));
      if (!caculateFinalPositionWithRelativeWidget(layout, index)) continue;
      caculateFinalPositionWithRelativeAlign();
      _widget->setPosition(Vec2(_finalPositionX, _finalPositionY));
      parameter->_put = true;
      ++placed;
    }
    --_unlayoutChildCount;
    // A sweep that placed nothing leaves nothing for the next ones (a cycle): the remaining
    // sweeps would change nothing.
    if (placed == 0) _unlayoutChildCount = 0;
  }
  _widgetChildren.clear();
  _names.clear();
  _relativeIndex.clear();
  _parameters.clear();
  _widget = nullptr;
  _relativeWidgetLP = nullptr;
}

}  // namespace gx::ui
