// The reader of old 1.x UI layouts (version integer 249 or less, or none), JSON only: a fixed
// set of old class names, each read by a property function of its own, without the
// registered widget readers, layout parameters, size modes or page and list handling.
#pragma once

#include "editor-support/studio/GUIReader.h"

namespace studio {

class WidgetPropertiesReader0250 : public WidgetPropertiesReader {
 public:
  WidgetPropertiesReader0250() = default;
  ~WidgetPropertiesReader0250() override = default;

  gx::ui::Widget* createWidget(const rapidjson::Value& dic, const char* fullPath, const char* fileName) override;
  gx::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& dic) override;
  void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol*, gx::ui::Widget*,
                                              const rapidjson::Value&) override {}
  void setPropsForAllCustomWidgetFromJsonDictionary(const std::string&, gx::ui::Widget*,
                                                    const rapidjson::Value&) override {}
  gx::ui::Widget* createWidgetFromBinary(CocoLoader*, stExpCocoNode*, const char*) override { return nullptr; }
  gx::ui::Widget* widgetFromBinary(CocoLoader*, stExpCocoNode*) override { return nullptr; }
  void setPropsForAllWidgetFromBinary(WidgetReaderProtocol*, gx::ui::Widget*, CocoLoader*, stExpCocoNode*) override {}

  virtual void setPropsForWidgetFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
  virtual void setColorPropsForWidgetFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
  virtual void setPropsForButtonFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
  virtual void setPropsForCheckBoxFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
  virtual void setPropsForImageViewFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
  virtual void setPropsForLabelFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
  virtual void setPropsForLabelAtlasFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
  virtual void setPropsForLabelBMFontFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
  virtual void setPropsForLoadingBarFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
  virtual void setPropsForSliderFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
  virtual void setPropsForTextFieldFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
  virtual void setPropsForLayoutFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
  virtual void setPropsForScrollViewFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);

 private:
  // A texture member of the options: the folder-prefixed file, or with "useMergedTexture"
  // the sprite-frame name as it stands.
  struct Texture {
    std::string name;
    int type = 0;
  };
  Texture texture(const rapidjson::Value& options, const char* key) const;
  std::string folderPath(const char* name) const;
};

}  // namespace studio
