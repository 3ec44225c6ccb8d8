// The reader of current 1.x UI layouts (version integer above 249), JSON and binary: it loads
// the sprite sheets, records the design size, builds the widget tree by class name through
// the registered widget readers (custom classes through their script-registered parse
// functions), attaches children by the kind of their parent, and hands the animations to the
// UI action registry. One is made for each load.
#pragma once

#include "editor-support/studio/GUIReader.h"

namespace studio {

class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
 public:
  WidgetPropertiesReader0300() = default;
  ~WidgetPropertiesReader0300() override = default;

  gx::ui::Widget* createWidget(const rapidjson::Value& dic, const char* fullPath, const char* fileName) override;
  gx::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& dic) override;
  void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, gx::ui::Widget* widget,
                                              const rapidjson::Value& options) override;
  void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, gx::ui::Widget* widget,
                                                    const rapidjson::Value& customOptions) override;
  gx::ui::Widget* createWidgetFromBinary(CocoLoader* cocoLoader, stExpCocoNode* cocoNode,
                                         const char* fileName) override;
  gx::ui::Widget* widgetFromBinary(CocoLoader* cocoLoader, stExpCocoNode* cocoNode) override;
  void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, gx::ui::Widget* widget, CocoLoader* cocoLoader,
                                      stExpCocoNode* cocoNode) override;
  virtual void setPropsForAllCustomWidgetFromBinary(const std::string& classType, gx::ui::Widget* widget,
                                                    CocoLoader* cocoLoader, stExpCocoNode* cocoNode);

  // Adds `child` to `parent`: a page of a page view, an item of a list view, a child of a
  // layout, or (under any other widget) a child placed relative to the parent's anchor.
  static void attachChild(gx::ui::Widget* parent, gx::ui::Widget* child);

  // Parses a custom widget's "customProperty" text and hands it to the class's parse function.
  void applyCustomProperty(const std::string& classType, gx::ui::Widget* widget, const std::string& text);
};

}  // namespace studio
