/*
 * Carries list view settings from four kinds of source onto a ListView. The JSON and binary
 * methods let the scroll view reader apply its part, then set direction, gravity and item margin
 * on the widget directly. An XML element takes two steps: createOptionsWithFlatBuffers packs it
 * into a ListViewOptions table, and setPropsWithFlatBuffers later applies that table to a node.
 * Direction and gravity stay texts in the table, so they get their meaning only when it is
 * applied, through the two gravity tables below.
 */
#include "editor-support/studio/widget-readers/ListViewReader.h"

#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "ui/ListView.h"

namespace studio {

using gx::ui::ListView;

GX_DEFINE_READER_SINGLETON(ListViewReader)

namespace {

// The .csb road's direction and gravity texts. A direction text selects the direction and
// the text that gives the gravity; an alignment text not listed sets no gravity.
struct GravityText {
  const char* text;
  ListView::Gravity gravity;
};
// Gravities for a horizontal list, whose items can shift only up or down. The empty text is a real
// entry: an XML element without VerticalType stores an empty string, which selects TOP here.
const GravityText kVerticalTypes[] = {
    {"", ListView::Gravity::TOP},
    {"Align_Bottom", ListView::Gravity::BOTTOM},
    {"Align_VerticalCenter", ListView::Gravity::CENTER_VERTICAL},
};
// The counterpart for a vertical list, where an empty HorizontalType selects LEFT.
const GravityText kHorizontalTypes[] = {
    {"", ListView::Gravity::LEFT},
    {"Align_Right", ListView::Gravity::RIGHT},
    {"Align_HorizontalCenter", ListView::Gravity::CENTER_HORIZONTAL},
};

// The table comes in as an array reference so that N is deduced, and a new entry needs no count
// changed. The loop runs on after a match, so the texts within one table must stay distinct or the
// last match would win.
template <size_t N>
void setGravityFromText(ListView* list, const GravityText (&table)[N], const std::string& text) {
  for (const GravityText& entry : table) {
    if (text == entry.text) list->setGravity(entry.gravity);
  }
}

}  // namespace

int ListViewReader::getResourceType(const std::string& key) {
  return resourceTypeOfText(key);
}

void ListViewReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) {
  ScrollViewReader::setPropsFromJsonDictionary(widget, options);
  auto* list = dynamic_cast<ListView*>(widget);
  // The scroll view part is already applied by now; a widget that is not a ListView misses only
  // the settings below.
  if (list == nullptr) return;
  DictionaryHelper* json = DictionaryHelper::getInstance();
  // Each setting is written even when its key is absent, with 2 for direction, 3 for gravity and 0
  // for the margin. Coming after the scroll view reader, these values replace any it gave the
  // list.
  list->setDirection(
      static_cast<ListView::Direction>(saturatedInt(json->getFloatValue_json(options, "direction", 2))));
  list->setGravity(static_cast<ListView::Gravity>(json->getIntValue_json(options, "gravity", 3)));
  list->setItemsMargin(json->getFloatValue_json(options, "itemMargin", 0));
}

void ListViewReader::setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) {
  ScrollViewReader::setPropsFromBinary(widget, loader, options);
  auto* list = dynamic_cast<ListView*>(widget);
  if (list == nullptr) return;
  // Only keys found in the options are applied. Unlike the JSON method there are no defaults, so
  // an absent key leaves the list with the value it has at this point.
  forEachBinaryOption(loader, options, [&](std::string_view key, const char* value, stExpCocoNode*) {
    if (key == "direction") {
      list->setDirection(static_cast<ListView::Direction>(textToInt(value)));
    } else if (key == "gravity") {
      list->setGravity(static_cast<ListView::Gravity>(textToInt(value)));
    } else if (key == "itemMargin") {
      list->setItemsMargin(textToFloat(value));
    }
  });
}

flatbuffers::Offset<flatbuffers::Table> ListViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  bool bounceEnabled = false;
  csb::FlatSize innerSize(200, 300);
  std::string directionType, horizontalType, verticalType;
  int itemMargin = 0;
  // The layout reader consumes its own attributes and child elements and passes just the remaining
  // ones to these two callbacks. A setting that is absent keeps the local default above, such as
  // an inner size of 200 by 300.
  PanelElement panel = readPanelElement(
      objectData, *builder,
      [&](const std::string& name, const char* value) {
        if (name == "IsBounceEnabled") {
          bounceEnabled = textIsTrue(value);
        } else if (name == "DirectionType") {
          directionType = value;
        } else if (name == "HorizontalType") {
          horizontalType = value;
        } else if (name == "VerticalType") {
          verticalType = value;
        } else if (name == "ItemMargin") {
          itemMargin = textToInt(value);
        }
      },
      [&](const std::string& name, const tinyxml2::XMLElement* child) {
        if (name == "InnerNodeSize")
          innerSize = csb::FlatSize(attributeFloat(child, "Width"), attributeFloat(child, "Height"));
      });
  // FlatBuffers cannot build one object inside another, so the three strings must be finished
  // before the options table is started.
  auto directionText = builder->CreateString(directionType);
  auto horizontalText = builder->CreateString(horizontalType);
  auto verticalText = builder->CreateString(verticalType);
  auto options = csb::CreateListViewOptions(
      *builder, panel.widgetOptions, panel.backGroundImageData, panel.clipEnabled, &panel.bgColor,
      &panel.bgStartColor, &panel.bgEndColor, panel.colorType, panel.bgColorOpacity, &panel.colorVector,
      &panel.capInsets, &panel.scale9Size, panel.backGroundScale9Enabled, &innerSize, 0, bounceEnabled,
      itemMargin, directionText, horizontalText, verticalText);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ListViewReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* listViewOptions) {
  auto* list = dynamic_cast<ListView*>(node);
  if (list == nullptr || listViewOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::ListViewOptions*>(listViewOptions);
  // The same memory is viewed as a layout's table, which works because fields 0 to 11 match in
  // both. A schema change that moves one of them in either table would make the shared setters
  // read the wrong fields.
  const auto* panel = reinterpret_cast<const csb::PanelOptions*>(listViewOptions);
  setBackgroundWithFlatBuffers(list, panel);
  if (const csb::FlatSize* innerSize = options->innerSize()) list->setInnerContainerSize(sizeOf(*innerSize));
  list->setBounceEnabled(options->bounceEnabled());
  std::string directionType = textOf(options->directionType());
  // Empty means horizontal, "Vertical" means vertical, and another text leaves both direction and
  // gravity as they were. The gravity text is the one across the scroll direction: "Vertical" with
  // horizontalType "Align_Right" gives VERTICAL and RIGHT, and verticalType is ignored.
  if (directionType.empty()) {
    list->setDirection(ListView::Direction::HORIZONTAL);
    setGravityFromText(list, kVerticalTypes, textOf(options->verticalType()));
  } else if (directionType == "Vertical") {
    list->setDirection(ListView::Direction::VERTICAL);
    setGravityFromText(list, kHorizontalTypes, textOf(options->horizontalType()));
  }
  list->setItemsMargin(static_cast<float>(options->itemMargin()));
  // The class name is needed: an unqualified call would come back to this override and read the
  // nested common options as a list view table. The size follows because it has to be set after
  // the common options.
  WidgetReader::setPropsWithFlatBuffers(
      list, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
  setSizeWithFlatBuffers(list, panel);
}

// With null options the setter returns at once, and the list comes back as created.
gx::Node* ListViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* listViewOptions) {
  ListView* list = ListView::create();
  setPropsWithFlatBuffers(list, listViewOptions);
  return list;
}

// The type named here must be the one setPropsWithFlatBuffers casts to, since that cast checks
// nothing itself.
bool ListViewReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                  const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::ListViewOptions>(verifier, options);
}

}  // namespace studio
