/*
 * Applies stored image view settings to a widget and converts their XML into an ImageViewOptions
 * table. The nine-slice switch governs the rest: when it is on, size and cap insets come from the
 * nine-slice fields; when it is off, the table road takes the size from the common widget options
 * and the JSON road sets neither. The shared base reader handles the common properties on all
 * roads, and the code here adds the image and the nine-slicing.
 */
#include "editor-support/studio/widget-readers/ImageViewReader.h"

#include "CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "ui/ImageView.h"

namespace studio {

using gx::ui::ImageView;

GX_DEFINE_READER_SINGLETON(ImageViewReader)

int ImageViewReader::getResourceType(const std::string& key) {
  return resourceTypeOfText(key);
}

// A widget that is not an image view still gets the common and the colour properties, since only
// the middle part depends on the cast.
void ImageViewReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) {
  WidgetReader::setPropsFromJsonDictionary(widget, options);
  if (auto* imageView = dynamic_cast<ImageView*>(widget)) {
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const rapidjson::Value& image = json->getSubDictionary_json(options, "fileNameData");
    // The path is looked at before the resource is resolved, so that a missing or empty one leaves
    // the widget's present image alone.
    const char* path = json->getStringValue_json(image, "path");
    if (path != nullptr && path[0] != '\0') {
      WidgetResource resource = jsonResource(*this, options, "fileNameData");
      imageView->loadTexture(resource.path, resource.resType());
    }
    bool scale9 = json->getBooleanValue_json(options, "scale9Enable");
    imageView->setScale9Enabled(scale9);
    if (scale9) {
      // The defaults work per member: a stored width of 200 without a height gives 200 x 80.
      imageView->setContentSize(gx::Size(json->getFloatValue_json(options, "scale9Width", 80),
                                         json->getFloatValue_json(options, "scale9Height", 80)));
      imageView->setCapInsets(gx::Rect(json->getFloatValue_json(options, "capInsetsX", 0),
                                       json->getFloatValue_json(options, "capInsetsY", 0),
                                       json->getFloatValue_json(options, "capInsetsWidth", 1),
                                       json->getFloatValue_json(options, "capInsetsHeight", 1)));
    }
  }
  setColorPropsFromJsonDictionary(widget, options);
}

// The base reader runs before the cast, so a widget of another class gets the common properties
// and nothing more.
void ImageViewReader::setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) {
  WidgetReader::setPropsFromBinary(widget, loader, options);
  auto* imageView = dynamic_cast<ImageView*>(widget);
  if (imageView == nullptr) return;
  // Collected during the walk and applied after it, because the insets arrive as separate keys and
  // "scale9Enable" may come after them.
  gx::Rect capInsets;
  beginSetBasicProperties(widget);
  forEachBinaryOption(loader, options, [&](std::string_view key, const char* value, stExpCocoNode* node) {
    // Keys taken by the shared handlers end here; the comparisons below see only what is left.
    if (setBasicPropFromBinary(widget, loader, node) || setColorPropFromBinary(widget, key, value)) return;
    if (readCapInsetsKey(key, value, textToFloat, capInsets)) return;
    if (key == "scale9Enable") {
      imageView->setScale9Enabled(textToBool(value));
    } else if (key == "fileNameData") {
      WidgetResource image = binaryResource(*this, loader, node);
      imageView->loadTexture(image.path, image.resType());
    } else if (key == "scale9Width") {
      // Width and height are separate keys, so each keeps the other's current value: from 50 x 40,
      // a width of 200 gives 200 x 40, and a height of 100 then gives 200 x 100.
      imageView->setContentSize(gx::Size(textToFloat(value), imageView->getContentSize().height));
    } else if (key == "scale9Height") {
      imageView->setContentSize(gx::Size(imageView->getContentSize().width, textToFloat(value)));
    }
  });
  // Asks the widget rather than the key, so a widget that already had nine-slicing on gets the
  // insets even when "scale9Enable" is not stored.
  if (imageView->isScale9Enabled()) imageView->setCapInsets(capInsets);
  endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> ImageViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  auto widgetOptions = WidgetReader::createOptionsWithFlatBuffers(objectData, builder);
  csb::CapInsets capInsets(0, 0, 0, 0);
  csb::FlatSize scale9Size(0, 0);
  bool scale9Enabled = false;
  // Attributes are read before the child elements because "Scale9Enable" decides whether the
  // "Size" element below counts.
  forEachAttribute(objectData, [&](const std::string& name, const char* value) {
    if (readCapInsetsAttribute(name, value, capInsets)) return;
    if (name == "Scale9Enable") scale9Enabled = textIsTrue(value);
  });
  ResourceElement image;
  forEachChildElement(objectData, [&](const std::string& name, const tinyxml2::XMLElement* child) {
    // With nine-slicing off the stored size stays 0 x 0, which does no harm to the loaded view:
    // setPropsWithFlatBuffers then sizes it from the widget options.
    if (name == "Size" && scale9Enabled) {
      scale9Size = csb::FlatSize(attributeFloat(child, "X"), attributeFloat(child, "Y"));
    } else if (name == "FileData") {
      image = readResourceElement(child);
    }
  });
  // Written even without a "FileData" element; the table then holds empty strings and type 0. The
  // last argument registers a frame's sheet with the conversion.
  auto fileNameData = createResourceData(*builder, image, getResourceType(image.type), true);
  // The insets and the size are FlatBuffers structs, copied into the table during the call, so
  // addresses of locals are enough. The widget options offset only changes its type here; its
  // value stays the same.
  auto options =
      csb::CreateImageViewOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o),
                                  fileNameData, &capInsets, &scale9Size, scale9Enabled);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ImageViewReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* imageViewOptions) {
  auto* imageView = dynamic_cast<ImageView*>(node);
  if (imageView == nullptr || imageViewOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::ImageViewOptions*>(imageViewOptions);
  // The callback runs, if at all, before loadImageResource returns, so capturing the bare pointer
  // is enough. When it does not run, the view keeps its image.
  loadImageResource(imageView, options->fileNameData(), [imageView](const std::string& path, int type) {
    imageView->loadTexture(path, static_cast<ImageView::TextureResType>(type));
  });
  bool scale9Enabled = options->scale9Enabled();
  imageView->setScale9Enabled(scale9Enabled);
  const csb::WidgetOptions* widgetOptions = options->widgetOptions();
  // The common options go before the size below, so the size chosen here replaces one they may
  // have set.
  WidgetReader::setPropsWithFlatBuffers(imageView,
                                        reinterpret_cast<const flatbuffers::Table*>(widgetOptions));
  if (scale9Enabled) {
    // Both sizing modes are switched off before setContentSize, so that the stored size is set
    // under the modes chosen here and not under those left by the common options.
    imageView->setUnifySizeEnabled(false);
    imageView->ignoreContentAdaptWithSize(false);
    // An absent struct reads as null, and the view then keeps its current size or insets.
    if (const csb::FlatSize* size = options->scale9Size()) imageView->setContentSize(sizeOf(*size));
    if (const csb::CapInsets* insets = options->capInsets()) imageView->setCapInsets(rectOf(*insets));
  } else {
    setContentSizeFromOptions(imageView, widgetOptions);
  }
}

gx::Node* ImageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* imageViewOptions) {
  ImageView* imageView = ImageView::create();
  // A null table gives back the view as create() made it.
  setPropsWithFlatBuffers(imageView, imageViewOptions);
  return imageView;
}

bool ImageViewReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                   const flatbuffers::Table* options) const {
  // The type checked here has to stay the one that setPropsWithFlatBuffers casts to without a
  // check.
  return verifyOptionsTable<csb::ImageViewOptions>(verifier, options);
}

}  // namespace studio
