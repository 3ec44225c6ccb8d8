// The .csb road: files written by tests/data/studio/csb.py (from the engine's own schema) and
// two buffers assembled byte by byte, loaded through CSLoader into node trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "StudioTestHelpers.h"
#include "CSParseBinary_generated.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "base/ObjectFactory.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "editor-support/studio/loader/NodeReader.h"
#include "editor-support/studio/timeline/ActionTimelineData.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "ui/Layout.h"
#include "ui/LayoutComponent.h"
#include "ui/ListView.h"
#include "ui/PageView.h"

using gx::CSLoader;
using gx::Node;

namespace {

// Loads .csb files through CSLoader and checks the node trees, the raw FlatBuffers fields and the
// log messages that result. The fixture starts an engine, makes the studio data folder searchable
// and adds loaded nodes to its scene, while the loader is destroyed after each test. Most tests
// find nodes by name and compare their properties; others push the loader to its limits with
// corrupt, deeply nested or self-embedding files. The last tests register their own readers with
// the object factory before loading, so that the files can create handler roots, widgets and
// containers.
int actionTagOf(Node* node) {
  auto* data = dynamic_cast<studio::timeline::ActionTimelineData*>(node->getUserObject());
  return data != nullptr ? data->getActionTag() : -1;
}

using gxtest::childNames;

// Gives a test a running engine, bare file names such as "scene.csb", and a loader that carries
// nothing over from the test before.
class CSLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs on an
    // engine that did not start.
    ASSERT_TRUE(engine_.ok());
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("studio"), true);
  }
  // TearDown runs before the fixture's members are destroyed, so the loader goes away while the
  // engine still exists.
  void TearDown() override { CSLoader::destroyInstance(); }

  // Null is passed through unchanged, which lets tests of failing files use this helper too.
  // Several loads in one test become siblings in the same scene.
  Node* load(const std::string& name) {
    Node* node = CSLoader::createNode(name);
    if (node != nullptr) engine_.scene()->addChild(node);  // held past the frame
    return node;
  }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(CSLoaderTest, TheSceneLoadsIntoTheTreeItsOptionsDescribe) {
  Node* root = load("scene.csb");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getName(), "root");
  EXPECT_EQ(root->getContentSize(), gx::Size(240, 160));
  // The list is compared in order, so it checks the order of the children as well as which ones
  // were built.
  EXPECT_EQ(childNames(root), (std::vector<std::string>{"fileSprite", "frameSprite", "missing", "under", "over",
                                                        "single", "project"}))
      << "the node of an unknown class is left out with its child, its siblings load";
  EXPECT_EQ(CSLoader::getInstance()->getRootNode(), nullptr) << "createNode forgets the handler";

  auto* fileSprite = dynamic_cast<gx::Sprite*>(root->getChildByName("fileSprite"));
  ASSERT_NE(fileSprite, nullptr);
  EXPECT_EQ(fileSprite->getPosition(), gx::Vec2(40, 40));
  EXPECT_EQ(fileSprite->getTag(), 11);
  // The action tag 101 is stored apart from the ordinary tag 11. A node without timeline data
  // would give -1 here.
  EXPECT_EQ(actionTagOf(fileSprite), 101);
  EXPECT_EQ(fileSprite->getAnchorPoint(), gx::Vec2(0.5f, 0.5f)) << "a sprite keeps its own anchor";
  EXPECT_EQ(fileSprite->getContentSize(), gx::Size(20, 20));
  // A sprite whose image is not found gets a label as its child, so having no children is evidence
  // that the image was found.
  EXPECT_TRUE(fileSprite->getChildren().empty()) << "a found image gets no label";

  auto* frameSprite = dynamic_cast<gx::Sprite*>(root->getChildByName("frameSprite"));
  ASSERT_NE(frameSprite, nullptr);
  // Sharing a texture with the cached frame shows that the sprite was cut from the sheet and not
  // read from an image file of its own.
  EXPECT_EQ(frameSprite->getSpriteFrame()->getTexture(),
            gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("green_cell.png")->getTexture())
      << "the file's sheet was loaded before the tree";
  EXPECT_EQ(actionTagOf(frameSprite), 102);

  // The sprite is kept although its image does not exist, and its single child is a label made of
  // the path followed by " missed".
  Node* missing = root->getChildByName("missing");
  ASSERT_EQ(missing->getChildren().size(), 1u);
  auto* label = dynamic_cast<gx::Label*>(missing->getChildren().at(0));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getString(), "nowhere.png missed");

  EXPECT_EQ(root->getChildByName("over")->getOpacity(), 128) << "the colour struct's alpha is the sprite's opacity";
  EXPECT_EQ(root->getChildByName("under")->getOpacity(), 255);

  Node* single = root->getChildByName("single");
  EXPECT_EQ(single->getTag(), 5);
  Node* rotated = single->getChildByName("rotated");
  ASSERT_NE(rotated, nullptr);
  // A plain rotation of 30 degrees shows up as the same skew on both axes.
  EXPECT_EQ(rotated->getRotationSkewX(), 30.0f);
  EXPECT_EQ(rotated->getRotationSkewY(), 30.0f);

  Node* project = root->getChildByName("project");
  EXPECT_EQ(project->getPosition(), gx::Vec2(200, 120)) << "the embedding options replace the embedded root's";
  EXPECT_EQ(project->getTag(), 9);
  EXPECT_EQ(childNames(project), std::vector<std::string>{"innerSprite"});
}

// A value equal to the format's default is not passed to its setter, so the node keeps what its
// own class starts with. For an anchor of (0.5, 0.5) this gives (0, 0) on a plain node and (0.5,
// 0.5) on a sprite.
TEST_F(CSLoaderTest, CommonOptionsSkipTheSettersOfTheirDefaults) {
  Node* root = load("props.csb");
  ASSERT_NE(root, nullptr);
  // The lambda returns a Node*, so it cannot use ASSERT_NE, which expands to a return without a
  // value. EXPECT_NE reports the missing name instead.
  auto child = [&](const char* name) {
    Node* node = root->getChildByName(name);
    EXPECT_NE(node, nullptr) << name;
    return node;
  };
  EXPECT_EQ(child("centredAnchor")->getAnchorPoint(), gx::Vec2::ZERO) << "(0.5, 0.5) leaves a plain node's (0, 0)";
  EXPECT_EQ(child("ownAnchor")->getAnchorPoint(), gx::Vec2(0.5f, 0.6f));
  EXPECT_EQ(child("scaleY")->getScaleX(), 1.0f);
  EXPECT_EQ(child("scaleY")->getScaleY(), 2.0f);
  EXPECT_EQ(child("noSkew")->getRotationSkewX(), 0.0f);
  EXPECT_FALSE(child("hidden")->isVisible());
  EXPECT_TRUE(child("bare")->isVisible());
  EXPECT_EQ(child("faded")->getOpacity(), 100) << "a plain node takes the alpha field";
  EXPECT_EQ(child("faded")->getColor(), gx::Color3B(10, 20, 30));
  EXPECT_EQ(child("ordered")->getLocalZOrder(), 3);
  EXPECT_EQ(child("ordered")->getContentSize(), gx::Size(30, 40));
  EXPECT_TRUE(child("bare")->isCascadeColorEnabled());
  EXPECT_TRUE(child("bare")->isCascadeOpacityEnabled());
  // Zero differs from the -1 that actionTagOf gives for a node without data, so even a node with
  // no options of note has its timeline data attached.
  EXPECT_EQ(actionTagOf(child("bare")), 0);

  // A node without a layout table gets no component at all, in contrast to plainLayout below.
  EXPECT_EQ(child("bare")->getComponent(gx::ui::LayoutComponent::kComponentName), nullptr);
  EXPECT_NE(child("plainLayout")->getComponent(gx::ui::LayoutComponent::kComponentName), nullptr)
      << "a layout table gives a component even when every value is the default";
  auto* layout =
      dynamic_cast<gx::ui::LayoutComponent*>(child("laidOut")->getComponent(gx::ui::LayoutComponent::kComponentName));
  ASSERT_NE(layout, nullptr);
  // The edge strings do not match the enumerator names. CENTER comes from "BothEdge", while
  // "Center", which looks like it, is not recognised and falls back to NONE.
  EXPECT_EQ(layout->getHorizontalEdge(), gx::ui::LayoutComponent::HorizontalEdge::CENTER) << "\"BothEdge\"";
  EXPECT_EQ(layout->getVerticalEdge(), gx::ui::LayoutComponent::VerticalEdge::NONE) << "\"Center\" is no edge";
  EXPECT_EQ(layout->getPositionPercentX(), 0.25f);
  EXPECT_EQ(layout->getLeftMargin(), 4.0f);
  EXPECT_EQ(layout->getBottomMargin(), 6.0f);

  auto* centred = dynamic_cast<gx::Sprite*>(child("spriteCentred"));
  ASSERT_NE(centred, nullptr);
  EXPECT_EQ(centred->getAnchorPoint(), gx::Vec2(0.5f, 0.5f));
  EXPECT_TRUE(centred->isFlippedX());
  EXPECT_FALSE(centred->isFlippedY());

  Node* noFile = child("spriteNoFile");
  ASSERT_EQ(noFile->getChildren().size(), 1u) << "an absent resource is an empty path of type 0";
  // The label text is the path plus " missed", so an empty path leaves just the leading space and
  // the word.
  EXPECT_EQ(dynamic_cast<gx::Label*>(noFile->getChildren().at(0))->getString(), " missed");
  // The remaining options are still applied to a sprite that has no image.
  EXPECT_EQ(noFile->getOpacity(), 200);

  EXPECT_NE(dynamic_cast<gx::Sprite*>(child("customSprite")), nullptr) << "customClassName picks the reader";
  struct LabelCase {
    const char* sprite;
    const char* label;
  };
  // The two failures read differently. When the sheet itself is missing the label names it, but a
  // frame absent from its sheet leaves the path empty.
  const LabelCase labels[] = {{"frameNotInSheet", " missed"}, {"sheetMissing", "nosheet.plist missed"}};
  for (const LabelCase& c : labels) {
    Node* sprite = child(c.sprite);
    ASSERT_EQ(sprite->getChildrenCount(), 1) << c.sprite;
    EXPECT_EQ(dynamic_cast<gx::Label*>(sprite->getChildren().at(0))->getString(), c.label);
  }
  // Fifteen is the number of different names looked up above. A node added to props.csb changes
  // this count.
  EXPECT_EQ(root->getChildrenCount(), 15) << "the sprite whose options are no SpriteOptions is left out";
}

// The same checks run over two files that should mean the same, one assembled by hand and one made
// by the builder. Agreement shows that fields are read where the format puts them, and not merely
// where the builder happens to write them.
TEST_F(CSLoaderTest, HandAssembledBuffersReadFieldForFieldAsWritten) {
  gx::Data hand = gx::FileUtils::getInstance()->getDataFromFile("hand_node.csb");
  gx::Data built = gx::FileUtils::getInstance()->getDataFromFile("built_node.csb");
  ASSERT_FALSE(hand.isNull());
  ASSERT_FALSE(built.isNull());
  for (const gx::Data* data : {&hand, &built}) {
    // The buffer is verified before any accessor is used, because the accessors follow offsets in
    // the data without checking bounds.
    flatbuffers::Verifier verifier(data->getBytes(), static_cast<size_t>(data->getSize()));
    ASSERT_TRUE(studio::csb::VerifyCSParseBinaryBuffer(verifier));
    const auto* tree = studio::csb::GetCSParseBinary(data->getBytes())->nodeTree();
    EXPECT_EQ(tree->classname()->str(), "Node");
    // The cast checks nothing by itself; the class name "Node" tells which table type to expect.
    // Verify then walks the table as that type before its fields are read.
    const auto* options = reinterpret_cast<const studio::csb::WidgetOptions*>(tree->options()->data());
    ASSERT_TRUE(options->Verify(verifier));
    EXPECT_EQ(options->name()->str(), "hand");
    EXPECT_EQ(options->tag(), 7);
    EXPECT_EQ(options->position()->x(), 3.0f);
    EXPECT_EQ(options->position()->y(), 4.0f);
    EXPECT_EQ(options->color()->a(), 128);
    EXPECT_EQ(options->color()->r(), 255);
    EXPECT_EQ(options->color()->g(), 0);
    EXPECT_EQ(options->color()->b(), 0);
    EXPECT_EQ(options->alpha(), 255) << "an absent scalar reads its default";
    EXPECT_TRUE(options->visible());
    // An absent struct reads as null, unlike an absent scalar, which reads as its default. Code
    // that uses scale() therefore has to test the pointer first.
    EXPECT_EQ(options->scale(), nullptr);
  }
  for (const char* name : {"hand_node.csb", "built_node.csb"}) {
    Node* node = load(name);
    ASSERT_NE(node, nullptr) << name;
    EXPECT_EQ(node->getName(), "hand");
    EXPECT_EQ(node->getPosition(), gx::Vec2(3, 4));
    EXPECT_EQ(node->getColor(), gx::Color3B(255, 0, 0));
    // The struct holds 128 but the alpha field is absent and reads 255, and a plain node takes the
    // latter. A sprite does the reverse, as "over" in scene.csb shows.
    EXPECT_EQ(node->getOpacity(), 255) << "a plain node leaves the colour struct's alpha alone";
  }
  Node* sprite = load("hand_sprite.csb");
  ASSERT_NE(dynamic_cast<gx::Sprite*>(sprite), nullptr);
  // Having no label child and a size of 20 x 20 together show that the picture was really loaded.
  EXPECT_TRUE(sprite->getChildren().empty()) << "a ResourceData without resourceType is a file: red.png";
  EXPECT_EQ(sprite->getContentSize(), gx::Size(20, 20));
}

TEST_F(CSLoaderTest, CorruptFilesLoadAsNothingAndAreNamedOnce) {
  // The folder is listed at run time, so a corrupt file placed in it is tested without a change
  // here.
  for (const auto& entry : std::filesystem::directory_iterator(gxtest::dataPath("studio/corrupt"))) {
    const std::string path = entry.path().string();
    // A fresh capture for each file keeps messages about one file out of the count for the next.
    gxtest::LogCapture log;
    EXPECT_EQ(CSLoader::createNode(path), nullptr) << path;
    if (entry.file_size() == 0) continue;  // nothing to verify: no message either
    int mentions = 0;
    // The comparison adds 1 for a line that names the path and 0 otherwise, so this counts lines
    // and not occurrences. The test wants exactly one: a failure may be neither silent nor
    // reported again further up.
    for (const std::string& line : log.lines()) mentions += line.find(path) != std::string::npos;
    EXPECT_EQ(mentions, 1) << path;
  }
}

// A node at level L below the root has its options table at depth L + 4 (the root table, the
// node trees above it, Options, the options table): 60 levels fit the verifier's 64, and 61
// (corrupt/nesting_past_cap.csb) do not.
TEST_F(CSLoaderTest, TablesNestSixtyLevelsBelowTheRootButNotSixtyOne) {
  Node* node = load("deep_ok.csb");
  ASSERT_NE(node, nullptr);
  int depth = 0;
  // This counts steps down and not nodes, so 61 nodes in a chain give 60. The deepest options
  // table then sits at 60 + 4 = 64, just within the limit.
  for (; !node->getChildren().empty(); node = node->getChildren().at(0)) ++depth;
  EXPECT_EQ(depth, 60);
}

TEST_F(CSLoaderTest, EmbeddedFilesStopAtCyclesAndAtTheDepthCap) {
  // One capture spans all the loads of this test, so each expected message has wording of its own
  // to tell the limits apart.
  gxtest::LogCapture log;
  Node* self = load("self.csb");
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(childNames(self), std::vector<std::string>{"again"});
  Node* again = self->getChildByName("again");
  EXPECT_TRUE(again->getChildren().empty()) << "the repeated file is a plain node";
  EXPECT_EQ(again->getPosition(), gx::Vec2(5, 5));
  EXPECT_TRUE(log.contains("embeds itself"));

  Node* node = load("chain_00.csb");
  ASSERT_NE(node, nullptr);
  // chain_00 counts as the first file, and a descendant counts as one more if it has children. The
  // childless node at the end stands in for the file beyond the cap and is not counted.
  int files = 1;
  while (!node->getChildren().empty()) {
    node = node->getChildren().at(0);
    if (!node->getChildren().empty()) ++files;
  }
  EXPECT_EQ(files, static_cast<int>(CSLoader::kMaxEmbeddedFileDepth));
  EXPECT_TRUE(log.contains("more than 16 files deep"));

  // Each fan file embeds the next twice: 2^13 embedded loads, of which one load reads 4096.
  Node* fan = load("fan_00.csb");
  ASSERT_NE(fan, nullptr);
  // Counts the files that were really loaded: nodes whose name starts with "fan" and that have
  // children, as a refused file leaves an empty node. Calling rfind with position 0 tests the
  // prefix without searching the rest of the name. The lambda calls itself, so it needs a
  // std::function it can capture by reference.
  std::function<int(Node*)> roots = [&](Node* n) {
    int count = n->getName().rfind("fan", 0) == 0 && !n->getChildren().empty() ? 1 : 0;
    for (Node* child : n->getChildren()) count += roots(child);
    return count;
  };
  // The extra 1 is for fan_00 itself, which is loaded directly and is not an embedded file.
  EXPECT_LE(roots(fan), static_cast<int>(CSLoader::kMaxEmbeddedFiles) + 1);
  // 4097 is the first number over the budget of 4096, so the message belongs to the first file
  // refused.
  EXPECT_TRUE(log.contains("would be the embedded file number 4097 of one load"));
  // The fan load has just used up its whole budget. If the count were not reset at the start of a
  // load, this one would suffer for it.
  EXPECT_NE(load("chain_00.csb"), nullptr) << "the next load counts afresh";

  Node* outer = load("missing_project.csb");
  ASSERT_NE(outer, nullptr);
  Node* ghost = outer->getChildByName("ghost");
  ASSERT_NE(ghost, nullptr) << "a missing file gives a plain node with the embedding options";
  EXPECT_EQ(ghost->getPosition(), gx::Vec2(7, 8));
  EXPECT_TRUE(ghost->getChildren().empty());
}

TEST_F(CSLoaderTest, TheSuffixPicksTheRoad) {
  const std::string folder = gxtest::scratchDir("studio_suffix");
  // The copy is named just "csb", with no extension. Overwriting is allowed because the scratch
  // folder may still hold the copies of an earlier run, and copy_file would otherwise throw.
  std::filesystem::copy_file(gxtest::dataPath("studio/hand_node.csb"), folder + "/csb",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(gxtest::dataPath("studio/hand_node.csb"), folder + "/hand.CSB",
                             std::filesystem::copy_options::overwrite_existing);
  gx::FileUtils::getInstance()->addSearchPath(folder, true);
  struct Case {
    std::string name;
    bool loads;
  };
  // Both copies hold the bytes of hand_node.csb, which loads, so the name alone decides their
  // outcome. Suffixes are compared with case, which rules out ".CSB". The last row has the right
  // suffix but no file behind it.
  const Case cases[] = {
      {"csb", true},  // no ".": the whole name is the suffix
      {folder + "/hand.CSB", false},
      {"hand_node.csb", true},
      {"hand_node.xml", false},
      {"", false},
      {"absent.csb", false},
  };
  for (const Case& c : cases) EXPECT_EQ(load(c.name) != nullptr, c.loads) << c.name;
  // The timeline entry point looks at the suffix too and refuses one it does not know.
  EXPECT_EQ(CSLoader::createTimeline("scene.xml"), nullptr);
}

TEST_F(CSLoaderTest, OldClassNamesMapToTheirSuccessors) {
  CSLoader* loader = CSLoader::getInstance();
  // Several old names may lead to the same successor, as "TextArea" and "Label" both give "Text".
  // A name without a successor comes back unchanged, and case counts: "Panel" is mapped, "panel"
  // is not.
  const std::pair<const char*, const char*> names[] = {
      {"Panel", "Layout"}, {"TextArea", "Text"},   {"TextButton", "Button"}, {"Label", "Text"},
      {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"}, {"Sprite", "Sprite"}, {"panel", "panel"}};
  for (const auto& [from, to] : names) EXPECT_EQ(loader->getGUIClassName(from), to);
  EXPECT_TRUE(gx::ObjectFactory::getInstance()->isRegistered("NodeReader"));
  EXPECT_TRUE(gx::ObjectFactory::getInstance()->isRegistered("SpriteReader"));
  EXPECT_TRUE(gx::ObjectFactory::getInstance()->isRegistered("SingleNodeReader"));
  EXPECT_FALSE(gx::ObjectFactory::getInstance()->isRegistered("ProjectNodeReader"));
}

// ---------------------------------------------------------------------------
// Callbacks, through two readers of the test's own
// ---------------------------------------------------------------------------

// A root node that hands out callbacks and records what it was asked.
class HandlerRoot : public Node, public studio::WidgetCallBackHandlerProtocol {
 public:
  // The loader creates the root during the load, before the test can hold a pointer to it, so the
  // record is static. It outlives the nodes and has to be cleared before a load whose requests are
  // to be compared.
  static std::vector<std::string> asked;

  // The request is recorded before the name is judged, so refused names appear in the list too.
  // Returning null means there is no such callback, and binding then fails. The callbacks
  // themselves do nothing, as the tests look at binding and not at calls.
  gx::ui::Widget::ccWidgetTouchCallback findTouchCallback(const std::string& name) override {
    asked.push_back("Touch:" + name);
    if (name != "onTouch") return nullptr;
    return [](gx::Ref*, gx::ui::Widget::TouchEventType) {};
  }
  gx::ui::Widget::ccWidgetClickCallback findClickCallback(const std::string& name) override {
    asked.push_back("Click:" + name);
    if (name != "onTap") return nullptr;
    return [](gx::Ref*) {};
  }
  gx::ui::Widget::ccWidgetEventCallback findEventCallback(const std::string& name) override {
    asked.push_back("Event:" + name);
    if (name != "onEvent") return nullptr;
    return [](gx::Ref*, int) {};
  }
};
std::vector<std::string> HandlerRoot::asked;

// Reads a WidgetOptions into a node of type T; widgets keep the callback they name.
template <typename T>
class TestReader : public gx::Ref, public studio::NodeReaderProtocol {
 public:
  // Each instantiation of the template has its own static reader, so there is one per node type,
  // shared by all loads.
  static gx::Ref* createInstance() {
    static TestReader instance;
    return &instance;
  }
  // The protocol requires this method for writing options from XML. The tests here just read, so
  // an empty offset is enough.
  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(const tinyxml2::XMLElement*,
                                                                       flatbuffers::FlatBufferBuilder*) override {
    return 0;
  }
  // The common options are applied first by the stock NodeReader, then the callback names are
  // added.
  void setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* table) override {
    studio::NodeReader::getInstance()->setPropsWithFlatBuffers(node, table);
    const auto* options = reinterpret_cast<const studio::csb::WidgetOptions*>(table);
    auto* widget = dynamic_cast<gx::ui::Widget*>(node);
    // An absent string reads as null, so both are tested before str() is called on them. For a
    // node that is no widget, such as HandlerRoot, the cast is null and the callback named in the
    // file is not stored.
    if (widget != nullptr && options->callBackType() != nullptr && options->callBackName() != nullptr) {
      widget->setCallbackType(options->callBackType()->str());
      widget->setCallbackName(options->callBackName()->str());
    }
  }
  // The node is initialised before its options are applied, since init sets the starting values
  // that the options then change. It is returned autoreleased, so the caller has to retain it or
  // add it to a parent to keep it.
  Node* createNodeWithFlatBuffers(const flatbuffers::Table* table) override {
    T* node = new T();
    node->init();
    node->autorelease();
    setPropsWithFlatBuffers(node, table);
    return node;
  }
  // The type named here must be the one setPropsWithFlatBuffers casts to; otherwise the fields
  // read there would not be the ones that were verified.
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override {
    return studio::verifyOptionsTable<studio::csb::WidgetOptions>(verifier, options);
  }
};

TEST_F(CSLoaderTest, CallbacksAreBoundThroughTheRootHandlerOnly) {
  // The temporary is made for its constructor, which enters the reader in the factory under this
  // name. It must come before the load, because nodes of an unknown class are left out of the
  // tree.
  gx::ObjectFactory::TInfo("HandlerRootReader", &TestReader<HandlerRoot>::createInstance);
  gx::ObjectFactory::TInfo("CallbackWidgetReader", &TestReader<gx::ui::Widget>::createInstance);
  // The list is static and may hold requests from an earlier load, which would spoil the exact
  // comparison below.
  HandlerRoot::asked.clear();
  Node* root = load("callbacks.csb");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getChildrenCount(), 5);
  // There are five children but four requests, since the child with an unknown callback type
  // causes none. "Click:absent" is listed because the handler is asked before it refuses.
  EXPECT_EQ(HandlerRoot::asked, (std::vector<std::string>{"Click:onTap", "Touch:onTouch", "Event:onEvent",
                                                          "Click:absent"}))
      << "the root's own callback is never bound, an unknown type is not asked for";

  CSLoader* loader = CSLoader::getInstance();
  // The first child merely serves as a widget to bind to; the calls below pass name and type
  // themselves.
  auto* widget = dynamic_cast<gx::ui::Widget*>(root->getChildren().at(0));
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(loader->bindCallback("onTap", "Click", widget, root));
  EXPECT_TRUE(loader->bindCallback("onTouch", "Touch", widget, root));
  EXPECT_TRUE(loader->bindCallback("onEvent", "Event", widget, root));
  // The three failures have different causes: the handler does not know the name, the type is
  // empty, and there is no handler at all.
  EXPECT_FALSE(loader->bindCallback("absent", "Click", widget, root));
  EXPECT_FALSE(loader->bindCallback("onTap", "", widget, root));
  EXPECT_FALSE(loader->bindCallback("onTap", "Click", widget, nullptr));

  Node* plain = load("plain_callbacks.csb");
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(loader->bindCallback("onTap", "Click", widget, plain)) << "a plain root is no handler";
}

TEST_F(CSLoaderTest, PageViewsTakeLayoutsAndListViewsTakeWidgetsOnly) {
  gx::ObjectFactory::TInfo("TestPageViewReader", &TestReader<gx::ui::PageView>::createInstance);
  gx::ObjectFactory::TInfo("TestListViewReader", &TestReader<gx::ui::ListView>::createInstance);
  gx::ObjectFactory::TInfo("TestLayoutReader", &TestReader<gx::ui::Layout>::createInstance);
  // This name is registered here as well as in the callback test, so the test also works when run
  // alone.
  gx::ObjectFactory::TInfo("CallbackWidgetReader", &TestReader<gx::ui::Widget>::createInstance);
  Node* root = load("containers.csb");
  ASSERT_NE(root, nullptr);
  auto* pages = dynamic_cast<gx::ui::PageView*>(root->getChildByName("pages"));
  auto* items = dynamic_cast<gx::ui::ListView*>(root->getChildByName("items"));
  ASSERT_NE(pages, nullptr);
  ASSERT_NE(items, nullptr);
  // The file offers this page view three kinds of children, and just the layout becomes a page.
  ASSERT_EQ(pages->getPages().size(), 1u) << "a widget that is no layout and a sprite are no pages";
  EXPECT_EQ(pages->getPages().at(0)->getName(), "page");
  ASSERT_EQ(items->getItems().size(), 1u) << "a sprite is no item";
  EXPECT_EQ(items->getItems().at(0)->getName(), "item");
  // Searches the whole tree below a node by name. Counting pages and items would miss a refused
  // node attached somewhere else, for example as an ordinary child of its container.
  std::function<bool(Node*, const std::string&)> holds = [&](Node* node, const std::string& name) {
    if (node->getName() == name) return true;
    for (Node* child : node->getChildren()) {
      if (holds(child, name)) return true;
    }
    return false;
  };
  for (const char* dropped : {"notAPage", "spriteInPages", "spriteInItems"}) {
    EXPECT_FALSE(holds(root, dropped)) << dropped;
  }
}

}  // namespace
