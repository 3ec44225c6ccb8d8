/*
 * Fills layouts and their backgrounds from the stored forms and turns their XML into PanelOptions.
 * The JSON road sets values directly, with colour defaults chosen by the kind of container; the
 * binary road collects most values while it walks the keys and applies them afterwards. For XML,
 * readPanelElement gathers a PanelElement, handing names it does not know to optional callbacks,
 * and createOptionsWithFlatBuffers writes the result. Loading a table sets the background, then
 * the common widget properties, then the size, an order that setSizeWithFlatBuffers depends on.
 */
#include "editor-support/studio/widget-readers/LayoutReader.h"

#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"

namespace studio {

using gx::ui::Layout;

GX_DEFINE_READER_SINGLETON(LayoutReader)

namespace {

// The JSON form's defaults of the background colour and the gradient's end, by the kind of
// container, tested in this order (a list view is a scroll view too).
struct ColorDefaults {
  // Stands in for missing "bgColor" members.
  gx::Color3B background;
  // Stands in for missing "bgEndColor" members. The gradient's start has no entry here because it
  // falls back to white for every kind.
  gx::Color3B end;
};
// The order matters: with the scroll view tested first, a list view would get (255, 150, 100) in
// place of (150, 150, 255). A null pointer fails all the casts and gets the plain layout's
// colours.
ColorDefaults colorDefaultsOf(const Layout* layout) {
  if (dynamic_cast<const gx::ui::PageView*>(layout) != nullptr) {
    return {gx::Color3B(150, 150, 100), gx::Color3B(255, 150, 100)};
  }
  if (dynamic_cast<const gx::ui::ListView*>(layout) != nullptr) {
    return {gx::Color3B(150, 150, 255), gx::Color3B(150, 150, 255)};
  }
  if (dynamic_cast<const gx::ui::ScrollView*>(layout) != nullptr) {
    return {gx::Color3B(255, 150, 100), gx::Color3B(255, 150, 100)};
  }
  return {gx::Color3B(150, 200, 255), gx::Color3B(150, 200, 255)};
}

// A colour of the JSON form: the members prefix + "R", "G", "B", each the low 8 bits of an
// integer, with the default's channel for a missing member.
gx::Color3B jsonColor(const rapidjson::Value& options, const std::string& prefix,
                      const gx::Color3B& fallback) {
  // Each channel falls back on its own: with only "bgColorR" stored as 10, a plain layout gets
  // (10, 200, 255). The joined member names are temporaries that last until the whole expression
  // ends, long enough for the c_str() pointers passed here.
  DictionaryHelper* json = DictionaryHelper::getInstance();
  return gx::Color3B(channelOf(json->getIntValue_json(options, (prefix + "R").c_str(), fallback.r)),
                     channelOf(json->getIntValue_json(options, (prefix + "G").c_str(), fallback.g)),
                     channelOf(json->getIntValue_json(options, (prefix + "B").c_str(), fallback.b)));
}

// A colour element of the XML source ("R", "G", "B"), opaque.
csb::Color xmlColor(const tinyxml2::XMLElement* element) {
  // The first argument is the alpha. It is fixed because the background's opacity travels
  // separately, from "BackColorAlpha" into bgColorOpacity.
  return csb::Color(255, channelOf(textToInt(element->Attribute("R"))),
                    channelOf(textToInt(element->Attribute("G"))),
                    channelOf(textToInt(element->Attribute("B"))));
}

// The colour channels a binary pass collects, each 0 until its key is met.
struct BinaryColors {
  // Kept as plain integers, so that channel() can hand out a pointer for the key's value to be
  // written through; of() cuts them down to channels at the end.
  int background[3] = {0, 0, 0};
  int start[3] = {0, 0, 0};
  int end[3] = {0, 0, 0};
  static gx::Color3B of(const int (&channels)[3]) {
    return gx::Color3B(channelOf(channels[0]), channelOf(channels[1]), channelOf(channels[2]));
  }
  // The channel a key names ("bgColorR" … "bgEndColorB"), or null.
  int* channel(std::string_view key) {
    // "bgStartColorG" has 13 characters, one more than the 12 of "bgStartColor", so it matches the
    // second prefix and yields start[1]. The length test keeps "bgColorOpacity" out: at 14
    // characters it fits none of the three and goes on to its own branch in setPropsFromBinary.
    static constexpr std::string_view kPrefixes[3] = {"bgColor", "bgStartColor", "bgEndColor"};
    // The pointer handed out leads into this object and must not outlive it.
    int* colors[3] = {background, start, end};
    for (int i = 0; i < 3; ++i) {
      const std::string_view prefix = kPrefixes[i];
      if (key.size() != prefix.size() + 1 || key.substr(0, prefix.size()) != prefix) continue;
      switch (key.back()) {
        case 'R':
          return &colors[i][0];
        case 'G':
          return &colors[i][1];
        case 'B':
          return &colors[i][2];
        default:
          // The search can stop here: the three prefixes differ in length, so a key that fits one
          // cannot fit another.
          return nullptr;
      }
    }
    return nullptr;
  }
};

}  // namespace

int LayoutReader::getResourceType(const std::string& key) {
  return resourceTypeOfText(key);
}

// ---------------------------------------------------------------------------
// The 1.x forms
// ---------------------------------------------------------------------------

void LayoutReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) {
  // The common properties come first and the colour properties last, both for a widget of any
  // class; the layout's own settings lie between them, behind the cast.
  WidgetReader::setPropsFromJsonDictionary(widget, options);
  if (auto* layout = dynamic_cast<Layout*>(widget)) {
    DictionaryHelper* json = DictionaryHelper::getInstance();
    layout->setClippingEnabled(json->getBooleanValue_json(options, "clipAble"));
    bool scale9 = json->getBooleanValue_json(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);

    // Needs the layout's real class, so the defaults are picked for each widget and not once for
    // the reader.
    ColorDefaults defaults = colorDefaultsOf(layout);
    gx::Color3B background = jsonColor(options, "bgColor", defaults.background);
    gx::Color3B start = jsonColor(options, "bgStartColor", gx::Color3B(255, 255, 255));
    gx::Color3B end = jsonColor(options, "bgEndColor", defaults.end);
    // Without stored members the gradient's direction is (0, -0.5).
    layout->setBackGroundColorVector(gx::Vec2(json->getFloatValue_json(options, "vectorX", 0),
                                              json->getFloatValue_json(options, "vectorY", -0.5f)));
    int opacity = json->getIntValue_json(options, "bgColorOpacity", 100);
    // The stored number is cast without a range check, so the enumerators' values are part of the
    // file format and must not be renumbered.
    layout->setBackGroundColorType(
        static_cast<Layout::BackGroundColorType>(json->getIntValue_json(options, "colorType", 1)));
    // Two overloads: the first takes the gradient's start and end, the second the single colour.
    // Both are set whatever "colorType" says.
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(background);
    // Only the low 8 bits count: the default of 100 passes unchanged, while a stored 300 becomes
    // 44.
    layout->setBackGroundColorOpacity(channelOf(opacity));

    WidgetResource image = jsonResource(*this, options, "backGroundImageData");
    layout->setBackGroundImage(image.path, image.resType());
    // The insets are read only with nine-slicing on; otherwise the layout keeps those it had.
    if (scale9) {
      layout->setBackGroundImageCapInsets(gx::Rect(json->getFloatValue_json(options, "capInsetsX", 0),
                                                   json->getFloatValue_json(options, "capInsetsY", 0),
                                                   json->getFloatValue_json(options, "capInsetsWidth", 1),
                                                   json->getFloatValue_json(options, "capInsetsHeight", 1)));
    }
    layout->setLayoutType(static_cast<Layout::Type>(json->getIntValue_json(options, "layoutType", 0)));
    // These are the image's tint and opacity, from "colorR", "colorG", "colorB" and "opacity",
    // apart from the "bgColor" members and "bgColorOpacity" that belong to the colour behind the
    // image.
    layout->setBackGroundImageColor(jsonColor(options, "color", gx::Color3B(255, 255, 255)));
    layout->setBackGroundImageOpacity(channelOf(json->getIntValue_json(options, "opacity", 255)));
  }
  setColorPropsFromJsonDictionary(widget, options);
}

void LayoutReader::setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) {
  // Runs before the cast, so a widget that is not a layout still gets the common properties.
  WidgetReader::setPropsFromBinary(widget, loader, options);
  auto* layout = dynamic_cast<Layout*>(widget);
  if (layout == nullptr) return;
  beginSetBasicProperties(widget);
  // Starts from the layout's present opacity, so a missing key changes nothing. The other
  // collected values start from fixed defaults and are applied regardless, so a form without
  // colour keys gives black, not the JSON road's defaults.
  int colorOpacity = layout->getBackGroundColorOpacity();
  BinaryColors colors;
  gx::Vec2 vector;
  gx::Rect capInsets;
  int layoutType = 0;
  forEachBinaryOption(loader, options, [&](std::string_view key, const char* value, stExpCocoNode* node) {
    // The shared handlers see a key first, and one they accept never reaches the layout's own
    // branches.
    if (setBasicPropFromBinary(widget, loader, node) || setColorPropFromBinary(widget, key, value)) return;
    if (readCapInsetsKey(key, value, textToFloat, capInsets)) return;
    // Colour channels are tried before the named keys; channel() returns null for any key that is
    // not exactly a prefix plus "R", "G" or "B".
    if (int* channel = colors.channel(key)) {
      *channel = textToInt(value);
    } else if (key == "adaptScreen") {
      // Kept in the reader: the next layout it reads without the key gets the same.
      _isAdaptScreen = textToBool(value);
    } else if (key == "clipAble") {
      layout->setClippingEnabled(textToBool(value));
    } else if (key == "backGroundScale9Enable") {
      layout->setBackGroundImageScale9Enabled(textToBool(value));
    } else if (key == "vectorX") {
      vector.x = textToFloat(value);
    } else if (key == "vectorY") {
      vector.y = textToFloat(value);
    } else if (key == "bgColorOpacity") {
      colorOpacity = textToInt(value);
    } else if (key == "colorType") {
      layout->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(textToInt(value)));
    } else if (key == "backGroundImageData") {
      WidgetResource image = binaryResource(*this, loader, node);
      // A node without children holds no image data, so the layout keeps its background image.
      if (node->GetChildNum() > 0) layout->setBackGroundImage(image.path, image.resType());
    } else if (key == "layoutType") {
      layoutType = textToInt(value);
    }
  });
  // Applied after the walk because a colour is spread over three keys, and setting it earlier
  // would use channels not yet read.
  layout->setBackGroundColor(BinaryColors::of(colors.start), BinaryColors::of(colors.end));
  layout->setBackGroundColor(BinaryColors::of(colors.background));
  layout->setBackGroundColorVector(vector);
  layout->setBackGroundColorOpacity(channelOf(colorOpacity));
  // The tint and opacity come from the reader's own members and not from locals of this pass, so
  // they are read only after the walk has offered all keys to the shared handlers.
  layout->setBackGroundImageColor(_color);
  layout->setBackGroundImageOpacity(channelOf(_opacity));
  // Tests the layout's state after the walk, so the insets count wherever "backGroundScale9Enable"
  // stood among the keys, and also when it was on beforehand.
  if (layout->isBackGroundImageScale9Enabled()) layout->setBackGroundImageCapInsets(capInsets);
  // Set even when the key is missing; the layout then gets type 0.
  layout->setLayoutType(static_cast<Layout::Type>(layoutType));
  endSetBasicProperties(widget);
}

// ---------------------------------------------------------------------------
// The XML source into PanelOptions
// ---------------------------------------------------------------------------

LayoutReader::PanelElement LayoutReader::readPanelElement(const tinyxml2::XMLElement* objectData,
                                                          flatbuffers::FlatBufferBuilder& builder,
                                                          const OtherAttribute& otherAttribute,
                                                          const OtherElement& otherElement) {
  // Must not be called while a table is under construction in the builder, because it writes
  // strings and tables of its own. The offsets in the result are meaningful only within that same
  // builder.
  PanelElement panel;
  auto widgetOptions = WidgetReader::createOptionsWithFlatBuffers(objectData, &builder);
  panel.widgetOptions = flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o);
  // Attributes come before the child elements, since "Scale9Enable" decides whether "Size" is
  // used.
  forEachAttribute(objectData, [&](const std::string& name, const char* value) {
    if (readCapInsetsAttribute(name, value, panel.capInsets)) return;
    if (name == "ClipAble") {
      panel.clipEnabled = textIsTrue(value);
    } else if (name == "ComboBoxIndex") {
      panel.colorType = textToInt(value);
    } else if (name == "BackColorAlpha") {
      // Reduced to 8 bits like a colour channel, so 255 stays 255 and 256 becomes 0.
      panel.bgColorOpacity = channelOf(textToInt(value));
    } else if (name == "Scale9Enable") {
      panel.backGroundScale9Enabled = textIsTrue(value);
    } else if (otherAttribute) {
      otherAttribute(name, value);
    }
  });
  ResourceElement image;
  forEachChildElement(objectData, [&](const std::string& name, const tinyxml2::XMLElement* child) {
    // "Size" is claimed here even with nine-slicing off, so otherElement does not get to see it.
    if (name == "Size") {
      if (panel.backGroundScale9Enabled) {
        panel.scale9Size = csb::FlatSize(attributeFloat(child, "X"), attributeFloat(child, "Y"));
      }
    } else if (name == "SingleColor") {
      panel.bgColor = xmlColor(child);
    } else if (name == "FirstColor") {
      panel.bgStartColor = xmlColor(child);
    } else if (name == "EndColor") {
      panel.bgEndColor = xmlColor(child);
    } else if (name == "ColorVector") {
      panel.colorVector = csb::ColorVector(attributeFloat(child, "ScaleX"), attributeFloat(child, "ScaleY"));
    } else if (name == "FileData") {
      image = readResourceElement(child);
    } else if (otherElement) {
      otherElement(name, child);
    }
  });
  // Waits until the children have been read, because the resource type comes from the "FileData"
  // element. Without that element an empty file resource is written.
  panel.backGroundImageData = createResourceData(builder, image, getResourceType(image.type), true);
  return panel;
}

flatbuffers::Offset<flatbuffers::Table> LayoutReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  // Both callbacks are empty, so names unknown to the panel are dropped.
  PanelElement panel = readPanelElement(objectData, *builder, nullptr, nullptr);
  // Colours, vector, insets and size are structs that the call copies into the table, so `panel`
  // may go out of scope afterwards; the widget options and the image are offsets made earlier.
  auto options = csb::CreatePanelOptions(
      *builder, panel.widgetOptions, panel.backGroundImageData, panel.clipEnabled, &panel.bgColor,
      &panel.bgStartColor, &panel.bgEndColor, panel.colorType, panel.bgColorOpacity, &panel.colorVector,
      &panel.capInsets, &panel.scale9Size, panel.backGroundScale9Enabled);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// ---------------------------------------------------------------------------
// PanelOptions onto a layout
// ---------------------------------------------------------------------------

void LayoutReader::setBackgroundWithFlatBuffers(Layout* layout, const csb::PanelOptions* options) {
  // Neither pointer is tested here; setPropsWithFlatBuffers has ruled out null for both before it
  // calls.
  layout->setClippingEnabled(options->clipEnabled());
  layout->setBackGroundImageScale9Enabled(options->backGroundScale9Enabled());
  // A struct field that is not stored reads as null, and the layout then keeps its own vector; the
  // colours below follow the same rule.
  if (const csb::ColorVector* vector = options->colorVector()) {
    layout->setBackGroundColorVector(gx::Vec2(vector->vectorX(), vector->vectorY()));
  }
  layout->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(options->colorType()));
  // The gradient is set as a pair, so with only one end stored both ends stay as they are.
  if (options->bgStartColor() != nullptr && options->bgEndColor() != nullptr) {
    layout->setBackGroundColor(color3BOf(*options->bgStartColor()), color3BOf(*options->bgEndColor()));
  }
  if (const csb::Color* color = options->bgColor()) layout->setBackGroundColor(color3BOf(*color));
  layout->setBackGroundColorOpacity(options->bgColorOpacity());
  // An empty path means a panel without an image, which is ordinary. Without this test it would go
  // on to loadImageResource and could earn the panel a missing-resource label.
  if (!resourcePath(options->backGroundImageData()).empty()) {
    loadImageResource(layout, options->backGroundImageData(), [layout](const std::string& path, int type) {
      layout->setBackGroundImage(path, static_cast<Layout::TextureResType>(type));
    });
  }
}

void LayoutReader::setSizeWithFlatBuffers(Layout* layout, const csb::PanelOptions* options) {
  // With nine-slicing on, the size comes from the panel's own field. Otherwise it comes from the
  // common options, and only if the layout does not ignore a given size.
  if (options->backGroundScale9Enabled()) {
    if (const csb::CapInsets* insets = options->capInsets())
      layout->setBackGroundImageCapInsets(rectOf(*insets));
    if (const csb::FlatSize* size = options->scale9Size()) layout->setContentSize(sizeOf(*size));
  } else if (!layout->isIgnoreContentAdaptWithSize()) {
    setContentSizeFromOptions(layout, options->widgetOptions());
  }
}

// A node that is not a layout, or a null table, is left untouched, common properties included.
void LayoutReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* layoutOptions) {
  auto* layout = dynamic_cast<Layout*>(node);
  if (layout == nullptr || layoutOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::PanelOptions*>(layoutOptions);
  setBackgroundWithFlatBuffers(layout, options);
  WidgetReader::setPropsWithFlatBuffers(
      layout, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
  // Comes after the common options because they may change whether the layout ignores its given
  // size, which setSizeWithFlatBuffers asks.
  setSizeWithFlatBuffers(layout, options);
}

gx::Node* LayoutReader::createNodeWithFlatBuffers(const flatbuffers::Table* layoutOptions) {
  Layout* layout = Layout::create();
  // With a null table the new layout comes back as create() made it.
  setPropsWithFlatBuffers(layout, layoutOptions);
  return layout;
}

bool LayoutReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                const flatbuffers::Table* options) const {
  // Keep this type in step with the cast in setPropsWithFlatBuffers, which trusts the caller to
  // pass a PanelOptions table.
  return verifyOptionsTable<csb::PanelOptions>(verifier, options);
}

}  // namespace studio
