// The reference tables between engine objects and Lua: one userdata per object, its Lua id
// and registry entries, the root that keeps it alive, and what a dead object leaves behind.
#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "base/Console.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaBridge.h"
#include "scripting/lua/tolua_fix.h"
#include "support/LogCapture.h"

namespace luatest {
namespace {

using ReferenceTables = LuaStackTest;

// The class named in a push is only a fallback: the g_luaType entry of the run-time class wins, so
// a ProbeSprite pushed as "gxtest.Node" reads as "gxtest.Sprite". Both pushes must give the same
// userdata, or scripts that compare objects or use them as table keys would see two objects.
TEST_F(ReferenceTables, AnObjectPushedTwiceIsOneUserdataOfItsMostDerivedRegisteredClass) {
  auto* sprite = new ProbeSprite();
  stack->pushObject(sprite, "gxtest.Node");
  stack->pushObject(sprite, "gxtest.Node");
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  // The Lua id is the object's own _ID, and the script below finds the recorded type under it.
  EXPECT_EQ(sprite->_luaID, static_cast<int>(sprite->_ID));
  lua_setglobal(L, "sprite");
  lua_pop(L, 1);
  expectRuns(R"(
    assert(tolua.type(sprite) == "gxtest.Sprite")
    local reg = debug.getregistry()
    assert(reg.toluafix_refid_type_mapping[)" +
             std::to_string(sprite->_luaID) + R"(] == "gxtest.Sprite")
  )");
  // An object of a class with no Lua class of its own takes its fallback name.
  auto* unregistered = new ProbeUnregistered();
  setGlobalObject("plain", unregistered, "gxtest.Node");
  expectRuns("assert(tolua.type(plain) == 'gxtest.Node')");
  sprite->release();
  unregistered->release();
}

// ProbeNode has an entry in g_luaType, so that entry decides both pushes. The second one names
// "gxtest.Sprite" and must change neither the Lua id nor the type recorded under it.
TEST_F(ReferenceTables, ALaterPushKeepsTheRecordedTypeAndTheObjectIdAsLuaId) {
  auto* node = new ProbeNode();
  stack->pushObject(node, "gxtest.Node");
  const int luaId = node->_luaID;
  stack->pushObject(node, "gxtest.Sprite");  // a caller's fallback never renames the object
  lua_settop(L, 0);
  EXPECT_EQ(node->_luaID, luaId);
  lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_REFID_TYPE_MAPPING);
  lua_rawgeti(L, -1, luaId);
  EXPECT_STREQ(lua_tostring(L, -1), "gxtest.Node");
  lua_settop(L, 0);
  node->release();
}

// One push adds one entry each to the pointer, type and root tables. The pointer entry outlasts
// the release, and after endFrame all three tables are back at their starting counts.
TEST_F(ReferenceTables, ADeadObjectReadsAsNullRaisesOnMethodCallsAndLeavesNoEntries) {
  // Counts are taken before the push and compared as differences, because the tables may already
  // hold entries of the startup modules.
  const int pointers = registryCount(TOLUA_REFID_PTR_MAPPING);
  const int types = registryCount(TOLUA_REFID_TYPE_MAPPING);
  const int roots = registryCount(TOLUA_VALUE_ROOT);
  auto* node = new ProbeNode();
  node->value = 7;
  setGlobalObject("node", node, "gxtest.Node");
  expectRuns("assert(node:getValue() == 7)");
  EXPECT_EQ(registryCount(TOLUA_REFID_PTR_MAPPING), pointers + 1);
  EXPECT_EQ(registryCount(TOLUA_REFID_TYPE_MAPPING), types + 1);
  EXPECT_EQ(registryCount(TOLUA_VALUE_ROOT), roots + 1);

  node->release();  // the engine tells the stack through the installed script engine
  EXPECT_EQ(registryCount(TOLUA_REFID_PTR_MAPPING), pointers + 1) << "alive to the end of the frame";
  endFrame();

  EXPECT_EQ(registryCount(TOLUA_REFID_PTR_MAPPING), pointers);
  EXPECT_EQ(registryCount(TOLUA_REFID_TYPE_MAPPING), types);
  EXPECT_EQ(registryCount(TOLUA_VALUE_ROOT), roots);
  // The global still refers to the userdata, so Lua has not collected it; only the object behind
  // it is gone, and its pointer reads as null.
  lua_getglobal(L, "node");
  EXPECT_EQ(tolua_tousertype(L, -1, nullptr), nullptr);
  lua_pop(L, 1);
  EXPECT_NE(run("node:getValue()").find("invalid 'self' in function 'lua_gxtest_Node_getValue'"),
            std::string::npos);
  // A script's peer fields went with the object.
  expectRuns("assert(node.anything == nil)");
}

TEST_F(ReferenceTables, ANewObjectAtADeadObjectsAddressGetsAUserdataOfItsOwn) {
  auto* first = new ProbeNode();
  setGlobalObject("first", first, "gxtest.Node");
  first->release();
  // The second object is of another class, so a userdata taken over from the first would show in
  // its type as well as in the comparison.
  auto* second = new ProbeSprite();  // may well reuse the address
  setGlobalObject("second", second, "gxtest.Node");
  expectRuns("assert(first ~= second) assert(tolua.type(second) == 'gxtest.Sprite')");
  second->release();
}

TEST_F(ReferenceTables, WrongReceiversAreLuaErrorsNamingTheWrapper) {
  auto* other = new ProbeNode();
  setGlobalObject("node", other, "gxtest.Node");
  // Nil, a number, a plain table and the class table itself. The last one carries the class
  // metatable but holds no object, so a test of the metatable alone would let it through.
  for (const char* call : {"gxtest.Node.getValue(nil)", "gxtest.Node.getValue(42)",
                           "gxtest.Node.getValue({})", "gxtest.Node.getValue(gxtest.Node)"}) {
    EXPECT_NE(run(call).find("invalid 'self' in function 'lua_gxtest_Node_getValue'"), std::string::npos)
        << call;
  }
  other->release();
}

// The result is -1 for the id 0, -2 for an id without an entry and 0 for a removal. The second
// removal of the same id gives -2, which shows that the first one really took the entry out.
TEST_F(ReferenceTables, RemovalReportsWhatItFound) {
  EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, 0), -1);
  EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, 987654), -2);
  auto* node = new ProbeNode();
  stack->pushObject(node, "gxtest.Node");
  lua_pop(L, 1);
  const int luaId = node->_luaID;
  EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, luaId), 0);
  EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, luaId), -2);
  EXPECT_EQ(lua_gettop(L), 0);
  node->_luaID = 0;  // already forgotten
  node->release();
}

// The last argument 0 of the first push leaves the userdata out of the root table. The later
// pushObject finds that userdata already made and must still add the root, since otherwise an
// object first pushed unrooted would stay open to collection.
TEST_F(ReferenceTables, EveryRootedPushRootsAUserdataFirstPushedUnrooted) {
  auto* node = new ProbeNode();
  tolua_pushusertype_internal(L, node, "gxtest.Node", 0);
  lua_pop(L, 1);
  const int roots = registryCount(TOLUA_VALUE_ROOT);
  stack->pushObject(node, "gxtest.Node");
  lua_pop(L, 1);
  EXPECT_EQ(registryCount(TOLUA_VALUE_ROOT), roots + 1);
  // No Lua variable and no stack slot refers to the userdata here, so the root alone carries it
  // through this full collection.
  lua_gc(L, LUA_GCCOLLECT, 0);
  stack->pushObject(node, "gxtest.Node");
  EXPECT_EQ(tolua_tousertype(L, -1, nullptr), node) << "the rooted userdata survived collection";
  lua_pop(L, 1);
  node->release();
}

// Neither the run-time class nor the fallback name has a metatable, so there is no class to give
// the userdata. The push then leaves nil, returns -1 and keeps _luaID at 0, so the object does not
// count as known to Lua.
TEST_F(ReferenceTables, AnObjectWhoseClassIsNotRegisteredIsPushedAsNilAndNotRecorded) {
  auto* node = new ProbeUnregistered();
  EXPECT_EQ(toluafix_pushusertype_ccobject(L, static_cast<int>(node->_ID), &node->_luaID, node, "no.Such"),
            -1);
  EXPECT_TRUE(lua_isnil(L, -1));
  EXPECT_EQ(node->_luaID, 0);
  lua_pop(L, 1);
  // A null object and a null id pointer are refused in the same way. Each refusal still pushes one
  // value, which makes the stack height 2, so callers can pop without looking at the result.
  EXPECT_EQ(toluafix_pushusertype_ccobject(L, 1, &node->_luaID, nullptr, "gxtest.Node"), -1);
  EXPECT_EQ(toluafix_pushusertype_ccobject(L, 1, nullptr, node, "gxtest.Node"), -1);
  EXPECT_EQ(lua_gettop(L), 2);
  lua_settop(L, 0);
  node->release();
}

// Storing one function twice gives two ids, the second higher by 1, so each holder can remove its
// own without taking the function from the other.
TEST_F(ReferenceTables, FunctionIdsAreNewForEveryStoreAndReadRelativeIndices) {
  expectRuns("function f() return 1 end");
  lua_getglobal(L, "f");
  const int first = toluafix_ref_function(L, -1, 0);
  // f is the only value on the stack, so this absolute index and the -1 above name the same slot.
  const int second = toluafix_ref_function(L, lua_gettop(L), 0);
  EXPECT_GT(first, 0);
  EXPECT_EQ(second, first + 1);
  lua_pushnumber(L, 3);
  // A value that is no function gets 0, which cannot be taken for a stored function because stored
  // ids are above 0.
  EXPECT_EQ(toluafix_ref_function(L, -1, 0), 0);
  lua_settop(L, 0);
  toluafix_get_function_by_refid(L, first);
  lua_getglobal(L, "f");
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  lua_settop(L, 0);
  toluafix_remove_function_by_refid(L, first);
  // A removed id gives nil and raises no error, so callers have to test what they get.
  toluafix_get_function_by_refid(L, first);
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_settop(L, 0);

  tolua_Error err{};
  lua_pushstring(L, "x");
  // A failed check also fills err with the type text and the argument's index, from which the
  // caller builds its message.
  EXPECT_FALSE(toluafix_isfunction(L, 1, "LUA_FUNCTION", 0, &err));
  EXPECT_STREQ(err.type, "[not function]");
  EXPECT_EQ(err.index, 1);
  EXPECT_FALSE(toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err)) << "beyond the top";
  lua_settop(L, 0);
}

// Class tables, driven from scripts as a game would use them.
TEST_F(ReferenceTables, ClassTablesReachBaseFunctionsAndKeepReplacedOnesInBackup) {
  // Assigning to a class table writes into the class metatable, where subclasses and instances
  // look names up, and leaves the class table itself without the entry. The first value replaced
  // is kept in ".backup", from which tolua.getcfunction reads: after two assignments to
  // gxtest.Node.create it still gives the native function and not the first scripted one.
  expectRuns(R"(
    local reg = debug.getregistry()
    assert(rawget(gxtest.Sprite, ".isclass") == true)
    assert(getmetatable(gxtest.Sprite) == reg["gxtest.Sprite"])
    -- functions of a base class through a subclass's class table, no ".get" on the way
    assert(gxtest.Sprite.getValue == reg["gxtest.Node"].getValue)
    assert(gxtest.Sprite.nothing == nil)
    -- nothing replaced yet
    assert(select("#", tolua.getcfunction(gxtest.Node, "create")) == 0)

    local native = gxtest.Node.create
    local function scripted() return "scripted" end
    gxtest.Node.create = scripted
    assert(tolua.getcfunction(gxtest.Node, "create") == native)
    assert(gxtest.Node.create == scripted and gxtest.Sprite.create == scripted)
    assert(reg["gxtest.Node"].create == scripted, "stored in the class metatable")
    assert(rawget(gxtest.Node, "create") == nil, "not in the class table")
    gxtest.Node.create = function() end
    assert(tolua.getcfunction(gxtest.Node, "create") == native, "the native one stays in .backup")

    -- an inherited name: the base level keeps the native, the class level the first script value
    local nativeGet = gxtest.Sprite.getValue
    local first = function() return 1 end
    gxtest.Sprite.getValue = first
    assert(rawget(rawget(reg["gxtest.Node"], ".backup"), "getValue") == nativeGet)
    gxtest.Sprite.getValue = function() return 2 end
    assert(rawget(rawget(reg["gxtest.Sprite"], ".backup"), "getValue") == first)
    assert(tolua.getcfunction(gxtest.Sprite, "getValue") == first)
    assert(tolua.getcfunction(gxtest.Label, "getValue") == nativeGet)
  )");
  // The sprite holds 3 and the label 4, while the scripted getters return 1 and 2 whatever the
  // object, so each number below tells which function ran and on which object.
  auto* sprite = new ProbeSprite();
  sprite->value = 3;
  setGlobalObject("sprite", sprite, "gxtest.Node");
  auto* label = new ProbeLabel();
  label->value = 4;
  setGlobalObject("label", label, "gxtest.Node");
  // The search for a saved function starts at the object's own class. For the sprite it finds the
  // first scripted getter, which gives 1; the label's class has saved nothing, so the search goes
  // on to the native getter kept at "gxtest.Node", which reads 3 from the sprite passed to it.
  expectRuns(R"(
    assert(sprite:getValue() == 2, "instances see the script's function")
    assert(tolua.getcfunction(sprite, "getValue")(sprite) == 1, "the class level's saved value comes first")
    assert(tolua.getcfunction(label, "getValue")(sprite) == 3, "the native one, saved at the base level")
    assert(label:getValue() == 4)
    sprite.extra = 5
    assert(sprite.extra == 5, "instances keep their own fields")
  )");
  sprite->release();
  label->release();
}

TEST_F(ReferenceTables, ClassTablesPassTheClassTableTestAndKeepTheirCallEvent) {
  lua_getglobal(L, "gxtest");
  lua_getfield(L, -1, "Sprite");
  tolua_Error err;
  EXPECT_TRUE(tolua_isusertable(L, -1, "gxtest.Sprite", 0, &err));
  lua_settop(L, 0);
  // The ".call" entry is set on the base while the subclass is called, so 21 giving 42 also shows
  // that the entry is inherited. rawset puts it straight into the metatable, past the assignment
  // handling of classes.
  expectRuns(R"(
    rawset(debug.getregistry()["gxtest.Node"], ".call", function(class, a) return a * 2 end)
    assert(gxtest.Sprite(21) == 42)
  )");
}

TEST_F(ReferenceTables, ClassFunctionsCheckTheirArguments) {
  auto* sprite = new ProbeSprite();
  setGlobalObject("sprite", sprite, "gxtest.Node");
  // A sprite is of its own kind and of its base's, but not of its sibling "gxtest.Label". The
  // remaining rows leave out an argument or pass one of the wrong type.
  const struct {
    const char* code;
    const char* error;  // empty: runs
  } cases[] = {
      {"assert(tolua.iskindof(sprite, 'gxtest.Node') == true)", ""},
      {"assert(tolua.iskindof(sprite, 'gxtest.Sprite') == true)", ""},
      {"assert(tolua.iskindof(sprite, 'gxtest.Label') == false)", ""},
      {"tolua.iskindof(sprite)", "bad argument #2 to 'iskindof'"},
      {"tolua.iskindof(1, 'gxtest.Node')", "Invalid argument #1 to iskindof: class or object expected."},
      {"tolua.getcfunction(sprite, {})", "Invalid argument #2 to getcfunction: string expected."},
      {"tolua.getcfunction(1, 'x')", "Invalid argument #1 to getcfunction: class or object expected."},
  };
  for (const auto& c : cases) {
    const std::string error = run(c.code);
    if (c.error[0] == '\0') {
      EXPECT_EQ(error, "") << c.code;
    } else {
      // Searches inside the message, because Lua may put the position in the chunk before the
      // text.
      EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
    }
  }
  sprite->release();
}

TEST_F(ReferenceTables, ClassTablesAreMadeOnlyOnceAndLateEntriesReachInstances) {
  lua_getglobal(L, "gxtest");
  lua_getfield(L, -1, "Node");
  // Kept only to compare identities. The table outlives the cleared stack because the gxtest
  // module still refers to it.
  const void* before = lua_topointer(L, -1);
  lua_settop(L, 0);
  // A registration that reopens the class by name after its table was made.
  stack->registerModule([](lua_State* state) {
    tolua_beginmodule(state, "gxtest");
    tolua_beginmodule(state, "Node");
    tolua_function(state, "late", [](lua_State* s) {
      lua_pushstring(s, "late");
      return 1;
    });
    tolua_endmodule(state);
    tolua_endmodule(state);
    return 0;
  });
  lua_getglobal(L, "gxtest");
  lua_getfield(L, -1, "Node");
  EXPECT_EQ(lua_topointer(L, -1), before);
  lua_settop(L, 0);
  auto* node = new ProbeNode();
  setGlobalObject("node", node, "gxtest.Node");
  // A function added to the reopened class lands in the class metatable: the instance finds it
  // there, while a raw read of the class table gives nil.
  expectRuns("assert(node.late() == 'late') assert(rawget(gxtest.Node, 'late') == nil)");
  node->release();
}

// The bridge counts the retains of each function: two of f give one id with the counts 1 and 2,
// and the releases bring it to 1 and then 0. At 1 the id still gives f, at 0 it gives nil.
TEST_F(ReferenceTables, BridgeFunctionsKeepOneIdAndLiveUntilTheLastRelease) {
  expectRuns("function f() end function g() end");
  lua_getglobal(L, "f");
  int count = 0;
  const int id = gx::LuaBridge::retainLuaFunction(L, -1, &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(gx::LuaBridge::retainLuaFunction(L, -1, &count), id);
  EXPECT_EQ(count, 2);
  lua_getglobal(L, "g");
  // The count is optional, so null is passed where it is not wanted.
  EXPECT_NE(gx::LuaBridge::retainLuaFunction(L, -1, nullptr), id);
  lua_settop(L, 0);

  EXPECT_EQ(gx::LuaBridge::releaseLuaFunctionById(L, id), 1);
  gx::LuaBridge::pushLuaFunctionById(L, id);
  lua_getglobal(L, "f");
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  lua_settop(L, 0);
  EXPECT_EQ(gx::LuaBridge::releaseLuaFunctionById(L, id), 0);
  gx::LuaBridge::pushLuaFunctionById(L, id);
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_settop(L, 0);
  // Retained again, the function takes a new id.
  lua_getglobal(L, "f");
  // The new id is higher than the released one, so a holder of the old id does not reach the
  // function again by chance.
  EXPECT_GT(gx::LuaBridge::retainLuaFunction(L, -1, &count), id);
  EXPECT_EQ(count, 1);
  lua_settop(L, 0);
}

// The receiver test of the generated wrappers, as a global function: spriteValue(x) answers
// the value of the gxtest.Sprite at x, nodeValue(x) of the gxtest.Node.
template <const char* Type, class Self>
int receiverValue(lua_State* L) {
  // A receiver of the wrong class raises a Lua error in this call, so the next line runs only with
  // a valid self.
  auto* self = luaval_to_receiver<Self>(L, 1, Type, "receiverValue");
  lua_pushinteger(L, self->value);
  return 1;
}
// Named arrays, because a string literal cannot be a template argument.
constexpr char kNodeType[] = "gxtest.Node";
constexpr char kSpriteType[] = "gxtest.Sprite";

class Receivers : public LuaStackTest {
 protected:
  void SetUp() override {
    // Must come first: it sets L, which the registrations below use.
    LuaStackTest::SetUp();
    // lua_register is a macro, and without the outer parentheses the comma between the template
    // arguments would split this one in two.
    lua_register(L, "nodeValue", (&receiverValue<kNodeType, ProbeNode>));
    lua_register(L, "spriteValue", (&receiverValue<kSpriteType, ProbeSprite>));
  }
};

// A receiver passes as its own class or as a base of it: the sprite gives 5 through both
// functions, while the node gives 3 through nodeValue and is refused by spriteValue.
TEST_F(Receivers, TheClassInTheUserdataAnswersAsTheBindingRuntimeWould) {
  auto* node = new ProbeNode();
  node->value = 3;
  auto* sprite = new ProbeSprite();
  sprite->value = 5;
  setGlobalObject("node", node, "gxtest.Node");
  setGlobalObject("sprite", sprite, "gxtest.Node");
  // Each call twice: the first passes the binding runtime's test, the second the remembered one.
  expectRuns(R"(
    for _ = 1, 2 do
      assert(nodeValue(node) == 3)
      assert(nodeValue(sprite) == 5)
      assert(spriteValue(sprite) == 5)
      assert(not pcall(spriteValue, node), "a base class is not the derived one")
    end
  )");
  // The pcall above shows only that the call failed; this checks that the message names the
  // function.
  EXPECT_NE(run("spriteValue(node)").find("invalid 'self' in function 'receiverValue'"), std::string::npos);
  node->release();
  sprite->release();
}

// ProbeUnregistered derives from ProbeNode and not from ProbeSprite. Lua calls the object a
// "gxtest.Sprite", yet only nodeValue may read it: letting spriteValue through would treat its
// pointer as a ProbeSprite, which it is not.
TEST_F(Receivers, AnObjectPushedUnderAClassItIsNotKeepsOnlyItsOwnClassesMembers) {
  // Its run-time class is not registered: it goes to scripts under the class its caller names.
  auto* odd = new ProbeUnregistered();
  odd->value = 6;
  setGlobalObject("odd", odd, "gxtest.Sprite");
  auto* sprite = new ProbeSprite();
  sprite->value = 7;
  setGlobalObject("sprite", sprite, "gxtest.Node");
  expectRuns(R"(
    assert(tolua.type(odd) == "gxtest.Sprite" and tolua.type(sprite) == "gxtest.Sprite")
    for _ = 1, 2 do
      assert(nodeValue(odd) == 6)
      assert(not pcall(spriteValue, odd), "a sprite's member on an object that is no sprite")
      assert(spriteValue(sprite) == 7 and nodeValue(sprite) == 7)
    end
  )");
  EXPECT_NE(run("spriteValue(odd)").find("invalid 'self' in function 'receiverValue'"), std::string::npos);
  // The box knows the object's own class only when it was pushed as that class.
  for (const auto& [name, kind] : {std::pair{"odd", ""}, std::pair{"sprite", "gxtest.Sprite"}}) {
    lua_getglobal(L, name);
    const ToluaObjectBox* box = toluafix_object_box(L, -1);
    ASSERT_NE(box, nullptr) << name;
    luaL_getmetatable(L, kind);
    EXPECT_EQ(box->kind, *kind ? lua_topointer(L, -1) : nullptr) << name;
    // Takes off the metatable lookup and the userdata. The lookup pushes a value even when it
    // finds nothing, so the number is the same for both rows.
    lua_pop(L, 2);
  }
  odd->release();
  sprite->release();
}

TEST_F(Receivers, AUserdataReclassedBehindItsBackIsReadByItsNewClass) {
  // Pushed as the base first, then re-classed by the binding runtime's own cast, which
  // knows nothing of the class kept in the userdata.
  auto* sprite = new ProbeSprite();
  sprite->value = 9;
  stack->pushObject(sprite, "gxtest.Node");
  lua_pop(L, 1);
  tolua_pushusertype_internal(L, sprite, "gxtest.Node", 0);
  lua_setglobal(L, "base");
  lua_getglobal(L, "base");
  // Makes sure that the userdata has a box, since without one the test would not reach the class
  // kept inside it.
  ASSERT_NE(toluafix_object_box(L, -1), nullptr);
  lua_pop(L, 1);
  // The cast gives back the same userdata under another metatable. spriteValue must then accept it
  // and read 9, on the first test as well as on the repeated one.
  expectRuns(R"(
    assert(nodeValue(base) == 9)
    local cast = tolua.cast(base, "gxtest.Sprite")
    assert(rawequal(cast, base) and tolua.type(base) == "gxtest.Sprite")
    for _ = 1, 2 do assert(spriteValue(base) == 9) end
  )");
  sprite->release();
}

TEST_F(Receivers, AFieldStaysReadableThroughTheNewClassOfAReclassedObjectWithTheCompilerOff) {
  // With the compiler off, a class whose objects have no peer table reads its metatable as a
  // plain table; an object re-classed into it must bring its peer table along, whoever re-classes.
  // Each way re-classes into a class of its own, which no object with a peer table had before.
  struct Reclass {
    const char* type;
    ProbeNode* object;
    gx::Ref* plain;
    bool byCast;
  };
  // One row re-classes with tolua.cast, the other by pushing the object again under the derived
  // class. In both, plain is a second object of the derived class that never gets a field of its
  // own.
  for (const Reclass& reclass : {Reclass{kSpriteType, new ProbeSprite(), new ProbeSprite(), true},
                                 Reclass{"gxtest.Label", new ProbeLabel(), new ProbeLabel(), false}}) {
    SCOPED_TRACE(reclass.type);
    setGlobalObject("plain", reclass.plain, reclass.type);
    reclass.object->value = 8;
    if (reclass.byCast) {
      // Known to the engine by its own class first, as the binding runtime's cast expects.
      stack->pushObject(reclass.object, kNodeType);
      lua_pop(L, 1);
    }
    tolua_pushusertype_internal(L, reclass.object, kNodeType, 0);
    lua_setglobal(L, "moved");
    // Builds the state before the change: moved gets its field while it is still a "gxtest.Node",
    // and the derived class has its own metatable as "__index". The compiler stays off until the
    // last script of the round turns it on again.
    expectRuns(R"(
      jit.off()
      assert(tolua.type(moved) == "gxtest.Node")
      moved.vx = 5
      assert(plain:getValue() == 0 and plain.vx == nil)
      local mt = getmetatable(plain)
      assert(rawget(mt, "__index") == mt, "the class reads as a plain table")
    )");
    if (reclass.byCast) {
      expectRuns(std::string("tolua.cast(moved, '") + reclass.type + "')");
    } else {
      // Pushing a known object under a derived class changes the class of its existing userdata;
      // the copy left on the stack is not needed.
      tolua_pushusertype_internal(L, reclass.object, reclass.type, 0);
      lua_pop(L, 1);
    }
    // The field 5 has to survive the change and the native getter has to give 8, while plain must
    // not see a field that belongs to another object.
    expectRuns(std::string("assert(tolua.type(moved) == '") + reclass.type + "')" + R"(
      assert(moved.vx == 5, "the field after the re-class")
      assert(moved:getValue() == 8)
      assert(plain.vx == nil and plain:getValue() == 0)
      jit.on()
    )");
    lua_pushnil(L);
    lua_setglobal(L, "moved");
    reclass.object->release();
    reclass.plain->release();
  }
}

// A userdata without the box mark is judged by its metatable: foreign and small both carry that of
// "gxtest.Sprite" and give 4. The mark alone is not enough, so classless, which has no metatable,
// is refused, as are a string and a file handle.
TEST_F(Receivers, OtherUserdataAreTestedByTheirMetatable) {
  auto* sprite = new ProbeSprite();
  sprite->value = 4;
  // A userdata of a box's size that another maker filled: no mark, whatever its second word.
  auto* foreign = static_cast<ToluaObjectBox*>(lua_newuserdata(L, sizeof(ToluaObjectBox)));
  *foreign = ToluaObjectBox{sprite, nullptr, nullptr, nullptr};
  luaL_getmetatable(L, "gxtest.Sprite");
  lua_setmetatable(L, -2);
  lua_setglobal(L, "foreign");
  // A box-sized userdata without a class, and one of the size tolua++ itself makes.
  *static_cast<ToluaObjectBox*>(lua_newuserdata(L, sizeof(ToluaObjectBox))) =
      ToluaObjectBox{sprite, nullptr, &kToluaObjectBoxMark, nullptr};
  lua_setglobal(L, "classless");
  *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = sprite;
  luaL_getmetatable(L, "gxtest.Sprite");
  lua_setmetatable(L, -2);
  lua_setglobal(L, "small");
  // Runs twice so that an answer remembered from the first round is tested as well.
  expectRuns(R"(
    for _ = 1, 2 do
      assert(spriteValue(foreign) == 4)
      assert(spriteValue(small) == 4)
      assert(not pcall(nodeValue, classless))
      assert(not pcall(nodeValue, "gxtest.Sprite"))
      assert(not pcall(nodeValue, io.stdout))
    end
  )");
  sprite->release();
}

}  // namespace
}  // namespace luatest
