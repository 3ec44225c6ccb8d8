// The components of 1.x scenes read from their records (tests/data/studio/components, written
// by components.py), in both forms a scene stores them: the attribute component and its
// lookups, the controller's listeners and per-frame tick, and the render component's nodes.
// Malformed records are refused without a crash.
#include <gtest/gtest.h>

#include <string>

#include "2d/Node.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/TMXTiledMap.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/ObjectFactory.h"
#include "base/RefPtr.h"
#include "editor-support/studio/ActionManagerEx.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/components/ComAttribute.h"
#include "editor-support/studio/components/ComAudio.h"
#include "editor-support/studio/components/ComController.h"
#include "editor-support/studio/components/ComRender.h"
#include "platform/FileUtils.h"
#include "support/ComponentRecords.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TouchInjector.h"
#include "ui/Widget.h"

namespace {

using studio::ComAttribute;
using studio::ComController;
using studio::ComponentSerializeData;
using studio::ComRender;

// The record comes in by value, so a call can pass a temporary straight from records_, and the
// address given to serialize() stays good until that call returns.
bool read(gx::Component* component, ComponentSerializeData data) { return component->serialize(&data); }

// A fresh engine and a fresh set of records serve each test, while the studio singletons outlive a
// test by nature and are therefore torn down by hand.
class SceneComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an engine that
    // did not start.
    ASSERT_TRUE(engine_.ok());
    gxtest::ComponentRecords::addSearchPaths();
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the singletons let go of what
    // they hold while engine_ still exists.
    studio::GUIReader::destroyInstance();
    studio::ActionManagerEx::destroyInstance();
    studio::ArmatureDataManager::destroyInstance();
  }

  // Members are built in this order and destroyed in reverse, so the engine is there before the
  // records and goes after them. The view is 64 by 64, which puts its centre at (32, 32).
  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
  gxtest::ComponentRecords records_;
};

// --- registration ------------------------------------------------------------------------------

TEST_F(SceneComponentsTest, TheFactoryMakesEachComponentUnderItsDefaultName) {
  // The name a class is registered under and the name its instances carry differ by the "CC"
  // prefix, so the two are listed separately.
  const struct {
    const char* registered;
    const char* name;
  } cases[] = {{"ComAttribute", "CCComAttribute"},
               {"ComAudio", "CCComAudio"},
               {"ComRender", "CCComRender"},
               {"ComController", "CCComController"}};
  // The classes' own registrations run when their files are linked in.
  ComAttribute::create();
  studio::ComAudio::create();
  ComRender::create();
  ComController::create();
  for (const auto& c : cases) {
    // The cast turns both failures into null: a name the factory does not know and an object that
    // is no component.
    auto* component = dynamic_cast<gx::Component*>(gx::ObjectFactory::getInstance()->createObject(c.registered));
    ASSERT_NE(component, nullptr) << c.registered;
    EXPECT_EQ(component->getName(), c.name);
  }
  EXPECT_TRUE(ComController::create()->serialize(nullptr)) << "the controller accepts any record";
}

// --- attribute ---------------------------------------------------------------------------------

TEST_F(SceneComponentsTest, AttributeValuesSetAtRunTimeWinOverTheFile) {
  for (bool binary : {false, true}) {
    ComAttribute* attribute = ComAttribute::create();
    ASSERT_TRUE(read(attribute, binary ? records_.binary("attribute") : records_.json("attribute"))) << binary;
    EXPECT_EQ(attribute->getName(), "stats");
    // The default of 1 differs from the file's 9, so the answer shows where the value came from.
    // After setInt the answer is 5, which is neither of the two.
    EXPECT_EQ(attribute->getInt("hp", 1), 9);
    attribute->setInt("hp", 5);
    EXPECT_EQ(attribute->getInt("hp", 1), 5);
    EXPECT_FLOAT_EQ(attribute->getFloat("speed", 1.0f), 2.5f);
    EXPECT_FLOAT_EQ(attribute->getFloat("absent", 1.0f), 1.0f);
    // Present in the file but null, or of another kind: the accessor's own zero, not the default.
    EXPECT_FALSE(attribute->getBool("gone", true));
    EXPECT_EQ(attribute->getInt("title", 7), 0);
    EXPECT_EQ(attribute->getString("title", "x"), "hero");
    EXPECT_EQ(attribute->getString("speed", "x"), "") << "a number in the file is no text";
    // Here the text is set at run time. The default is 0, so 42 can only come from converting
    // "42".
    attribute->setString("count", "42");
    EXPECT_EQ(attribute->getInt("count", 0), 42) << "a stored text converts";
  }
}

TEST_F(SceneComponentsTest, AttributeWithoutAFileAnswersTheDefaults) {
  ComAttribute* attribute = ComAttribute::create();
  EXPECT_EQ(attribute->getInt("hp", 3), 3);
  // "gone" gives false once the attribute file is read, because its null counts as present. With
  // no document at all the caller's default of true comes back.
  EXPECT_TRUE(attribute->getBool("gone", true));
  EXPECT_EQ(attribute->getString("title", "x"), "x");
  // parse() takes a full path, so the search paths are resolved here first. The false result is
  // checked together with the lookup after it, since a half-read document could change that
  // lookup's answer.
  EXPECT_FALSE(attribute->parse(gx::FileUtils::getInstance()->fullPathForFilename("broken.ExportJson")));
  EXPECT_EQ(attribute->getInt("hp", 3), 3) << "a failed parse leaves no document";
}

TEST_F(SceneComponentsTest, AJsonRecordWithoutANameTakesTheClassName) {
  ComAttribute* attribute = ComAttribute::create();
  // The record is still accepted. The name expected below is the one a new ComAttribute already
  // has, so a missing name is no reason to refuse.
  ASSERT_TRUE(read(attribute, records_.json("json_only/attribute_nameless")));
  EXPECT_EQ(attribute->getName(), "CCComAttribute");
}

TEST_F(SceneComponentsTest, AttributeRecordsThatNameNoParsableFileAreRefused) {
  for (const char* key : {"attribute_sheet", "attribute_missing", "json_only/no_resource_type",
                          "json_only/classname_number", "json_only/path_number", "json_only/filedata_array",
                          "json_only/not_object"})
    EXPECT_FALSE(read(ComAttribute::create(), records_.json(key))) << key;
  // The binary list has its own damaged records, because some kinds of damage can be expressed in
  // one form only. The two keys without a folder prefix are tried in both forms.
  for (const char* key : {"attribute_sheet", "attribute_missing", "binary_only/classname_object",
                          "binary_only/short_audio", "effect"})
    EXPECT_FALSE(read(ComAttribute::create(), records_.binary(key))) << key;
}

// --- controller --------------------------------------------------------------------------------

// Counts what reaches the handlers, keeping their default answers.
class CountingController : public ComController {
 public:
  // The pool owns the only reference at first, so a test that draws frames needs an owner node to
  // keep the controller alive.
  static CountingController* create() {
    auto* controller = new CountingController();
    controller->autorelease();
    return controller;
  }
  bool onTouchBegan(gx::Touch* touch, gx::Event* event) override {
    ++touchBegan;
    // The base class's answer decides whether the touch is claimed, so it is passed on unchanged.
    // A fixed true or false here would test this class and not ComController.
    return ComController::onTouchBegan(touch, event);
  }
  void onTouchesBegan(const std::vector<gx::Touch*>&, gx::Event*) override { ++touchesBegan; }
  void update(float) override { ++updates; }

  // Separate counters tell the dispatch modes apart: the default mode of these tests reaches
  // onTouchesBegan, and ONE_BY_ONE reaches onTouchBegan.
  int touchBegan = 0;
  int touchesBegan = 0;
  int updates = 0;
};

TEST_F(SceneComponentsTest, EnablingTouchTwiceRegistersOneListener) {
  CountingController* controller = CountingController::create();
  controller->setTouchEnabled(true);
  gx::EventListener* first = controller->getTouchListener();
  controller->setTouchEnabled(true);
  EXPECT_EQ(controller->getTouchListener(), first);
  gxtest::TouchInjector(engine_).tap(10, 10);
  // Comparing pointers cannot reveal a second listener still registered with the dispatcher, but a
  // tap can: it would be counted twice.
  EXPECT_EQ(controller->touchesBegan, 1);
  controller->setTouchEnabled(false);
  EXPECT_EQ(controller->getTouchListener(), nullptr);
  gxtest::TouchInjector(engine_).tap(10, 10, 2);
  // A count that stays at 1 shows that the listener has left the dispatcher, and that the
  // controller has not just dropped its pointer.
  EXPECT_EQ(controller->touchesBegan, 1);
}

TEST_F(SceneComponentsTest, ANewTouchPriorityRebuildsTheListenerOnlyWhileEnabled) {
  CountingController* controller = CountingController::create();
  controller->setTouchPriority(4);
  EXPECT_EQ(controller->getTouchListener(), nullptr) << "disabled: the value is only stored";
  controller->setTouchEnabled(true);
  gx::EventListener* first = controller->getTouchListener();
  ASSERT_NE(first, nullptr);
  // The priority of 4 stored while touch was disabled is applied when enabling creates the
  // listener.
  EXPECT_EQ(first->getFixedPriority(), 4);
  controller->setTouchPriority(7);
  ASSERT_NE(controller->getTouchListener(), nullptr);
  EXPECT_EQ(controller->getTouchListener()->getFixedPriority(), 7);
  gxtest::TouchInjector(engine_).tap(10, 10);
  // Had the listener of priority 4 stayed registered beside the one of priority 7, this tap would
  // have counted 2.
  EXPECT_EQ(controller->touchesBegan, 1) << "one listener after the rebuild";
}

TEST_F(SceneComponentsTest, OneByOneTouchesAreClaimedAndSwallowed) {
  CountingController* controller = CountingController::create();
  // The mode is chosen while touch is still disabled, so the listener created by the next call is
  // made for it.
  controller->setTouchMode(gx::Touch::DispatchMode::ONE_BY_ONE);
  controller->setTouchEnabled(true);
  int behind = 0;
  auto* later = gx::EventListenerTouchOneByOne::create();
  // The increment comes first, so the result is true from the first touch on: this listener counts
  // and would also claim whatever reaches it.
  later->onTouchBegan = [&](gx::Touch*, gx::Event*) { return ++behind > 0; };
  // Lower fixed priorities are served first, so at 10 this listener gets its turn after the
  // controller, and only for touches that were not swallowed.
  engine_.director()->getEventDispatcher()->addEventListenerWithFixedPriority(later, 10);
  gxtest::TouchInjector(engine_).tap(10, 10);
  EXPECT_EQ(controller->touchBegan, 1);
  EXPECT_EQ(behind, 0) << "swallowed by the controller";
  // The lambda refers to the local `behind`, so the listener must be gone before this function
  // returns.
  engine_.director()->getEventDispatcher()->removeEventListener(later);
}

TEST_F(SceneComponentsTest, TheControllersOwnerIsUpdatedEveryFrame) {
  gx::Node* owner = gx::Node::create();
  engine_.scene()->addChild(owner);
  CountingController* controller = CountingController::create();
  ASSERT_TRUE(owner->addComponent(controller));
  // The update scheduled during a frame runs from the next one on.
  engine_.drawFrame();
  // The count so far is only a baseline, which keeps the test independent of whether the first
  // frame already ticked. From 0 the three frames lead to 3, from 1 to 4.
  const int first = controller->updates;
  for (int frame = 0; frame < 3; ++frame) engine_.drawFrame();
  EXPECT_EQ(controller->updates - first, 3);
}

TEST_F(SceneComponentsTest, KeypadAndAccelerometerListenersComeAndGo) {
  CountingController* controller = CountingController::create();
  // Disabling something that was not enabled must be harmless and leave the listener null.
  controller->setAccelerometerEnabled(false);
  EXPECT_EQ(controller->getAccelerometerListener(), nullptr);
  controller->setAccelerometerEnabled(true);
  ASSERT_NE(controller->getAccelerometerListener(), nullptr);
  EXPECT_EQ(controller->getAccelerometerListener()->getFixedPriority(), -1);
  controller->setKeypadEnabled(true);
  ASSERT_NE(controller->getKeyboardListener(), nullptr);
  controller->setAccelerometerEnabled(false);
  controller->setKeypadEnabled(false);
  EXPECT_EQ(controller->getAccelerometerListener(), nullptr);
  EXPECT_EQ(controller->getKeyboardListener(), nullptr);
}

// --- render ------------------------------------------------------------------------------------

enum class Made { None, Sprite, TileMap, Particles, Armature, Widget };

// A node of a kind not listed gives None, the same as no node, so a caller that must tell them
// apart needs another check.
Made kindOf(gx::Node* node) {
  if (node == nullptr) return Made::None;
  if (dynamic_cast<studio::Armature*>(node) != nullptr) return Made::Armature;
  if (dynamic_cast<gx::ui::Widget*>(node) != nullptr) return Made::Widget;
  if (dynamic_cast<gx::ParticleSystemQuad*>(node) != nullptr) return Made::Particles;
  if (dynamic_cast<gx::TMXTiledMap*>(node) != nullptr) return Made::TileMap;
  if (dynamic_cast<gx::Sprite*>(node) != nullptr) return Made::Sprite;
  return Made::None;
}

TEST_F(SceneComponentsTest, RenderRecordsMakeTheirNodesInBothForms) {
  // `made` states both expectations at once: None means the record is refused and leaves no node,
  // any other value means it is accepted and its node is of that kind.
  const struct {
    const char* key;
    Made made;
  } cases[] = {
      {"sprite_png", Made::Sprite},         {"sprite_jpeg", Made::None},       {"sprite_pvr", Made::Sprite},
      {"sprite_frame", Made::Sprite},       {"sprite_type2", Made::None},      {"tilemap", Made::TileMap},
      {"particles", Made::Particles},       {"armature_json", Made::Armature}, {"armature_csb", Made::Armature},
      {"armature_nameless", Made::None},    {"layout_json", Made::Widget},     {"layout_csb", Made::Widget},
      {"render_other", Made::None},
  };
  for (bool binary : {false, true}) {
    for (const auto& c : cases) {
      ComRender* render = ComRender::create();
      const bool taken = read(render, binary ? records_.binary(c.key) : records_.json(c.key));
      // For "sprite_png" both sides are true, for "sprite_jpeg" both are false. The form is added
      // to the message because a key appears once in each round.
      EXPECT_EQ(taken, c.made != Made::None) << c.key << (binary ? " (binary)" : "");
      EXPECT_EQ(kindOf(render->getNode()), c.made) << c.key << (binary ? " (binary)" : "");
    }
  }
}

TEST_F(SceneComponentsTest, AnArmaturePlaysTheRecordsMovementAtOnce) {
  for (const char* key : {"armature_json", "armature_csb"}) {
    ComRender* render = ComRender::create();
    ASSERT_TRUE(read(render, records_.json(key))) << key;
    // The cast is unchecked and relies on these two keys making an Armature, which the table test
    // above verifies.
    auto* armature = static_cast<studio::Armature*>(render->getNode());
    EXPECT_EQ(armature->getName(), "Hero") << key;
    // No frame has been drawn yet, so the movement must have been started by serialize() itself.
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "attack") << key;
  }
}

TEST_F(SceneComponentsTest, AParticleSystemSitsAtItsOwnersOrigin) {
  ComRender* render = ComRender::create();
  ASSERT_TRUE(read(render, records_.binary("particles")));
  EXPECT_EQ(render->getNode()->getPosition(), gx::Vec2(0.0f, 0.0f));
}

TEST_F(SceneComponentsTest, AnArmatureFileThatIsNotJsonLogsItsPathAndIsRefused) {
  // The capture has to exist before the record is read, or the message would be missed.
  gxtest::LogCapture log;
  ComRender* render = ComRender::create();
  EXPECT_FALSE(read(render, records_.json("armature_broken")));
  const std::string path = gx::FileUtils::getInstance()->fullPathForFilename("broken.ExportJson");
  EXPECT_TRUE(log.contains("read json file[" + path + "] error!"));
}

TEST_F(SceneComponentsTest, MalformedRenderRecordsAreRefused) {
  for (const char* key : {"json_only/action_number", "json_only/classname_number", "json_only/not_object"})
    EXPECT_FALSE(read(ComRender::create(), records_.json(key))) << key;
  for (const char* key : {"binary_only/short_audio", "binary_only/filedata_number", "binary_only/path_array"})
    EXPECT_FALSE(read(ComRender::create(), records_.binary(key))) << key;
}

TEST_F(SceneComponentsTest, TheRenderNodeJoinsAndLeavesItsOwnerAndDraws) {
  gx::RefPtr<ComRender> render = ComRender::create();  // kept past its removal
  ASSERT_TRUE(read(render, records_.json("sprite_png")));
  gx::Node* owner = gx::Node::create();
  owner->setPosition(32, 32);
  engine_.scene()->addChild(owner);
  ASSERT_TRUE(owner->addComponent(render));
  EXPECT_EQ(render->getNode()->getParent(), owner);
  engine_.drawFrame();
  // The owner stands at the centre of the view and the sprite at its owner's origin, so the middle
  // pixel must be red, with a tolerance of 8.
  EXPECT_TRUE(gxtest::pixelNear("sprite centre", engine_.pixelAt(32, 32), gxtest::Pixel{255, 0, 0, 255}, 8));
  owner->removeComponent(render);
  EXPECT_EQ(render->getNode()->getParent(), nullptr);

  render->setNode(nullptr);
  ASSERT_TRUE(owner->addComponent(render));
  EXPECT_TRUE(owner->getChildren().empty()) << "without a node it adds nothing";
}

TEST_F(SceneComponentsTest, ARenderComponentMadeWithANodeHoldsIt) {
  gx::Node* node = gx::Node::create();
  ComRender* render = ComRender::create(node, "shown");
  EXPECT_EQ(render->getNode(), node);
  EXPECT_EQ(render->getName(), "shown");
  // One reference belongs to the autorelease pool from Node::create(), the other to the component.
  EXPECT_EQ(node->getReferenceCount(), 2u);
}

}  // namespace
