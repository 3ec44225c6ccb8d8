/*
 * Loads the editor's UI layouts, from JSON text or the binary form, into widget trees. GUIReader
 * notes the folder of the file, parses the data, finds the version and hands the parsed root to a
 * versioned layout reader that is made for this one load and released after it. The last part
 * holds what those readers share: mapping class names, creating widgets and their readers by name
 * through the object factory, and the steps of a JSON layout from sprite sheets to animations. The
 * shared GUIReader carries the state between loads: current folder, design sizes and custom
 * classes.
 */
#include "editor-support/studio/GUIReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "2d/SpriteFrameCache.h"
#include "base/Director.h"
#include "base/Data.h"
#include "base/ObjectFactory.h"
#include "platform/FileUtils.h"
#include "editor-support/studio/ActionManagerEx.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/JsonDocument.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/WidgetPropertiesReader0250.h"
#include "editor-support/studio/WidgetPropertiesReader0300.h"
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

// Holds the one reference that creation gives. Neither getInstance nor destroyInstance takes a
// lock, so they must not run on two threads at once.
GUIReader* s_sharedReader = nullptr;

// A class name as the object factory knows it, with the function that makes an instance.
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
  // Released rather than deleted because the reader is reference-counted: a holder that retained
  // it keeps it alive, while the next getInstance starts a new one with empty maps.
  if (s_sharedReader != nullptr) s_sharedReader->release();
  s_sharedReader = nullptr;
}

GUIReader::GUIReader() {
  // Building the temporary TInfo from a name and a creator is itself the registration; the object
  // is not needed afterwards.
  for (const ClassEntry& entry : kReaderClasses) gx::ObjectFactory::TInfo(entry.name, entry.creator);
  for (const ClassEntry& entry : kWidgetClasses) gx::ObjectFactory::TInfo(entry.name, entry.creator);
}

GUIReader::~GUIReader() = default;

void GUIReader::setFilePathFromFileName(GUIReader* reader, const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  // The slash stays in the folder so that a resource name can be appended directly:
  // "ui/menu/main.json" gives "ui/menu/", and "main.json" gives an empty folder.
  reader->_filePath = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

namespace {

// Cuts the next part of a version text off its front: up to the next "." (dropped with it),
// or, without one, the whole rest, leaving the rest less its last character (nothing once empty).
std::string nextVersionPart(std::string& rest) {
  // From "1.2.3" this returns "1" and leaves "2.3" for the next call.
  const size_t dot = rest.find('.');
  if (dot != std::string::npos) {
    std::string part = rest.substr(0, dot);
    rest.erase(0, dot + 1);
    return part;
  }
  std::string part = rest;
  // The shortened rest is what a following call reads when the text has fewer than three dots. The
  // four calls on "1.2.345" return "1", "2", "345" and "34", which getVersionInteger sums to 1000
  // + 200 + 3450 + 34 = 4684.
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
    // Multiplied as long long, because a part near the top of int times 1000 would overflow int.
    version += static_cast<long long>(textToInt(nextVersionPart(rest).c_str())) * weight;
    // Clamped after each part, so the running sum stays in int's range and the final cast loses
    // nothing.
    version = std::clamp<long long>(version, INT_MIN, INT_MAX);
  }
  return static_cast<int>(version);
}

namespace {

// A versioned reader lives for one load.
template <class T>
using LoadReader = std::unique_ptr<T, void (*)(gx::Ref*)>;
// The deleter of LoadReader: a gx::Ref is given up by release, not delete. Taking the base pointer
// lets one function serve each reader type.
void releaseReader(gx::Ref* reader) {
  reader->release();
}

}  // namespace

// Builds the widget tree of a JSON layout. The folder is stored before the tree is built because
// widget readers ask this object for it when they form resource names.
Widget* GUIReader::widgetFromJsonFile(const char* fileName) {
  // A std::string must not be built from a null pointer, so a null name is treated as an empty
  // one.
  const std::string name(fileName != nullptr ? fileName : "");
  setFilePathFromFileName(this, name);
  rapidjson::Document document;
  const std::string content = gx::FileUtils::getInstance()->getStringFromFile(name);
  // A file that is missing, not JSON or nested too deep reads as an empty document: no
  // version, no tree.
  if (!parseJsonDocument(document, content.data(), content.size(), name)) document.SetObject();
  // The text belongs to `document`. It is null when the member is missing or not text, and the
  // older layout reader is chosen then.
  const char* version = DictionaryHelper::getInstance()->getStringValue_json(document, "version");
  // The cast gives both arms of the conditional a common pointer type; pointers to two different
  // derived classes have none by themselves.
  LoadReader<WidgetPropertiesReader> reader(version != nullptr && getVersionInteger(version) > 249
                                                ? static_cast<WidgetPropertiesReader*>(new WidgetPropertiesReader0300())
                                                : new WidgetPropertiesReader0250(),
                                            &releaseReader);
  return reader->createWidget(document, _filePath.c_str(), name.c_str());
}

// Builds the widget tree of a binary layout; null when the file cannot be read, is not in the
// binary format, has a root without children by kind, or bears an old version.
Widget* GUIReader::widgetFromBinaryFile(const char* fileName) {
  const std::string name(fileName != nullptr ? fileName : "");
  setFilePathFromFileName(this, name);
  gx::FileUtils* files = gx::FileUtils::getInstance();
  const gx::Data data = files->getDataFromFile(files->fullPathForFilename(name));
  if (data.isNull()) return nullptr;
  // Nodes are read through the loader, so it stays in scope until the tree is built.
  CocoLoader loader;
  if (!loader.ReadCocoBinBuff(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()))) {
    return nullptr;
  }
  stExpCocoNode* root = loader.GetRootNode();
  const int rootType = root->GetType(&loader);
  if (rootType != rapidjson::kObjectType && rootType != rapidjson::kArrayType) return nullptr;
  // Scans the root's members and takes the first one named "version". With no such member, or one
  // without a value, the text stays empty, counts as version 0 and is refused below.
  std::string version;
  stExpCocoNode* members = root->GetChildArray(&loader);
  for (int i = 0; i < root->GetChildNum(); ++i) {
    const char* key = members[i].GetName(&loader);
    if (key != nullptr && std::strcmp(key, "version") == 0) {
      const char* value = members[i].GetValue(&loader);
      version = value != nullptr ? value : "";
      break;
    }
  }
  // Old layouts were never written in the binary form.
  if (getVersionInteger(version.c_str()) <= 249) return nullptr;
  LoadReader<WidgetPropertiesReader0300> reader(new WidgetPropertiesReader0300(), &releaseReader);
  return reader->createWidgetFromBinary(&loader, root, name.c_str());
}

void GUIReader::storeFileDesignSize(const char* fileName, const gx::Size& size) {
  const std::string name(fileName != nullptr ? fileName : "");
  // Two entries per file share one map: "main.json" yields the keys "main.jsonwidth" and
  // "main.jsonheight". getFileDesignSize must build its keys in the same way. Storing again under
  // the same name overwrites both.
  _fileDesignSizes[name + "width"] = gx::Value(size.width);
  _fileDesignSizes[name + "height"] = gx::Value(size.height);
}

// The name must be spelled as it was when the layout was loaded, since it is only compared as
// text. An unknown file gives the same answer as one stored with a zero size.
gx::Size GUIReader::getFileDesignSize(const char* fileName) const {
  const std::string name(fileName != nullptr ? fileName : "");
  auto width = _fileDesignSizes.find(name + "width");
  auto height = _fileDesignSizes.find(name + "height");
  if (width == _fileDesignSizes.end() || height == _fileDesignSizes.end()) return gx::Size::ZERO;
  return gx::Size(width->second.asFloat(), height->second.asFloat());
}

// The callback has to be a member of the object's own class: SEL_ParseEvent names only gx::Ref, so
// the compiler no longer checks that the two belong together.
void GUIReader::registerCustomClass(const std::string& className, const gx::ObjectFactory::InstanceFunc& ins,
                                    gx::Ref* object, SEL_ParseEvent callback) {
  gx::ObjectFactory::getInstance()->registerType(gx::ObjectFactory::TInfo(className, ins));
  _mapObject[className] = object;
  _mapParseSelector[className] = callback;
}

// The map keeps its reference; a caller that wants the object to outlast a new registration under
// this name must retain it.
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

// One old class name and the name that replaces it.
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
  // True when the widget is of the entry's class or of a class derived from it.
  bool (*is)(Widget* widget);
  const char* reader;
};
template <class T>
bool isA(Widget* widget) {
  return dynamic_cast<T*>(widget) != nullptr;
}
// The first match wins and dynamic_cast also accepts derived classes, so the entry of a base class
// has to stay behind those of the classes derived from it. Otherwise a derived widget would get
// its base's reader and lose its own properties.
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

// Matches the whole name, case included: "Panel" becomes "Layout", while "Button" is in no entry
// and passes through.
std::string WidgetPropertiesReader::getGUIClassName(const std::string& name) {
  for (const ClassRename& rename : kClassRenames) {
    if (name == rename.from) return rename.to;
  }
  return name;
}

Widget* WidgetPropertiesReader::createGUI(const std::string& classname) {
  gx::Ref* object = gx::ObjectFactory::getInstance()->createObject(getGUIClassName(classname));
  // The cast answers null for an object of another class and for a null object alike.
  return dynamic_cast<Widget*>(object);
}

// Old names are mapped before the suffix is added, so "Label" gives "TextReader". The result is
// not checked against the factory here.
std::string WidgetPropertiesReader::getWidgetReaderClassName(const std::string& classname) {
  return getGUIClassName(classname) + "Reader";
}

// Goes by the widget's real type instead of a name in the file: a custom subclass of Button is
// still read by "ButtonReader", and a widget that fits no entry by "WidgetReader".
std::string WidgetPropertiesReader::getWidgetReaderClassName(Widget* widget) {
  if (widget == nullptr) return std::string();
  for (const ReaderOfClass& entry : kReadersOfWidgets) {
    if (entry.is(widget)) return entry.reader;
  }
  return "WidgetReader";
}

// The two sides are judged together, so 800 by 0 is dropped whole and the window's size is used.
// The director is only asked for if it exists already; without one the size is zero.
gx::Size WidgetPropertiesReader::designSizeToStore(float width, float height) {
  if (width > 0 && height > 0) return gx::Size(width, height);
  gx::Director* director = gx::Director::getInstanceIfCreated();
  return director != nullptr ? director->getWinSize() : gx::Size::ZERO;
}

// A root that already has a size, or is not a Layout, is left as it is.
void WidgetPropertiesReader::fixRootSize(Widget* root, float width, float height) {
  if (root != nullptr && root->getContentSize().equals(gx::Size::ZERO) &&
      dynamic_cast<gx::ui::Layout*>(root) != nullptr) {
    root->setContentSize(gx::Size(width, height));
  }
}

// Runs the steps in an order that matters: sprite sheets go into the frame cache before the
// widgets that may name their frames are built, and the animations come last because they are
// given the finished root.
Widget* WidgetPropertiesReader::readJsonDocument(const rapidjson::Value& dic, const char* fullPath,
                                                 const char* fileName) {
  _filePath = fullPath != nullptr ? fullPath : "";
  // Reset for each load, so a reader used again does not inherit the depth or the failure of the
  // load before.
  _depth = 0;
  _tooDeep = false;
  DictionaryHelper* helper = DictionaryHelper::getInstance();
  const int textureCount = helper->getArrayCount_json(dic, "textures");
  for (int i = 0; i < textureCount; ++i) {
    const rapidjson::Value& texture = helper->getSubDictionary_json(dic, "textures", i);
    // An entry that is not text is passed over; the other sheets still load.
    if (texture.IsString()) {
      gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_filePath + texture.GetString());
    }
  }
  const float width = helper->getFloatValue_json(dic, "designWidth");
  const float height = helper->getFloatValue_json(dic, "designHeight");
  // Recorded before the tree is read, so the size stays stored even when the load then fails.
  GUIReader::getInstance()->storeFileDesignSize(fileName, designSizeToStore(width, height));

  Widget* root = widgetFromJsonDictionary(helper->getSubDictionary_json(dic, "widgetTree"));
  // A tree that passed the depth cap is given up whole; the root is not returned with its lower
  // levels cut off.
  if (_tooDeep || root == nullptr) return nullptr;
  // Takes the file's own numbers, not the window size that designSizeToStore may have put in their
  // place.
  fixRootSize(root, width, height);
  ActionManagerEx::getInstance()->initWithDictionary(fileName, helper->getSubDictionary_json(dic, "animation"), root);
  return root;
}

// Null when the factory gives nothing or the object does not implement the protocol, so callers
// must test the result.
WidgetReaderProtocol* WidgetPropertiesReader::createWidgetReaderProtocol(const std::string& classname) {
  gx::Ref* object = gx::ObjectFactory::getInstance()->createObject(classname);
  return dynamic_cast<WidgetReaderProtocol*>(object);
}

}  // namespace studio
