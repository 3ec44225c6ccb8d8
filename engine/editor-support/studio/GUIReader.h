// The reader of the 1.x editor's UI layouts: a JSON file or its binary form describing a
// tree of widgets, the sprite sheets it needs, its design size and its UI animations. It
// picks a versioned layout reader by the file's "version", keeps the folder of the file being
// read (every widget reader prefixes it to its resource names), the design sizes of the
// layouts read, and the script-registered custom widget classes.
#pragma once

#include <map>
#include <string>

#include <rapidjson/document.h>

#include "base/ObjectFactory.h"
#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "base/Value.h"
#include "math/Geometry.h"

namespace gx::ui {
class Widget;
}

namespace studio {

class CocoLoader;
struct stExpCocoNode;
class WidgetReaderProtocol;

// The parse function of a custom class: a member of its reader object, called with (class
// name, widget, custom options).
typedef void (gx::Ref::*SEL_ParseEvent)(const std::string&, gx::Ref*, const rapidjson::Value&);
#define parseselector(_SELECTOR) (studio::SEL_ParseEvent)(&_SELECTOR)

class GUIReader : public gx::Ref {
 public:
  // Layouts nest at most this deep; a deeper widget tree is refused whole.
  static constexpr int kMaxWidgetDepth = 64;

  static GUIReader* getInstance();
  static void destroyInstance();

  gx::ui::Widget* widgetFromJsonFile(const char* fileName);
  gx::ui::Widget* widgetFromBinaryFile(const char* fileName);

  // "a.b.c.d" as a*1000 + b*100 + c*10 + d; 0 for a text shorter than 7 characters.
  int getVersionInteger(const char* str);

  void storeFileDesignSize(const char* fileName, const gx::Size& size);
  gx::Size getFileDesignSize(const char* fileName) const;

  const std::string& getFilePath() const { return _filePath; }
  void setFilePath(const std::string& path) { _filePath = path; }

  // Registers a widget class the engine does not know: its creator with the object factory
  // (which keeps the first one), its reader object and parse function under the class name
  // (replacing earlier ones). The reader object is retained while it is registered.
  void registerCustomClass(const std::string& className, const gx::ObjectFactory::InstanceFunc& ins, gx::Ref* object,
                           SEL_ParseEvent callback);

  // The custom maps: null when the class has none.
  gx::Ref* getCustomObject(const std::string& className) const;
  SEL_ParseEvent getCustomParseFunction(const std::string& className) const;

  ~GUIReader() override;

 protected:
  GUIReader();

  std::string _filePath;  // folder of the file being read, up to and including its last "/"
  gx::ValueMap _fileDesignSizes;
  std::map<std::string, SEL_ParseEvent> _mapParseSelector;
  std::map<std::string, gx::RefPtr<gx::Ref>> _mapObject;

 private:
  static void setFilePathFromFileName(GUIReader* reader, const std::string& fileName);
};

// What the two versioned layout readers share: the file folder of one load, the class-name
// mapping and the creation of widgets and readers by name.
class WidgetPropertiesReader : public gx::Ref {
 public:
  ~WidgetPropertiesReader() override = default;

  virtual gx::ui::Widget* createWidget(const rapidjson::Value& dic, const char* fullPath, const char* fileName) = 0;
  virtual gx::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& dic) = 0;
  virtual void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, gx::ui::Widget* widget,
                                                      const rapidjson::Value& options) = 0;
  virtual void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, gx::ui::Widget* widget,
                                                            const rapidjson::Value& customOptions) = 0;
  virtual gx::ui::Widget* createWidgetFromBinary(CocoLoader* cocoLoader, stExpCocoNode* cocoNode,
                                                 const char* fileName) = 0;
  virtual gx::ui::Widget* widgetFromBinary(CocoLoader* cocoLoader, stExpCocoNode* cocoNode) = 0;
  virtual void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, gx::ui::Widget* widget,
                                              CocoLoader* cocoLoader, stExpCocoNode* cocoNode) = 0;

  // Old class names of the files mapped to the current ones.
  static std::string getGUIClassName(const std::string& name);
  // A new widget of the mapped class; null when the factory does not know it or it is no widget.
  static gx::ui::Widget* createGUI(const std::string& classname);
  static std::string getWidgetReaderClassName(const std::string& classname);
  static std::string getWidgetReaderClassName(gx::ui::Widget* widget);
  static WidgetReaderProtocol* createWidgetReaderProtocol(const std::string& classname);

 protected:
  // The JSON document's steps that both readers share: sprite sheets, design size, the
  // widget tree (through widgetFromJsonDictionary), the size of a zero-sized root layout and
  // the animations. Null when there is no tree or it nests too deep.
  gx::ui::Widget* readJsonDocument(const rapidjson::Value& dic, const char* fullPath, const char* fileName);
  // The design size to record: the file's, or the window's when either side is not positive.
  static gx::Size designSizeToStore(float width, float height);
  // A zero-sized root layout takes the design size.
  static void fixRootSize(gx::ui::Widget* root, float width, float height);

  std::string _filePath;
  // Nesting level of the widget being read; a tree deeper than GUIReader::kMaxWidgetDepth
  // makes the load fail.
  int _depth = 0;
  bool _tooDeep = false;
};

}  // namespace studio
