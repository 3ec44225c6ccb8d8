#include "editor-support/studio/GUIReader.h"

#include <algorithm>
#include <climits>

#include "base/Director.h"
#include "base/ObjectFactory.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/widget-readers/ButtonReader.h"
#include "editor-support/studio/widget-readers/CheckBoxReader.h"
#include "editor-support/studio/widget-readers/ImageViewReader.h"
#include "editor-support/studio/widget-readers/LayoutReader.h"
#include "editor-support/studio/widget-readers/ListViewReader.h"
#include "editor-support/studio/widget-readers/LoadingBarReader.h"
#include "editor-support/studio/widget-readers/PageViewReader.h"
#include "editor-support/studio/widget-readers/ScrollViewReader.h"
#include "editor-support/studio/widget-readers/SliderReader.h"
#include "editor-support/studio/widget-readers/TextAtlasReader.h"
#include "editor-support/studio/widget-readers/TextBMFontReader.h"
#include "editor-support/studio/widget-readers/TextFieldReader.h"
#include "editor-support/studio/widget-readers/TextReader.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "ui/Widget.h"

namespace studio {

using gx::ui::Widget;

namespace {

GUIReader* s_sharedReader = nullptr;

struct ClassEntry {
  const char* name;
  gx::ObjectFactory::Instance creator;
};

// The readers of the widget classes, registered again by the constructor: a reader whose
// module the linker dropped is still found by name.
const ClassEntry kReaderClasses[] = {
    {"WidgetReader", &WidgetReader::createInstance},
    {"ButtonReader", &ButtonReader::createInstance},
    {"CheckBoxReader", &CheckBoxReader::createInstance},
    {"ImageViewReader", &ImageViewReader::createInstance},
    {"TextBMFontReader", &TextBMFontReader::createInstance},
    {"TextReader", &TextReader::createInstance},
    {"TextFieldReader", &TextFieldReader::createInstance},
    {"TextAtlasReader", &TextAtlasReader::createInstance},
    {"LoadingBarReader", &LoadingBarReader::createInstance},
    {"SliderReader", &SliderReader::createInstance},
    {"LayoutReader", &LayoutReader::createInstance},
    {"ScrollViewReader", &ScrollViewReader::createInstance},
    {"PageViewReader", &PageViewReader::createInstance},
    {"ListViewReader", &ListViewReader::createInstance},
};

// The widget classes the layouts create by name ("Widget" itself is not one of them).
const ClassEntry kWidgetClasses[] = {
    {"Button", &gx::ui::Button::createInstance},         {"CheckBox", &gx::ui::CheckBox::createInstance},
    {"ImageView", &gx::ui::ImageView::createInstance},   {"Text", &gx::ui::Text::createInstance},
    {"TextAtlas", &gx::ui::TextAtlas::createInstance},   {"TextBMFont", &gx::ui::TextBMFont::createInstance},
    {"LoadingBar", &gx::ui::LoadingBar::createInstance}, {"Slider", &gx::ui::Slider::createInstance},
    {"TextField", &gx::ui::TextField::createInstance},   {"Layout", &gx::ui::Layout::createInstance},
    {"ListView", &gx::ui::ListView::createInstance},     {"PageView", &gx::ui::PageView::createInstance},
    {"ScrollView", &gx::ui::ScrollView::createInstance},
};

}  // namespace

GUIReader* GUIReader::getInstance() {
  if (s_sharedReader == nullptr) s_sharedReader = new GUIReader();
  return s_sharedReader;
}

void GUIReader::destroyInstance() {
  if (s_sharedReader != nullptr) s_sharedReader->release();
  s_sharedReader = nullptr;
}

GUIReader::GUIReader() {
  for (const ClassEntry& entry : kReaderClasses) gx::ObjectFactory::TInfo(entry.name, entry.creator);
  for (const ClassEntry& entry : kWidgetClasses) gx::ObjectFactory::TInfo(entry.name, entry.creator);
}

GUIReader::~GUIReader() = default;

void GUIReader::setFilePathFromFileName(GUIReader* reader, const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  reader->_filePath = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

namespace {

// Cuts the next part of a version text off its front: up to the next "." (dropped with it),
// or, without one, the whole rest, leaving the rest less its last character (nothing once empty).
std::string nextVersionPart(std::string& rest) {
  const size_t dot = rest.find('.');
  if (dot != std::string::npos) {
    std::string part = rest.substr(0, dot);
    rest.erase(0, dot + 1);
    return part;
  }
  std::string part = rest;
  if (!rest.empty()) rest.pop_back();
  return part;
}

}  // namespace

int GUIReader::getVersionInteger(const char* str) {
  if (str == nullptr) return 0;
  std::string rest(str);
  if (rest.length() < 7) return 0;
  // Each part is weighed without carrying; the sum saturates rather than overflowing.
  static const long long kWeights[] = {1000, 100, 10, 1};
  long long version = 0;
  for (long long weight : kWeights) {
    version += static_cast<long long>(textToInt(nextVersionPart(rest).c_str())) * weight;
    version = std::clamp<long long>(version, INT_MIN, INT_MAX);
  }
  return static_cast<int>(version);
}

void GUIReader::storeFileDesignSize(const char* fileName, const gx::Size& size) {
  const std::string name(fileName != nullptr ? fileName : "");
  _fileDesignSizes[name + "width"] = gx::Value(size.width);
  _fileDesignSizes[name + "height"] = gx::Value(size.height);
}

gx::Size GUIReader::getFileDesignSize(const char* fileName) const {
  const std::string name(fileName != nullptr ? fileName : "");
  auto width = _fileDesignSizes.find(name + "width");
  auto height = _fileDesignSizes.find(name + "height");
  if (width == _fileDesignSizes.end() || height == _fileDesignSizes.end()) return gx::Size::ZERO;
  return gx::Size(width->second.asFloat(), height->second.asFloat());
}

void GUIReader::registerCustomClass(const std::string& className, const gx::ObjectFactory::InstanceFunc& ins,
                                    gx::Ref* object, SEL_ParseEvent callback) {
  gx::ObjectFactory::getInstance()->registerType(gx::ObjectFactory::TInfo(className, ins));
  _mapObject[className] = object;
  _mapParseSelector[className] = callback;
}

gx::Ref* GUIReader::getCustomObject(const std::string& className) const {
  auto found = _mapObject.find(className);
  return found != _mapObject.end() ? found->second.get() : nullptr;
}

SEL_ParseEvent GUIReader::getCustomParseFunction(const std::string& className) const {
  auto found = _mapParseSelector.find(className);
  return found != _mapParseSelector.end() ? found->second : nullptr;
}

// ---------------------------------------------------------------------------
// What both versioned readers share
// ---------------------------------------------------------------------------

namespace {

struct ClassRename {
  const char* from;
  const char* to;
};
// The first editor's class names and the current ones.
const ClassRename kClassRenames[] = {
    {"Panel", "Layout"}, {"TextArea", "Text"},        {"TextButton", "Button"},
    {"Label", "Text"},   {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"},
};

// A widget's reader by its most derived known class, most derived first.
struct ReaderOfClass {
  bool (*is)(Widget* widget);
  const char* reader;
};
template <class T>
bool isA(Widget* widget) {
  return dynamic_cast<T*>(widget) != nullptr;
}
const ReaderOfClass kReadersOfWidgets[] = {
    {&isA<gx::ui::Button>, "ButtonReader"},         {&isA<gx::ui::CheckBox>, "CheckBoxReader"},
    {&isA<gx::ui::ImageView>, "ImageViewReader"},   {&isA<gx::ui::TextAtlas>, "TextAtlasReader"},
    {&isA<gx::ui::TextBMFont>, "TextBMFontReader"}, {&isA<gx::ui::Text>, "TextReader"},
    {&isA<gx::ui::LoadingBar>, "LoadingBarReader"}, {&isA<gx::ui::Slider>, "SliderReader"},
    {&isA<gx::ui::TextField>, "TextFieldReader"},   {&isA<gx::ui::ListView>, "ListViewReader"},
    {&isA<gx::ui::PageView>, "PageViewReader"},     {&isA<gx::ui::ScrollView>, "ScrollViewReader"},
    {&isA<gx::ui::Layout>, "LayoutReader"},
};

}  // namespace

std::string WidgetPropertiesReader::getGUIClassName(const std::string& name) {
  for (const ClassRename& rename : kClassRenames) {
    if (name == rename.from) return rename.to;
  }
  return name;
}

Widget* WidgetPropertiesReader::createGUI(const std::string& classname) {
  gx::Ref* object = gx::ObjectFactory::getInstance()->createObject(getGUIClassName(classname));
  return dynamic_cast<Widget*>(object);
}

std::string WidgetPropertiesReader::getWidgetReaderClassName(const std::string& classname) {
  return getGUIClassName(classname) + "Reader";
}

std::string WidgetPropertiesReader::getWidgetReaderClassName(Widget* widget) {
  if (widget == nullptr) return std::string();
  for (const ReaderOfClass& entry : kReadersOfWidgets) {
    if (entry.is(widget)) return entry.reader;
  }
  return "WidgetReader";
}

WidgetReaderProtocol* WidgetPropertiesReader::createWidgetReaderProtocol(const std::string& classname) {
  gx::Ref* object = gx::ObjectFactory::getInstance()->createObject(classname);
  return dynamic_cast<WidgetReaderProtocol*>(object);
}

}  // namespace studio
