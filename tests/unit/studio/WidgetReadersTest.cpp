// The widget readers on their four roads: the 1.x options of tests/data/studio/widgets (JSON
// and the binary form, written from the same values by widgets.py), XML elements converted
// into options tables, and .csb tables applied to new widgets, built here or written by
// widgets.py as whole files. One table holds what every road must agree on, another the
// differences the roads keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "CSParseBinary_generated.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/Data.h"
#include "base/Director.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "editor-support/studio/loader/FlatBuffersSerialize.h"
#include "editor-support/studio/widget-readers/ButtonReader.h"
#include "editor-support/studio/widget-readers/CheckBoxReader.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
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
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextField.h"

namespace {

using namespace gx::ui;
namespace csb = studio::csb;

// The sheets the readers registered with the converter, from the `from`th on.
std::vector<std::string> sheetsRegistered(size_t from = 0) {
  const std::vector<std::string>& all = studio::FlatBuffersSerialize::getInstance()->getTextures();
  return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
}

// The texts of the labels a reader added to the node.
std::vector<std::string> labelTexts(gx::Node* node) {
  std::vector<std::string> texts;
  for (gx::Node* child : node->getChildren()) {
    if (auto* label = dynamic_cast<gx::Label*>(child)) texts.push_back(label->getString());
  }
  return texts;
}

// How many of those labels name a path starting with `prefix`. On the table road an image
// that the element leaves out is an empty file name, whose label is " missed".
int labelsNaming(gx::Node* node, const std::string& prefix) {
  int count = 0;
  for (const std::string& text : labelTexts(node)) count += text.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

class WidgetReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    // The 1.x forms resolve their files against the layout's folder; the .csb road searches.
    studio::GUIReader::getInstance()->setFilePath(gxtest::dataPath(""));
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath(""), true);
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("studio"), true);
  }
  void TearDown() override { gx::CSLoader::destroyInstance(); }

  // Keeps a widget past the autorelease pool.
  template <typename W>
  W* held(W* widget) {
    engine_.scene()->addChild(widget);
    return widget;
  }

  // The widget `W` read by `reader` from the case's JSON options.
  template <typename W>
  W* fromJson(studio::WidgetReader* reader, const std::string& name, W* widget = W::create()) {
    std::string text =
        gx::FileUtils::getInstance()->getStringFromFile(gxtest::dataPath("studio/widgets/" + name + ".json"));
    rapidjson::Document options;
    options.Parse(text.c_str());
    EXPECT_FALSE(options.HasParseError()) << name;
    reader->setPropsFromJsonDictionary(widget, options);
    return held(widget);
  }

  // The widget `W` read by `reader` from JSON options given as text.
  template <typename W>
  W* fromJsonText(studio::WidgetReader* reader, const char* text, W* widget = W::create()) {
    rapidjson::Document options;
    options.Parse(text);
    EXPECT_FALSE(options.HasParseError()) << text;
    reader->setPropsFromJsonDictionary(widget, options);
    return held(widget);
  }

  // The same from the case's binary options.
  template <typename W>
  W* fromBinary(studio::WidgetReader* reader, const std::string& name, W* widget = W::create()) {
    gx::Data data =
        gx::FileUtils::getInstance()->getDataFromFile(gxtest::dataPath("studio/widgets/" + name + ".bin"));
    studio::CocoLoader loader;
    EXPECT_TRUE(loader.ReadCocoBinBuff(reinterpret_cast<const char*>(data.getBytes()), data.getSize()))
        << name;
    reader->setPropsFromBinary(widget, &loader, loader.GetRootNode());
    return held(widget);
  }

  // An XML element converted by the reader into its options table, checked by the reader's
  // verifier, and applied to a new widget: the .csb road from the editor's source.
  template <typename W>
  W* fromXml(studio::WidgetReader* reader, const std::string& xml) {
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(reader->createOptionsWithFlatBuffers(document.RootElement(), &builder));
    const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
    flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
    EXPECT_TRUE(reader->verifyOptionsWithFlatBuffers(verifier, table));
    auto* widget = dynamic_cast<W*>(reader->createNodeWithFlatBuffers(table));
    EXPECT_NE(widget, nullptr);
    return widget != nullptr ? held(widget) : nullptr;
  }

  // The widget "w" of a .csb file of widgets.py, loaded through the node loader.
  Widget* fromCsbFile(const std::string& name) {
    gx::Node* root = gx::CSLoader::createNode("studio/widgets/" + name + ".csb");
    EXPECT_NE(root, nullptr) << name;
    if (root == nullptr) return nullptr;
    held(root);
    auto* widget = dynamic_cast<Widget*>(root->getChildByName("w"));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // A table built by `build` in a fresh builder, applied by the reader to a new widget.
  template <typename W>
  W* fromTable(
      studio::WidgetReader* reader,
      const std::function<flatbuffers::Offset<flatbuffers::Table>(flatbuffers::FlatBufferBuilder&)>& build) {
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(build(builder));
    const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
    flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
    EXPECT_TRUE(reader->verifyOptionsWithFlatBuffers(verifier, table));
    auto* widget = dynamic_cast<W*>(reader->createNodeWithFlatBuffers(table));
    EXPECT_NE(widget, nullptr);
    return widget != nullptr ? held(widget) : nullptr;
  }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
};

// The common values every case carries: name "w", tag 7, position (30, 40).
void expectCommon(const Widget* widget, const std::string& road) {
  EXPECT_EQ(widget->getName(), "w") << road;
  EXPECT_EQ(widget->getTag(), 7) << road;
  EXPECT_EQ(widget->getPosition(), gx::Vec2(30, 40)) << road;
}

// One kind of widget read on four roads from the same values: the JSON and binary cases of
// widgets.py, an XML element, and the .csb file of the kind that widgets.py writes, loaded
// whole; `check` holds what the roads agree on.
struct CrossRoadCase {
  const char* kind;
  const char* csbFile;
  studio::WidgetReader* (*reader)();
  Widget* (*create)();
  const char* xml;
  std::function<void(Widget*, const std::string& road)> check;
};

template <typename R>
studio::WidgetReader* readerOf() {
  return R::getInstance();
}
template <typename W>
Widget* make() {
  return W::create();
}
template <typename W>
W* as(Widget* widget) {
  auto* typed = dynamic_cast<W*>(widget);
  EXPECT_NE(typed, nullptr);
  return typed;
}

const char* const kCommonXml = R"(Name="w" Tag="7")";

TEST_F(WidgetReadersTest, EveryKindReadsTheSameValuesAlikeOnTheJsonBinaryAndTableRoads) {
  const std::string common = kCommonXml;
  const std::string position = R"(<Position X="30" Y="40"/>)";
  const std::vector<CrossRoadCase> cases = {
      {"button", "button", readerOf<studio::ButtonReader>, make<Button>,
       R"(Scale9Enable="True" Scale9OriginX="1" Scale9OriginY="2" Scale9Width="3" Scale9Height="4" ButtonText="Go"
          FontSize="18"><Size X="60" Y="40"/><TextColor R="10" G="20" B="30"/>
          <NormalFileData Type="Normal" Path="studio/red.png"/>)",
       [](Widget* widget, const std::string& road) {
         auto* button = as<Button>(widget);
         EXPECT_TRUE(button->isScale9Enabled()) << road;
         EXPECT_EQ(button->getTitleText(), "Go") << road;
         EXPECT_EQ(button->getTitleColor(), gx::Color3B(10, 20, 30)) << road;
         EXPECT_EQ(button->getTitleFontSize(), 18.0f) << road;
         EXPECT_EQ(button->getCapInsetsNormalRenderer(), gx::Rect(1, 2, 3, 4)) << road;
         EXPECT_EQ(button->getContentSize(), gx::Size(60, 40)) << road;
         EXPECT_EQ(labelsNaming(button, "studio/"), 0) << road << ": the image was found";
       }},
      {"checkbox", "checkbox", readerOf<studio::CheckBoxReader>, make<CheckBox>,
       R"(><NormalBackFileData Type="Normal" Path="studio/red.png"/>
          <NodeNormalFileData Type="Normal" Path="studio/blue.png"/>)",
       [](Widget* widget, const std::string& road) {
         EXPECT_FALSE(as<CheckBox>(widget)->isSelected()) << road;
         EXPECT_EQ(labelsNaming(widget, "studio/"), 0) << road;
       }},
      {"imageview_scale9", "imageview_scale9", readerOf<studio::ImageViewReader>, make<ImageView>,
       R"(Scale9Enable="True"><FileData Type="Normal" Path="studio/red.png"/>)",
       [](Widget* widget, const std::string& road) {
         EXPECT_TRUE(as<ImageView>(widget)->isScale9Enabled()) << road;
         EXPECT_EQ(labelsNaming(widget, "studio/"), 0) << road;
       }},
      {"loadingbar", "loadingbar", readerOf<studio::LoadingBarReader>, make<LoadingBar>,
       R"(ProgressType="Right_To_Left" ProgressInfo="50"><ImageFileData Type="Normal" Path="studio/red.png"/>)",
       [](Widget* widget, const std::string& road) {
         EXPECT_EQ(as<LoadingBar>(widget)->getPercent(), 50.0f) << road;
         EXPECT_EQ(as<LoadingBar>(widget)->getDirection(), LoadingBar::Direction::RIGHT) << road;
       }},
      {"slider", "slider", readerOf<studio::SliderReader>, make<Slider>,
       R"(PercentInfo="30"><BackGroundData Type="Normal" Path="studio/red.png"/>)",
       [](Widget* widget, const std::string& road) {
         EXPECT_EQ(as<Slider>(widget)->getPercent(), 30) << road;
       }},
      {"textatlas", "textatlas", readerOf<studio::TextAtlasReader>, make<TextAtlas>,
       R"(LabelText="123" CharWidth="16" CharHeight="24" StartChar="0">
          <LabelAtlasFileImage_CNB Type="Normal" Path="text/maps/digits.png"/>)",
       [](Widget* widget, const std::string& road) {
         EXPECT_EQ(as<TextAtlas>(widget)->getString(), "123") << road;
         EXPECT_EQ(widget->getVirtualRendererSize(), gx::Size(48, 24)) << road << ": 24.9 is truncated to 24";
       }},
      {"text", "text", readerOf<studio::TextReader>, make<Text>,
       R"(LabelText="Hi" FontSize="30" HorizontalAlignmentType="HT_Center">)",
       [](Widget* widget, const std::string& road) {
         auto* text = as<Text>(widget);
         EXPECT_EQ(text->getString(), "Hi") << road;
         EXPECT_EQ(text->getFontSize(), 30) << road;
         EXPECT_EQ(text->getTextHorizontalAlignment(), gx::TextHAlignment::CENTER) << road;
       }},
      {"bmfont", "bmfont", readerOf<studio::TextBMFontReader>, make<TextBMFont>,
       R"(LabelText="AB"><LabelBMFontFile_CNB Type="Normal" Path="text/mono.fnt"/>)",
       [](Widget* widget, const std::string& road) {
         EXPECT_EQ(as<TextBMFont>(widget)->getString(), "AB") << road;
         EXPECT_EQ(widget->getVirtualRendererSize().width, 20.0f) << road << ": two glyphs of mono.fnt";
         EXPECT_EQ(labelsNaming(widget, "studio/"), 0) << road;
       }},
      {"textfield", "textfield", readerOf<studio::TextFieldReader>, make<TextField>,
       R"(PlaceHolderText="type" LabelText="abc" MaxLengthEnable="True" MaxLengthText="5" PasswordEnable="True"
          PasswordStyleText="#">)",
       [](Widget* widget, const std::string& road) {
         auto* field = as<TextField>(widget);
         EXPECT_EQ(field->getString(), "abc") << road;
         EXPECT_EQ(field->getPlaceHolder(), "type") << road;
         EXPECT_TRUE(field->isMaxLengthEnabled()) << road;
         EXPECT_EQ(field->getMaxLength(), 5) << road;
         EXPECT_TRUE(field->isPasswordEnabled()) << road;
         EXPECT_STREQ(field->getPasswordStyleText(), "#") << road;
       }},
      {"layout", "layout", readerOf<studio::LayoutReader>, make<Layout>,
       R"(ClipAble="True" ComboBoxIndex="2" BackColorAlpha="128"><Size X="100" Y="80"/>
          <FirstColor R="10" G="20" B="30"/><EndColor R="40" G="50" B="60"/>)",
       [](Widget* widget, const std::string& road) {
         auto* layout = as<Layout>(widget);
         EXPECT_TRUE(layout->isClippingEnabled()) << road;
         EXPECT_EQ(layout->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT) << road;
         EXPECT_EQ(layout->getBackGroundColorOpacity(), 128) << road;
         EXPECT_EQ(layout->getBackGroundStartColor(), gx::Color3B(10, 20, 30)) << road;
         EXPECT_EQ(layout->getBackGroundEndColor(), gx::Color3B(40, 50, 60)) << road;
         EXPECT_EQ(layout->getContentSize(), gx::Size(100, 80)) << road;
       }},
      {"scrollview", "scrollview", readerOf<studio::ScrollViewReader>, make<ScrollView>,
       R"(ScrollDirectionType="Horizontal" IsBounceEnabled="True"><Size X="100" Y="80"/>
          <InnerNodeSize Width="300" Height="400"/>)",
       [](Widget* widget, const std::string& road) {
         auto* scroll = as<ScrollView>(widget);
         EXPECT_EQ(scroll->getInnerContainerSize(), gx::Size(300, 400)) << road;
         EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::HORIZONTAL) << road;
         EXPECT_TRUE(scroll->isBounceEnabled()) << road;
       }},
      {"layout", "pageview", readerOf<studio::PageViewReader>, make<PageView>,
       R"(ClipAble="True" ComboBoxIndex="2" BackColorAlpha="128"><Size X="100" Y="80"/>)",
       [](Widget* widget, const std::string& road) {
         auto* pages = as<PageView>(widget);
         EXPECT_TRUE(pages->isClippingEnabled()) << road;
         EXPECT_EQ(pages->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT) << road;
         EXPECT_EQ(pages->getBackGroundColorOpacity(), 128) << road;
       }},
      {"listview", "listview", readerOf<studio::ListViewReader>, make<ListView>,
       R"(DirectionType="Vertical" HorizontalType="Align_HorizontalCenter"><Size X="100" Y="80"/>)",
       [](Widget* widget, const std::string& road) {
         auto* list = as<ListView>(widget);
         EXPECT_EQ(list->getDirection(), ScrollView::Direction::VERTICAL) << road;
         EXPECT_EQ(list->getGravity(), ListView::Gravity::CENTER_HORIZONTAL) << road;
       }},
  };
  for (const CrossRoadCase& kind : cases) {
    SCOPED_TRACE(kind.kind);
    studio::WidgetReader* reader = kind.reader();
    std::string xml = "<ObjectData " + common + " " + kind.xml + position + "</ObjectData>";
    Widget* roads[] = {fromJson(reader, kind.kind, kind.create()),
                       fromBinary(reader, kind.kind, kind.create()), fromXml<Widget>(reader, xml),
                       fromCsbFile(kind.csbFile)};
    const char* names[] = {"json", "binary", "table", "csb file"};
    const Widget* sample = kind.create();
    for (int i = 0; i < 4; ++i) {
      ASSERT_NE(roads[i], nullptr) << names[i];
      EXPECT_EQ(typeid(*roads[i]), typeid(*sample)) << names[i] << ": the kind's own class";
      expectCommon(roads[i], names[i]);
      kind.check(roads[i], names[i]);
    }
  }
}

TEST_F(WidgetReadersTest, TheRoadsKeepTheirOwnDefaults) {
  // Button: the JSON title size defaults to 14; the binary form leaves the button's own.
  EXPECT_EQ(
      fromJson(studio::ButtonReader::getInstance(), "button_bare", Button::create())->getTitleFontSize(),
      14.0f);
  float ownSize = Button::create()->getTitleFontSize();
  EXPECT_EQ(
      fromBinary(studio::ButtonReader::getInstance(), "button_bare", Button::create())->getTitleFontSize(),
      ownSize);

  // Image view: JSON nine-slicing defaults to 80 x 80 with insets (0, 0, 1, 1); binary insets to 0.
  auto* jsonImage = fromJson(studio::ImageViewReader::getInstance(), "imageview_scale9", ImageView::create());
  EXPECT_EQ(jsonImage->getContentSize(), gx::Size(80, 80));
  EXPECT_EQ(jsonImage->getCapInsets(), gx::Rect(0, 0, 1, 1));
  auto* binaryImage =
      fromBinary(studio::ImageViewReader::getInstance(), "imageview_scale9", ImageView::create());
  EXPECT_EQ(binaryImage->getCapInsets(), gx::Rect(0, 0, 0, 0));

  // Loading bar: 100 in JSON, 80 from a table without the field, its own percent truncated in binary.
  EXPECT_EQ(fromJson(studio::LoadingBarReader::getInstance(), "loadingbar_bare", LoadingBar::create())
                ->getPercent(),
            100.0f);
  auto* tableBar = fromXml<LoadingBar>(studio::LoadingBarReader::getInstance(), "<ObjectData/>");
  EXPECT_EQ(tableBar->getPercent(), 80.0f);
  LoadingBar* bar = LoadingBar::create();
  bar->setPercent(37.5f);
  EXPECT_EQ(fromBinary(studio::LoadingBarReader::getInstance(), "loadingbar_bare", bar)->getPercent(), 37.0f);

  // Slider: 0 in JSON, 50 from a table without the field, its own in binary.
  EXPECT_EQ(fromJson(studio::SliderReader::getInstance(), "slider_bare", Slider::create())->getPercent(), 0);
  EXPECT_EQ(fromTable<Slider>(studio::SliderReader::getInstance(),
                              [](flatbuffers::FlatBufferBuilder& b) {
                                return flatbuffers::Offset<flatbuffers::Table>(csb::CreateSliderOptions(b).o);
                              })
                ->getPercent(),
            50);
  Slider* slider = Slider::create();
  slider->setPercent(33);
  EXPECT_EQ(fromBinary(studio::SliderReader::getInstance(), "slider_bare", slider)->getPercent(), 33);

  // Slider length in JSON: 290 when a nine-sliced bar leaves it out, the bar's height kept;
  // without nine-slicing the bar's own size, whatever the length.
  struct LengthCase {
    const char* options;
    gx::Size size;
  };
  const LengthCase lengths[] = {
      {R"({"scale9Enable": true, "width": 50, "height": 30, "barFileNameData": {"path": "studio/red.png"}})",
       gx::Size(290, 30)},
      {R"({"scale9Enable": true, "width": 50, "height": 30, "length": 120, "barFileNameData": {"path": "studio/red.png"}})",
       gx::Size(120, 30)},
      {R"({"scale9Enable": false, "width": 50, "height": 30, "length": 120, "barFileNameData": {"path": "studio/red.png"}})",
       gx::Size(20, 20)},
  };
  for (const LengthCase& entry : lengths) {
    EXPECT_EQ(fromJsonText(studio::SliderReader::getInstance(), entry.options, Slider::create())->getContentSize(),
              entry.size)
        << entry.options;
  }

  // Bitmap-font text: "Text Label" from JSON without "text", "Fnt Text Label" from an XML element
  // without "LabelText".
  EXPECT_EQ(fromJsonText(studio::TextBMFontReader::getInstance(), "{}", TextBMFont::create())->getString(),
            "Text Label");
  EXPECT_EQ(fromXml<TextBMFont>(studio::TextBMFontReader::getInstance(), "<ObjectData/>")->getString(),
            "Fnt Text Label");

  // Scroll view: an inner container of 200 x 200 in JSON, 0 x 0 (raised to the view) in binary,
  // 200 x 300 from an XML element without "InnerNodeSize".
  EXPECT_EQ(fromJson(studio::ScrollViewReader::getInstance(), "scrollview_bare", ScrollView::create())
                ->getInnerContainerSize(),
            gx::Size(200, 200));
  EXPECT_EQ(fromBinary(studio::ScrollViewReader::getInstance(), "scrollview_bare", ScrollView::create())
                ->getInnerContainerSize(),
            gx::Size(100, 80));
  EXPECT_EQ(fromXml<ScrollView>(studio::ScrollViewReader::getInstance(),
                                R"(<ObjectData><Size X="10" Y="10"/></ObjectData>)")
                ->getInnerContainerSize(),
            gx::Size(200, 300));

  // List view: horizontal with gravity 3 in JSON; "Horizontal" sets neither; "ItemMargin" 12.5 stores 12.
  auto* jsonList = fromJson(studio::ListViewReader::getInstance(), "listview_bare", ListView::create());
  EXPECT_EQ(jsonList->getDirection(), ScrollView::Direction::HORIZONTAL);
  EXPECT_EQ(jsonList->getGravity(), ListView::Gravity::TOP);
  ListView* fresh = ListView::create();
  auto* horizontal =
      fromXml<ListView>(studio::ListViewReader::getInstance(),
                        R"(<ObjectData DirectionType="Horizontal" VerticalType="Align_Bottom"/>)");
  EXPECT_EQ(horizontal->getDirection(), fresh->getDirection());
  EXPECT_EQ(horizontal->getGravity(), fresh->getGravity());
  EXPECT_EQ(fromXml<ListView>(studio::ListViewReader::getInstance(), R"(<ObjectData ItemMargin="12.5"/>)")
                ->getItemsMargin(),
            12.0f);
  EXPECT_EQ(
      fromBinary(studio::ListViewReader::getInstance(), "listview", ListView::create())->getItemsMargin(),
      7.5f);

  // Text atlas: JSON defaults to "12345678" in 24 x 32 cells; a map of type 1 leaves it unset.
  auto* atlas = fromJson(studio::TextAtlasReader::getInstance(), "textatlas_defaults", TextAtlas::create());
  EXPECT_EQ(atlas->getString(), "12345678");
  for (auto* unset :
       {fromJson(studio::TextAtlasReader::getInstance(), "textatlas_frame", TextAtlas::create()),
        fromBinary(studio::TextAtlasReader::getInstance(), "textatlas_frame", TextAtlas::create())}) {
    EXPECT_EQ(unset->getString(), "");
  }

  // Text field: JSON's text defaults to the files' "Text Tield"; binary leaves the field's own.
  EXPECT_EQ(
      fromJson(studio::TextFieldReader::getInstance(), "textfield_bare", TextField::create())->getString(),
      "Text Tield");
  EXPECT_EQ(
      fromBinary(studio::TextFieldReader::getInstance(), "textfield_bare", TextField::create())->getString(),
      "");

  // Colours: a JSON layout (150, 200, 255), the same options in a page view (150, 150, 100), binary black.
  EXPECT_EQ(
      fromJson(studio::LayoutReader::getInstance(), "layout_bare", Layout::create())->getBackGroundColor(),
      gx::Color3B(150, 200, 255));
  EXPECT_EQ(fromJson(studio::PageViewReader::getInstance(), "layout_bare", PageView::create())
                ->getBackGroundColor(),
            gx::Color3B(150, 150, 100));
  EXPECT_EQ(
      fromBinary(studio::LayoutReader::getInstance(), "layout_bare", Layout::create())->getBackGroundColor(),
      gx::Color3B(0, 0, 0));
}

// The binary layout road's adapt-screen flag stays in the reader: the next layout it reads
// without the key gets the window's size too.
TEST_F(WidgetReadersTest, TheAdaptScreenFlagCarriesOverToTheReadersNextBinaryLayout) {
  studio::LayoutReader* reader = studio::LayoutReader::getInstance();
  const gx::Size window = engine_.director()->getWinSize();
  EXPECT_EQ(fromBinary(reader, "layout_adapt", Layout::create())->getContentSize(), window);
  EXPECT_EQ(fromBinary(reader, "layout_bare", Layout::create())->getContentSize(), window);
  EXPECT_EQ(fromBinary(reader, "layout_noadapt", Layout::create())->getContentSize(), gx::Size(10, 10));
  EXPECT_EQ(fromJson(reader, "layout_bare", Layout::create())->getContentSize(), gx::Size(0, 0))
      << "the JSON road reads the key itself";
}

// On the JSON road a font name that names a file beside the layout file is that file.
TEST_F(WidgetReadersTest, JsonFontNamesResolveBesideTheLayoutFile) {
  struct FontCase {
    const char* options;
    std::string fontName;
  };
  const FontCase cases[] = {
      {R"({"fontName": "text/mono.fnt"})", gxtest::dataPath("text/mono.fnt")},
      {R"({"fontName": "Arial"})", "Arial"},
      // The folder alone exists too, but no name is the default font.
      {R"({})", ""},
  };
  for (const FontCase& entry : cases) {
    EXPECT_EQ(fromJsonText(studio::TextReader::getInstance(), entry.options, Text::create())->getFontName(),
              entry.fontName)
        << entry.options;
    EXPECT_EQ(fromJsonText(studio::TextFieldReader::getInstance(), entry.options, TextField::create())
                  ->getFontName(),
              entry.fontName)
        << entry.options;
  }
}

TEST_F(WidgetReadersTest, FileNumbersBeyondIntegersSaturateInsteadOfOverflowing) {
  // 1e300 and -1e300 as cell sizes and as a scroll direction: the conversions saturate.
  for (auto* atlas :
       {fromJson(studio::TextAtlasReader::getInstance(), "textatlas_huge", TextAtlas::create()),
        fromBinary(studio::TextAtlasReader::getInstance(), "textatlas_huge", TextAtlas::create())}) {
    EXPECT_EQ(atlas->getString(), "1");
  }
  auto* scroll = fromJson(studio::ScrollViewReader::getInstance(), "scrollview_huge", ScrollView::create());
  EXPECT_EQ(static_cast<int>(scroll->getDirection()), INT_MAX);
}

// The .csb road's missing-resource labels, on a button's normal image and a bitmap font.
TEST_F(WidgetReadersTest, AResourceThatCannotBeUsedShowsALabelNamingWhatIsMissing) {
  struct LabelCase {
    const char* what;
    bool font;  // the bitmap font of a TextBMFont, else the normal image of a button
    const char* path;
    const char* plist;
    int type;
    const char* label;
  };
  const LabelCase cases[] = {
      {"a missing file", false, "nowhere/missing.png", "", 0, "nowhere/missing.png missed"},
      {"a frame whose sheet is missing", false, "nosuch.png", "nowhere/sheet.plist", 1,
       "nowhere/sheet.plist missed"},
      {"a frame missing from a sheet that exists", false, "nosuch.png", "studio/cells.plist", 1, " missed"},
      {"type 2", false, "studio/red.png", "", 2, " missed"},
      {"a path holding a format", false, "studio/%s%n%d.png", "", 0, "studio/%s%n%d.png missed"},
      {"a missing font", true, "nowhere/font.fnt", "", 0, "nowhere/font.fnt missed"},
      {"a font that does not parse", true, "studio/widgets/bad.fnt", "", 0,
       "studio/widgets/bad.fnt has problem"},
      {"a font of type 1", true, "mono.fnt", "", 1, "mono.fnt "},
      {"an empty font path", true, "", "", 0, " missed"},
  };
  for (const LabelCase& entry : cases) {
    auto build = [&entry](flatbuffers::FlatBufferBuilder& b) {
      auto resource = csb::CreateResourceDataDirect(b, entry.path, entry.plist, entry.type);
      if (entry.font)
        return flatbuffers::Offset<flatbuffers::Table>(
            csb::CreateTextBMFontOptionsDirect(b, 0, resource, "AB").o);
      // The other images are found: an absent one is an empty file name, missing too.
      auto red = csb::CreateResourceDataDirect(b, "studio/red.png", "", 0);
      return flatbuffers::Offset<flatbuffers::Table>(csb::CreateButtonOptions(b, 0, resource, red, red).o);
    };
    Widget* widget =
        entry.font
            ? static_cast<Widget*>(fromTable<TextBMFont>(studio::TextBMFontReader::getInstance(), build))
            : fromTable<Button>(studio::ButtonReader::getInstance(), build);
    ASSERT_NE(widget, nullptr) << entry.what;
    EXPECT_EQ(labelTexts(widget), std::vector<std::string>{entry.label}) << entry.what;
  }
}

TEST_F(WidgetReadersTest, AnImageThatLoadsAddsNoLabelAndAMissingOneKeepsTheImageItHad) {
  auto* button =
      fromTable<Button>(studio::ButtonReader::getInstance(), [](flatbuffers::FlatBufferBuilder& b) {
        auto normal = csb::CreateResourceDataDirect(b, "studio/red.png", "", 0);
        auto pressed = csb::CreateResourceDataDirect(b, "studio/nothing.png", "", 0);
        return flatbuffers::Offset<flatbuffers::Table>(csb::CreateButtonOptions(b, 0, normal, pressed).o);
      });
  EXPECT_EQ(labelTexts(button), (std::vector<std::string>{"studio/nothing.png missed", " missed"}))
      << "the absent disabled image is an empty file name, missing too";
  EXPECT_EQ(button->getVirtualRendererSize(), gx::Size(20, 20)) << "the normal image is red.png";
}

// The XML road's resource types: frames register their sheet for the root's textures; a
// font resource never does.
TEST_F(WidgetReadersTest, FramesOfTheXmlSourceRegisterTheirSheetAndFontsDoNot) {
  const size_t before = sheetsRegistered().size();
  fromXml<Button>(studio::ButtonReader::getInstance(), R"(<ObjectData>
      <NormalFileData Type="PlistSubImage" Path="a.png" Plist="sheet.plist"/>
      <PressedFileData Type="Normal" Path="b.png" Plist="other.plist"/>
      <FontResource Type="PlistSubImage" Path="f.ttf" Plist="fonts.plist"/></ObjectData>)");
  EXPECT_EQ(sheetsRegistered(before), std::vector<std::string>{"sheet.plist"});
}

// Page views take layouts as pages and list views widgets as items; other children drop.
TEST_F(WidgetReadersTest, ContainersOfACsbTreeTakeOnlyTheirKindOfChild) {
  flatbuffers::FlatBufferBuilder b;
  auto widgetNode = [&b](const char* classname, const char* name, auto create,
                         std::vector<flatbuffers::Offset<csb::NodeTree>> children = {}) {
    auto common = csb::CreateWidgetOptionsDirect(b, name);
    auto options = csb::CreateOptions(b, flatbuffers::Offset<csb::OptionsData>(create(b, common).o));
    return csb::CreateNodeTreeDirect(b, classname, &children, options);
  };
  auto panel = [](flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<csb::WidgetOptions> common) {
    return csb::CreatePanelOptions(builder, common);
  };
  auto button = [](flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<csb::WidgetOptions> common) {
    return csb::CreateButtonOptions(builder, common);
  };
  auto pages =
      widgetNode("PageView", "pages",
                 [](flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<csb::WidgetOptions> common) {
                   return csb::CreatePageViewOptions(builder, common);
                 },
                 {widgetNode("Layout", "page", panel), widgetNode("Button", "notAPage", button)});
  auto items =
      widgetNode("ListView", "items",
                 [](flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<csb::WidgetOptions> common) {
                   return csb::CreateListViewOptions(builder, common);
                 },
                 {widgetNode("Button", "item", button), widgetNode("Layout", "itemLayout", panel)});
  std::vector<flatbuffers::Offset<csb::NodeTree>> both = {pages, items};
  b.Finish(widgetNode("Layout", "root", panel, both));

  gx::Node* root = gx::CSLoader::getInstance()->nodeWithFlatBuffers(
      flatbuffers::GetRoot<csb::NodeTree>(b.GetBufferPointer()));
  ASSERT_NE(root, nullptr);
  engine_.scene()->addChild(root);
  auto* pageView = dynamic_cast<PageView*>(root->getChildByName("pages"));
  ASSERT_NE(pageView, nullptr);
  ASSERT_EQ(pageView->getPages().size(), 1u) << "the button is dropped";
  EXPECT_EQ(pageView->getPages().at(0)->getName(), "page");
  auto* listView = dynamic_cast<ListView*>(root->getChildByName("items"));
  ASSERT_NE(listView, nullptr);
  ASSERT_EQ(listView->getItems().size(), 2u) << "a layout is a widget too";
  EXPECT_EQ(listView->getItems().at(0)->getName(), "item");
}

}  // namespace

namespace {

// "MarkedSubImage" names a frame until the simulator's converter ran, and a file of its own
// from then on. The converter's flag is never cleared, so the switch is made in a child
// process of its own.
TEST(WidgetReadersSimulatorTest, MarkedSubImageIsAFileOnlyOnceTheSimulatorConverterRan) {
  const char* xml = R"(<ObjectData><NormalFileData Type="MarkedSubImage" Path="a.png" Plist="sheet.plist"/>
                       </ObjectData>)";
  auto convertedType = [xml]() {
    tinyxml2::XMLDocument document;
    document.Parse(xml);
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(
        studio::ButtonReader::getInstance()->createOptionsWithFlatBuffers(document.RootElement(), &builder));
    const auto* options = flatbuffers::GetRoot<csb::ButtonOptions>(builder.GetBufferPointer());
    return options->normalData()->resourceType();
  };
  const size_t before = sheetsRegistered().size();
  EXPECT_EQ(convertedType(), 1);
  EXPECT_EQ(sheetsRegistered(before), std::vector<std::string>{"sheet.plist"}) << "a frame registers its sheet";
  EXPECT_EXIT(
      {
        studio::FlatBuffersSerialize::getInstance()->setSimulator();
        const size_t registered = sheetsRegistered().size();
        bool file = convertedType() == 0 && sheetsRegistered().size() == registered &&
                    studio::LayoutReader::getInstance()->getResourceType("MarkedSubImage") == 0;
        std::exit(file ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(studio::FlatBuffersSerialize::getInstance()->isSimulator()) << "this process never ran the simulator's converter";
}

}  // namespace
