// Property parsing and the standard loaders: positions, sizes and scales by their types, the
// platform byte, handler resolution, custom properties, and one document per loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/AnimationCache.h"
#include "2d/Label.h"
#include "2d/Layer.h"
#include "2d/Menu.h"
#include "2d/MenuItem.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "CCBTestSupport.h"
#include "editor-support/ccb/CCBMemberVariableAssigner.h"
#include "editor-support/ccb/CCBSelectorResolver.h"
#include "editor-support/ccb/NodeLoader.h"
#include "editor-support/ccb/NodeLoaders.h"
#include "extensions/ControlButton.h"
#include "extensions/ScrollView.h"
#include "support/LogCapture.h"
#include "ui/Scale9Sprite.h"

namespace {

using ccb::CCBReader;
using ccbtest::CCBTest;
using gx::Node;
using gx::Vec2;

// Adds nothing to the shared fixture; the type of its own gives these tests their own suite name.
class CCBLoadersTest : public CCBTest {};

// A node that takes custom properties, made for "CCNode" by a library of the test's own.
class AssigningNode : public Node, public ccb::CCBMemberVariableAssigner {
 public:
  // Declines every member variable, so only custom properties are recorded.
  bool assignMemberVariable(gx::Ref*, const char*, Node*) override { return false; }
  bool assignCustomProperty(gx::Ref*, const char* name, const gx::Value& value) override {
    // Assigning by name replaces an earlier value, so received ends up with one entry per name.
    // Returning true reports the property as taken.
    received[name] = value;
    return true;
  }
  gx::ValueMap received;
};

// Stands in for the ordinary node loader, so that the node under test is one that records its
// custom properties.
class AssigningNodeLoader : public ccb::NodeLoader {
 protected:
  Node* createNode(Node*, CCBReader*) override {
    auto* node = new AssigningNode();
    node->init();
    // Hands the creating reference to the autorelease pool, so the caller gets a node it must
    // retain to keep and must not release.
    node->autorelease();
    return node;
  }
};

// The owner of a document: the handlers are its members.
class Owner : public gx::Ref {
 public:
  // The two counters are separate, so a test can tell which kind of handler ran and how often.
  void onItem(gx::Ref*) { ++itemCalls; }
  void onControl(gx::Ref*, gx::extension::Control::EventType) { ++controlCalls; }
  int itemCalls = 0;
  int controlCalls = 0;
};

// The reader's fallback resolver: records what it is asked and answers with the owner's
// handlers.
class Resolver : public ccb::CCBSelectorResolver {
 public:
  // The cast turns a member of Owner into a member pointer of the handler type. Calling it is only
  // valid on a target that really is an Owner, so tests using this resolver must load their
  // document with one.
  ccb::MenuItemHandler resolveMenuItemHandler(gx::Ref* target, const char* name) override {
    // The prefix records which of the two resolve methods was asked; the target goes into the same
    // position of the other list.
    asked.push_back(std::string("item:") + name);
    targets.push_back(target);
    return static_cast<ccb::MenuItemHandler>(&Owner::onItem);
  }
  gx::extension::Control::Handler resolveControlHandler(gx::Ref* target, const char* name) override {
    asked.push_back(std::string("control:") + name);
    targets.push_back(target);
    return static_cast<gx::extension::Control::Handler>(&Owner::onControl);
  }
  std::vector<std::string> asked;
  std::vector<gx::Ref*> targets;
};

// Exposes one parse operation for a reader placed on hand-made bytes.
class ExposedLoader : public ccb::NodeLoader {
 public:
  using ccb::NodeLoader::parsePropTypeSize;
};

TEST_F(CCBLoadersTest, PositionTypesPlaceThePointInItsContainer) {
  // Only type 5 in the table follows this scale: (3, 4) becomes (6, 8), while type 0 leaves the
  // same point alone.
  CCBReader::setResolutionScale(2);
  const gx::Size container(480, 320);
  // Type 4 is a percentage of the container with the fraction dropped: 33.3 % of 480 is 159.84 and
  // gives 159. Type 1 measures y from the top (320 - 20 = 300), type 3 measures x from the right
  // (480 - 20 = 460), and type 2 does both. The unknown type 9 gives the origin.
  const struct {
    Vec2 point;
    int type;
    Vec2 expected;
  } kCases[] = {
      {{50, 50}, 4, {240, 160}}, {{33.3f, 10}, 4, {159, 32}}, {{7, 20}, 1, {7, 300}},
      {{20, 7}, 3, {460, 7}},    {{20, 20}, 2, {460, 300}},   {{3, 4}, 5, {6, 8}},
      {{3, 4}, 0, {3, 4}},       {{3, 4}, 9, {0, 0}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ccb::getAbsolutePosition(c.point, c.type, container), c.expected) << "type " << c.type;
  }
}

TEST_F(CCBLoadersTest, AnUnknownSizeTypeKeepsTheSizeAndSaysSo) {
  gxtest::LogCapture log;
  CCBReader* reader = newReader();
  reader->setData(bytes({0x01, 0x01, 0x08}));  // 1.0, 1.0, size type 7
  ExposedLoader loader;
  // Null goes in for both pointers ahead of the reader, so an unknown type has to be handled
  // without them. The size comes back as it was read.
  EXPECT_EQ(loader.parsePropTypeSize(nullptr, nullptr, reader), gx::Size(1, 1));
  EXPECT_TRUE(log.contains("Unknown CCB type."));
}

// A property that is not applied must still be consumed, because the ones after it are read from
// where it ends.
TEST_F(CCBLoadersTest, PlatformByteTwoIsReadButOnlyPositionAndScaleApply) {
  Node* node = load("platform");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->getPosition(), Vec2(5, 6));
  EXPECT_EQ(node->getScaleX(), 2);
  EXPECT_EQ(node->getScaleY(), 3);
  EXPECT_EQ(node->getRotationSkewY(), 0);  // "rotation" would have set both skews
  // The exact default tag does not matter here, only that the document's 9 did not arrive.
  EXPECT_NE(node->getTag(), 9);
  EXPECT_TRUE(node->isVisible());
  EXPECT_EQ(node->getRotationSkewX(), 12);  // platform byte 1 is this platform
}

TEST_F(CCBLoadersTest, BaseHandlersSetTheCommonPropertiesAndCollectTheRest) {
  // Set before loading, because scaled values are worked out while the document is read: (1.5, 2)
  // becomes (3, 4) below.
  CCBReader::setResolutionScale(2);
  // A library of its own, so that replacing the "CCNode" loader does not reach the shared instance
  // other tests use.
  auto* library = ccb::NodeLoaderLibrary::library();
  library->registerNodeLoader("CCNode", new AssigningNodeLoader());
  // Registering retained the loader; this gives up the reference from new, leaving the library as
  // its only holder.
  library->getNodeLoader("CCNode")->release();  // the library holds it now
  CCBReader* reader = newReader(library);
  // Must be in place before the load, since the animation file's path is shortened by it during
  // reading.
  reader->setCCBRootPath("ccb/");
  gxtest::LogCapture log;
  // The cast also proves that the registered loader made the root; a plain node would give null
  // here.
  auto* node = dynamic_cast<AssigningNode*>(load("loader_node", nullptr, reader));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->getPosition(), Vec2(240, 160));
  EXPECT_EQ(node->getAnchorPoint(), Vec2(0.5f, 0.5f));
  EXPECT_EQ(node->getContentSize(), gx::Size(10, 20));
  EXPECT_EQ(node->getScaleX(), 3);  // (1.5, 2) with scale type 1
  EXPECT_EQ(node->getScaleY(), 4);
  EXPECT_EQ(node->getRotationSkewX(), 5);  // after "rotation" 30 set both
  EXPECT_EQ(node->getRotationSkewY(), 6);
  EXPECT_EQ(node->getSkewX(), 3);
  EXPECT_EQ(node->getSkewY(), 4);
  EXPECT_EQ(node->getTag(), 42);
  // "tag" is applied; the other integers, floats, strings and checks are offered as custom
  // properties, the later of two values of one name winning.
  EXPECT_EQ(node->received.size(), 4u);
  // operator[] adds a name that is missing, so these lookups come after the size check; the other
  // way round they could fill the map themselves.
  EXPECT_EQ(node->received["lives"].asInt(), 4);
  // 2.25 has an exact binary form, so comparing floats for equality is sound.
  EXPECT_EQ(node->received["speed"].asFloat(), 2.25f);
  EXPECT_EQ(node->received["label"].asString(), "hello");
  EXPECT_TRUE(node->received["boss"].asBool());
  // A name the base handlers do not know is logged, and loading goes on: the properties checked
  // above all arrived.
  EXPECT_TRUE(log.contains("Unexpected property: 'opacity'!"));
  EXPECT_TRUE(log.contains("Unexpected property: 'pointLock'!"));
  // The animation file loses the root path's folders: "ccb/anims/walk.plist" loads walk.plist.
  EXPECT_NE(gx::AnimationCache::getInstance()->getAnimation("walk"), nullptr);
}

TEST_F(CCBLoadersTest, TheLibraryHoldsTheFourteenStandardLoaders) {
  ccb::NodeLoaderLibrary* library = ccb::NodeLoaderLibrary::getInstance();
  EXPECT_EQ(library, ccb::NodeLoaderLibrary::getInstance());
  std::vector<std::string> names;
  for (const auto& entry : library->getNodeLoaders()) names.push_back(entry.first);
  // The comparison includes the order. The expected names are in ASCII order, so the library has
  // to iterate its loaders sorted by name.
  EXPECT_EQ(names, (std::vector<std::string>{"CCBFile", "CCControlButton", "CCLabelBMFont", "CCLabelTTF", "CCLayer",
                                             "CCLayerColor", "CCLayerGradient", "CCMenu", "CCMenuItemImage", "CCNode",
                                             "CCParticleSystemQuad", "CCScale9Sprite", "CCScrollView", "CCSprite"}));
  // A type without a loader under its exact name gives null. "CCMenuItem" is missing although
  // "CCMenuItemImage" is there, so a longer name does not match.
  EXPECT_EQ(library->getNodeLoader("CCMenuItem"), nullptr);
  EXPECT_EQ(library->getNodeLoader("CCControl"), nullptr);
  // Both kinds of label load as gx::Label further down, yet each has a loader of its own.
  EXPECT_NE(library->getNodeLoader("CCLabelTTF"), library->getNodeLoader("CCLabelBMFont"));

  // Built separately from the shared instance, so the second registration below cannot disturb
  // other tests.
  auto* own = ccb::NodeLoaderLibrary::library();
  own->registerDefaultNodeLoaders();
  ccb::NodeLoader* first = own->getNodeLoader("CCSprite");
  ccb::SpriteLoader* second = ccb::SpriteLoader::loader();
  own->registerNodeLoader("CCSprite", second);
  // The first loader under a name stays; registering another does not replace it. To use a
  // different loader for a standard name, register it in a library that does not have that name
  // yet.
  EXPECT_EQ(own->getNodeLoader("CCSprite"), first);
  // A count of 1 shows that the refused loader was not retained, so the library owes it no
  // release.
  EXPECT_EQ(second->getReferenceCount(), 1u);  // not retained by the library
}

TEST_F(CCBLoadersTest, LayerLoadersApplyTheirProperties) {
  auto* layer = dynamic_cast<gx::Layer*>(load("loader_layer"));
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(layer->isTouchEnabled());
  EXPECT_TRUE(layer->isAccelerometerEnabled());

  auto* color = dynamic_cast<gx::LayerColor*>(load("loader_layer_color"));
  ASSERT_NE(color, nullptr);
  // Colour and opacity are separate properties, so both are checked after the one load.
  EXPECT_EQ(color->getColor(), gx::Color3B(255, 0, 0));
  EXPECT_EQ(color->getOpacity(), 128);
  EXPECT_EQ(color->getBlendFunc(), (gx::BlendFunc{1, 0x303}));

  auto* gradient = dynamic_cast<gx::LayerGradient*>(load("loader_layer_gradient"));
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient->getStartColor(), gx::Color3B(255, 0, 0));
  EXPECT_EQ(gradient->getEndColor(), gx::Color3B(0, 0, 255));
  // The two ends differ in colour and in opacity, so a handler that mixed up start and end would
  // fail.
  EXPECT_EQ(gradient->getStartOpacity(), 200);
  EXPECT_EQ(gradient->getEndOpacity(), 100);
  EXPECT_EQ(gradient->getVector(), Vec2(1, 0));
}

TEST_F(CCBLoadersTest, MenuItemsGetTheirFramesAndResolvedHandlers) {
  Resolver resolver;
  // The reader is given the address of a local resolver, which is why the resolver is declared
  // first and stays alive through the load.
  auto* reader = new CCBReader(ccb::NodeLoaderLibrary::getInstance(), nullptr, &resolver);
  reader->autorelease();
  auto* owner = new Owner();
  // The pool now holds the owner, which stays usable for the rest of the test without a release
  // here.
  owner->autorelease();
  auto* menu = dynamic_cast<gx::Menu*>(load("loader_menu", owner, reader));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->getContentSize(), gx::Size::ZERO);
  auto* item = dynamic_cast<gx::MenuItemImage*>(menu->getChildren().at(0));
  ASSERT_NE(item, nullptr);
  EXPECT_NE(item->getNormalImage(), nullptr);
  EXPECT_NE(item->getSelectedImage(), nullptr);
  EXPECT_EQ(item->getDisabledImage(), nullptr);  // an empty file name gives no frame
  // Target type 2 is the owner, which resolves nothing itself: the reader's resolver answers.
  EXPECT_EQ(resolver.asked, (std::vector<std::string>{"item:onPlay"}));
  EXPECT_EQ(resolver.targets.at(0), owner);
  // Activating the item shows that handler and target were really attached to it, which the
  // resolver's record alone does not.
  item->activate();
  EXPECT_EQ(owner->itemCalls, 1);
}

TEST_F(CCBLoadersTest, ABlockWithoutItsTargetAsksNoResolver) {
  // This resolver answers any request and records it first, so an empty record means that it was
  // not called.
  Resolver resolver;
  auto* reader = new CCBReader(ccb::NodeLoaderLibrary::getInstance(), nullptr, &resolver);
  reader->autorelease();
  // The script pair's handlers name the owner (type 2) in the sub-document; read as a plain
  // document without owner, nothing is resolved. (The reader's lists stay empty as well.)
  Node* root = load("script_sub", nullptr, reader);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(resolver.asked.empty());
}

TEST_F(CCBLoadersTest, ControlButtonsTakePerStatePropertiesAndTheirControlHandler) {
  Resolver resolver;
  auto* reader = new CCBReader(ccb::NodeLoaderLibrary::getInstance(), nullptr, &resolver);
  reader->autorelease();
  gxtest::LogCapture log;
  auto* owner = new Owner();
  owner->autorelease();
  auto* button = dynamic_cast<gx::extension::ControlButton*>(load("loader_control_button", owner, reader));
  ASSERT_NE(button, nullptr);
  using State = gx::extension::Control::State;
  // Each state has its own title, so a value stored under the wrong state would show. The suffix
  // in the document is not the state's own number, as the third one shows.
  EXPECT_EQ(button->getTitleForState(State::NORMAL), "T1");
  EXPECT_EQ(button->getTitleForState(State::HIGHLIGHTED), "T2");
  EXPECT_EQ(button->getTitleForState(State::DISABLED), "T3");  // "title|3" is state 4
  EXPECT_EQ(button->getTitleColorForState(State::DISABLED), gx::Color3B(30, 20, 30));
  EXPECT_FALSE(button->getZoomOnTouchDown());
  EXPECT_TRUE(button->isSelected());
  EXPECT_EQ(button->getPreferredSize(), gx::Size(80, 40));
  // This looks for one name only; other messages in the log would not fail it.
  EXPECT_FALSE(log.contains("Unexpected property: 'caption'"));  // a custom property
  // The button takes the control route through the resolver, and exactly once.
  EXPECT_EQ(resolver.asked, (std::vector<std::string>{"control:onPress"}));
  // The handler is bound to particular events. Releasing inside runs it and raises the count to 1;
  // the press below leaves the count at 1, so it was not attached to every event.
  button->sendActionsForControlEvents(gx::extension::Control::EventType::RELEASED_INSIDE);
  EXPECT_EQ(owner->controlCalls, 1);
  button->sendActionsForControlEvents(gx::extension::Control::EventType::PRESSED);
  EXPECT_EQ(owner->controlCalls, 1);
}

TEST_F(CCBLoadersTest, SpritesAndLabelsApplyTheirProperties) {
  auto* sprite = dynamic_cast<gx::Sprite*>(load("loader_sprite"));
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->getContentSize(), gx::Size(8, 8));
  // One axis is flipped and the other is not, so swapped or shared flags would show.
  EXPECT_TRUE(sprite->isFlippedX());
  EXPECT_FALSE(sprite->isFlippedY());
  EXPECT_EQ(sprite->getColor(), gx::Color3B(1, 2, 3));
  EXPECT_EQ(sprite->getOpacity(), 99);
  EXPECT_EQ(sprite->getBlendFunc(), (gx::BlendFunc{1, 1}));

  CCBReader* reader = newReader();
  // The reader is made by hand here because the root path must be set before the font's file name
  // is read.
  reader->setCCBRootPath("art/");
  auto* bmfont = dynamic_cast<gx::Label*>(load("loader_label_bmfont", nullptr, reader));
  ASSERT_NE(bmfont, nullptr);
  EXPECT_EQ(bmfont->getBMFontFilePath(), "art/mono.fnt");  // the root path in front
  EXPECT_EQ(bmfont->getString(), "AB");
  EXPECT_EQ(bmfont->getColor(), gx::Color3B(9, 8, 7));

  // Set only now, after the sprite and the bitmap font label are loaded, so that it affects the
  // label below: 12 * 2 = 24.
  CCBReader::setResolutionScale(2);
  auto* ttf = dynamic_cast<gx::Label*>(load("loader_label_ttf"));
  ASSERT_NE(ttf, nullptr);
  EXPECT_EQ(ttf->getSystemFontName(), "DejaVu Sans");
  EXPECT_EQ(ttf->getString(), "Hi");
  EXPECT_EQ(ttf->getSystemFontSize(), 24);  // 12 with scale type 1
  EXPECT_EQ(ttf->getHorizontalAlignment(), gx::TextHAlignment::RIGHT);
  EXPECT_EQ(ttf->getVerticalAlignment(), gx::TextVAlignment::CENTER);
  EXPECT_EQ(ttf->getDimensions(), gx::Size(60, 30));
}

TEST_F(CCBLoadersTest, NineSliceSpritesAndScrollViewsApplyTheirProperties) {
  // Declared outside the block so that the log capture ends before the scroll view loads, while
  // the sprite can still be examined.
  gx::ui::Scale9Sprite* sprite = nullptr;
  {
    gxtest::LogCapture log;
    sprite = dynamic_cast<gx::ui::Scale9Sprite*>(load("loader_scale9"));
    ASSERT_NE(sprite, nullptr);
    // Every property in this document has to find a handler; one that fell through would be logged
    // as unexpected.
    EXPECT_FALSE(log.contains("Unexpected"));
  }
  EXPECT_EQ(sprite->getAnchorPoint(), Vec2::ZERO);
  EXPECT_EQ(sprite->getPreferredSize(), gx::Size(40, 30));
  // Left and bottom are given different values, so insets stored in the wrong order would fail.
  EXPECT_EQ(sprite->getInsetLeft(), 1);
  EXPECT_EQ(sprite->getInsetBottom(), 4);
  EXPECT_EQ(sprite->getOpacity(), 55);

  auto* scroll = dynamic_cast<gx::extension::ScrollView*>(load("loader_scroll_view"));
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->getViewSize(), gx::Size(120, 80));
  EXPECT_FALSE(scroll->isBounceable());
  EXPECT_FALSE(scroll->isClippingToBounds());
  EXPECT_EQ(scroll->getScale(), 0.5f);
  EXPECT_EQ(scroll->getDirection(), gx::extension::ScrollView::Direction::VERTICAL);
  // Stops the test here, because the next line follows the pointer.
  ASSERT_NE(scroll->getContainer(), nullptr);
  EXPECT_EQ(scroll->getContainer()->getContentSize(), gx::Size(8, 8));  // the panel document
}

TEST_F(CCBLoadersTest, ParticleTexturesSwitchOnAdditiveBlendingUnlessABlendFollows) {
  auto* additive = dynamic_cast<gx::ParticleSystemQuad*>(load("particles_additive"));
  ASSERT_NE(additive, nullptr);
  EXPECT_NE(additive->getTexture(), nullptr);
  // Nothing in the test asks for this: setting the texture switches the blending as a side effect.
  EXPECT_TRUE(additive->isBlendAdditive());

  auto* particles = dynamic_cast<gx::ParticleSystemQuad*>(load("loader_particles"));
  ASSERT_NE(particles, nullptr);
  // Property order matters. The texture switches additive blending on when it is applied, so a
  // blend function holds only if it comes later in the document, as it does here.
  EXPECT_EQ(particles->getBlendFunc(), (gx::BlendFunc{0x302, 0x303}));
  EXPECT_EQ(particles->getEmitterMode(), gx::ParticleSystem::Mode::RADIUS);
  EXPECT_EQ(particles->getTotalParticles(), 20);
  EXPECT_EQ(particles->getLife(), 1);
  // 0.5 is exact in binary, as in the colour check below, so equality needs no tolerance.
  EXPECT_EQ(particles->getLifeVar(), 0.5f);
  EXPECT_EQ(particles->getRotatePerSecond(), 12);
  EXPECT_EQ(particles->getEndColorVar().b, 0.5f);
}

TEST_F(CCBLoadersTest, LayerFlagsWithoutMeaningHereAreIgnored) {
  auto* library = ccb::NodeLoaderLibrary::library();
  // The only loader in this library, and a fresh one. Loaders keep the custom properties they
  // collect, so the shared instance could bring some from another document.
  library->registerNodeLoader("CCLayer", ccb::LayerLoader::loader());
  gxtest::LogCapture log;
  ASSERT_NE(load("loader_layer", nullptr, newReader(library)), nullptr);
  // The flag must leave no trace in either place: it is not collected as a custom property, and no
  // message is logged for it.
  EXPECT_TRUE(library->getNodeLoader("CCLayer")->getCustomProperties().empty());
  EXPECT_FALSE(log.contains("isMouseEnabled"));
}

}  // namespace
