// Static functions of the widget module: searches of a widget tree, a substring counted in
// UTF-8 characters, the clamp of cap insets for nine-slice widgets, and the walk that
// refreshes layout components.
#pragma once

#include <cstddef>
#include <string>

#include "math/Geometry.h"

namespace gx {
class Node;
}

namespace gx::ui {

class Widget;

class Helper {
 public:
  // Depth-first, pre-order; children that are not widgets (and what is below them) are
  // not searched. Null for a null root or when nothing matches.
  static Widget* seekWidgetByTag(Widget* root, int tag);
  static Widget* seekWidgetByName(Widget* root, const std::string& name);
  static Widget* seekActionWidgetByActionTag(Widget* root, int tag);

  // Characters start .. start + length - 1 (fewer at the end); the largest length means to
  // the end. Empty for length 0, a start past the end, or any byte that begins no UTF-8
  // sequence; a last character cut short by the end of the string is not read past it.
  static std::string getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                              std::string::size_type length);

  static void changeLayoutSystemActiveState(bool active);
  // Refreshes the layout component of every child of `node`, and below them.
  static void doLayout(Node* node);

  // On each axis where the texture is smaller than the insets, the insets' origin and size
  // on that axis become 0.
  static Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);
};

}  // namespace gx::ui
