// The .ccbi reader: the stream, the header, file names, a document with sequences and a
// sub-document, the script-controlled lists, and the bad inputs (every prefix of a valid file,
// a document that embeds itself, counts beyond the data, nesting past the limits).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "2d/ActionManager.h"
#include "2d/Sprite.h"
#include "CCBTestSupport.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "editor-support/ccb/CCBAnimationManager.h"
#include "support/LogCapture.h"

namespace {

using ccb::CCBReader;
using ccbtest::CCBTest;
using gx::Node;

class CCBReaderTest : public CCBTest {};

TEST_F(CCBReaderTest, TheStreamReadsTheWorkedExamples) {
  float two = 2.5f;
  unsigned char raw[4];
  std::memcpy(raw, &two, 4);
  CCBReader* reader = newReader();
  reader->setData(bytes({0x01, 0x0C, 0x02, 0x03, 0x07, raw[0], raw[1], raw[2], raw[3], 0x04, 0x14, 0x00, 0x03,
                         0x61, 0x00, 0x62, 0x7F}));
  EXPECT_EQ(reader->readInt(false), 0);
  EXPECT_EQ(reader->readInt(false), 5);
  EXPECT_EQ(reader->readInt(true), -1);
  EXPECT_EQ(reader->readFloat(), 0.5f);
  EXPECT_EQ(reader->readFloat(), 2.5f);
  EXPECT_EQ(reader->readFloat(), 2.0f);  // type 4 and the signed integer 2 (v = 5: 0x14)
  EXPECT_EQ(reader->readUTF8(), "a");    // cut at the zero byte, the whole length consumed
  EXPECT_EQ(reader->readByte(), 0x7F);
  EXPECT_FALSE(reader->failed());
  // The data is used up: every further read fails and stays within the data.
  EXPECT_EQ(reader->readInt(false), 0);
  EXPECT_EQ(reader->readUTF8(), "");
  EXPECT_TRUE(reader->failed());
}

TEST_F(CCBReaderTest, SignedAndUnsignedIntegersDecodeTheirGammaCodes) {
  // Bits are taken from bit 0 up: 0x08 is three zeros, the one, then 000 (v = 8); 0x48 is
  // three zeros, the one, then 001 (v = 9). Unsigned is v - 1; signed halves v, odd positive.
  const struct {
    unsigned char byte;
    int asUnsigned;
    int asSigned;
  } kCases[] = {{0x01, 0, 0}, {0x02, 1, -1}, {0x06, 2, 1}, {0x08, 7, -4}, {0x48, 8, 4}, {0x0C, 5, -3}};
  for (const auto& c : kCases) {
    CCBReader* reader = newReader();
    reader->setData(bytes({c.byte, c.byte}));
    EXPECT_EQ(reader->readInt(false), c.asUnsigned) << int(c.byte);
    EXPECT_EQ(reader->readInt(true), c.asSigned) << int(c.byte);
  }
}

// The auto-play id is a signed integer: -2^31 is an int and decodes as one; a value past either
// end of int is no number the format writes, and the file is refused.
TEST_F(CCBReaderTest, SignedIntegersDecodeToIntsEndsAndRefuseTheFileBeyond) {
  {
    CCBReader* reader = newReader();
    ASSERT_NE(load("int_min_autoplay", nullptr, reader), nullptr);
    EXPECT_EQ(reader->getAnimationManager()->getAutoPlaySequenceId(), INT32_MIN);
  }
  for (const char* name : {"int_beyond_autoplay", "int_below_autoplay"}) {
    gxtest::LogCapture log;
    EXPECT_EQ(load(name), nullptr) << name;
    EXPECT_TRUE(log.contains("a signed integer lies outside the range of int")) << name;
  }
}

TEST_F(CCBReaderTest, HeadersAreCheckedByMagicAndVersion) {
  {
    gxtest::LogCapture log;
    CCBReader* reader = newReader();
    EXPECT_EQ(reader->readNodeGraphFromData(bytes({0x69, 0x62, 0x63, 0x63, 0x0C, 0x01}), nullptr, gx::Size(1, 1)),
              nullptr);
    EXPECT_TRUE(reader->isJSControlled());  // the header was good; the data ends after it
    EXPECT_FALSE(log.contains("Incompatible"));
  }
  {
    CCBReader* reader = newReader();
    reader->readNodeGraphFromData(bytes({0x69, 0x62, 0x63, 0x63, 0x0C, 0x00}), nullptr, gx::Size(1, 1));
    EXPECT_FALSE(reader->isJSControlled());
  }
  {
    gxtest::LogCapture log;
    EXPECT_EQ(newReader()->readNodeGraphFromData(bytes({0x63, 0x63, 0x62, 0x69, 0x0C, 0x00}), nullptr, gx::Size()),
              nullptr);
    EXPECT_EQ(load("bad_magic"), nullptr);
    EXPECT_TRUE(log.lines().empty());
  }
  gxtest::LogCapture log;
  EXPECT_EQ(load("version4.ccbi"), nullptr);
  EXPECT_TRUE(log.contains("WARNING! Incompatible ccbi file version (file: 4 reader: 5)"));
}

TEST_F(CCBReaderTest, FileNamesGainTheExtensionAsTheRulesSay) {
  gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("ccb/names"), true);
  const struct {
    const char* name;
    float width;  // the marker of the file that was read
  } kNames[] = {{"menu", 1}, {"menu.ccbi", 1}, {"menu.CCBI", 2}};
  for (const auto& entry : kNames) {
    Node* root = load(entry.name);
    ASSERT_NE(root, nullptr) << entry.name;
    EXPECT_EQ(root->getContentSize().width, entry.width) << entry.name;
  }
  EXPECT_EQ(newReader()->readNodeGraphFromFile(""), nullptr);
  EXPECT_EQ(newReader()->readNodeGraphFromFile(nullptr), nullptr);

  // Sub-documents lose everything from the last "." of the whole name.
  Node* parent = load("parent");
  ASSERT_NE(parent, nullptr);
  ASSERT_EQ(parent->getChildrenCount(), 2);
  EXPECT_EQ(parent->getChildren().at(0)->getContentSize().width, 4);  // ui/panel.ccb: ui/panel.ccbi
  EXPECT_EQ(parent->getChildren().at(1)->getContentSize().width, 5);  // ui.old/panel: ui.ccbi
  EXPECT_EQ(CCBReader::lastPathComponent("a/b/c.png"), "c.png");
  EXPECT_EQ(CCBReader::deletePathExtension("ui.old/panel"), "ui");
  EXPECT_TRUE(CCBReader::endsWith("x.ccbi", ".ccbi"));
  EXPECT_FALSE(CCBReader::endsWith("bi", ".ccbi"));
}

TEST_F(CCBReaderTest, ADocumentWithSequencesAndASubDocumentBuildsItsTree) {
  CCBReader::setResolutionScale(2);
  Node* root = load("main");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getContentSize(), gx::Size(480, 320));
  ASSERT_EQ(root->getChildrenCount(), 3);

  Node* sprite = root->getChildren().at(0);
  EXPECT_NE(dynamic_cast<gx::Sprite*>(sprite), nullptr);
  EXPECT_EQ(sprite->getPosition(), gx::Vec2(20, 300));             // top-left corner
  EXPECT_EQ(sprite->getContentSize(), gx::Size(240, 160));         // percent of 480 x 320
  EXPECT_FLOAT_EQ(sprite->getScaleX(), 2);                          // (1, 1.5) at resolution scale 2
  EXPECT_FLOAT_EQ(sprite->getScaleY(), 3);
  Node* plain = root->getChildren().at(1);
  EXPECT_EQ(plain->getPosition(), gx::Vec2(470, 10));              // bottom-right corner
  EXPECT_EQ(plain->getContentSize(), gx::Size(10, 160));           // vertical percent

  // The embedded panel takes the placeholder's place, position, rotation, scales and tag,
  // and is visible although the placeholder was hidden.
  Node* panel = root->getChildren().at(2);
  EXPECT_NE(dynamic_cast<gx::Sprite*>(panel), nullptr);
  EXPECT_EQ(panel->getContentSize(), gx::Size(8, 8));
  EXPECT_EQ(panel->getPosition(), gx::Vec2(10, 300));
  EXPECT_EQ(panel->getRotation(), 45);
  EXPECT_EQ(panel->getScaleX(), 2);
  EXPECT_EQ(panel->getScaleY(), 3);
  EXPECT_EQ(panel->getTag(), 77);
  EXPECT_TRUE(panel->isVisible());
  // Of the placeholder's extra properties only what the panel listed ("skew") is set.
  EXPECT_EQ(panel->getSkewX(), 7);
  EXPECT_EQ(panel->getSkewY(), 8);
  EXPECT_EQ(panel->getAnchorPoint(), gx::Vec2(0.5f, 0.5f));

  // Only the document roots hold managers after the read; the panel's runs its auto-play.
  auto* rootManager = dynamic_cast<ccb::CCBAnimationManager*>(root->getUserObject());
  auto* panelManager = dynamic_cast<ccb::CCBAnimationManager*>(panel->getUserObject());
  ASSERT_NE(rootManager, nullptr);
  ASSERT_NE(panelManager, nullptr);
  EXPECT_NE(rootManager, panelManager);
  EXPECT_EQ(sprite->getUserObject(), nullptr);
  EXPECT_EQ(plain->getUserObject(), nullptr);
  EXPECT_STREQ(panelManager->getRunningSequenceName(), "glow");
  EXPECT_EQ(rootManager->getRunningSequenceName(), nullptr);  // auto-play -1
  EXPECT_EQ(rootManager->getSequenceId("intro"), 0);
  EXPECT_EQ(rootManager->getSequence(0)->getCallbackChannel(), nullptr);
  EXPECT_EQ(rootManager->getSequence(0)->getSoundChannel(), nullptr);
}

TEST_F(CCBReaderTest, AScriptControlledPairFillsTheListsInsteadOfAssigning) {
  CCBReader* reader = newReader();
  Node* root = load("script_main", nullptr, reader);
  ASSERT_NE(root, nullptr);
  ccb::CCBAnimationManager* manager = reader->getAnimationManager();
  EXPECT_EQ(manager->getDocumentControllerName(), "MainController");

  auto strings = [](const gx::ValueVector& values) {
    std::vector<std::string> out;
    for (const gx::Value& value : values) out.push_back(value.asString());
    return out;
  };
  auto ints = [](const gx::ValueVector& values) {
    std::vector<int> out;
    for (const gx::Value& value : values) out.push_back(value.asInt());
    return out;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(strings(manager->getDocumentOutletNames()), (Names{"playItem", "goButton", "frame", "hero", "plain"}));
  EXPECT_EQ(manager->getDocumentOutletNodes().size(), 5);
  EXPECT_EQ(strings(manager->getDocumentCallbackNames()), (Names{"onTap", "onGo"}));
  EXPECT_EQ(ints(manager->getDocumentCallbackControlEvents()), (std::vector<int>{1, 5}));
  EXPECT_EQ(manager->getDocumentCallbackNodes().size(), 2);
  EXPECT_EQ(strings(manager->getKeyframeCallbacks()), (Names{"1:first", "2:second", "1:third"}));
  // Target type 3 of a control goes to the owner lists; of a menu item, nowhere. The
  // sub-document, read without owner, hands its owner callbacks and outlets up, without their
  // control events.
  EXPECT_EQ(strings(reader->getOwnerCallbackNames()), (Names{"onOwnerGo", "onSubTap"}));
  EXPECT_EQ(reader->getOwnerCallbackNodes().size(), 2);
  EXPECT_EQ(ints(reader->getOwnerCallbackControlEvents()), (std::vector<int>{32}));
  EXPECT_EQ(strings(reader->getOwnerOutletNames()), (Names{"title", "subItem"}));
  EXPECT_EQ(reader->getOwnerOutletNodes().size(), 2);
  // Both documents' roots and managers are listed for the script.
  EXPECT_EQ(reader->getNodesWithAnimationManagers().size(), 2);
  EXPECT_EQ(reader->getAnimationManagersForNodes().size(), 2);
  EXPECT_TRUE(reader->getNodesWithAnimationManagers().contains(root));
}

TEST_F(CCBReaderTest, TheLaterOfTwoAnimatedEntriesForOneSequenceWins) {
  CCBReader* reader = newReader();
  Node* root = load("timelines", nullptr, reader);
  ASSERT_NE(root, nullptr);
  Node* animated = root->getChildren().at(0);
  reader->getAnimationManager()->runAnimationsForSequenceIdTweenDuration(1, 0);
  EXPECT_EQ(animated->getRotation(), 90);  // not the -1 of the earlier entry
}

TEST_F(CCBReaderTest, BadInputsGiveNullWithTheirMessage) {
  const struct {
    const char* file;
    const char* message;
  } kCases[] = {
      {"cache_index", "string index lies outside the string cache"},
      {"unknown_type", "Unexpected property type: '40'!"},
      {"huge_strings", "count is larger than the data left"},
      {"huge_sequences", "count is larger than the data left"},
      {"huge_children", "count is larger than the data left"},
      {"self_embed", "the document embeds itself: self_embed.ccbi"},
      {"loop_a", "the document embeds itself: loop_a.ccbi"},
  };
  for (const auto& c : kCases) {
    gxtest::LogCapture log;
    EXPECT_EQ(load(c.file), nullptr) << c.file;
    EXPECT_TRUE(log.contains(c.message)) << c.file;
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }
}

// A root that is its own document's outlet and callback node: the lists give it to the script,
// and the manager the root holds as its user object holds no reference back, so the pair is
// freed once the game lets go of the root.
TEST_F(CCBReaderTest, ARootInItsOwnDocumentListsIsNotHeldByItsManager) {
  CCBReader* reader = newReader();
  Node* root = reader->readNodeGraphFromFile("script_self");
  ASSERT_NE(root, nullptr);
  ccb::CCBAnimationManager* manager = reader->getAnimationManager();
  ASSERT_EQ(manager->getDocumentOutletNodes().size(), 1);
  EXPECT_EQ(manager->getDocumentOutletNodes().at(0), root);
  ASSERT_EQ(manager->getDocumentCallbackNodes().size(), 1);
  EXPECT_EQ(manager->getDocumentCallbackNodes().at(0), root);
  EXPECT_EQ(root->getUserObject(), manager);
  root->retain();
  manager->retain();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();  // the reader and the pool let go
  EXPECT_EQ(root->getReferenceCount(), 1);
  EXPECT_EQ(manager->getReferenceCount(), 2);  // this test's and the root's
  EXPECT_EQ(manager->getDocumentOutletNodes().at(0), root);
  root->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();  // the frame ends: the root goes
  EXPECT_EQ(manager->getReferenceCount(), 1);
  manager->release();
}

// Files nested as deep as the reader allows read whole; one level more ends the read.
TEST_F(CCBReaderTest, NestingIsBoundedForNodeRecordsAndSubDocuments) {
  const struct {
    const char* file;
    int depth;            // levels of the tree read, 0 when the read must fail
    const char* message;  // what the failure logs
  } kCases[] = {
      {"deep_nodes_128", 129, nullptr},
      {"deep_nodes_129", 0, "node records are nested too deeply"},
      // nest_01 .. nest_16: each embedded root takes its placeholder's place.
      {"nest_01", 16, nullptr},
      {"nest_00", 0, "sub-documents are nested too deeply at nest_16.ccbi"},
  };
  for (const auto& c : kCases) {
    gxtest::LogCapture log;
    Node* root = load(c.file);
    if (c.depth == 0) {
      EXPECT_EQ(root, nullptr) << c.file;
      EXPECT_TRUE(log.contains(c.message)) << c.file;
    } else {
      ASSERT_NE(root, nullptr) << c.file;
      int depth = 1;
      for (Node* node = root; node->getChildrenCount() == 1; node = node->getChildren().at(0)) ++depth;
      EXPECT_EQ(depth, c.depth) << c.file;
    }
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }
}

TEST_F(CCBReaderTest, AMissingSubDocumentLeavesAnEmptyPlaceholder) {
  gxtest::LogCapture log;
  Node* root = load("missing_sub");
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->getChildrenCount(), 1);
  auto* placeholder = dynamic_cast<ccb::CCBFile*>(root->getChildren().at(0));
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->getCCBFileNode(), nullptr);
  EXPECT_EQ(placeholder->getPosition(), gx::Vec2(5, 6));
  EXPECT_TRUE(log.contains("nowhere.ccbi"));
}

// A cut file fails whole and leaves nothing behind: a sub-document read before the cut has
// started its auto-play, and its running actions must not keep the dropped nodes (each of which
// holds the action manager) alive.
TEST_F(CCBReaderTest, EveryPrefixOfAValidFileGivesNull) {
  gx::ActionManager* actions = gx::Director::getInstance()->getActionManager();
  for (const char* name : {"main.ccbi", "timelines.ccbi", "script_main.ccbi", "loader_control_button.ccbi"}) {
    const unsigned int actionManagerHolders = actions->getReferenceCount();
    const std::vector<unsigned char> whole = fileBytes(name);
    ASSERT_FALSE(whole.empty()) << name;
    gxtest::LogCapture quiet;
    for (size_t length = 0; length < whole.size(); ++length) {
      CCBReader* reader = newReader();
      std::vector<unsigned char> prefix(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length));
      EXPECT_EQ(reader->readNodeGraphFromData(bytes(prefix), nullptr, gx::Size(480, 320)), nullptr)
          << name << " cut at " << length;
      gx::PoolManager::getInstance()->getCurrentPool()->clear();
      EXPECT_EQ(actions->getReferenceCount(), actionManagerHolders) << name << " cut at " << length;
    }
    Node* root = newReader()->readNodeGraphFromData(bytes(whole), nullptr, gx::Size(480, 320));
    ASSERT_NE(root, nullptr) << name;
    // Kept as a game keeps a document, in the scene: leaving it stops what its auto-play runs.
    engine_.scene()->addChild(root);
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }
}

}  // namespace
