// The script engine interface: installing engines, node events, handler entries, asserts.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "CoreTestObjects.h"
#include "base/AutoreleasePool.h"
#include "base/Macros.h"
#include "base/ScriptSupport.h"

using coretest::FakeScriptEngine;
using coretest::ScopedFakeEngine;
using gx::ScriptEngineManager;
using gx::ScriptHandlerEntry;

namespace {

// Exposes the entry constructor so that a probe can be built during static initialisation.
class ProbeEntry : public ScriptHandlerEntry {
 public:
  // Handler 0 stands for no script handler, so destroying the probe has nothing to drop and needs
  // no engine while statics are still being initialised.
  ProbeEntry() : ScriptHandlerEntry(0) {}
};

// The id of the first handler entry of the process, built before any test runs.
const int firstEntryId = [] {
  // Built with new and released by hand, so it does not wait for an end of frame. The id has to be
  // read before release(), since the entry may be gone after it.
  auto* probe = new ProbeEntry();
  int id = probe->getEntryId();
  probe->release();
  return id;
}();

// Each flag turns true when its engine is deleted, so the test can follow the manager's ownership
// without touching a dead engine.
TEST(ScriptEngineManager, InstallingTheSameEngineKeepsItAnotherDeletesTheFirst) {
  bool firstDeleted = false;
  bool secondDeleted = false;
  auto* first = new FakeScriptEngine(gx::kScriptTypeLUA, &firstDeleted);
  auto* second = new FakeScriptEngine(gx::kScriptTypeLUA, &secondDeleted);
  ScriptEngineManager* manager = ScriptEngineManager::getInstance();

  manager->setScriptEngine(first);
  // A second install of the same pointer must be recognised: deleting the old engine first would
  // leave the manager holding a destroyed one.
  manager->setScriptEngine(first);
  EXPECT_FALSE(firstDeleted);
  EXPECT_EQ(manager->getScriptEngine(), first);

  // Replacing the engine deletes the first one at once, not at the next frame or when the manager
  // goes away.
  manager->setScriptEngine(second);
  EXPECT_TRUE(firstDeleted);
  EXPECT_EQ(manager->getScriptEngine(), second);

  // Removal deletes the engine and also clears the pointer, so the getter gives null and not a
  // dangling address.
  manager->removeScriptEngine();
  EXPECT_TRUE(secondDeleted);
  EXPECT_EQ(manager->getScriptEngine(), nullptr);
}

TEST(ScriptEngineManager, DestroyInstanceDeletesTheEngineAndALaterUseStartsEmpty) {
  bool deleted = false;
  // The manager takes ownership of the raw pointer; the test never deletes the engine itself.
  ScriptEngineManager::getInstance()->setScriptEngine(new FakeScriptEngine(gx::kScriptTypeLUA, &deleted));
  ScriptEngineManager::destroyInstance();
  EXPECT_TRUE(deleted);
  // This getInstance() call comes after the destruction, so it has to work again and must not
  // bring the old engine back.
  EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
}

// An engine whose destruction releases an object the scripts know (as a Lua engine drops its
// stack): the object must not call back into the engine that is being destroyed.
TEST(ScriptEngineManager, ObjectsReleasedByADyingEngineDoNotCallIntoIt) {
  // The class holds a bare pointer and takes no reference of its own: it gives up the one that
  // came from new in the test body, so the test must not release the object as well.
  class OwningEngine : public FakeScriptEngine {
   public:
    explicit OwningEngine(gx::Ref* held) : _held(held) {}
    // As the Lua engine lets go of its stack: at once, while it is being destroyed.
    ~OwningEngine() override {
      // The guard is a named local, so it is still in force during the release below and ends with
      // the destructor body.
      const gx::PoolManager::ReleasingAtOnce atOnce;
      _held->release();
    }

   private:
    gx::Ref* _held;
  };
  int destroyed = 0;
  auto* held = new coretest::Tracked(&destroyed);
  // A non-zero _luaID marks the object as known to the scripts. Without it, its destruction would
  // have no reason to turn to the engine and the test would prove nothing.
  held->_luaID = 1;
  ScriptEngineManager::getInstance()->setScriptEngine(new OwningEngine(held));
  ScriptEngineManager::getInstance()->removeScriptEngine();
  // The object has to be destroyed exactly once, and by the time removeScriptEngine() has
  // returned.
  EXPECT_EQ(destroyed, 1);
}

TEST(ScriptEngineManager, SendNodeEventToLuaSendsKindNodeWithTheActionCode) {
  ScopedFakeEngine engine;
  engine->eventResult = 7;
  // Only the pointer value matters here: the address of the local engine wrapper serves as a
  // unique non-null node. It is no real node, so nothing may read through it.
  auto* node = reinterpret_cast<gx::Node*>(&engine);
  // The 7 set as the fake's result comes back unchanged, whereas the JavaScript senders turn the
  // result into a bool.
  EXPECT_EQ(ScriptEngineManager::sendNodeEventToLua(node, gx::NODE_ACTION_EXIT), 7);
  ASSERT_EQ(engine->events.size(), 1u);
  EXPECT_EQ(engine->events[0].kind, gx::SCRIPT_EVENT_NODE);
  EXPECT_EQ(engine->events[0].object, node);
  EXPECT_EQ(engine->events[0].actionCode, gx::NODE_ACTION_EXIT);
}

// Both senders skip the engine while the called-from-script flag is set, but they differ in what
// they leave behind: sendNodeEventToJS clears the flag, the extended one does not.
TEST(ScriptEngineManager, JavaScriptNodeEventsSkipCallsFromScript) {
  ScopedFakeEngine engine(gx::kScriptTypeJavascript);

  engine->calledFromScript = true;
  EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJS(nullptr, gx::NODE_ACTION_ENTER));
  EXPECT_FALSE(engine->calledFromScript);  // cleared
  EXPECT_TRUE(engine->events.empty());

  // Set again because the call above cleared it.
  engine->calledFromScript = true;
  EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJSExtended(nullptr, gx::NODE_ACTION_ENTER));
  EXPECT_TRUE(engine->calledFromScript);  // left set
  EXPECT_TRUE(engine->events.empty());

  // With the flag down both senders reach the engine, and the result decides the answer: 0 gives
  // false, 3 gives true.
  engine->calledFromScript = false;
  engine->eventResult = 0;
  EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJS(nullptr, gx::NODE_ACTION_ENTER));
  engine->eventResult = 3;
  EXPECT_TRUE(ScriptEngineManager::sendNodeEventToJSExtended(nullptr, gx::NODE_ACTION_ENTER));
  // Four calls were made, but only the last two were sent; the first two stopped at the flag.
  EXPECT_EQ(engine->events.size(), 2u);
}

TEST(ScriptEngineManager, NodeEventsWithoutAnEngineSendNothing) {
  // Removing any engine first makes the test independent of what ran before it.
  ScriptEngineManager::getInstance()->removeScriptEngine();
  EXPECT_EQ(ScriptEngineManager::sendNodeEventToLua(nullptr, gx::NODE_ACTION_ENTER), 0);
  EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJS(nullptr, gx::NODE_ACTION_ENTER));
  EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJSExtended(nullptr, gx::NODE_ACTION_ENTER));
}

// ---------------------------------------------------------------------------
// Handler entries
// ---------------------------------------------------------------------------

TEST(ScriptHandlerEntry, FirstEntryHasIdOneAndTheNextTheFollowingId) {
  EXPECT_EQ(firstEntryId, 1);
  ScriptHandlerEntry* a = ScriptHandlerEntry::create(0);
  ScriptHandlerEntry* b = ScriptHandlerEntry::create(0);
  // The ids are compared with each other and not with fixed numbers, since other tests of the
  // process may already have created entries.
  EXPECT_EQ(b->getEntryId(), a->getEntryId() + 1);
  // Entries from create() are not released by hand; the end of the frame lets go of them.
  coretest::endFrame();
}

// Two entries die, one with handler 0 and one with handler 12. The list must be exactly {12}: a 0
// in it would mean an empty handler was dropped, a second 12 a double removal.
TEST(ScriptHandlerEntry, DestructionDropsANonZeroHandlerOnce) {
  ScopedFakeEngine engine;
  ScriptHandlerEntry::create(0);
  ScriptHandlerEntry* withHandler = ScriptHandlerEntry::create(12);
  EXPECT_EQ(withHandler->getHandler(), 12);
  // The entries must die while the scoped engine is still installed, otherwise the removal would
  // not be recorded.
  coretest::endFrame();
  EXPECT_EQ(engine->removedHandlers, std::vector<int>{12});
}

TEST(ScriptHandlerEntry, DestructionWithoutAnEngineDropsNothing) {
  ScriptEngineManager::getInstance()->removeScriptEngine();
  ScriptHandlerEntry* entry = ScriptHandlerEntry::create(12);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->getHandler(), 12);
  coretest::endFrame();  // must not reach for a missing engine
}

// ---------------------------------------------------------------------------
// Records and asserts
// ---------------------------------------------------------------------------

TEST(NamedEventData, NamesAreZeroFilledAndCutToStayTerminated) {
  // 100 characters are more than the name field takes: 63 are kept and the byte after them is the
  // terminator.
  std::string longName(100, 'n');
  gx::NamedEventData data(4, longName.c_str(), nullptr, nullptr);
  EXPECT_EQ(data.handler, 4);
  EXPECT_EQ(std::strlen(data.eventName), 63u);
  // A null class name gives an empty string, so readers need no null check.
  EXPECT_EQ(data.eventSourceClassName[0], '\0');

  gx::NamedEventData shortData(1, "clicked", nullptr, "ccui.Button");
  EXPECT_STREQ(shortData.eventName, "clicked");
  EXPECT_STREQ(shortData.eventSourceClassName, "ccui.Button");
  // Index 63 is where the terminator of the longest name sits. For the seven letters of "clicked"
  // it is zero only because the rest of the field is filled.
  EXPECT_EQ(shortData.eventName[63], '\0');
}

TEST(ReportAssertFailure, GoesToTheScriptEngineFirstThenToTheLog) {
  {
    // The inner block limits the engine's life: once it closes, no engine is installed and the
    // same report has to take the other path. It also ends the first log capture before the second
    // begins.
    ScopedFakeEngine engine;
    engine->takesAsserts = true;
    coretest::LogCapture log;
    EXPECT_TRUE(gx::reportAssertFailure("bad index"));
    EXPECT_EQ(engine->asserts, std::vector<std::string>{"bad index"});
    // An assert the engine takes must not be logged too.
    EXPECT_TRUE(log.lines.empty());
  }
  coretest::LogCapture log;
  // False tells the caller that no script engine took the failure; the message then goes to the
  // log with its prefix.
  EXPECT_FALSE(gx::reportAssertFailure("bad index"));
  EXPECT_TRUE(log.contains("Assert failed: bad index"));
}

}  // namespace
