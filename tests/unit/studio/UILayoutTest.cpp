// 1.x UI layouts: the widget reader base on its roads, the layout reader's versions, folder,
// design sizes and custom classes, the current reader's attach rules, the old reader, and
// malformed files. Fixtures are written by tests/data/studio/ui_layouts.py, every layout as
// JSON and as the same document in binary form.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <tinyxml2.h>

#include "StudioTestHelpers.h"
#include "CSParseBinary_generated.h"
#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "base/Data.h"
#include "base/Director.h"
#include "base/ObjectFactory.h"
#include "editor-support/studio/ActionManagerEx.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/JsonDocument.h"
#include "editor-support/studio/WidgetPropertiesReader0250.h"
#include "editor-support/studio/WidgetPropertiesReader0300.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/LayoutParameter.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Text.h"

using gx::ui::Widget;
using studio::GUIReader;

namespace {

// The parse function of the tests' custom classes: records what it was handed.
class CustomRecorder : public gx::Ref {
 public:
  // Writes the options out as text at once, since the JSON value belongs to the reader's document
  // and may be gone when the test looks. The writer leaves out white space, so an object reads
  // {"k":"v"} and a null value reads null. The widget is a bare pointer, usable only while its
  // tree lives.
  void parse(const std::string& classType, gx::Ref* widget, const rapidjson::Value& options) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    options.Accept(writer);
    calls.push_back({classType, dynamic_cast<Widget*>(widget), buffer.GetString()});
  }
  struct Call {
    std::string classType;
    Widget* widget;
    std::string options;
  };
  // Kept in call order, which the tests rely on. The recorder lives for the whole test, so a loop
  // over several files clears it before each load.
  std::vector<Call> calls;
};

// The member of the root object with that name.
struct MemberFinder {
  studio::CocoLoader* loader;
  // Scans the root's children in order and returns null when no name matches. The node returned
  // belongs to the loader, so it is of use only as long as that loader holds its document.
  studio::stExpCocoNode* operator()(const char* name) const {
    studio::stExpCocoNode* root = loader->GetRootNode();
    studio::stExpCocoNode* members = root->GetChildArray(loader);
    for (int i = 0; i < root->GetChildNum(); ++i) {
      if (std::string(members[i].GetName(loader)) == name) return &members[i];
    }
    return nullptr;
  }
};

using gxtest::createPlainWidget;

class UILayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("studio"), true);
    recorder_ = new CustomRecorder();
    // "Plain" is a plain widget read by the base reader, through the custom-class road.
    GUIReader::getInstance()->registerCustomClass("Plain", &createPlainWidget, recorder_,
                                                  parseselector(CustomRecorder::parse));
  }
  // The recorder is released last, because the reader was registered with it as the object to call
  // parse on.
  void TearDown() override {
    GUIReader::destroyInstance();
    studio::ActionManagerEx::destroyInstance();
    recorder_->release();
  }

  // Loads a layout and keeps its root past the frame.
  Widget* load(const std::string& name) {
    GUIReader* reader = GUIReader::getInstance();
    // Only a ".csb" ending with something before it takes the binary road; every other name goes
    // to the JSON reader.
    const bool binary = name.size() > 4 && name.compare(name.size() - 4, 4, ".csb") == 0;
    Widget* root = binary ? reader->widgetFromBinaryFile(name.c_str()) : reader->widgetFromJsonFile(name.c_str());
    // A null root is passed on as it is, which the tests of malformed files depend on.
    if (root != nullptr) engine_.scene()->addChild(root);
    return root;
  }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
  CustomRecorder* recorder_ = nullptr;
};

// ---------------------------------------------------------------------------
// The two roads give one tree
// ---------------------------------------------------------------------------

std::string layoutParameterOf(Widget* widget) {
  // Turns the parameter into text so that two widgets can be compared, and a difference printed,
  // in one step. Kind, its own fields and the margins left, top, right, bottom go in that order,
  // for example "linear 2 1.000000,2.000000,3.000000,4.000000".
  gx::ui::LayoutParameter* parameter = widget->getLayoutParameter();
  if (parameter == nullptr) return "none";
  const gx::ui::Margin& m = parameter->getMargin();
  std::string text = std::to_string(m.left) + "," + std::to_string(m.top) + "," + std::to_string(m.right) + "," +
                     std::to_string(m.bottom);
  if (auto* linear = dynamic_cast<gx::ui::LinearLayoutParameter*>(parameter)) {
    return "linear " + std::to_string(static_cast<int>(linear->getGravity())) + " " + text;
  }
  if (auto* relative = dynamic_cast<gx::ui::RelativeLayoutParameter*>(parameter)) {
    return "relative " + relative->getRelativeName() + ">" + relative->getRelativeToWidgetName() + " " +
           std::to_string(static_cast<int>(relative->getAlign())) + " " + text;
  }
  return "other";
}

// A plain function pointer, so a row can take a lambda only if it captures nothing. Returning text
// lets properties of unlike types share one table and one comparison, with the name telling which
// one differed.
struct WidgetProperty {
  const char* name;
  std::string (*of)(Widget* widget);
};

// to_string writes six decimals, so values that differ by less than that can come out equal.
std::string vec(const gx::Vec2& v) {
  return std::to_string(v.x) + "," + std::to_string(v.y);
}

// Each row is checked on every pair of widgets that expectSameTree reaches, so a new property
// needs no more than a row here. The class row uses the type's implementation name, which is good
// for comparing within one program but not for expecting a fixed text.
const WidgetProperty kCompared[] = {
    {"class", [](Widget* w) { return std::string(typeid(*w).name()); }},
    {"name", [](Widget* w) { return w->getName(); }},
    {"tag", [](Widget* w) { return std::to_string(w->getTag()); }},
    {"action tag", [](Widget* w) { return std::to_string(w->getActionTag()); }},
    {"position", [](Widget* w) { return vec(w->getPosition()); }},
    {"size", [](Widget* w) { return vec(gx::Vec2(w->getContentSize().width, w->getContentSize().height)); }},
    {"size type", [](Widget* w) { return std::to_string(static_cast<int>(w->getSizeType())); }},
    {"position type", [](Widget* w) { return std::to_string(static_cast<int>(w->getPositionType())); }},
    {"size percent", [](Widget* w) { return vec(w->getSizePercent()); }},
    {"position percent", [](Widget* w) { return vec(w->getPositionPercent()); }},
    {"scale", [](Widget* w) { return vec(gx::Vec2(w->getScaleX(), w->getScaleY())); }},
    {"rotation", [](Widget* w) { return std::to_string(w->getRotation()); }},
    {"visible", [](Widget* w) { return std::to_string(w->isVisible()); }},
    {"touch", [](Widget* w) { return std::to_string(w->isTouchEnabled()); }},
    {"z order", [](Widget* w) { return std::to_string(w->getLocalZOrder()); }},
    {"colour", [](Widget* w) {
       const gx::Color3B& c = w->getColor();
       return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
     }},
    {"opacity", [](Widget* w) { return std::to_string(w->getOpacity()); }},
    {"anchor", [](Widget* w) { return vec(w->getAnchorPoint()); }},
    {"flips", [](Widget* w) { return std::to_string(w->isFlippedX()) + std::to_string(w->isFlippedY()); }},
    {"layout parameter", &layoutParameterOf},
};

// Walks both trees in step, depth first. A fatal check returns from the current call alone, so a
// broken branch is left while its siblings are still compared. The path grows by the JSON child's
// name, such as "root/a", and places each failure.
void expectSameTree(Widget* json, Widget* binary, const std::string& path) {
  ASSERT_NE(json, nullptr) << path;
  ASSERT_NE(binary, nullptr) << path;
  for (const WidgetProperty& property : kCompared) {
    EXPECT_EQ(property.of(json), property.of(binary)) << path << ": " << property.name;
  }
  // Has to be fatal: the loop counts the JSON children and uses the same index on the binary side.
  ASSERT_EQ(json->getChildrenCount(), binary->getChildrenCount()) << path;
  for (ssize_t i = 0; i < json->getChildrenCount(); ++i) {
    // A child that is no widget becomes null in the cast and fails at the checks on entry.
    expectSameTree(dynamic_cast<Widget*>(json->getChildren().at(i)), dynamic_cast<Widget*>(binary->getChildren().at(i)),
                   path + "/" + json->getChildren().at(i)->getName());
  }
}

TEST_F(UILayoutTest, ALayoutGivesTheSameTreeAsJsonAndAsBinary) {
  Widget* json = load("ui/tree.json");
  Widget* binary = load("ui/tree.csb");
  expectSameTree(json, binary, "root");

  // What the file says, on the road both share.
  Widget* a = dynamic_cast<Widget*>(json->getChildByName("a"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->getTag(), 3);
  EXPECT_EQ(a->getActionTag(), 5);
  EXPECT_FALSE(a->isVisible());
  EXPECT_TRUE(a->isTouchEnabled());
  EXPECT_EQ(a->getSizeType(), Widget::SizeType::PERCENT);
  EXPECT_EQ(a->getScaleX(), 2.0f);
  EXPECT_EQ(a->getRotation(), 45.0f);
  EXPECT_EQ(a->getLocalZOrder(), 4);
  EXPECT_EQ(layoutParameterOf(a), "linear 2 1.000000,2.000000,3.000000,4.000000");
  Widget* b = dynamic_cast<Widget*>(json->getChildByName("b"));
  ASSERT_NE(b, nullptr);
  // "r" is the widget's own relative name, "a" the one it is placed against, and 3 its alignment.
  EXPECT_EQ(layoutParameterOf(b), "relative r>a 3 5.000000,6.000000,7.000000,8.000000");
  Widget* c = dynamic_cast<Widget*>(json->getChildByName("c"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(layoutParameterOf(c), "none") << "type 0 gives no parameter";
  EXPECT_EQ(json->getContentSize(), gx::Size(480, 320)) << "a zero-sized root layout takes the design size";
}

// The reader's two roads on one options object, and where the Parts make them differ.
class WidgetReaderRoads : public UILayoutTest {
 protected:
  // Feeds the whole document to the base reader as one widget's options, with no layout reader
  // around it. The widget cannot lean on the document afterwards, as that ends with this function.
  void readJson(Widget* widget, const std::string& name) {
    const std::string text = gx::FileUtils::getInstance()->getStringFromFile("ui/" + name + ".json");
    rapidjson::Document document;
    ASSERT_TRUE(studio::parseJsonDocument(document, text.data(), text.size(), name));
    studio::WidgetReader::getInstance()->setPropsFromJsonDictionary(widget, document);
  }
  void readBinary(Widget* widget, const std::string& name) {
    // Data and loader are members so that a test can still look up nodes in loader_ after this
    // returns, as the resource path test does. Another call replaces both.
    data_ = gx::FileUtils::getInstance()->getDataFromFile(
        gx::FileUtils::getInstance()->fullPathForFilename("ui/" + name + ".csb"));
    ASSERT_TRUE(loader_.ReadCocoBinBuff(reinterpret_cast<const char*>(data_.getBytes()), data_.getSize()));
    studio::WidgetReader::getInstance()->setPropsFromBinary(widget, &loader_, loader_.GetRootNode());
  }
  gx::Data data_;
  studio::CocoLoader loader_;
};

TEST_F(WidgetReaderRoads, JsonWithoutScaleGivesOneWhileBinaryLeavesIt) {
  Widget* json = Widget::create();
  // Starting at 2 tells the two outcomes apart: a reader that writes a default leaves 1, one that
  // skips the missing key leaves 2.
  json->setScale(2.0f);
  readJson(json, "options_noscale");
  EXPECT_EQ(json->getScaleX(), 1.0f);
  EXPECT_EQ(json->getScaleY(), 1.0f);
  Widget* binary = Widget::create();
  binary->setScale(2.0f);
  readBinary(binary, "options_noscale");
  EXPECT_EQ(binary->getScaleX(), 2.0f);
  EXPECT_EQ(binary->getScaleY(), 2.0f);
  // The size comes from the same options and shows they were read, so the scale left at 2 is not
  // the trace of a failed load.
  EXPECT_EQ(binary->getContentSize(), gx::Size(5, 6));
}

TEST_F(WidgetReaderRoads, ABinaryBooleanIsTrueOnlyAsOne) {
  Widget* widget = Widget::create();
  readBinary(widget, "options_texttrue");
  // A new widget is visible and takes no touches, so both values here were written by the reader
  // and are not leftovers.
  EXPECT_FALSE(widget->isVisible()) << "\"true\" reads as false";
  EXPECT_TRUE(widget->isTouchEnabled()) << "\"1\" reads as true";
}

TEST_F(WidgetReaderRoads, BinarySizeCarriesOverToTheSameReadersNextWidget) {
  Widget* first = Widget::create();
  // The binary road collects size and percent in the shared reader object. This first document
  // leaves 100 x 50 and 0.5, 0.25 there, and the next one, which names no size, picks them up.
  // Reading order therefore matters on this road.
  readBinary(first, "options_sized");
  studio::CocoLoader second;
  gx::Data bytes = gx::FileUtils::getInstance()->getDataFromFile(
      gx::FileUtils::getInstance()->fullPathForFilename("ui/options_unsized.csb"));
  ASSERT_TRUE(second.ReadCocoBinBuff(reinterpret_cast<const char*>(bytes.getBytes()), bytes.getSize()));
  Widget* binary = Widget::create();
  binary->ignoreContentAdaptWithSize(false);  // the binary road sizes only a widget that does not ignore it
  studio::WidgetReader::getInstance()->setPropsFromBinary(binary, &second, second.GetRootNode());
  EXPECT_EQ(binary->getContentSize(), gx::Size(100, 50));
  EXPECT_EQ(binary->getSizePercent(), gx::Vec2(0.5f, 0.25f));
  // The name is the second document's own, so its options were applied although the size was
  // inherited.
  EXPECT_EQ(binary->getName(), "second");

  Widget* json = Widget::create();
  readJson(json, "options_sized");
  // The same pair through JSON: the second widget keeps a size of zero, although the same reader
  // object has just handled the sized document.
  Widget* jsonSecond = Widget::create();
  readJson(jsonSecond, "options_unsized");
  EXPECT_EQ(jsonSecond->getContentSize(), gx::Size(0, 0)) << "JSON has no scratch values";
}

TEST_F(WidgetReaderRoads, EmptyNamesAndUntypedLayoutParameters) {
  Widget* named = Widget::create();
  readBinary(named, "options_emptyname");
  EXPECT_EQ(named->getName(), "default");
  Widget* jsonNamed = Widget::create();
  readJson(jsonNamed, "options_noscale");
  EXPECT_EQ(jsonNamed->getName(), "n");

  Widget* binary = Widget::create();
  studio::CocoLoader loader;
  gx::Data bytes = gx::FileUtils::getInstance()->getDataFromFile(
      gx::FileUtils::getInstance()->fullPathForFilename("ui/options_layoutnotype.csb"));
  ASSERT_TRUE(loader.ReadCocoBinBuff(reinterpret_cast<const char*>(bytes.getBytes()), bytes.getSize()));
  studio::WidgetReader::getInstance()->setPropsFromBinary(binary, &loader, loader.GetRootNode());
  EXPECT_EQ(binary->getLayoutParameter(), nullptr) << "a block without \"type\" gives no parameter";
}

TEST_F(WidgetReaderRoads, ResourcePathsResolveAgainstTheLayoutFolder) {
  // A load would set this folder from the layout's path. No layout is loaded here, so it is set by
  // hand before the paths are resolved.
  GUIReader::getInstance()->setFilePath("ui/");
  const std::string text = gx::FileUtils::getInstance()->getStringFromFile("ui/options_resource.json");
  rapidjson::Document document;
  ASSERT_TRUE(studio::parseJsonDocument(document, text.data(), text.size(), "options_resource"));
  // The widget is of no interest; the call fills loader_, which the finder and the binary lookups
  // below use.
  readBinary(Widget::create(), "options_resource");
  studio::WidgetReader* reader = studio::WidgetReader::getInstance();
  MemberFinder find{&loader_};

  struct Row {
    const char* member;
    int type;
    std::string json;
    std::string binary;
  };
  // Type 0 is a file beside the layout and gets the folder in front, "ui/" + "img.png"; type 1 is
  // a name returned as it stands; type 2 yields an empty path.
  const Row rows[] = {
      {"fileData", 0, "ui/img.png", "ui/img.png"},
      {"fileData", 1, "img.png", "img.png"},
      {"fileData", 2, "", ""},
      {"shortData", 0, "ui/a/", ""},  // the binary form takes no name under three characters
      {"frameData", 1, "cell.png", "cell.png"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(reader->getResourcePath(document[row.member], "path", row.type), row.json) << row.member << row.type;
    EXPECT_EQ(reader->getResourcePath(&loader_, find(row.member), row.type), row.binary) << row.member << row.type;
  }
  EXPECT_EQ(studio::WidgetReader::getResourceType(&loader_, find("frameData")), 1);
  EXPECT_EQ(studio::WidgetReader::getResourceType(&loader_, find("fileData")), 0);
}

// ---------------------------------------------------------------------------
// The layout reader
// ---------------------------------------------------------------------------

TEST_F(UILayoutTest, VersionTextsGiveTheirIntegers) {
  const struct {
    const char* text;
    int version;
  } rows[] = {
      {"0.2.5.0", 250},   {"0.2.4.9", 249},  {"1.2.0.0", 1200}, {"0.10.0.0", 1000},
      {"1.0", 0},         {"", 0},           {"12.3456", 361084},  // parts without a "." take the rest
      {"1.2.3..", 1230},  {"1.......", 1000},                      // empty remainders are safe
      {"9999999", INT_MAX},                                         // saturates
  };
  for (const auto& row : rows) EXPECT_EQ(GUIReader::getInstance()->getVersionInteger(row.text), row.version) << row.text;
}

TEST_F(UILayoutTest, TheVersionPicksTheReader) {
  // A "DragPanel" root is known to the old reader alone.
  EXPECT_EQ(load("ui/v250.json"), nullptr) << "0.2.5.0 is read by the current reader";
  // 249 and 250 mark the border between the readers, and version 0, from "1.0" or from no version
  // at all, falls on the old side.
  EXPECT_NE(dynamic_cast<gx::ui::ScrollView*>(load("ui/v249.json")), nullptr) << "0.2.4.9: the old reader";
  EXPECT_NE(dynamic_cast<gx::ui::ScrollView*>(load("ui/v10.json")), nullptr) << "1.0 is version 0: the old reader";
  EXPECT_NE(dynamic_cast<gx::ui::ScrollView*>(load("ui/nover.json")), nullptr) << "no version: the old reader";
  EXPECT_EQ(load("ui/nover.csb"), nullptr) << "a binary layout without a version";
}

TEST_F(UILayoutTest, LoadingSetsTheFolderAndStoresTheDesignSize) {
  ASSERT_NE(load("ui/main.json"), nullptr);
  EXPECT_EQ(GUIReader::getInstance()->getFilePath(), "ui/");
  // With the folder itself on the search path, the file is found by its bare name, which leaves
  // the reader's folder empty.
  gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("studio/ui"), true);
  Widget* root = load("a.json");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(GUIReader::getInstance()->getFilePath(), "");
  EXPECT_EQ(GUIReader::getInstance()->getFileDesignSize("a.json"), gx::Size(480, 320));
  EXPECT_EQ(root->getContentSize(), gx::Size(480, 320));
  // A file without a design size records the window's.
  EXPECT_EQ(GUIReader::getInstance()->getFileDesignSize("ui/main.json"), engine_.director()->getWinSize());
}

TEST_F(UILayoutTest, ChildrenAttachByTheKindOfTheirParent) {
  auto* pageView = gx::ui::PageView::create();
  auto* page = gx::ui::Layout::create();
  studio::WidgetPropertiesReader0300::attachChild(pageView, page);
  studio::WidgetPropertiesReader0300::attachChild(pageView, Widget::create());
  EXPECT_EQ(pageView->getPages().size(), 1) << "a page view takes layouts as pages, nothing else";
  EXPECT_EQ(pageView->getPages().at(0), page);

  auto* listView = gx::ui::ListView::create();
  studio::WidgetPropertiesReader0300::attachChild(listView, Widget::create());
  EXPECT_EQ(listView->getItems().size(), 1);

  auto* layout = gx::ui::Layout::create();
  auto* placed = Widget::create();
  placed->setPosition(gx::Vec2(3, 4));
  studio::WidgetPropertiesReader0300::attachChild(layout, placed);
  EXPECT_EQ(placed->getParent(), layout);
  EXPECT_EQ(placed->getPosition(), gx::Vec2(3, 4)) << "a layout places its children itself";

  auto* button = gx::ui::Button::create();
  // Without this the button would take its size from its own content, and the 40 x 20 that the
  // point sums below build on would not hold.
  button->ignoreContentAdaptWithSize(false);
  button->setContentSize(gx::Size(40, 20));
  button->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
  auto* child = Widget::create();
  child->setPositionType(Widget::PositionType::PERCENT);
  child->setPositionPercent(gx::Vec2(0.5f, 0.5f));
  studio::WidgetPropertiesReader0300::attachChild(button, child);
  EXPECT_EQ(child->getPositionPercent(), gx::Vec2(1, 1));
  auto* absolute = Widget::create();
  absolute->setPosition(gx::Vec2(1, 2));
  studio::WidgetPropertiesReader0300::attachChild(button, absolute);
  // The parent's anchor in points is 0.5 * 40 = 20 and 0.5 * 20 = 10, so (1, 2) becomes (21, 12).
  // The percent child above gets the bare anchor instead: 0.5 + 0.5 = 1.
  EXPECT_EQ(absolute->getPosition(), gx::Vec2(21, 12)) << "grows by the anchor in points";
}

TEST_F(UILayoutTest, CustomClassesGetTheirBaseReaderAndTheirParseFunction) {
  auto* other = new CustomRecorder();
  GUIReader::getInstance()->registerCustomClass("MyCustom", &createPlainWidget, recorder_,
                                                parseselector(CustomRecorder::parse));
  for (const char* file : {"ui/custom.json", "ui/custom.csb"}) {
    // Each load makes two calls, parent before child; without clearing, the second file would find
    // four.
    recorder_->calls.clear();
    Widget* root = load(file);
    ASSERT_NE(root, nullptr) << file;
    Widget* mine = dynamic_cast<Widget*>(root->getChildByName("mine"));
    ASSERT_NE(mine, nullptr) << file;
    EXPECT_EQ(mine->getTag(), 11) << file << ": the base reader applied the options";
    EXPECT_EQ(mine->getPosition(), gx::Vec2(8, 9)) << file << ": placed by the plain parent's anchor";
    ASSERT_EQ(recorder_->calls.size(), 2u) << file;
    EXPECT_EQ(recorder_->calls[0].classType, "Plain");
    EXPECT_EQ(recorder_->calls[0].options, "null") << "no customProperty is handed over as null";
    EXPECT_EQ(recorder_->calls[1].classType, "MyCustom");
    EXPECT_EQ(recorder_->calls[1].widget, mine);
    EXPECT_EQ(recorder_->calls[1].options, "{\"k\":\"v\"}");
  }
  // A second registration replaces the reader object and parse function, not the creator.
  GUIReader::getInstance()->registerCustomClass("MyCustom", [] { return static_cast<gx::Ref*>(nullptr); }, other,
                                                parseselector(CustomRecorder::parse));
  // The new creator returns null, so "mine" would be missing had it taken the first one's place.
  recorder_->calls.clear();
  Widget* root = load("ui/custom.json");
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->getChildByName("mine"), nullptr) << "the factory kept the first creator";
  // The root's "Plain" call still goes to recorder_, while the "MyCustom" call now goes to the
  // other recorder.
  EXPECT_EQ(recorder_->calls.size(), 1u);
  EXPECT_EQ(other->calls.size(), 1u);
  other->release();
}

// ---------------------------------------------------------------------------
// The old reader
// ---------------------------------------------------------------------------

TEST_F(UILayoutTest, OldLayoutsReadTheirFixedClasses) {
  Widget* root = load("ui/old.json");
  ASSERT_NE(root, nullptr);
  auto* panel = dynamic_cast<gx::ui::Layout*>(root);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isClippingEnabled()) << "a Panel clips by \"clipAble\"";
  auto* scroll = dynamic_cast<gx::ui::ScrollView*>(root->getChildByName("scroll"));
  ASSERT_NE(scroll, nullptr);
  EXPECT_TRUE(scroll->isClippingEnabled()) << "a ScrollView ignores \"clipAble\"";
  EXPECT_EQ(scroll->getInnerContainerSize(), gx::Size(200, 300));
  EXPECT_NE(dynamic_cast<gx::ui::ScrollView*>(root->getChildByName("drag")), nullptr) << "DragPanel";
  // A child of an unknown class is left out and its siblings are still built; an unknown root,
  // tested further down, gives no tree at all.
  EXPECT_EQ(root->getChildByName("unknown"), nullptr);

  auto* merged = dynamic_cast<gx::ui::Button*>(root->getChildByName("merged"));
  ASSERT_NE(merged, nullptr);
  gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("green_cell.png");
  ASSERT_NE(frame, nullptr) << "the layout's sprite sheet was loaded from its folder";
  EXPECT_EQ(merged->getNormalTextureSize(), frame->getOriginalSize()) << "useMergedTexture: a sprite frame";

  auto* partial = dynamic_cast<gx::ui::TextAtlas*>(root->getChildByName("partial"));
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(partial->getString(), "") << "an atlas missing a key gets no atlas properties";
}

TEST_F(UILayoutTest, OldAtlasItemsAreDividedByTheContentScale) {
  // Set before the load, because the old reader divides the item size while it reads: 32 / 2 = 16.
  engine_.director()->setContentScaleFactor(2.0f);
  Widget* root = load("ui/old.json");
  ASSERT_NE(root, nullptr);
  auto* atlas = dynamic_cast<gx::ui::TextAtlas*>(root->getChildByName("atlas"));
  ASSERT_NE(atlas, nullptr);
  auto* expected = gx::ui::TextAtlas::create("12", "ui/digits.png", 16, 16, "0");
  auto* undivided = gx::ui::TextAtlas::create("12", "ui/digits.png", 32, 32, "0");
  EXPECT_EQ(atlas->getString(), "12");
  EXPECT_EQ(atlas->getVirtualRendererSize(), expected->getVirtualRendererSize()) << "item width 32 at scale 2 is 16";
  // Guards the check above: were the rendered size the same for any item width, that one would
  // pass without proving the division.
  EXPECT_NE(atlas->getVirtualRendererSize(), undivided->getVirtualRendererSize());
  engine_.director()->setContentScaleFactor(1.0f);
}

TEST_F(UILayoutTest, AnOldTreeWithoutAKnownClassGivesNothing) {
  rapidjson::Document document;
  // The root's class is unknown and the child's is known. The child is not moved up into the
  // root's place; the whole tree is given up.
  document.Parse(R"({"widgetTree": {"classname": "Nothing", "children": [{"classname": "Panel"}]}})");
  studio::WidgetPropertiesReader0250 reader;
  EXPECT_EQ(reader.createWidget(document, "", "x.json"), nullptr);
}

// ---------------------------------------------------------------------------
// Malformed layouts
// ---------------------------------------------------------------------------

TEST_F(UILayoutTest, MalformedLayoutsGiveNothingOnBothRoads) {
  std::vector<std::string> files = {"ui/bad/not_json.json", "ui/bad/too_deep.json", "ui/bad/too_deep.csb",
                                    "ui/bad/tree_not_object.json", "ui/bad/tree_not_object.csb", "ui/missing.json",
                                    "ui/missing.csb"};
  // Truncated files are found by their prefix, so the fixture script can add more without a change
  // here. The iterator throws if the folder is missing.
  for (const auto& entry : std::filesystem::directory_iterator(gxtest::dataPath("studio/ui/bad"))) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("truncated_", 0) == 0) files.push_back("ui/bad/" + name);
  }
  // Seven names are fixed, so this asks for at least five truncated files and keeps an empty scan
  // from passing unnoticed.
  ASSERT_GE(files.size(), 12u);
  for (const std::string& file : files) EXPECT_EQ(load(file), nullptr) << file;
  // Wrong kinds where objects are expected: the root's class is no string, so no widget.
  EXPECT_EQ(load("ui/bad/wrong_kinds.json"), nullptr);
  EXPECT_EQ(load("ui/bad/wrong_kinds.csb"), nullptr);
  // An animation section of the wrong shapes reads as defaults.
  for (const char* file : {"ui/bad/wrong_animation.json", "ui/bad/wrong_animation.csb"}) {
    ASSERT_NE(load(file), nullptr) << file;
    // Frames with the root in the scene give anything set up from the odd animation data a chance
    // to run, where a bad value would show.
    for (int frame = 0; frame < 3; ++frame) engine_.drawFrame();
  }
}

// A widget tree nested `depth` levels below its root, built in memory (a file this deep is
// refused by the parse before the reader sees it).
void nest(rapidjson::Value& node, int depth, rapidjson::Document::AllocatorType& allocator) {
  // The depth counts levels below this node: 0 is a lone panel, 2 is a panel in a panel in a
  // panel, three widgets in all. One allocator serves every level, because the values are moved
  // into their parents and not copied.
  node.SetObject();
  node.AddMember("classname", "Panel", allocator);
  if (depth == 0) return;
  rapidjson::Value children(rapidjson::kArrayType);
  rapidjson::Value child;
  nest(child, depth - 1, allocator);
  children.PushBack(child, allocator);
  node.AddMember("children", children, allocator);
}

TEST_F(UILayoutTest, TreesNestedPastTheCapAreRefused) {
  // A depth of n makes n + 1 levels, so kMaxWidgetDepth - 1 fills the cap exactly and
  // kMaxWidgetDepth is one level too many. Both readers are held to the same border.
  for (const auto& [depth, accepted] : {std::pair{GUIReader::kMaxWidgetDepth - 1, true},
                                        std::pair{GUIReader::kMaxWidgetDepth, false}}) {
    rapidjson::Document document(rapidjson::kObjectType);
    rapidjson::Value tree;
    nest(tree, depth, document.GetAllocator());
    document.AddMember("widgetTree", tree, document.GetAllocator());
    studio::WidgetPropertiesReader0300 current;
    studio::WidgetPropertiesReader0250 old;
    EXPECT_EQ(current.createWidget(document, "", "deep.json") != nullptr, accepted) << depth;
    EXPECT_EQ(old.createWidget(document, "", "deep.json") != nullptr, accepted) << depth;
  }
}

// ---------------------------------------------------------------------------
// The .csb road of a plain widget
// ---------------------------------------------------------------------------

TEST_F(UILayoutTest, TheXmlSourceBuildsAWidgetWithItsCallbacks) {
  tinyxml2::XMLDocument xml;
  // The values probe edges: "true" in lower case, an alpha above 255, and a Size placed after
  // Children, where it is not read.
  ASSERT_EQ(xml.Parse(R"(<AbstractNodeData Name="w" ActionTag="9" Tag="4" VisibleForFrame="true"
      CallBackType="Click" CallBackName="onTap" HorizontalEdge="BothEdge" Alpha="300">
      <Position X="5" Y="6" /><AnchorPoint ScaleX="0.5" ScaleY="1" /><CColor A="255" R="1" G="2" B="3" />
      <Children /><Size X="30" Y="40" /></AbstractNodeData>)"),
            tinyxml2::XML_SUCCESS);
  flatbuffers::FlatBufferBuilder builder;
  studio::WidgetReader* reader = studio::WidgetReader::getInstance();
  // Options go from XML into a flat buffer and from there into a widget. The finished buffer
  // belongs to the builder, so the builder has to live until the widget has been made.
  builder.Finish(reader->createOptionsWithFlatBuffers(xml.RootElement(), &builder));
  const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
  auto* widget = dynamic_cast<Widget*>(reader->createNodeWithFlatBuffers(table));
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->getName(), "w");
  EXPECT_EQ(widget->getActionTag(), 9);
  EXPECT_EQ(widget->getTag(), 4);
  EXPECT_FALSE(widget->isVisible()) << "only \"True\" is true";
  EXPECT_EQ(widget->getCallbackType(), "Click");
  EXPECT_EQ(widget->getCallbackName(), "onTap");
  EXPECT_EQ(widget->getPosition(), gx::Vec2(5, 6));
  EXPECT_EQ(widget->getAnchorPoint(), gx::Vec2(0.5f, 1));
  EXPECT_EQ(widget->getColor(), gx::Color3B(1, 2, 3));
  EXPECT_EQ(widget->getOpacity(), 44) << "the low 8 bits of 300";
  EXPECT_EQ(widget->getContentSize(), gx::Size(0, 0)) << "a Size after Children is not read";
  EXPECT_TRUE(widget->isLayoutComponentEnabled());

  // A table without the visible and alpha fields: a visible widget at full opacity.
  flatbuffers::FlatBufferBuilder bare;
  // No field is given, so the values checked below are what the reader falls back on.
  bare.Finish(studio::csb::CreateWidgetOptions(bare));
  auto* plain = dynamic_cast<Widget*>(
      reader->createNodeWithFlatBuffers(flatbuffers::GetRoot<flatbuffers::Table>(bare.GetBufferPointer())));
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->isVisible());
  EXPECT_EQ(plain->getOpacity(), 255);
  EXPECT_EQ(plain->getName(), "");
}

}  // namespace
