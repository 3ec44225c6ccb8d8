#include "ui/Helper.h"

#include <algorithm>

#include <utf8.h>

#include "2d/Node.h"
#include "ui/LayoutComponent.h"
#include "ui/Widget.h"

namespace gx::ui {

namespace {

bool s_layoutActive = true;  // switched by changeLayoutSystemActiveState

template <typename Matches>
Widget* seekWidget(Widget* root, const Matches& matches) {
  if (root == nullptr) return nullptr;
  if (matches(root)) return root;
  for (Node* child : root->getChildren()) {
    if (Widget* found = seekWidget(dynamic_cast<Widget*>(child), matches)) return found;
  }
  return nullptr;
}

}  // namespace

Widget* Helper::seekWidgetByTag(Widget* root, int tag) {
  return seekWidget(root, [tag](Widget* widget) { return widget->getTag() == tag; });
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name) {
  return seekWidget(root, [&name](Widget* widget) { return widget->getName() == name; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int tag) {
  return seekWidget(root, [tag](Widget* widget) { return widget->getActionTag() == tag; });
}

std::string Helper::getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                             std::string::size_type length) {
  if (length == 0) return std::string();
  const std::string::size_type npos = std::string::npos;
  const size_t size = str.size();
  // Whether character number `index` is still within the range (or the range is unbounded).
  const auto withinEnd = [start, length, npos](size_t index) {
    return length == npos || index <= start || index - start <= length;
  };

  size_t begin = npos;
  size_t end = npos;
  size_t index = 0;
  size_t offset = 0;
  while (offset < size) {
    // The length the lead byte claims, 0 for a byte that begins no character (a continuation
    // byte, or 11111xxx). The bytes after it are not looked at: cutting a text must not refuse
    // a character that merely has a broken tail.
    const auto sequence = static_cast<size_t>(utf8::internal::sequence_length(str.data() + offset));
    if (sequence == 0) return std::string();
    if (index == start) begin = offset;
    if (withinEnd(index)) end = offset;
    offset += sequence;  // may pass the end when the last character is cut short
    ++index;
  }
  if (withinEnd(index)) end = offset;
  if (begin == npos || end == npos) return std::string();
  end = std::min(end, size);
  return str.substr(begin, end - begin);
}

void Helper::changeLayoutSystemActiveState(bool active) {
  s_layoutActive = active;
}

void Helper::doLayout(Node* node) {
  if (!s_layoutActive || node == nullptr) return;
  for (Node* child : node->getChildren()) {
    auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::kComponentName));
    if (component != nullptr && child->getParent() != nullptr) component->refreshLayout();
  }
}

Rect Helper::restrictCapInsetRect(const Rect& capInsets, const Size& textureSize) {
  Rect restricted = capInsets;
  if (textureSize.width < capInsets.size.width) {
    restricted.origin.x = 0.0f;
    restricted.size.width = 0.0f;
  }
  if (textureSize.height < capInsets.size.height) {
    restricted.origin.y = 0.0f;
    restricted.size.height = 0.0f;
  }
  return restricted;
}

}  // namespace gx::ui
