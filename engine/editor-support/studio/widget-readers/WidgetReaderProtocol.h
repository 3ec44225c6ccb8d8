// What every reader of the 1.x UI layouts does: apply a widget's options to the widget, from
// the layout's JSON form or from its binary form. The node reader protocol beside it covers
// the .csb road; the widget readers implement both.
#pragma once

#include <rapidjson/document.h>

namespace gx::ui {
class Widget;
}

namespace studio {

class CocoLoader;
struct stExpCocoNode;

class WidgetReaderProtocol {
 public:
  virtual ~WidgetReaderProtocol() = default;

  virtual void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) = 0;
  virtual void setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* cocoLoader,
                                  stExpCocoNode* cocoNode) = 0;
};

}  // namespace studio
