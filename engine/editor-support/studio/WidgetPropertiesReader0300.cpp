/*
 * Builds a widget tree from a layout by recursion, once for JSON values and once for binary nodes,
 * with the same steps on both roads. Each level creates a widget from its class name, applies its
 * properties through a reader, then builds its children and passes them to attachChild. A class
 * name with no reader of its own falls back to the reader for the created widget, followed by the
 * custom parse function. The recursion shares _depth and _tooDeep: once the limit is passed, the
 * flag stays set and every level still open stops taking children.
 */
#include "editor-support/studio/WidgetPropertiesReader0300.h"

#include <cstring>
#include <string_view>

#include "2d/SpriteFrameCache.h"
#include "editor-support/studio/ActionManagerEx.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/JsonDocument.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/widget-readers/WidgetReaderProtocol.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"

namespace studio {

using gx::ui::Widget;

namespace {

// Turns a missing name into an empty string, because both std::strcmp and the string_view
// constructor need a non-null pointer.
const char* nameOf(CocoLoader* loader, stExpCocoNode* node) {
  const char* name = node->GetName(loader);
  return name != nullptr ? name : "";
}

}  // namespace

void WidgetPropertiesReader0300::attachChild(Widget* parent, Widget* child) {
  // A node whose widget could not be created arrives here as null, as parent or child; its
  // descendants are still walked but end up attached to nothing.
  if (parent == nullptr || child == nullptr) return;
  // The special containers are tested before the plain Layout branch, so one that is also a Layout
  // still gets its page or item call instead of addChild.
  if (auto* pageView = dynamic_cast<gx::ui::PageView*>(parent)) {
    // Only a Layout can become a page; a child of another kind is left out.
    if (auto* page = dynamic_cast<gx::ui::Layout*>(child)) pageView->addPage(page);
  } else if (auto* listView = dynamic_cast<gx::ui::ListView*>(parent)) {
    listView->pushBackCustomItem(child);
  } else if (dynamic_cast<gx::ui::Layout*>(parent) != nullptr) {
    parent->addChild(child);
  } else {
    // The child's stored position counts from the parent's anchor point, so it is shifted to count
    // from the parent's origin. With a 200 x 100 parent anchored at (0.5, 0.5), a child at (10,
    // -20) moves to (110, 30), and a percent position of (0.1, 0) becomes (0.6, 0.5).
    const gx::Vec2& anchor = parent->getAnchorPoint();
    if (child->getPositionType() == Widget::PositionType::PERCENT) {
      const gx::Vec2& percent = child->getPositionPercent();
      child->setPositionPercent(gx::Vec2(percent.x + anchor.x, percent.y + anchor.y));
    }
    const gx::Size& size = parent->getContentSize();
    const gx::Vec2 position = child->getPosition();
    child->setPosition(gx::Vec2(position.x + size.width * anchor.x, position.y + size.height * anchor.y));
    parent->addChild(child);
  }
}

// ---------------------------------------------------------------------------
// JSON road
// ---------------------------------------------------------------------------

Widget* WidgetPropertiesReader0300::createWidget(const rapidjson::Value& dic, const char* fullPath,
                                                 const char* fileName) {
  return readJsonDocument(dic, fullPath, fileName);
}

Widget* WidgetPropertiesReader0300::widgetFromJsonDictionary(const rapidjson::Value& data) {
  // A widget at exactly kMaxWidgetDepth is still built; one level deeper sets the flag. Each
  // return path lowers _depth again, so siblings start from the same depth.
  if (++_depth > GUIReader::kMaxWidgetDepth) _tooDeep = true;
  if (_tooDeep) {
    --_depth;
    return nullptr;
  }
  DictionaryHelper* helper = DictionaryHelper::getInstance();
  const std::string classname = helper->getStringValue_json(data, "classname", "");
  const rapidjson::Value& options = helper->getSubDictionary_json(data, "options");
  Widget* widget = createGUI(classname);

  // The class name in the data has first say: when it has a reader, no custom parse function is
  // involved.
  WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(classname));
  if (reader != nullptr) {
    if (widget != nullptr) setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
  } else {
    // For a custom class the reader is chosen from the widget itself. The custom property follows
    // the standard options, so the parse function sees a widget that already has them.
    reader = createWidgetReaderProtocol(getWidgetReaderClassName(widget));
    if (reader != nullptr && widget != nullptr) {
      setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
      applyCustomProperty(classname, widget, helper->getStringValue_json(options, "customProperty", ""));
    }
  }

  // Children come after the widget's own properties because attachChild reads the parent's anchor
  // and content size, as well as the finished child's position.
  const int childCount = helper->getArrayCount_json(data, "children");
  for (int i = 0; i < childCount && !_tooDeep; ++i) {
    Widget* child = widgetFromJsonDictionary(helper->getSubDictionary_json(data, "children", i));
    attachChild(widget, child);
  }
  --_depth;
  return widget;
}

// The parsed document lives only for this call, so a parse function must copy whatever it wants to
// keep.
void WidgetPropertiesReader0300::applyCustomProperty(const std::string& classType, Widget* widget,
                                                     const std::string& text) {
  // Text that is not JSON (the empty text included) reaches the parse function as null.
  rapidjson::Document custom;
  if (text.empty() || !parseJsonDocument(custom, text.data(), text.size(), classType + " customProperty")) {
    custom.SetNull();
  }
  setPropsForAllCustomWidgetFromJsonDictionary(classType, widget, custom);
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, Widget* widget,
                                                                        const rapidjson::Value& options) {
  reader->setPropsFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType,
                                                                              Widget* widget,
                                                                              const rapidjson::Value& customOptions) {
  // The object and its member function are looked up under the same class name, and both must be
  // registered; otherwise the custom property has no effect.
  GUIReader* guiReader = GUIReader::getInstance();
  gx::Ref* object = guiReader->getCustomObject(classType);
  SEL_ParseEvent parse = guiReader->getCustomParseFunction(classType);
  if (object != nullptr && parse != nullptr) (object->*parse)(classType, widget, customOptions);
}

// ---------------------------------------------------------------------------
// Binary road
// ---------------------------------------------------------------------------

Widget* WidgetPropertiesReader0300::createWidgetFromBinary(CocoLoader* cocoLoader, stExpCocoNode* cocoNode,
                                                           const char* fileName) {
  // Starts the depth count afresh, so a limit reached in an earlier binary load does not carry
  // over.
  _depth = 0;
  _tooDeep = false;
  float width = 0.0f, height = 0.0f;
  Widget* root = nullptr;
  stExpCocoNode* members = cocoNode->GetChildArray(cocoLoader);
  // Members are handled in stored order: the sheets and both design dimensions must precede
  // "widgetTree", since the sizes read so far, zero at first, are what gets stored and given to
  // fixRootSize.
  for (int i = 0; i < cocoNode->GetChildNum(); ++i) {
    stExpCocoNode* member = &members[i];
    const std::string_view key = nameOf(cocoLoader, member);
    if (key == "textures") {
      stExpCocoNode* textures = member->GetChildArray(cocoLoader);
      for (int j = 0; j < member->GetChildNum(); ++j) {
        const char* name = textures[j].GetValue(cocoLoader);
        if (name != nullptr) gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(name);
      }
    } else if (key == "designWidth") {
      width = textToFloat(member->GetValue(cocoLoader));
    } else if (key == "designHeight") {
      height = textToFloat(member->GetValue(cocoLoader));
    } else if (key == "widgetTree") {
      GUIReader::getInstance()->storeFileDesignSize(fileName, designSizeToStore(width, height));
      if (member->GetType(cocoLoader) == rapidjson::kObjectType) root = widgetFromBinary(cocoLoader, member);
      // A tree that is too deep is given up whole rather than returned with branches cut off, and
      // its animations are not registered. The design size stored above remains.
      if (_tooDeep) return nullptr;
      fixRootSize(root, width, height);
    }
  }
  if (root == nullptr) return nullptr;
  // The animations need the finished root, so they are looked up in a second pass, wherever they
  // stand among the members. Only the first such member is used.
  for (int i = 0; i < cocoNode->GetChildNum(); ++i) {
    if (std::strcmp(nameOf(cocoLoader, &members[i]), "animation") == 0) {
      ActionManagerEx::getInstance()->initWithBinary(fileName, root, cocoLoader, &members[i]);
      break;
    }
  }
  return root;
}

Widget* WidgetPropertiesReader0300::widgetFromBinary(CocoLoader* cocoLoader, stExpCocoNode* cocoNode) {
  if (++_depth > GUIReader::kMaxWidgetDepth) _tooDeep = true;
  if (_tooDeep) {
    --_depth;
    return nullptr;
  }
  std::string classname;
  Widget* widget = nullptr;
  stExpCocoNode* children = nullptr;
  stExpCocoNode* options = nullptr;
  stExpCocoNode* members = cocoNode->GetChildArray(cocoLoader);
  // This pass creates the widget but only notes where the options and children are, so properties
  // are applied before children whatever the stored order.
  for (int i = 0; i < cocoNode->GetChildNum(); ++i) {
    const std::string_view key = nameOf(cocoLoader, &members[i]);
    if (key == "classname") {
      const char* value = members[i].GetValue(cocoLoader);
      // Without a usable class name no widget is made, yet the children below are still walked.
      if (value != nullptr && *value != '\0') {
        classname = value;
        widget = createGUI(classname);
      }
    } else if (key == "children") {
      children = &members[i];
    } else if (key == "options") {
      options = &members[i];
    }
  }

  WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(classname));
  if (reader != nullptr) {
    // A node without options keeps the widget as createGUI made it.
    if (widget != nullptr && options != nullptr) setPropsForAllWidgetFromBinary(reader, widget, cocoLoader, options);
  } else {
    reader = createWidgetReaderProtocol(getWidgetReaderClassName(widget));
    if (reader != nullptr && widget != nullptr && options != nullptr) {
      setPropsForAllWidgetFromBinary(reader, widget, cocoLoader, options);
      // Stays empty when the member is absent or has no value; the parse function is then still
      // called, with a null document.
      std::string customProperty;
      stExpCocoNode* optionMembers = options->GetChildArray(cocoLoader);
      for (int i = 0; i < options->GetChildNum(); ++i) {
        if (std::strcmp(nameOf(cocoLoader, &optionMembers[i]), "customProperty") == 0) {
          const char* value = optionMembers[i].GetValue(cocoLoader);
          customProperty = value != nullptr ? value : "";
          break;
        }
      }
      applyCustomProperty(classname, widget, customProperty);
    }
  }

  if (children != nullptr && children->GetType(cocoLoader) == rapidjson::kArrayType) {
    stExpCocoNode* elements = children->GetChildArray(cocoLoader);
    for (int i = 0; i < children->GetChildNum() && !_tooDeep; ++i) {
      // Array elements that are not objects are skipped and do not end the loop.
      if (elements[i].GetType(cocoLoader) != rapidjson::kObjectType) continue;
      attachChild(widget, widgetFromBinary(cocoLoader, &elements[i]));
    }
  }
  --_depth;
  return widget;
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, Widget* widget,
                                                                CocoLoader* cocoLoader, stExpCocoNode* cocoNode) {
  reader->setPropsFromBinary(widget, cocoLoader, cocoNode);
}

// Does nothing: on the binary road too, custom properties are JSON text and go through
// applyCustomProperty, so one parse function serves both formats.
void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromBinary(const std::string&, Widget*, CocoLoader*,
                                                                      stExpCocoNode*) {}

}  // namespace studio
