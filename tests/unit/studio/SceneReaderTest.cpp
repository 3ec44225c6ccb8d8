// 1.x scenes: the reader's two roads and the tree they build, attach types, the component
// callback, the tag search and the reader's hold on its last scene, malformed scenes, and the
// triggers (handed to the script engine, or built natively). Fixtures are written by
// tests/data/studio/scenes.py, every scene as JSON and as the same document in binary form.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "StudioTestHelpers.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/ObjectFactory.h"
#include "base/ScriptSupport.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/CocoMembers.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/SceneReader.h"
#include "editor-support/studio/components/ComAttribute.h"
#include "editor-support/studio/components/ComAudio.h"
#include "editor-support/studio/components/ComController.h"
#include "editor-support/studio/components/ComRender.h"
#include "editor-support/studio/components/ComponentSerializeData.h"
#include "editor-support/studio/components/TriggerMng.h"
#include "editor-support/studio/components/TriggerObj.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"
#include "support/RecordingScriptEngine.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

using studio::SceneReader;

namespace {

// What the tests' trigger classes did, in order ("detect c1", "done a1", ...).
std::vector<std::string> g_triggerLog;

// The data item `key` of a condition or action record, as text, in either form.
std::string jsonItem(const rapidjson::Value& record, const char* key) {
  // The items are searched in order and the first match wins. A missing key gives an empty text,
  // which SceneTestCondition reads as a false answer.
  auto* dictionary = studio::DictionaryHelper::getInstance();
  const int count = dictionary->getArrayCount_json(record, "dataitems");
  for (int i = 0; i < count; ++i) {
    const rapidjson::Value& item = dictionary->getSubDictionary_json(record, "dataitems", i);
    const char* itemKey = dictionary->getStringValue_json(item, "key");
    // The value is tested for before it is read, because rapidjson asserts when operator[] is
    // given a member that does not exist.
    if (itemKey == nullptr || std::string(itemKey) != key || !item.HasMember("value")) continue;
    const rapidjson::Value& value = item["value"];
    // A number must be an int, since GetInt() asserts on other kinds. The int 1 becomes "1", so a
    // fixture may write an answer as 1 or as "1" with the same effect.
    return value.IsString() ? value.GetString() : std::to_string(value.GetInt());
  }
  return "";
}

std::string binaryItem(studio::CocoLoader* loader, studio::stExpCocoNode* items, const char* key) {
  // Binary items are read by position: each element is a pair whose first member holds the key and
  // whose second holds the value. The members' own names are not looked at.
  const studio::CocoMembers elements = studio::CocoMembers::of(loader, items);
  for (int i = 0; i < elements.count; ++i) {
    const studio::CocoMembers pair = studio::CocoMembers::of(loader, &elements.first[i]);
    // The count is tested first, so an element of another size is passed over before either of its
    // members is touched.
    if (pair.count == 2 && std::string(pair.first[0].GetValue(loader)) == key) return pair.first[1].GetValue(loader);
  }
  return "";
}

// Answers its "answer" item; logs its "tag" when asked.
class SceneTestCondition : public studio::BaseTriggerCondition {
 public:
  // The signature is the one the object factory calls. The object leaves with its only reference
  // in the autorelease pool, so whoever wants to keep it must retain it.
  static gx::Ref* createInstance() { return (new SceneTestCondition())->autorelease(); }
  bool detect() override {
    // The entry is written whatever the answer is, so the log also shows conditions that did not
    // hold.
    g_triggerLog.push_back("detect " + tag_);
    return answer_;
  }
  void serialize(const rapidjson::Value& record) override {
    // Only the text "1" counts as true. An absent item gives "" and therefore false, and the
    // binary overload follows the same rule.
    answer_ = jsonItem(record, "answer") == "1";
    tag_ = jsonItem(record, "tag");
  }
  void serialize(studio::CocoLoader* loader, studio::stExpCocoNode* items) override {
    answer_ = binaryItem(loader, items, "answer") == "1";
    tag_ = binaryItem(loader, items, "tag");
  }

 private:
  bool answer_ = false;
  std::string tag_;
};

// Logs its "tag" when carried out.
class SceneTestAction : public studio::BaseTriggerAction {
 public:
  static gx::Ref* createInstance() { return (new SceneTestAction())->autorelease(); }
  void done() override { g_triggerLog.push_back("done " + tag_); }
  void serialize(const rapidjson::Value& record) override { tag_ = jsonItem(record, "tag"); }
  void serialize(studio::CocoLoader* loader, studio::stExpCocoNode* items) override {
    tag_ = binaryItem(loader, items, "tag");
  }

 private:
  std::string tag_;
};

// One line per node, depth first: its properties, then the components of the names the
// scenes use, by class.
void describe(gx::Node* node, int depth, std::ostringstream& out) {
  // Components are asked for by name, so one whose name is not in this list does not show in the
  // description. A new name in a fixture has to be added here to be compared.
  static const char* const kComponentNames[] = {"look", "stats", "theme", "hit", "ctl", "map", "fx", "hero",
                                                "ui", "rootlook", "rootstats", "scene", "direct",
                                                "CCComController"};
  // The indent equals the depth, so a node that moves to another parent at a different level
  // changes the text even when its properties are equal.
  out << std::string(depth, ' ') << node->getName() << " tag=" << node->getTag() << " at=" << node->getPositionX()
      << "," << node->getPositionY() << " visible=" << node->isVisible() << " z=" << node->getLocalZOrder()
      << " scale=" << node->getScaleX() << "," << node->getScaleY() << " rotation=" << node->getRotation()
      << " sprite=" << (dynamic_cast<gx::Sprite*>(node) != nullptr);
  // The names are walked in the list's order, which makes the text independent of the order in
  // which components were attached.
  for (const char* name : kComponentNames) {
    gx::Component* component = node->getComponent(name);
    if (component == nullptr) continue;
    const char* kind = dynamic_cast<studio::ComRender*>(component)       ? "render"
                       : dynamic_cast<studio::ComAttribute*>(component)  ? "attribute"
                       : dynamic_cast<studio::ComAudio*>(component)      ? "audio"
                       : dynamic_cast<studio::ComController*>(component) ? "controller"
                                                                          : "other";
    out << " " << name << ":" << kind;
  }
  out << "\n";
  // Children are written in their stored order, so two trees with the same nodes in a different
  // order do not compare equal.
  for (gx::Node* child : node->getChildren()) describe(child, depth + 1, out);
}

std::string describe(gx::Node* node) {
  std::ostringstream out;
  describe(node, 0, out);
  return out.str();
}

using gxtest::childNames;

class SceneReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    // Music starts while a scene is read: OpenAL's null output plays it.
    setenv("ALSOFT_DRIVERS", "null", 1);
    // With these folders on the search path the tests can name a scene simply "full.json", and the
    // resources inside a scene are found the same way.
    gx::FileUtils* files = gx::FileUtils::getInstance();
    for (const char* folder : {"studio/scene", "studio/components", "studio", "studio/armature", "studio/ui",
                               "tilemaps", "particles"}) {
      files->addSearchPath(gxtest::dataPath(folder));
    }
    // Whether a script engine is present decides where triggers go. Removing it makes the native
    // road the default, and a test that wants the other road installs its own engine.
    gx::ScriptEngineManager::getInstance()->removeScriptEngine();
    // Constructing a TInfo registers the class with the factory, so these locals may end with the
    // function. The names must match those the trigger fixtures use.
    gx::ObjectFactory::TInfo condition("SceneTestCondition", &SceneTestCondition::createInstance);
    gx::ObjectFactory::TInfo action("SceneTestAction", &SceneTestAction::createInstance);
    // The log is a global and outlives the fixture, so entries of an earlier test have to be
    // dropped.
    g_triggerLog.clear();
  }
  void TearDown() override {
    gxtest::RecordingScriptEngine::uninstall();
    // The reader is destroyed after each test, which also ends its triggers, its callback and its
    // hold on the last scene, so nothing carries over to the next test.
    SceneReader::destroyInstance();
  }

  // Loads a scene and keeps its root in the running scene.
  gx::Node* load(const std::string& name, SceneReader::AttachComponentType attach = SceneReader::EMPTY_NODE) {
    gx::Node* root = SceneReader::getInstance()->createNodeWithSceneFile(name, attach);
    // The new root is only autoreleased; the running scene's reference keeps it past the frame.
    // Roots loaded earlier in a test stay there as well, so several scenes can be alive at once.
    if (root != nullptr) engine_.scene()->addChild(root);
    return root;
  }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
};

// Each ending is appended to a scene's bare name, and the test then runs the same checks on both
// forms.
const char* const kForms[] = {".json", ".csb"};

// ---------------------------------------------------------------------------
// The tree
// ---------------------------------------------------------------------------

TEST_F(SceneReaderTest, ARootWithOnlyItsClassGivesADefaultNode) {
  for (const char* form : kForms) {
    SCOPED_TRACE(form);
    gx::Node* root = load(std::string("minimal") + form);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getPosition(), gx::Vec2(0, 0));
    EXPECT_TRUE(root->isVisible());
    // These are the values a Node starts with, so the checks show that members absent from the
    // record are left alone and not overwritten with zeros: the tag stays -1 and the scale 1.
    EXPECT_EQ(root->getTag(), -1);
    EXPECT_EQ(root->getLocalZOrder(), 0);
    EXPECT_EQ(root->getScaleX(), 1.0f);
    EXPECT_EQ(root->getScaleY(), 1.0f);
    EXPECT_EQ(root->getName(), "");
    EXPECT_TRUE(root->getChildren().empty());
  }
}

TEST_F(SceneReaderTest, TheExtensionPicksTheRoadInAnyCase) {
  const std::string folder = gxtest::scratchDir("scene_extensions");
  namespace fs = std::filesystem;
  // The content of every source is valid. "d.txt" and "noextension" fail only because of their
  // names, which shows that the reader does not look into the file to find its form.
  const struct {
    const char* source;
    const char* copy;
    bool loads;
  } cases[] = {
      {"studio/scene/minimal.json", "a.Json", true},
      {"studio/scene/minimal.json", "b.JSON", true},
      {"studio/scene/minimal.csb", "c.Csb", true},
      {"studio/scene/minimal.json", "d.txt", false},
      {"studio/scene/minimal.json", "noextension", false},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.copy);
    const std::string path = folder + "/" + entry.copy;
    // Overwriting lets the test run again in a scratch folder that still holds the copies of an
    // earlier run.
    fs::copy_file(gxtest::dataPath(entry.source), path, fs::copy_options::overwrite_existing);
    // A new capture for each case keeps an error message of one case from satisfying the next.
    gxtest::LogCapture log;
    EXPECT_EQ(load(path) != nullptr, entry.loads);
    // The message must appear exactly when loading fails, so a success that logs an error is a
    // failure too.
    EXPECT_EQ(log.contains("read file [" + path + "] error!"), !entry.loads);
  }
}

TEST_F(SceneReaderTest, TheFullSceneBuildsItsObjectsAndComponents) {
  // Only the JSON form is checked in detail. The comparison of both forms in the next test carries
  // the result over to the binary one.
  gx::Node* root = load("full.json");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getName(), "full");
  EXPECT_EQ(root->getContentSize(), gx::Size(480, 320));
  // The render component of the root is dropped; its attribute stays.
  EXPECT_EQ(root->getComponent("rootlook"), nullptr);
  EXPECT_NE(dynamic_cast<studio::ComAttribute*>(root->getComponent("rootstats")), nullptr);
  // The "CCScene" game object is skipped with its child; its siblings are built.
  EXPECT_EQ(childNames(root), (std::vector<std::string>{"sprite", "frame", "map", "fx", "hero", "ui", "sound"}));

  gx::Node* sprite = root->getChildByName("sprite");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->getTag(), 10);
  EXPECT_EQ(sprite->getPosition(), gx::Vec2(40, 50));
  EXPECT_FALSE(sprite->isVisible());
  EXPECT_EQ(sprite->getLocalZOrder(), 3);
  EXPECT_EQ(sprite->getScaleX(), 2.0f);
  EXPECT_EQ(sprite->getScaleY(), 0.5f);
  EXPECT_EQ(sprite->getRotation(), 30.0f);
  EXPECT_NE(dynamic_cast<studio::ComRender*>(sprite->getComponent("look")), nullptr);
  // "CCScene" and "ComRender" name no component class.
  gx::Node* inner = sprite->getChildByName("inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->getComponent("scene"), nullptr);
  EXPECT_EQ(inner->getComponent("direct"), nullptr);

  gx::Node* sound = root->getChildByName("sound");
  ASSERT_NE(sound, nullptr);
  EXPECT_NE(dynamic_cast<studio::ComAudio*>(sound->getComponent("theme")), nullptr);
  EXPECT_NE(dynamic_cast<studio::ComAudio*>(sound->getComponent("hit")), nullptr);
  // The controller reads nothing of its record, not even its name.
  EXPECT_NE(dynamic_cast<studio::ComController*>(sound->getComponent("CCComController")), nullptr);
}

TEST_F(SceneReaderTest, AJsonSceneAndItsBinaryFormGiveTheSameTree) {
  for (const char* scene : {"full", "attach", "tags", "bad_kinds", "render"}) {
    SCOPED_TRACE(scene);
    gx::Node* json = load(std::string(scene) + ".json");
    gx::Node* binary = load(std::string(scene) + ".csb");
    ASSERT_NE(json, nullptr);
    ASSERT_NE(binary, nullptr);
    // The comparison reaches as far as describe() does. Content size, for example, is not part of
    // the text and needs a check of its own.
    EXPECT_EQ(describe(json), describe(binary));
  }
}

TEST_F(SceneReaderTest, OfTwoComponentsWithOneNameTheSecondIsNotAttached) {
  for (const char* form : kForms) {
    SCOPED_TRACE(form);
    std::vector<gx::Component*> stats;
    // The callback refers to this round's vector, so each round sets a new callback before it
    // loads.
    SceneReader::getInstance()->setTarget([&stats](gx::Ref* created, void*) {
      auto* component = dynamic_cast<gx::Component*>(created);
      if (component != nullptr && component->getName() == "stats") {
        // The component that is not attached has no owner to hold it, so the test takes a
        // reference of its own to be able to look at both later.
        component->retain();
        stats.push_back(component);
      }
    });
    gx::Node* root = load(std::string("full") + form);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(stats.size(), 2u);
    gx::Node* sprite = root->getChildByName("sprite");
    // The first component in file order keeps the name, and the second is created and reported to
    // the callback but remains without an owner.
    EXPECT_EQ(sprite->getComponent("stats"), stats[0]);
    EXPECT_EQ(stats[0]->getOwner(), sprite);
    EXPECT_EQ(stats[1]->getOwner(), nullptr);
    // This balances the retain in the callback.
    for (gx::Component* component : stats) component->release();
  }
}

TEST_F(SceneReaderTest, TheAttachTypeDecidesWhetherTheRenderNodeIsTheGameObject) {
  for (const char* form : kForms) {
    SCOPED_TRACE(form);
    // With RENDER_NODE the sprite is itself the game object: it takes the object's tag, position
    // and scale, and there is neither a render component nor a child beneath it.
    gx::Node* sprite_node = load(std::string("attach") + form, SceneReader::RENDER_NODE)->getChildByTag(10);
    ASSERT_NE(sprite_node, nullptr);
    EXPECT_NE(dynamic_cast<gx::Sprite*>(sprite_node), nullptr);
    EXPECT_EQ(sprite_node->getPosition(), gx::Vec2(30, 40));
    EXPECT_EQ(sprite_node->getScaleX(), 2.0f);
    EXPECT_EQ(sprite_node->getComponent("look"), nullptr);
    EXPECT_TRUE(sprite_node->getChildren().empty());

    // With EMPTY_NODE the same record gives a plain node that carries the component and has the
    // sprite as its single child.
    gx::Node* holder = load(std::string("attach") + form, SceneReader::EMPTY_NODE)->getChildByTag(10);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(dynamic_cast<gx::Sprite*>(holder), nullptr);
    EXPECT_NE(holder->getComponent("look"), nullptr);
    ASSERT_EQ(holder->getChildren().size(), 1);
    EXPECT_NE(dynamic_cast<gx::Sprite*>(holder->getChildren().at(0)), nullptr);
    // The reader keeps the attach type of the latest load, here the second of this round.
    EXPECT_EQ(SceneReader::getInstance()->getAttachComponentType(), SceneReader::EMPTY_NODE);
  }
}

TEST_F(SceneReaderTest, TheCallbackSeesEveryComponentRecord) {
  for (const char* form : kForms) {
    SCOPED_TRACE(form);
    const bool binary = std::string(form) == ".csb";
    std::vector<std::string> seen;
    SceneReader::getInstance()->setTarget([&](gx::Ref* created, void* data) {
      auto* component = dynamic_cast<gx::Component*>(created);
      // A null object is written down as "null", so a component that could not be made would still
      // show in the list.
      seen.push_back(component != nullptr ? component->getName() : "null");
      auto* record = static_cast<studio::ComponentSerializeData*>(data);
      // The second argument is filled for binary scenes only. A callback that handles both forms
      // has to test it for null before use.
      EXPECT_EQ(record != nullptr, binary);
      if (record != nullptr) {
        EXPECT_NE(record->binaryRecord, nullptr);
      }
    });
    ASSERT_NE(load(std::string("attach") + form), nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"look"}));
  }
  // A component record of one member gets the callback with null; one of none is skipped.
  std::vector<gx::Ref*> seen;
  SceneReader::getInstance()->setTarget([&](gx::Ref* created, void*) { seen.push_back(created); });
  gx::Node* root = load("short.csb");
  ASSERT_NE(root, nullptr);
  // The scene has two objects but the callback came once, with null. Both objects are still built,
  // so a cut component record does not cost the node it belongs to.
  EXPECT_EQ(seen, (std::vector<gx::Ref*>{nullptr}));
  EXPECT_EQ(childNames(root), (std::vector<std::string>{"cut", "stub"}));
}

TEST_F(SceneReaderTest, TagSearchIsDepthFirstWithTheRootFirst) {
  for (const char* form : kForms) {
    SCOPED_TRACE(form);
    gx::Node* root = load(std::string("tags") + form);
    ASSERT_NE(root, nullptr);
    SceneReader* reader = SceneReader::getInstance();
    // The root itself takes part in the search and not just its descendants.
    EXPECT_EQ(reader->getNodeByTag(1), root);
    ASSERT_NE(reader->getNodeByTag(5), nullptr);
    EXPECT_EQ(reader->getNodeByTag(5)->getName(), "a1");
    EXPECT_EQ(reader->getNodeByTag(2)->getName(), "a");
    // A tag that no node carries gives null, so the result has to be tested before use.
    EXPECT_EQ(reader->getNodeByTag(99), nullptr);
  }
}

TEST_F(SceneReaderTest, BinaryRootObjectsComeFromMemberElevenWhateverItsName) {
  // A binary scene must keep the order of its root's members, because the game objects are fetched
  // by position. A different name at that position still yields the child "found".
  gx::Node* root = load("renamed.csb");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(childNames(root), (std::vector<std::string>{"found"}));
}

TEST_F(SceneReaderTest, TheReaderForgetsAFreedScene) {
  SceneReader* reader = SceneReader::getInstance();
  // Not kept by the test: the root dies when the frame's pool is cleared.
  ASSERT_NE(reader->createNodeWithSceneFile("tags.json"), nullptr);
  // The root is still in the autorelease pool at this point, so the search works until the next
  // frame clears it.
  ASSERT_NE(reader->getNodeByTag(1), nullptr);
  engine_.drawFrame();
  // The search must give null here; a reader that kept a bare pointer to the root would walk freed
  // memory.
  EXPECT_EQ(reader->getNodeByTag(1), nullptr);
  EXPECT_EQ(reader->getNodeByTag(5), nullptr);

  // A scene that outlives the reader is left alone by it.
  gx::Node* kept = load("tags.csb");
  ASSERT_NE(kept, nullptr);
  // The reader goes first and the scene is freed afterwards, so the scene's end must not depend on
  // a reader that no longer exists.
  SceneReader::destroyInstance();
  kept->removeFromParent();
  engine_.drawFrame();
  // A failed load forgets the previous scene too.
  reader = SceneReader::getInstance();
  ASSERT_NE(load("tags.json"), nullptr);
  // The previous root is still alive in the running scene, so the null below comes from the failed
  // load and not from the root being freed.
  EXPECT_EQ(reader->createNodeWithSceneFile("missing.json"), nullptr);
  EXPECT_EQ(reader->getNodeByTag(1), nullptr);
}

// ---------------------------------------------------------------------------
// Malformed scenes
// ---------------------------------------------------------------------------

TEST_F(SceneReaderTest, MalformedScenesGiveNothing) {
  for (const char* name : {"truncated.csb", "deep.json", "deep.csb", "missing.json", "missing.csb"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(load(name), nullptr);
  }
  // The counterpart to the "deep" scenes: these nest deeply and still load, so the depth limit
  // does not refuse what it permits.
  for (const char* name : {"deep_ok.json", "deep_ok.csb"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(load(name), nullptr);
    // Finding a node tagged with the limit shows that the deep end of the chain was built and not
    // silently cut off.
    EXPECT_NE(SceneReader::getInstance()->getNodeByTag(SceneReader::kMaxSceneDepth), nullptr);
  }
}

TEST_F(SceneReaderTest, MembersOfTheWrongKindAreSkipped) {
  for (const char* form : kForms) {
    SCOPED_TRACE(form);
    gx::Node* root = load(std::string("bad_kinds") + form);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"good", "odd_members"}));
    // A sound object next to damaged ones keeps its component, so skipping is confined to the
    // entry concerned.
    EXPECT_NE(root->getChildByName("good")->getComponent("stats"), nullptr);
    // A member of the wrong kind is treated as if it were absent: the node is built and its
    // position stays at the default.
    EXPECT_EQ(root->getChildByName("odd_members")->getPosition(), gx::Vec2(0, 0));
    EXPECT_EQ(root->getContentSize(), gx::Size(0, 0));
  }
}

// ---------------------------------------------------------------------------
// Triggers
// ---------------------------------------------------------------------------

// The "Triggers" array of a JSON scene file.
rapidjson::Document triggersOf(const std::string& file) {
  rapidjson::Document scene;
  scene.Parse(gx::FileUtils::getInstance()->getStringFromFile(gxtest::dataPath(file)).c_str());
  rapidjson::Document triggers;
  // The copy is made with the result's own allocator. Values that still pointed into `scene` would
  // dangle once that document is destroyed at the return.
  triggers.CopyFrom(scene["Triggers"], triggers.GetAllocator());
  return triggers;
}

TEST_F(SceneReaderTest, WithAScriptEngineTheTriggersReachItAsCompactJson) {
  gxtest::RecordingScriptEngine* scripts = gxtest::RecordingScriptEngine::install();
  // The JSON file provides the expected value for both forms, so the binary scene has to be
  // translated back into an equal document.
  const rapidjson::Document expected = triggersOf("studio/scene/triggers.json");
  for (const char* form : kForms) {
    SCOPED_TRACE(form);
    // The engine stays installed across both rounds, so the calls of the first would otherwise be
    // counted in the second.
    scripts->configs.clear();
    ASSERT_NE(load(std::string("triggers") + form), nullptr);
    // The triggers of a scene arrive together in one call, not one call for each.
    ASSERT_EQ(scripts->configs.size(), 1u);
    EXPECT_EQ(scripts->configs[0].type, 1);
    const std::string& text = scripts->configs[0].text;
    // This holds only while no text in the fixture contains a space or a line break, since the
    // whole string is searched.
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos) << text;
    rapidjson::Document received;
    ASSERT_FALSE(received.Parse(text.c_str()).HasParseError()) << text;
    // rapidjson compares objects without regard to member order and numbers by value, so 2 and 2.0
    // are equal here. That is why the kinds are checked separately below.
    EXPECT_TRUE(received == expected) << text;
    // The data items keep their kinds, in the binary form too.
    const rapidjson::Value& items = received[3]["actions"][0]["dataitems"];
    EXPECT_TRUE(items[0]["value"].IsInt());
    EXPECT_EQ(items[0]["value"].GetInt(), 2);
    EXPECT_TRUE(items[1]["value"].IsDouble());
    EXPECT_EQ(items[1]["value"].GetDouble(), 2.5);
    EXPECT_STREQ(items[2]["value"].GetString(), "two");
    EXPECT_EQ(received[0]["events"].Size(), 3u);
  }
  // No triggers, no call.
  scripts->configs.clear();
  // An empty trigger list and a scene without one must behave alike, in both forms.
  for (const char* name : {"triggers_empty.json", "triggers_empty.csb", "minimal.json", "minimal.csb"}) {
    ASSERT_NE(load(name), nullptr) << name;
  }
  EXPECT_TRUE(scripts->configs.empty());
}

TEST_F(SceneReaderTest, BinaryTriggerNumbersSaturate) {
  // A data item whose number text is beyond int and float.
  studio::CocoLoader loader;
  const gx::Data data = gx::FileUtils::getInstance()->getDataFromFile(gxtest::dataPath("studio/scene/huge.csb"));
  ASSERT_TRUE(loader.ReadCocoBinBuff(reinterpret_cast<const char*>(data.getBytes()), data.getSize()));
  rapidjson::Document document;
  // The manager is called directly with the root's children, so the numbers are seen just as
  // buildJson() leaves them.
  studio::TriggerMng::getInstance()->buildJson(document, &loader, loader.GetRootNode()->GetChildArray(&loader));
  ASSERT_EQ(document.Size(), 1u);
  // The id stops at the largest 32-bit int, 2147483647, instead of wrapping to a negative number.
  EXPECT_EQ(document[0]["id"].GetInt(), 2147483647);
  const rapidjson::Value& items = document[0]["conditions"][0]["dataitems"];
  // Values that overflow a float stop at its largest magnitude, about 3.4e38, with the sign kept.
  // Widening a float to double is exact, so plain equality is enough.
  EXPECT_EQ(items[0]["value"].GetDouble(), static_cast<double>(FLT_MAX));
  EXPECT_EQ(items[1]["value"].GetDouble(), static_cast<double>(-FLT_MAX));
}

TEST_F(SceneReaderTest, NativeTriggersFireOnTheirEvents) {
  gx::EventDispatcher* events = gx::Director::getInstance()->getEventDispatcher();
  for (const char* form : kForms) {
    SCOPED_TRACE(form);
    g_triggerLog.clear();
    ASSERT_NE(load(std::string("triggers") + form), nullptr);
    // Two listeners on "3": the walk stops at the first condition that holds.
    events->dispatchCustomEvent("3");
    // The first condition answers no and the second yes, after which both actions run. That is
    // four entries for a listener and eight for the two of them.
    EXPECT_EQ(g_triggerLog, (std::vector<std::string>{"detect c1", "detect c2", "done a1", "done a2", "detect c1",
                                                      "detect c2", "done a1", "done a2"}));
    // An unknown condition class is skipped: the trigger has none and always fires.
    g_triggerLog.clear();
    events->dispatchCustomEvent("4");
    events->dispatchCustomEvent("-1");
    // The single entry comes from "4". Dispatching "-1" adds nothing, so an event of that number
    // has no listener.
    EXPECT_EQ(g_triggerLog, (std::vector<std::string>{"done b1"}));
    // Besides being tested, the removal clears the way for the next form: triggers left from the
    // first load would fire again beside the new ones.
    studio::TriggerMng::getInstance()->removeAll();
    g_triggerLog.clear();
    events->dispatchCustomEvent("3");
    EXPECT_TRUE(g_triggerLog.empty());
  }
}

TEST_F(SceneReaderTest, DestroyingTheReaderEndsTheTriggersAndTheHelpers) {
  ASSERT_NE(load("triggers.json"), nullptr);
  // The trigger is shown to exist first, since otherwise the null after the reader's end would
  // prove nothing.
  ASSERT_NE(studio::TriggerMng::getInstance()->getTriggerObj(1), nullptr);
  SceneReader::destroyInstance();
  g_triggerLog.clear();
  gx::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("3");
  EXPECT_TRUE(g_triggerLog.empty());
  // getInstance() is still usable after the reader is gone, and the manager it returns no longer
  // knows trigger 1.
  EXPECT_EQ(studio::TriggerMng::getInstance()->getTriggerObj(1), nullptr);
  // The call must return quietly for a null armature, with no callbacks registered.
  studio::TriggerMng::getInstance()->removeArmatureAllMovementCallBack(nullptr);
}

}  // namespace
