// Layers without drawing: the touch, keyboard and accelerometer listeners a layer builds
// and replaces, what a layer forwards to a Lua script engine (and never without one), and
// the multiplexer's shown layer, held layers and refused layers and switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Layer.h"
#include "2d/NodeLink.h"
#include "base/AutoreleasePool.h"
#include "base/Event.h"
#include "base/EventListener.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"
#include "support/LogCapture.h"

using gx::EventListener;
using gx::Layer;

namespace {

// Records the layer events it is sent and answers touches with `touchAnswer`.
class LayerScriptEngine : public gx::ScriptEngineProtocol {
 public:
  struct Sent {
    gx::ScriptEventKind kind;
    int phaseOrKey;
    void* layer;
  };
  gx::ScriptType getScriptType() override { return gx::kScriptTypeLUA; }
  void removeScriptObjectByObject(gx::Ref*) override {}
  void removeScriptHandler(int) override {}
  int reallocateScriptHandler(int handler) override { return handler; }
  int executeString(const char*) override { return 0; }
  int executeScriptFile(const char*) override { return 0; }
  int executeGlobalFunction(const char*) override { return 0; }
  bool handleAssert(const char*) override { return false; }
  bool parseConfig(ConfigType, const std::string&) override { return false; }
  int sendEvent(gx::ScriptEvent* event) override {
    switch (event->kind) {
      case gx::SCRIPT_EVENT_SINGLE_TOUCH: {
        auto* data = static_cast<gx::TouchEventData*>(event->data);
        sent.push_back({event->kind, data->phase, data->layer});
        return touchAnswer;
      }
      case gx::SCRIPT_EVENT_MULTI_TOUCH: {
        auto* data = static_cast<gx::TouchesEventData*>(event->data);
        sent.push_back({event->kind, data->phase, data->layer});
        return 0;
      }
      case gx::SCRIPT_EVENT_KEYPAD: {
        auto* data = static_cast<gx::KeypadEventData*>(event->data);
        sent.push_back({event->kind, data->keyCode, data->layer});
        return 0;
      }
      case gx::SCRIPT_EVENT_ACCELERATION: {
        auto* data = static_cast<gx::LayerAccelerationEventData*>(event->data);
        sent.push_back({event->kind, 0, data->layer});
        return 0;
      }
      default:
        return 0;  // node life-cycle events are not the layer's
    }
  }
  std::vector<Sent> sent;
  int touchAnswer = 1;
};

class LayerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    gx::ScriptEngineManager::getInstance()->removeScriptEngine();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }
  // Installs a Lua-like engine; layers made afterwards forward to it.
  LayerScriptEngine* installEngine() {
    auto* engine = new LayerScriptEngine();
    gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    return engine;
  }
};

gx::EventListenerTouchOneByOne* oneByOne(Layer* layer) {
  return static_cast<gx::EventListenerTouchOneByOne*>(layer->getTouchListener());
}

}  // namespace

TEST_F(LayerTest, ALayerIsPositionedByItsLowerLeftCorner) {
  Layer* layer = Layer::create();
  EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
  EXPECT_EQ(layer->getAnchorPoint(), gx::Vec2(0.5f, 0.5f));
  layer->setTag(7);
  EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 7>");
}

TEST_F(LayerTest, TouchListenersFollowTheModeAndAreBuiltOnce) {
  Layer* layer = Layer::create();
  EXPECT_EQ(layer->getTouchListener(), nullptr);
  layer->setTouchEnabled(true);
  EventListener* first = layer->getTouchListener();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getType(), EventListener::Type::TOUCH_ALL_AT_ONCE);
  layer->setTouchEnabled(true);
  EXPECT_EQ(layer->getTouchListener(), first) << "enabling twice builds one listener";

  layer->setTouchMode(gx::Touch::DispatchMode::ONE_BY_ONE);
  ASSERT_NE(layer->getTouchListener(), first);
  EXPECT_EQ(layer->getTouchListener()->getType(), EventListener::Type::TOUCH_ONE_BY_ONE);
  EXPECT_TRUE(oneByOne(layer)->isSwallowTouches());
  EXPECT_TRUE(layer->getTouchListener()->isRegistered());

  layer->setSwallowsTouches(false);
  EXPECT_FALSE(oneByOne(layer)->isSwallowTouches());

  layer->setTouchEnabled(false);
  EXPECT_EQ(layer->getTouchListener(), nullptr);
  layer->setTouchMode(gx::Touch::DispatchMode::ALL_AT_ONCE);
  EXPECT_EQ(layer->getTouchListener(), nullptr) << "no listener while touch is off";
}

TEST_F(LayerTest, APlainLayerClaimsEveryTouchAndTellsNoScript) {
  Layer* layer = Layer::create();  // made before any engine: not a Lua layer
  LayerScriptEngine* engine = installEngine();
  layer->setTouchMode(gx::Touch::DispatchMode::ONE_BY_ONE);
  layer->setTouchEnabled(true);
  gx::Touch touch;
  gx::EventTouch event;
  EXPECT_TRUE(oneByOne(layer)->onTouchBegan(&touch, &event));
  oneByOne(layer)->onTouchMoved(&touch, &event);
  layer->onKeyReleased(gx::EventKeyboard::KeyCode::KEY_BACK, nullptr);
  EXPECT_TRUE(engine->sent.empty());
}

TEST_F(LayerTest, ALuaLayerForwardsTouchesKeyReleasesAndAcceleration) {
  LayerScriptEngine* engine = installEngine();
  Layer* layer = Layer::create();
  layer->setTouchMode(gx::Touch::DispatchMode::ONE_BY_ONE);
  layer->setTouchEnabled(true);
  gx::Touch touch;
  gx::EventTouch event;

  engine->touchAnswer = 0;
  EXPECT_FALSE(oneByOne(layer)->onTouchBegan(&touch, &event)) << "the script declined";
  engine->touchAnswer = 1;
  EXPECT_TRUE(oneByOne(layer)->onTouchBegan(&touch, &event));
  oneByOne(layer)->onTouchEnded(&touch, &event);

  layer->setTouchMode(gx::Touch::DispatchMode::ALL_AT_ONCE);
  std::vector<gx::Touch*> touches{&touch};
  static_cast<gx::EventListenerTouchAllAtOnce*>(layer->getTouchListener())
      ->onTouchesCancelled(touches, &event);

  layer->setKeyboardEnabled(true);
  auto* keyboard = static_cast<gx::EventListenerKeyboard*>(layer->getKeyboardListener());
  ASSERT_NE(keyboard, nullptr);
  keyboard->onKeyPressed(gx::EventKeyboard::KeyCode::KEY_BACK, nullptr);  // not forwarded
  keyboard->onKeyReleased(gx::EventKeyboard::KeyCode::KEY_BACK, nullptr);

  layer->setAccelerometerEnabled(true);
  ASSERT_NE(layer->getAccelerationListener(), nullptr);
  gx::Acceleration sample;
  layer->onAcceleration(&sample, nullptr);

  const int back = static_cast<int>(gx::EventKeyboard::KeyCode::KEY_BACK);
  ASSERT_EQ(engine->sent.size(), 6u);
  const std::vector<std::pair<gx::ScriptEventKind, int>> expected = {
      {gx::SCRIPT_EVENT_SINGLE_TOUCH, gx::TOUCH_PHASE_BEGAN},
      {gx::SCRIPT_EVENT_SINGLE_TOUCH, gx::TOUCH_PHASE_BEGAN},
      {gx::SCRIPT_EVENT_SINGLE_TOUCH, gx::TOUCH_PHASE_ENDED},
      {gx::SCRIPT_EVENT_MULTI_TOUCH, gx::TOUCH_PHASE_CANCELLED},
      {gx::SCRIPT_EVENT_KEYPAD, back},
      {gx::SCRIPT_EVENT_ACCELERATION, 0},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(engine->sent[i].kind, expected[i].first) << i;
    EXPECT_EQ(engine->sent[i].phaseOrKey, expected[i].second) << i;
    EXPECT_EQ(engine->sent[i].layer, layer) << i;
  }

  layer->setKeyboardEnabled(false);
  layer->setAccelerometerEnabled(false);
  EXPECT_EQ(layer->getKeyboardListener(), nullptr);
  EXPECT_EQ(layer->getAccelerationListener(), nullptr);
}

TEST_F(LayerTest, AMultiplexShowsOneLayerAndKeepsTheOthers) {
  Layer* a = Layer::create();
  Layer* b = Layer::create();
  gx::LayerMultiplex* multiplex = gx::LayerMultiplex::createWithArray(gx::Vector<Layer*>{a, b});
  multiplex->retain();
  EXPECT_EQ(multiplex->getChildren().size(), 1);
  EXPECT_EQ(a->getParent(), multiplex);
  EXPECT_EQ(multiplex->getDescription(), "<LayerMultiplex | Tag = -1, Layers = 2");

  multiplex->switchTo(1);
  EXPECT_EQ(b->getParent(), multiplex);
  EXPECT_EQ(a->getParent(), nullptr);
  EXPECT_EQ(a->getReferenceCount(), 2u) << "the pool's and the multiplexer's";

  // Refused: outside the list; nothing changes.
  multiplex->switchTo(2);
  multiplex->switchTo(-1);
  EXPECT_EQ(multiplex->getEnabledLayer(), 1);
  EXPECT_EQ(b->getParent(), multiplex);

  multiplex->switchToAndReleaseMe(0);
  EXPECT_EQ(a->getParent(), multiplex);
  EXPECT_EQ(multiplex->getLayers()[1], nullptr);
  EXPECT_EQ(b->getReferenceCount(), 1u);
  multiplex->switchTo(1);  // an emptied slot is never shown
  EXPECT_EQ(multiplex->getEnabledLayer(), 0);
  multiplex->switchToAndReleaseMe(0);  // releasing the shown layer to show it again: kept
  EXPECT_EQ(a->getParent(), multiplex);
  EXPECT_EQ(multiplex->getLayers()[0], a);
  multiplex->release();
}

TEST_F(LayerTest, AnEmptyMultiplexShowsNothing) {
  gx::LayerMultiplex* multiplex = gx::LayerMultiplex::createWithArray(gx::Vector<Layer*>());
  ASSERT_NE(multiplex, nullptr);
  EXPECT_TRUE(multiplex->getChildren().empty());
  multiplex->switchTo(0);
  EXPECT_TRUE(multiplex->getChildren().empty());
}

// A multiplexer shows its layers as children one at a time: a layer that leads back to it (the
// multiplexer, an ancestor) could never be shown and would hold its holders in a circle of
// references, and one with another parent cannot be shown now. Each is refused with a logged
// reason and nothing changes; nor can the multiplexer go under a layer it holds.
TEST_F(LayerTest, AMultiplexRefusesWhatTheTreeCannotTakeAndKeepsWhatItShows) {
  const int linksBefore = gx::NodeLinks::liveCount();
  Layer* a = Layer::create();
  Layer* b = Layer::create();
  gx::LayerMultiplex* multiplex = gx::LayerMultiplex::createWithArray(gx::Vector<Layer*>{a, b});
  Layer* holder = Layer::create();
  Layer* root = Layer::create();
  root->retain();
  root->addChild(holder);
  holder->addChild(multiplex);
  gxtest::LogCapture log;
  for (Layer* refused : {static_cast<Layer*>(multiplex), holder, root}) {
    multiplex->addLayer(refused);
    EXPECT_EQ(multiplex->getLayers().size(), 2u);
  }
  size_t refusals = 0;
  for (const std::string& line : log.lines()) {
    refusals += line == "LayerMultiplex::addLayer: the layer is this node, one of its ancestors or draws one";
  }
  EXPECT_EQ(refusals, 3u);

  Layer* elsewhere = Layer::create();
  Layer* taken = Layer::create();
  elsewhere->addChild(taken);
  multiplex->addLayer(taken);  // held; shown once its other parent lets it go
  ASSERT_EQ(multiplex->getLayers().size(), 3u);
  multiplex->switchTo(2);
  EXPECT_TRUE(log.contains("LayerMultiplex::switchTo: the child is null or already has a parent"));
  multiplex->switchToAndReleaseMe(2);
  EXPECT_TRUE(
      log.contains("LayerMultiplex::switchToAndReleaseMe: the child is null or already has a parent"));
  EXPECT_EQ(multiplex->getEnabledLayer(), 0);
  EXPECT_EQ(a->getParent(), multiplex) << "the shown layer stays";
  EXPECT_EQ(multiplex->getLayers()[0], a) << "and stays held";
  EXPECT_EQ(taken->getParent(), elsewhere);
  taken->removeFromParent();
  multiplex->switchTo(2);
  EXPECT_EQ(taken->getParent(), multiplex);
  EXPECT_EQ(a->getParent(), nullptr);

  // The other side: a hidden layer cannot take the multiplexer that would show it.
  multiplex->retain();
  holder->removeChild(multiplex, false);
  b->addChild(multiplex);
  EXPECT_TRUE(log.contains("Node::addChild: the child is this node, one of its ancestors or draws one"));
  EXPECT_EQ(multiplex->getParent(), nullptr);

  // Each held layer is one live link, whichever way the multiplexer lets it go.
  multiplex->switchToAndReleaseMe(0);
  EXPECT_EQ(gx::NodeLinks::liveCount(), linksBefore + 2);
  multiplex->release();
  root->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  EXPECT_EQ(gx::NodeLinks::liveCount(), linksBefore);
}
