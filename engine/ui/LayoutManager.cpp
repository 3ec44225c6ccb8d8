#include "ui/LayoutManager.h"

#include <algorithm>
#include <new>

#include "ui/Layout.h"
#include "ui/LayoutParameter.h"

namespace gx::ui {

namespace {

template <typename T>
T* createAutoreleased() {
  T* manager = new (std::nothrow) T();
  if (manager != nullptr) manager->autorelease();
  return manager;
}

using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

}  // namespace

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
  return createAutoreleased<LinearVerticalLayoutManager>();
}

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
  return createAutoreleased<LinearHorizontalLayoutManager>();
}

RelativeLayoutManager* RelativeLayoutManager::create() {
  return createAutoreleased<RelativeLayoutManager>();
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
    const auto found = std::lower_bound(_names.begin(), _names.end(), name,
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

bool RelativeLayoutManager::caculateFinalPositionWithRelativeWidget(LayoutProtocol* layout, size_t index) {
  _finalPositionX = 0.0f;
  _finalPositionY = 0.0f;
  Widget* relative = getRelativeWidget(index);
  const Align align = _parameters[index]->getAlign();
  const int alignment = static_cast<int>(align);
  // Placing against a sibling waits for the sibling's own place (asked first: in a long
  // chain most widgets wait in most sweeps).
  if (alignment >= 10 && alignment <= 21) {
    if (relative == nullptr) return true;  // stays at (0, 0), counts as placed
    if (_relativeWidgetLP != nullptr && !_relativeWidgetLP->_put) return false;
  }

  const Vec2 anchor = _widget->getAnchorPoint();
  const Size size = _widget->getContentSize();
  const float ax = anchor.x;
  const float ay = anchor.y;
  const float w = size.width;
  const float h = size.height;
  const Size layoutSize = layout->getLayoutContentSize();
  const float W = layoutSize.width;
  const float H = layoutSize.height;
  const float left = relative != nullptr ? relative->getLeftBoundary() : 0.0f;
  const float right = relative != nullptr ? relative->getRightBoundary() : 0.0f;
  const float top = relative != nullptr ? relative->getTopBoundary() : 0.0f;
  const float bottom = relative != nullptr ? relative->getBottomBoundary() : 0.0f;
  const Size rsize = relative != nullptr ? relative->getContentSize() : Size::ZERO;

  // One row per alignment: (x, y).
  switch (align) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
      _finalPositionX = ax * w;
      _finalPositionY = H - (1.0f - ay) * h;
      break;
    case Align::PARENT_TOP_CENTER_HORIZONTAL:
      _finalPositionX = W * 0.5f - (0.5f - ax) * w;
      _finalPositionY = H - (1.0f - ay) * h;
      break;
    case Align::PARENT_TOP_RIGHT:
      _finalPositionX = W - (1.0f - ax) * w;
      _finalPositionY = H - (1.0f - ay) * h;
      break;
    case Align::PARENT_LEFT_CENTER_VERTICAL:
      _finalPositionX = ax * w;
      _finalPositionY = H * 0.5f - (0.5f - ay) * h;
      break;
    case Align::CENTER_IN_PARENT:
      _finalPositionX = W * 0.5f - (0.5f - ax) * w;
      _finalPositionY = H * 0.5f - (0.5f - ay) * h;
      break;
    case Align::PARENT_RIGHT_CENTER_VERTICAL:
      _finalPositionX = W - (1.0f - ax) * w;
      _finalPositionY = H * 0.5f - (0.5f - ay) * h;
      break;
    case Align::PARENT_LEFT_BOTTOM:
      _finalPositionX = ax * w;
      _finalPositionY = ay * h;
      break;
    case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
      _finalPositionX = W * 0.5f - (0.5f - ax) * w;
      _finalPositionY = ay * h;
      break;
    case Align::PARENT_RIGHT_BOTTOM:
      _finalPositionX = W - (1.0f - ax) * w;
      _finalPositionY = ay * h;
      break;
    case Align::LOCATION_ABOVE_LEFTALIGN:
      _finalPositionX = left + ax * w;
      _finalPositionY = top + ay * h;
      break;
    case Align::LOCATION_ABOVE_CENTER:
      _finalPositionX = left + rsize.width * 0.5f - w * 0.5f + ax * w;
      _finalPositionY = top + ay * h;
      break;
    case Align::LOCATION_ABOVE_RIGHTALIGN:
      _finalPositionX = right - (1.0f - ax) * w;
      _finalPositionY = top + ay * h;
      break;
    case Align::LOCATION_LEFT_OF_TOPALIGN:
      _finalPositionX = left - (1.0f - ax) * w;
      _finalPositionY = top - (1.0f - ay) * h;
      break;
    case Align::LOCATION_LEFT_OF_CENTER:
      _finalPositionX = left - (1.0f - ax) * w;
      _finalPositionY = bottom + rsize.height * 0.5f - h * 0.5f + ay * h;
      break;
    case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
      _finalPositionX = left - (1.0f - ax) * w;
      _finalPositionY = bottom + ay * h;
      break;
    case Align::LOCATION_RIGHT_OF_TOPALIGN:
      _finalPositionX = right + ax * w;
      _finalPositionY = top - (1.0f - ay) * h;
      break;
    case Align::LOCATION_RIGHT_OF_CENTER:
      _finalPositionX = right + ax * w;
      _finalPositionY = bottom + rsize.height * 0.5f - h * 0.5f + ay * h;
      break;
    case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
      _finalPositionX = right + ax * w;
      _finalPositionY = bottom + ay * h;
      break;
    case Align::LOCATION_BELOW_LEFTALIGN:
      _finalPositionX = left + ax * w;
      _finalPositionY = bottom - (1.0f - ay) * h;
      break;
    case Align::LOCATION_BELOW_CENTER:
      _finalPositionX = left + rsize.width * 0.5f - w * 0.5f + ax * w;
      _finalPositionY = bottom - (1.0f - ay) * h;
      break;
    case Align::LOCATION_BELOW_RIGHTALIGN:
      _finalPositionX = right - (1.0f - ax) * w;
      _finalPositionY = bottom - (1.0f - ay) * h;
      break;
    default:
      break;
  }
  return true;
}

void RelativeLayoutManager::caculateFinalPositionWithRelativeAlign() {
  auto* parameter = static_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
  const Margin& m = parameter->getMargin();
  // Which margins move the widget, by alignment: x sign of left, of right; y sign of top, of bottom.
  struct MarginUse {
    float left, right, top, bottom;
  };
  static const MarginUse kUse[22] = {
      {1, 0, 1, 0},  // 0 none (as top left)
      {1, 0, 1, 0},  // 1 parent top left
      {0, 0, 1, 0},  // 2 parent top, centred
      {0, 1, 1, 0},  // 3 parent top right
      {1, 0, 0, 0},  // 4 parent left, centred
      {0, 0, 0, 0},  // 5 centre
      {0, 1, 0, 0},  // 6 parent right, centred
      {1, 0, 0, 1},  // 7 parent bottom left
      {0, 0, 0, 1},  // 8 parent bottom, centred
      {0, 1, 0, 1},  // 9 parent bottom right
      {1, 0, 0, 1},  // 10 above, left edges
      {0, 0, 0, 1},  // 11 above, centred
      {0, 1, 0, 1},  // 12 above, right edges
      {0, 1, 1, 0},  // 13 left of, top edges
      {0, 1, 0, 0},  // 14 left of, centred
      {0, 1, 0, 1},  // 15 left of, bottom edges
      {1, 0, 1, 0},  // 16 right of, top edges
      {1, 0, 0, 0},  // 17 right of, centred
      {1, 0, 0, 1},  // 18 right of, bottom edges
      {1, 0, 1, 0},  // 19 below, left edges
      {0, 0, 1, 0},  // 20 below, centred
      {0, 1, 1, 0},  // 21 below, right edges
  };
  const int alignment = static_cast<int>(parameter->getAlign());
  if (alignment < 0 || alignment > 21) return;
  const MarginUse& use = kUse[alignment];
  _finalPositionX += use.left * m.left - use.right * m.right;
  _finalPositionY += use.bottom * m.bottom - use.top * m.top;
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
