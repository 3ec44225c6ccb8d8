/*
 * Fills a scroll view from the 1.x JSON and binary forms, and turns an XML element into a .csb
 * table that is later read back onto a node. On each road the panel part (background, clipping,
 * common options, size) is left to the layout and widget readers, and only the inner size,
 * direction and bouncing are handled here. The writer and the reader of the table are a pair: a
 * field added to one has no effect until the other handles it too.
 */
#include "editor-support/studio/widget-readers/ScrollViewReader.h"

#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "ui/ScrollView.h"

namespace studio {

using gx::ui::ScrollView;

GX_DEFINE_READER_SINGLETON(ScrollViewReader)

int ScrollViewReader::getResourceType(const std::string& key) {
  return resourceTypeOfText(key);
}

void ScrollViewReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) {
  // The layout's properties go on before the cast, so a widget that is not a scroll view still
  // receives them.
  LayoutReader::setPropsFromJsonDictionary(widget, options);
  auto* scrollView = dynamic_cast<ScrollView*>(widget);
  if (scrollView == nullptr) return;
  DictionaryHelper* json = DictionaryHelper::getInstance();
  scrollView->setInnerContainerSize(gx::Size(json->getFloatValue_json(options, "innerWidth", 200),
                                             json->getFloatValue_json(options, "innerHeight", 200)));
  // The number is read as a float and narrowed by saturatedInt before the enum cast. A missing key
  // gives 1, the number the XML road writes for "Vertical".
  scrollView->setDirection(
      static_cast<ScrollView::Direction>(saturatedInt(json->getFloatValue_json(options, "direction", 1))));
  scrollView->setBounceEnabled(json->getBooleanValue_json(options, "bounceEnable"));
}

void ScrollViewReader::setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader,
                                          stExpCocoNode* options) {
  LayoutReader::setPropsFromBinary(widget, loader, options);
  auto* scrollView = dynamic_cast<ScrollView*>(widget);
  if (scrollView == nullptr) return;
  // The two sides arrive as separate keys in file order, so they are gathered here and applied
  // once after the walk.
  gx::Size innerSize;
  forEachBinaryOption(loader, options, [&](std::string_view key, const char* value, stExpCocoNode*) {
    if (key == "innerWidth") {
      innerSize.width = textToFloat(value);
    } else if (key == "innerHeight") {
      innerSize.height = textToFloat(value);
    } else if (key == "direction") {
      scrollView->setDirection(static_cast<ScrollView::Direction>(textToInt(value)));
    } else if (key == "bounceEnable") {
      scrollView->setBounceEnabled(textToBool(value));
    }
  });
  // Runs even when the file has neither key, whereas direction and bouncing keep the widget's own
  // values when their keys are missing.
  scrollView->setInnerContainerSize(innerSize);
}

flatbuffers::Offset<flatbuffers::Table> ScrollViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  // Stays 0 when the attribute is missing or its text matches none of the three names exactly.
  int direction = 0;
  bool bounceEnabled = false;
  // This default holds only when there is no InnerNodeSize element. An element with Width="400"
  // and no Height gives 400 x 0, because an absent attribute reads as 0.
  csb::FlatSize innerSize(200, 300);
  PanelElement panel = readPanelElement(
      objectData, *builder,
      [&](const std::string& name, const char* value) {
        if (name == "ScrollDirectionType") {
          std::string type = value;
          if (type == "Vertical") direction = 1;
          if (type == "Horizontal") direction = 2;
          if (type == "Vertical_Horizontal") direction = 3;
        } else if (name == "IsBounceEnabled") {
          bounceEnabled = textIsTrue(value);
        }
      },
      [&](const std::string& name, const tinyxml2::XMLElement* child) {
        if (name == "InnerNodeSize")
          innerSize = csb::FlatSize(attributeFloat(child, "Width"), attributeFloat(child, "Height"));
      });
  // The panel's nested tables are finished by now, as FlatBuffers requires before another table is
  // opened. The structs passed by address are copied inline into the table, so locals will do.
  auto options = csb::CreateScrollViewOptions(
      *builder, panel.widgetOptions, panel.backGroundImageData, panel.clipEnabled, &panel.bgColor,
      &panel.bgStartColor, &panel.bgEndColor, panel.colorType, panel.bgColorOpacity, &panel.colorVector,
      &panel.capInsets, &panel.scale9Size, panel.backGroundScale9Enabled, &innerSize, direction,
      bounceEnabled);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ScrollViewReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* scrollViewOptions) {
  auto* scrollView = dynamic_cast<ScrollView*>(node);
  if (scrollView == nullptr || scrollViewOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::ScrollViewOptions*>(scrollViewOptions);
  // One table is viewed through two types. This works only while the fields read through
  // PanelOptions have the same positions in ScrollViewOptions, so the two schemas must change
  // together.
  const auto* panel = reinterpret_cast<const csb::PanelOptions*>(scrollViewOptions);
  setBackgroundWithFlatBuffers(scrollView, panel);
  // A table without this struct returns null, and the scroll view then keeps the inner size it
  // has.
  if (const csb::FlatSize* innerSize = options->innerSize())
    scrollView->setInnerContainerSize(sizeOf(*innerSize));
  scrollView->setDirection(static_cast<ScrollView::Direction>(options->direction()));
  scrollView->setBounceEnabled(options->bounceEnabled());
  WidgetReader::setPropsWithFlatBuffers(
      scrollView, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
  setSizeWithFlatBuffers(scrollView, panel);
}

// With a null table the setter returns at once, and the scroll view is handed back as create()
// made it.
gx::Node* ScrollViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* scrollViewOptions) {
  ScrollView* scrollView = ScrollView::create();
  setPropsWithFlatBuffers(scrollView, scrollViewOptions);
  return scrollView;
}

// Must check the same table type that the setter casts to, since reinterpret_cast itself checks
// nothing.
bool ScrollViewReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                    const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::ScrollViewOptions>(verifier, options);
}

}  // namespace studio
