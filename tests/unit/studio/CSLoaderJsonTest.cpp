// The loader's JSON road: exports written by tests/data/studio/exports.py, loaded through
// CSLoader into node trees (widgets through the 1.x widget readers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "2d/TMXTiledMap.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/components/ComAudio.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineData.h"
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"

using gx::CSLoader;
using gx::Node;

namespace {

using CSLoaderJsonTest = gxtest::LoaderFixture;

// Loads JSON exports through CSLoader and compares the resulting node trees with the values
// expected from them. A test calls the fixture's load, finds nodes in the returned tree by tag,
// casts them to the class it expects and then reads their properties. CSLoader, GUIReader and the
// sprite frame cache are shared singletons, so the order of calls inside a test matters: one load
// leaves folder paths, sheets and timelines behind that a later call can see. Broken exports have
// to come back as null.
TEST_F(CSLoaderJsonTest, WidgetChildrenMoveByTheirWidgetParentsAnchorUnlessTheExportIs3x) {
  struct Case {
    const char* file;
    gx::Vec2 absolute, percent;
  };
  // Under the image view (100 x 50, anchor (0.5, 0.5)): by (50, 25) in points, (0.5, 0.5) in percent.
  const Case cases[] = {
      {"studio/exports/anchors.json", gx::Vec2(60, 35), gx::Vec2(0.6f, 0.7f)},
      {"studio/exports/anchors_3x.json", gx::Vec2(10, 10), gx::Vec2(0.1f, 0.2f)},
  };
  for (const Case& c : cases) {
    Node* root = load(c.file);
    // ASSERT_NE leaves the test at once on failure, so the dereferences that follow are not
    // reached with a null root.
    ASSERT_NE(root, nullptr) << c.file;
    Node* parent = root->getChildByTag(1);
    ASSERT_NE(parent, nullptr) << c.file;
    EXPECT_EQ(parent->getContentSize(), gx::Size(100, 50));
    // The anchor offset is 100 x 0.5 and 50 x 0.5, so a child written at (10, 10) lands on (60,
    // 35). The 3x row expects the written position back unchanged.
    EXPECT_EQ(parent->getChildByTag(11)->getPosition(), c.absolute) << c.file;
    auto* byPercent = dynamic_cast<gx::ui::Widget*>(parent->getChildByTag(12));
    ASSERT_NE(byPercent, nullptr);
    // In percent the same shift is 0.1 + 0.5 = 0.6 and 0.2 + 0.5 = 0.7. These float sums need not
    // be exact, hence the tolerance instead of EXPECT_EQ.
    EXPECT_NEAR(byPercent->getPositionPercent().x, c.percent.x, 1e-6) << c.file;
    EXPECT_NEAR(byPercent->getPositionPercent().y, c.percent.y, 1e-6) << c.file;
    // The layout is checked in both rounds with the same expected position, because its exemption
    // does not depend on the version of the export.
    Node* layout = root->getChildByTag(2);
    ASSERT_NE(dynamic_cast<gx::ui::Layout*>(layout), nullptr);
    EXPECT_EQ(layout->getChildByTag(21)->getPosition(), gx::Vec2(10, 10)) << "a layout never moves them";
  }
}

TEST_F(CSLoaderJsonTest, EachNodeLoaderBuildsItsNodeFromTheOptions) {
  Node* root = load("studio/exports/nodes.json");
  ASSERT_NE(root, nullptr);

  Node* bare = root->getChildByTag(1);
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(bare->isVisible()) << "a node without \"visible\" is hidden";
  EXPECT_EQ(bare->getPosition(), gx::Vec2(5, 6));
  Node* plain = root->getChildByTag(2);
  EXPECT_TRUE(plain->isVisible());
  EXPECT_EQ(plain->getScaleX(), 2.0f);
  EXPECT_EQ(plain->getRotation(), 30.0f);
  EXPECT_EQ(plain->getAnchorPoint(), gx::Vec2(0, 0.5f));
  EXPECT_EQ(plain->getContentSize(), gx::Size(10, 20));
  EXPECT_EQ(plain->getLocalZOrder(), 3);
  // 300 is 256 + 44, so storing it in one byte leaves 44; the value wraps and is not clamped to
  // 255.
  EXPECT_EQ(plain->getOpacity(), 44) << "the low 8 bits of 300";
  EXPECT_EQ(plain->getColor(), gx::Color3B(10, 255, 255));
  // The action tag lives in the node's user object, apart from the ordinary tag. The cast gives
  // null both when there is no user object and when it is of another type, so the assert below
  // covers both cases.
  auto* data = dynamic_cast<studio::timeline::ActionTimelineData*>(plain->getUserObject());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->getActionTag(), 77);

  struct ParticleCase {
    int tag, total;
  };
  // The row for tag 5 names the engine's own limit instead of a number, so it follows along if
  // that limit changes. Tags 3 and 6 must still give a system, one with room for no particles.
  const ParticleCase particles[] = {{3, 0}, {4, 50}, {5, gx::ParticleSystem::MAX_PARTICLES_FROM_FILE}, {6, 0}};
  for (const ParticleCase& c : particles) {
    auto* system = dynamic_cast<gx::ParticleSystemQuad*>(root->getChildByTag(c.tag));
    ASSERT_NE(system, nullptr) << c.tag;
    EXPECT_EQ(system->getTotalParticles(), c.total) << c.tag;
  }
  EXPECT_EQ(root->getChildByTag(7), nullptr) << "a particle node without a list is left out";

  // The map gets none of its options (its tag 8 included): found by its kind.
  gx::TMXTiledMap* map = nullptr;
  // The loop has no break, so with several maps under the root the last one would be the one
  // checked.
  for (Node* child : root->getChildren()) {
    if (auto* found = dynamic_cast<gx::TMXTiledMap*>(child)) map = found;
  }
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->getPosition(), gx::Vec2::ZERO) << "a map keeps its own position";
  // The braces make a temporary int. EXPECT_EQ takes its arguments by reference, and this way it
  // does not need the address of the constant.
  EXPECT_EQ(map->getTag(), int{gx::Node::INVALID_TAG}) << "and its own tag";

  Node* subGraph = root->getChildByTag(9);
  ASSERT_NE(subGraph, nullptr);
  EXPECT_EQ(subGraph->getPosition(), gx::Vec2(7, 8));
  EXPECT_EQ(subGraph->getChildrenCount(), 0u);

  auto* fileSprite = dynamic_cast<gx::Sprite*>(root->getChildByTag(10));
  ASSERT_NE(fileSprite, nullptr);
  // The size shows whether the image was found: 4 x 4 comes from the picture, while a sprite
  // without one stays at zero, as tag 12 does below.
  EXPECT_EQ(fileSprite->getContentSize(), gx::Size(4, 4)) << "the image beside the export";
  EXPECT_TRUE(fileSprite->isFlippedX());
  auto* frameSprite = dynamic_cast<gx::Sprite*>(root->getChildByTag(11));
  ASSERT_NE(frameSprite, nullptr);
  EXPECT_EQ(frameSprite->getContentSize(), gx::Size(4, 4)) << "the frame of the export's sheet";
  auto* emptySprite = dynamic_cast<gx::Sprite*>(root->getChildByTag(12));
  ASSERT_NE(emptySprite, nullptr) << "a missing image still gives a sprite";
  EXPECT_EQ(emptySprite->getContentSize(), gx::Size::ZERO);

  EXPECT_EQ(root->getChildByTag(14), nullptr) << "an unregistered class is dropped";
  EXPECT_EQ(root->getChildByTag(140), nullptr);
  EXPECT_EQ(root->getChildByTag(17), nullptr) << "a widget without its class name is dropped";

  auto* pages = dynamic_cast<gx::ui::PageView*>(root->getChildByTag(15));
  ASSERT_NE(pages, nullptr);
  // The page view's own page list is counted here, and the list view's own item list below,
  // because these are what the containers lay out and scroll.
  EXPECT_EQ(pages->getPages().size(), 1u) << "the layout is a page, the button is dropped";
  auto* list = dynamic_cast<gx::ui::ListView*>(root->getChildByTag(16));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->getItems().size(), 1u) << "the button is an item, the sprite is dropped";
}

TEST_F(CSLoaderJsonTest, ComponentsAreAttachedByTypeAndAudioIsOffUnlessEnabled) {
  Node* root = load("studio/exports/nodes.json");
  ASSERT_NE(root, nullptr);
  Node* holder = root->getChildByTag(13);
  ASSERT_NE(holder, nullptr);
  // Components are looked up by name, and the cast then confirms the type. A component of the
  // wrong class fails the asserts just as a missing one does.
  auto* quiet = dynamic_cast<studio::ComAudio*>(holder->getComponent("quiet"));
  auto* music = dynamic_cast<studio::ComAudio*>(holder->getComponent("music"));
  ASSERT_NE(quiet, nullptr);
  ASSERT_NE(music, nullptr);
  EXPECT_FALSE(quiet->isEnabled());
  EXPECT_FALSE(quiet->isLoop());
  EXPECT_TRUE(music->isEnabled());
  EXPECT_TRUE(music->isLoop());
  // Unlike sheets and images, the audio path does not get the export's folder put in front of it.
  EXPECT_EQ(music->getFile(), std::string("studio/nodes/silence.wav")) << "the path as written";
}

TEST_F(CSLoaderJsonTest, TheExportsFolderPrefixesItsSheetsAndImagesOnlyWhenRecorded) {
  CSLoader* loader = CSLoader::getInstance();
  Node* recorded = load("studio/exports/nodes.json");
  ASSERT_NE(recorded, nullptr);
  EXPECT_EQ(loader->getJsonPath(), "studio/exports/");
  EXPECT_EQ(studio::GUIReader::getInstance()->getFilePath(), "studio/exports/");
  // Frames are cached by name across loads. Without this removal the second load would find the
  // frame left by the first, and tag 11 would keep its 4 x 4 size.
  gx::SpriteFrameCache::getInstance()->removeSpriteFrames();

  // The switch must be set before the load it is meant to affect, since the folder is taken from
  // the file name while loading.
  loader->setRecordJsonPath(false);
  Node* unrecorded = load("studio/exports/nodes.json");
  ASSERT_NE(unrecorded, nullptr);
  // The second load has to empty both paths; keeping the folder of the first load would let the
  // image and the sheet be found again.
  EXPECT_EQ(loader->getJsonPath(), "");
  EXPECT_EQ(studio::GUIReader::getInstance()->getFilePath(), "");
  EXPECT_EQ(unrecorded->getChildByTag(10)->getContentSize(), gx::Size::ZERO) << "dot.png is not in the data folder";
  EXPECT_EQ(unrecorded->getChildByTag(11)->getContentSize(), gx::Size::ZERO) << "nor is the sheet";
}

TEST_F(CSLoaderJsonTest, SubGraphsLoadTheirFilesAndASelfEmbeddingExportLoadsOnce) {
  Node* outer = load("studio/exports/outer.json");
  ASSERT_NE(outer, nullptr);
  Node* leaf = outer->getChildByTag(1);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->getPosition(), gx::Vec2(3, 4)) << "the sub-graph's properties over the leaf's root";
  // Properties of the embedding node replace those of the leaf's root, but the leaf's own children
  // stay.
  EXPECT_NE(leaf->getChildByTag(51), nullptr);
  Node* csb = outer->getChildByTag(2);
  ASSERT_NE(csb, nullptr);
  EXPECT_EQ(csb->getChildrenCount(), 1u) << "inner.csb's sprite";
  EXPECT_EQ(outer->getChildByTag(3), nullptr) << "a sub-graph whose file yields nothing is left out";
  EXPECT_NE(outer->getChildByTag(4), nullptr);

  // Building this file asks for the same file again. Cutting that inner request short ends the
  // recursion, and the outer tree is still returned.
  Node* self = load("studio/exports/self.json");
  ASSERT_NE(self, nullptr);
  Node* standIn = self->getChildByTag(1);
  ASSERT_NE(standIn, nullptr);
  EXPECT_EQ(standIn->getChildrenCount(), 0u) << "the file already being built stands in as a plain node";
}

TEST_F(CSLoaderJsonTest, MalformedExportsLoadAsNothing) {
  const char* files[] = {"not_json.json",  "array.json",  "no_tree.json",    "tree_not_object.json",
                         "classname_number.json", "unknown_root.json", "deep.json", "wrong_kinds.json",
                         "missing.json"};
  for (const char* file : files) {
    // This calls createNode directly, not the fixture's load, because the expected result is null
    // and there is no node to keep.
    EXPECT_EQ(CSLoader::createNode(std::string("studio/exports/corrupt/") + file), nullptr) << file;
  }
  // Content can also be passed in as a string, with no file involved; an empty one has to give
  // null as well.
  EXPECT_EQ(CSLoader::getInstance()->loadNodeWithContent(""), nullptr);
}

TEST_F(CSLoaderJsonTest, TheExportsTimelineIsCachedForCreateTimeline) {
  // The load comes first so that createTimeline finds the timeline already cached. The node tree
  // is not used further.
  ASSERT_NE(load("studio/exports/timeline.json"), nullptr);
  studio::timeline::ActionTimeline* action = CSLoader::createTimeline("studio/exports/timeline.json");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->getDuration(), 30);
  EXPECT_FLOAT_EQ(action->getTimeSpeed(), 0.5f);
}

TEST_F(CSLoaderJsonTest, WidgetKindsNameTheirReaders) {
  CSLoader* loader = CSLoader::getInstance();
  struct Case {
    gx::ui::Widget* widget;
    const char* reader;
  };
  // A list view is also a layout, and a layout and a button are also widgets, so the most derived
  // kind has to be tried first. Asking for Layout first would give "LayoutReader" for the list
  // view. A null widget gives an empty name.
  const Case cases[] = {
      {gx::ui::ListView::create(), "ListViewReader"},  // before its scroll view and layout bases
      {gx::ui::PageView::create(), "PageViewReader"},
      {gx::ui::Layout::create(), "LayoutReader"},
      {gx::ui::Button::create(), "ButtonReader"},
      {gx::ui::Widget::create(), "WidgetReader"},
      {nullptr, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(loader->getWidgetReaderClassName(c.widget), c.reader) << c.reader;

  EXPECT_TRUE(loader->isWidget("LabelBMFont"));
  EXPECT_TRUE(loader->isWidget("Widget"));
  EXPECT_FALSE(loader->isWidget("Sprite"));
  EXPECT_TRUE(loader->isCustomWidget("Button")) << "the factory makes a widget under the name";
  // NodeReader is registered with the factory but makes no widget, so being registered is not
  // enough. NoSuchClass fails earlier, as the factory does not know it.
  EXPECT_FALSE(loader->isCustomWidget("NodeReader"));
  EXPECT_FALSE(loader->isCustomWidget("NoSuchClass"));
}

}  // namespace
