/*
 * Builds a tree of UI widgets from the JSON records of the old editor format. For each record,
 * widgetFromJsonDictionary looks up the class name in a fixed table, creates the widget, lets the
 * row's property function read the "options" record, and then recurses into "children". Each
 * property function applies the common properties first, then those of its class, and the colour
 * properties last, so later steps override earlier ones. Image names pass through texture(), which
 * decides between a file under _filePath and a name in a merged texture. The walk shares _depth
 * and _tooDeep across its recursion to stop at the nesting limit.
 */
#include "editor-support/studio/WidgetPropertiesReader0250.h"

#include <cstring>

#include "base/Director.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextField.h"

namespace studio {

using gx::ui::Widget;

namespace {

// Asked for at each use and not kept in a variable: SceneReader::destroyInstance also destroys
// this helper, and a stored pointer would outlive it.
DictionaryHelper* dic() {
  return DictionaryHelper::getInstance();
}

bool has(const rapidjson::Value& options, const char* key) {
  return dic()->checkObjectExist_json(options, key);
}

// The explicit "" default makes an absent key read as empty text, so the std::string is not built
// from a null pointer.
std::string text(const rapidjson::Value& options, const char* key) {
  return dic()->getStringValue_json(options, key, "");
}

float number(const rapidjson::Value& options, const char* key) {
  return dic()->getFloatValue_json(options, key);
}

// Keeps the low eight bits of the integer: 0 to 255 pass unchanged, while 256 becomes 0 and -1
// becomes 255.
uint8_t byte(const rapidjson::Value& options, const char* key) {
  return static_cast<uint8_t>(dic()->getIntValue_json(options, key));
}

gx::Rect capInsets(const rapidjson::Value& options) {
  return gx::Rect(number(options, "capInsetsX"), number(options, "capInsetsY"), number(options, "capInsetsWidth"),
                  number(options, "capInsetsHeight"));
}

// The callers pass the type of a Texture, which texture() sets to 0 for a file or 1 for a merged
// texture, so these two numbers must keep matching the enum's values.
gx::ui::Widget::TextureResType resType(int type) {
  return static_cast<gx::ui::Widget::TextureResType>(type);
}

// The old class names, the widget each makes and the property function reading it.
typedef void (WidgetPropertiesReader0250::*PropertyFunction)(Widget*, const rapidjson::Value&);
// The two functions of a row must agree: the property function downcasts the widget with
// static_cast and no check, so a row that creates one class and reads another would be undefined
// behaviour.
struct OldClass {
  const char* name;
  Widget* (*create)();
  PropertyFunction properties;
};
// Gives every widget class a creator of one signature. The address of T::create itself would not
// fit the table, as it returns a T* and function pointers do not convert along with their return
// types.
template <class T>
Widget* make() {
  return T::create();
}
// Names are compared exactly, case included, and the first match wins. Several old names share a
// widget: TextButton makes a Button, TextArea a Text and DragPanel a ScrollView. A class missing
// here yields no widget for its record.
const OldClass kOldClasses[] = {
    {"Button", &make<gx::ui::Button>, &WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary},
    {"TextButton", &make<gx::ui::Button>, &WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary},
    {"CheckBox", &make<gx::ui::CheckBox>, &WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary},
    {"Label", &make<gx::ui::Text>, &WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary},
    {"TextArea", &make<gx::ui::Text>, &WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary},
    {"LabelAtlas", &make<gx::ui::TextAtlas>, &WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary},
    {"LabelBMFont", &make<gx::ui::TextBMFont>,
     &WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary},
    {"LoadingBar", &make<gx::ui::LoadingBar>, &WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary},
    {"ScrollView", &make<gx::ui::ScrollView>, &WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary},
    {"DragPanel", &make<gx::ui::ScrollView>, &WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary},
    {"TextField", &make<gx::ui::TextField>, &WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary},
    {"ImageView", &make<gx::ui::ImageView>, &WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary},
    {"Panel", &make<gx::ui::Layout>, &WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary},
    {"Slider", &make<gx::ui::Slider>, &WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary},
};

}  // namespace

Widget* WidgetPropertiesReader0250::createWidget(const rapidjson::Value& data, const char* fullPath,
                                                 const char* fileName) {
  return readJsonDocument(data, fullPath, fileName);
}

// Returns null for an unknown class name or once the nesting limit is passed. The depth counts the
// records now open on the recursion path, so every return must undo its increment; siblings
// therefore do not add up.
Widget* WidgetPropertiesReader0250::widgetFromJsonDictionary(const rapidjson::Value& data) {
  // The flag is not cleared as the recursion unwinds. One record beyond the limit thus ends the
  // child loops of all its ancestors, while those ancestors still return the widgets they had
  // already made.
  if (++_depth > GUIReader::kMaxWidgetDepth) _tooDeep = true;
  if (_tooDeep) {
    --_depth;
    return nullptr;
  }
  const std::string classname = text(data, "classname");
  Widget* widget = nullptr;
  for (const OldClass& entry : kOldClasses) {
    if (classname == entry.name) {
      // The widget's own properties are read before its children, so a child is added to a parent
      // that is already configured.
      widget = entry.create();
      (this->*entry.properties)(widget, dic()->getSubDictionary_json(data, "options"));
      break;
    }
  }
  // Children are read even when this record's class is unknown, which keeps the depth check
  // working below it, but their widgets are then attached to nothing here.
  const int childCount = dic()->getArrayCount_json(data, "children");
  for (int i = 0; i < childCount && !_tooDeep; ++i) {
    Widget* child = widgetFromJsonDictionary(dic()->getSubDictionary_json(data, "children", i));
    // The child comes back with its properties read and its own subtree attached. A null child,
    // from an unknown class, is skipped without disturbing its siblings.
    if (widget != nullptr && child != nullptr) widget->addChild(child);
  }
  --_depth;
  return widget;
}

// Joins by plain concatenation, so _filePath must bring its own trailing separator: "ui/" and
// "ok.png" give "ui/ok.png". A null or empty name gives an empty string and not the bare folder,
// which would look like a file name.
std::string WidgetPropertiesReader0250::folderPath(const char* name) const {
  return name != nullptr && *name != '\0' ? _filePath + name : std::string();
}

// With _filePath "ui/" and the name "ok.png", the result is {"ui/ok.png", 0}, or {"ok.png", 1}
// when useMergedTexture is set, since a merged name is not a path. The flag belongs to the whole
// options record, so every texture of one widget gets the same type; callers rely on this when
// they pass a single type for several names.
WidgetPropertiesReader0250::Texture WidgetPropertiesReader0250::texture(const rapidjson::Value& options,
                                                                        const char* key) const {
  const char* name = dic()->getStringValue_json(options, key);
  // getStringValue_json is called without a default above, so the name can be null and must be
  // replaced before it becomes a std::string.
  if (dic()->getBooleanValue_json(options, "useMergedTexture")) return {name != nullptr ? name : "", 1};
  return {folderPath(name), 0};
}

// ---------------------------------------------------------------------------
// Common and colour properties
// ---------------------------------------------------------------------------

void WidgetPropertiesReader0250::setPropsForWidgetFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
  // Keys tested with has() leave the widget's own value alone when absent. The untested ones are
  // written every time, with the helper's default standing in for a missing key, so dropping a
  // test changes how sparse records load.
  if (has(options, "ignoreSize")) widget->ignoreContentAdaptWithSize(dic()->getBooleanValue_json(options, "ignoreSize"));
  widget->setContentSize(gx::Size(number(options, "width"), number(options, "height")));
  widget->setTag(dic()->getIntValue_json(options, "tag"));
  widget->setActionTag(dic()->getIntValue_json(options, "actiontag"));
  widget->setTouchEnabled(dic()->getBooleanValue_json(options, "touchAble"));
  widget->setName(dic()->getStringValue_json(options, "name", "default"));
  widget->setPosition(gx::Vec2(number(options, "x"), number(options, "y")));
  if (has(options, "scaleX")) widget->setScaleX(number(options, "scaleX"));
  if (has(options, "scaleY")) widget->setScaleY(number(options, "scaleY"));
  if (has(options, "rotation")) widget->setRotation(number(options, "rotation"));
  if (has(options, "visible")) widget->setVisible(dic()->getBooleanValue_json(options, "visible"));
  widget->setLocalZOrder(dic()->getIntValue_json(options, "ZOrder"));
}

// Delegates to the shared WidgetReader, so a change to its colour handling reaches this old format
// too. The property functions below call it as their last step, after textures and text are in
// place.
void WidgetPropertiesReader0250::setColorPropsForWidgetFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options) {
  WidgetReader::getInstance()->setColorPropsFromJsonDictionary(widget, options);
}

// ---------------------------------------------------------------------------
// Per class
// ---------------------------------------------------------------------------

void WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
  setPropsForWidgetFromJsonDictionary(widget, options);
  auto* button = static_cast<gx::ui::Button*>(widget);
  const bool scale9 = dic()->getBooleanValue_json(options, "scale9Enable");
  // Set before the textures are loaded, while the insets and the scale-9 size follow the load.
  button->setScale9Enabled(scale9);
  const Texture normal = texture(options, "normal");
  const Texture pressed = texture(options, "pressed");
  const Texture disabled = texture(options, "disabled");
  button->loadTextures(normal.name, pressed.name, disabled.name, resType(normal.type));
  if (scale9) {
    button->setCapInsets(capInsets(options));
    // Both keys are needed; with only one present, the width and height from the common step stay
    // in force.
    if (has(options, "scale9Width") && has(options, "scale9Height")) {
      button->setContentSize(gx::Size(number(options, "scale9Width"), number(options, "scale9Height")));
    }
  }
  // Fetched as a raw value and not through text(), so a value that is not a string leaves the
  // title untouched and does not blank it.
  const rapidjson::Value& title = dic()->getSubDictionary_json(options, "text");
  if (title.IsString()) button->setTitleText(title.GetString());
  // A missing channel counts as 255, so no colour keys at all means a white title, and textColorR
  // 10 alone gives (10, 255, 255).
  auto channel = [&](const char* key) { return has(options, key) ? byte(options, key) : uint8_t{255}; };
  button->setTitleColor(gx::Color3B(channel("textColorR"), channel("textColorG"), channel("textColorB")));
  if (has(options, "fontSize")) button->setTitleFontSize(static_cast<float>(dic()->getIntValue_json(options, "fontSize")));
  if (has(options, "fontName")) button->setTitleFontName(text(options, "fontName"));
  setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary(Widget* widget,
                                                                      const rapidjson::Value& options) {
  setPropsForWidgetFromJsonDictionary(widget, options);
  auto* checkBox = static_cast<gx::ui::CheckBox*>(widget);
  // Kept as a whole Texture because its type serves all five images; for the other four only the
  // name is used.
  const Texture background = texture(options, "backGroundBox");
  checkBox->loadTextures(background.name, texture(options, "backGroundBoxSelected").name,
                         texture(options, "frontCross").name, texture(options, "backGroundBoxDisabled").name,
                         texture(options, "frontCrossDisabled").name, resType(background.type));
  checkBox->setSelected(dic()->getBooleanValue_json(options, "selectedState"));
  setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary(Widget* widget,
                                                                       const rapidjson::Value& options) {
  setPropsForWidgetFromJsonDictionary(widget, options);
  auto* imageView = static_cast<gx::ui::ImageView*>(widget);
  const Texture image = texture(options, "fileName");
  const bool scale9 = dic()->getBooleanValue_json(options, "scale9Enable");
  imageView->setScale9Enabled(scale9);
  imageView->loadTexture(image.name, resType(image.type));
  if (scale9) {
    // Comes after loadTexture and the common step, so this size has the last word over the plain
    // width and height. Without scale9Enable these keys are ignored.
    if (has(options, "scale9Width") && has(options, "scale9Height")) {
      imageView->setContentSize(gx::Size(number(options, "scale9Width"), number(options, "scale9Height")));
    }
    imageView->setCapInsets(capInsets(options));
  }
  setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
  setPropsForWidgetFromJsonDictionary(widget, options);
  auto* label = static_cast<gx::ui::Text*>(widget);
  label->setTouchScaleChangeEnabled(dic()->getBooleanValue_json(options, "touchScaleEnable"));
  label->setString(text(options, "text"));
  if (has(options, "fontSize")) label->setFontSize(dic()->getIntValue_json(options, "fontSize"));
  if (has(options, "fontName")) label->setFontName(text(options, "fontName"));
  // The text area is set only when both dimensions are given; one alone is ignored.
  if (has(options, "areaWidth") && has(options, "areaHeight")) {
    label->setTextAreaSize(gx::Size(number(options, "areaWidth"), number(options, "areaHeight")));
  }
  if (has(options, "hAlignment")) {
    // The stored integer is cast straight to the enum, as is the vertical one below, so the order
    // of the enumerators is part of the file format.
    label->setTextHorizontalAlignment(static_cast<gx::TextHAlignment>(dic()->getIntValue_json(options, "hAlignment")));
  }
  if (has(options, "vAlignment")) {
    label->setTextVerticalAlignment(static_cast<gx::TextVAlignment>(dic()->getIntValue_json(options, "vAlignment")));
  }
  setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary(Widget* widget,
                                                                        const rapidjson::Value& options) {
  setPropsForWidgetFromJsonDictionary(widget, options);
  // All five keys must be present and the map file named, otherwise setProperty is skipped and the
  // widget keeps only its common and colour properties. The text itself may be empty.
  const bool complete = has(options, "stringValue") && has(options, "charMapFile") && has(options, "itemWidth") &&
                        has(options, "itemHeight") && has(options, "startCharMap");
  const std::string charMap = text(options, "charMapFile");
  if (complete && !charMap.empty()) {
    const float scale = gx::Director::getInstance()->getContentScaleFactor();
    // The character cell is stored in pixels of the image and is divided by the content scale
    // factor, then truncated: 24 at factor 2 gives 12, and 33 gives 16.
    const auto item = [&](const char* key) {
      return static_cast<int>(static_cast<float>(dic()->getIntValue_json(options, key)) / scale);
    };
    // The map is addressed as a file under _filePath whatever useMergedTexture says, since it does
    // not pass through texture().
    static_cast<gx::ui::TextAtlas*>(widget)->setProperty(text(options, "stringValue"), folderPath(charMap.c_str()),
                                                         item("itemWidth"), item("itemHeight"),
                                                         text(options, "startCharMap"));
  }
  setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options) {
  setPropsForWidgetFromJsonDictionary(widget, options);
  auto* label = static_cast<gx::ui::TextBMFont*>(widget);
  // The font is a file under _filePath too; useMergedTexture plays no part in it.
  label->setFntFile(_filePath + text(options, "fileName"));
  label->setString(text(options, "text"));
  setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary(Widget* widget,
                                                                        const rapidjson::Value& options) {
  setPropsForWidgetFromJsonDictionary(widget, options);
  auto* bar = static_cast<gx::ui::LoadingBar*>(widget);
  const Texture image = texture(options, "texture");
  bar->loadTexture(image.name, resType(image.type));
  // A direct cast of the stored integer: renumbering the Direction enumerators would turn the bars
  // of existing files.
  bar->setDirection(static_cast<gx::ui::LoadingBar::Direction>(dic()->getIntValue_json(options, "direction")));
  bar->setPercent(static_cast<float>(dic()->getIntValue_json(options, "percent")));
  setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
  setPropsForWidgetFromJsonDictionary(widget, options);
  auto* slider = static_cast<gx::ui::Slider*>(widget);
  const bool scale9 = dic()->getBooleanValue_json(options, "barTextureScale9Enable");
  slider->setScale9Enabled(scale9);
  if (has(options, "barFileName")) {
    const Texture bar = texture(options, "barFileName");
    slider->loadBarTexture(bar.name, resType(bar.type));
    // Replaces the width only. The height is asked for after the bar texture is loaded, so a
    // slider then 200 by 20 with length 300 becomes 300 by 20. Without a barFileName key, length
    // is not read at all.
    if (scale9) slider->setContentSize(gx::Size(number(options, "length"), slider->getContentSize().height));
  }
  const Texture normal = texture(options, "ballNormal");
  // The type of the normal ball image stands for all three, which holds because they share the
  // record's useMergedTexture flag.
  slider->loadSlidBallTextures(normal.name, texture(options, "ballPressed").name,
                               texture(options, "ballDisabled").name, resType(normal.type));
  slider->setPercent(dic()->getIntValue_json(options, "percent"));
  const Texture progress = texture(options, "progressBarFileName");
  slider->loadProgressBarTexture(progress.name, resType(progress.type));
  setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary(Widget* widget,
                                                                       const rapidjson::Value& options) {
  setPropsForWidgetFromJsonDictionary(widget, options);
  auto* field = static_cast<gx::ui::TextField*>(widget);
  if (has(options, "placeHolder")) field->setPlaceHolder(text(options, "placeHolder"));
  field->setString(text(options, "text"));
  if (has(options, "fontSize")) field->setFontSize(dic()->getIntValue_json(options, "fontSize"));
  if (has(options, "fontName")) field->setFontName(text(options, "fontName"));
  // The touch area needs both dimensions; otherwise the field keeps the one it has.
  if (has(options, "touchSizeWidth") && has(options, "touchSizeHeight")) {
    field->setTouchSize(gx::Size(number(options, "touchSizeWidth"), number(options, "touchSizeHeight")));
  }
  const bool maxLengthEnabled = dic()->getBooleanValue_json(options, "maxLengthEnable");
  field->setMaxLengthEnabled(maxLengthEnabled);
  // The limit is read only when enabled, so a maxLength left in a record with the switch off has
  // no effect; passwordStyleText below follows the same rule.
  if (maxLengthEnabled) field->setMaxLength(dic()->getIntValue_json(options, "maxLength"));
  const bool passwordEnabled = dic()->getBooleanValue_json(options, "passwordEnable");
  field->setPasswordEnabled(passwordEnabled);
  // The temporary string behind c_str() lives until this call returns, so the pointer is valid
  // only during it.
  if (passwordEnabled) field->setPasswordStyleText(text(options, "passwordStyleText").c_str());
  setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Serves Panel records directly and is also the first step for scroll views, so a change here
// affects both.
void WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
  setPropsForWidgetFromJsonDictionary(widget, options);
  auto* layout = static_cast<gx::ui::Layout*>(widget);
  // A scroll view arriving from setPropsForScrollViewFromJsonDictionary keeps its own clipping
  // setting; clipAble is read only for other layouts.
  if (dynamic_cast<gx::ui::ScrollView*>(widget) == nullptr && dynamic_cast<gx::ui::ListView*>(widget) == nullptr) {
    layout->setClippingEnabled(dic()->getBooleanValue_json(options, "clipAble"));
  }
  const bool scale9 = dic()->getBooleanValue_json(options, "backGroundScale9Enable");
  layout->setBackGroundImageScale9Enabled(scale9);
  layout->setBackGroundColorVector(gx::Vec2(number(options, "vectorX"), number(options, "vectorY")));
  layout->setBackGroundColorType(
      static_cast<gx::ui::Layout::BackGroundColorType>(dic()->getIntValue_json(options, "colorType")));
  // The two-colour overload takes the ends of a gradient and the one-colour overload below the
  // solid fill. Both are given whatever colorType says.
  layout->setBackGroundColor(
      gx::Color3B(byte(options, "bgStartColorR"), byte(options, "bgStartColorG"), byte(options, "bgStartColorB")),
      gx::Color3B(byte(options, "bgEndColorR"), byte(options, "bgEndColorG"), byte(options, "bgEndColorB")));
  layout->setBackGroundColor(
      gx::Color3B(byte(options, "bgColorR"), byte(options, "bgColorG"), byte(options, "bgColorB")));
  layout->setBackGroundColorOpacity(byte(options, "bgColorOpacity"));
  const Texture background = texture(options, "backGroundImage");
  layout->setBackGroundImage(background.name, resType(background.type));
  // The insets matter only to a scale-9 background, so they are left unread otherwise.
  if (scale9) layout->setBackGroundImageCapInsets(capInsets(options));
  setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary(Widget* widget,
                                                                        const rapidjson::Value& options) {
  // The layout step also runs the common properties, so the view's own size is in place before the
  // inner container's size is set.
  setPropsForLayoutFromJsonDictionary(widget, options);
  auto* scrollView = static_cast<gx::ui::ScrollView*>(widget);
  scrollView->setInnerContainerSize(gx::Size(number(options, "innerWidth"), number(options, "innerHeight")));
  // The direction is read as a float and truncated before the enum cast, so 2.0 selects the
  // enumerator with value 2.
  scrollView->setDirection(
      static_cast<gx::ui::ScrollView::Direction>(static_cast<int>(number(options, "direction"))));
  scrollView->setBounceEnabled(dic()->getBooleanValue_json(options, "bounceEnable"));
  setColorPropsForWidgetFromJsonDictionary(widget, options);
}

}  // namespace studio
