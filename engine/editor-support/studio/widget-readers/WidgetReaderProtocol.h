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

// The 1.x protocol's overrides, as every widget reader declares them (beside the node reader
// protocol's, GX_NODE_READER_PROTOCOL_OVERRIDES).
#define GX_WIDGET_READER_PROTOCOL_OVERRIDES                                                          \
  void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override; \
  void setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode) override;
