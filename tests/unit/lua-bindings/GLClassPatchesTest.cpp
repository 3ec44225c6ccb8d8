// The hand-written GL methods of core classes (DrawNode, the blend family, GLProgram,
// GLProgramState), as the binding tables register them beside the generated ones.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "2d/AtlasNode.h"
#include "2d/DrawNode.h"
#include "2d/Layer.h"
#include "2d/MotionStreak.h"
#include "2d/ParticleBatchNode.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "base/Director.h"
#include "base/ScriptSupport.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/TextureCache.h"
#include "shell/AppDelegate.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

namespace {

// Runs Lua snippets against native objects and checks both sides: the error text a call raises and
// the state it leaves in the object. SetUp installs the Lua engine and borrows its state,
// setGlobal publishes an object under a Lua name, and run executes a chunk that uses it. Globals
// last from one run to the next within a test, so a test can define its data once and refer to it
// in later calls.
class GLClassPatchesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs without a working
    // scene.
    ASSERT_TRUE(scene.ok());
    // The startup modules are a static setting, made before the engine is asked for its stack.
    gx::LuaStack::setStartupModules(AppDelegate::scriptModules());
    gx::LuaEngine* engine = gx::LuaEngine::getInstance();
    gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    stack = engine->getLuaStack();
    L = stack->getLuaState();
  }
  // Undoes the registration made in SetUp, so each test installs the engine anew.
  void TearDown() override { gx::ScriptEngineManager::getInstance()->removeScriptEngine(); }

  // Runs the chunk; its error message without the "chunk:line: " in front, or "" when it ran.
  std::string run(const std::string& code) {
    // Loading and calling each leave exactly one message on the stack when they fail, and the call
    // is skipped if loading failed. The message is copied before the pop, since Lua owns the text.
    // A chunk that succeeds leaves nothing, because zero results are asked for.
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string message = lua_tostring(L, -1);
      lua_pop(L, 1);
      // Lua names a loaded string after its own text, so a message looks like [string
      // "node:drawCatmullRom(P)"]:1: cc.DrawNode... The search for the colon and space starts at
      // the end of that name, because the snippet itself may contain them. Messages without the
      // prefix come back unchanged.
      const size_t chunkEnd = message.rfind("[string \"", 0) == 0 ? message.find("\"]:") : std::string::npos;
      const size_t lineEnd = chunkEnd == std::string::npos ? chunkEnd : message.find(": ", chunkEnd);
      if (lineEnd != std::string::npos) message.erase(0, lineEnd + 2);
      return message;
    }
    return "";
  }

  template <class T>
  void setGlobal(const char* name, T* object, const char* luaType) {
    // `luaType` picks the binding class whose methods the script will see, which may be a base of
    // T. The pushed value is popped again by lua_setglobal, so the stack stays level.
    object_to_luaval<T>(L, luaType, object);
    lua_setglobal(L, name);
  }

  // May be null when the image can't be loaded; the caller asserts on it.
  gx::Texture2D* texture() {
    return gx::Director::getInstance()->getTextureCache()->addImage(gxtest::dataPath("image/rgba.png"));
  }

  // Being a member, the scene is built before SetUp and destroyed after TearDown, so GL calls in a
  // derived TearDown still have it. The probe coordinates in the tests below rely on the 64 x 64
  // size.
  gxtest::SceneHarness scene{64, 64, gxtest::SceneHarness::View::Flat2D};
  // Borrowed from the engine in SetUp, as is `L`; the fixture frees neither.
  gx::LuaStack* stack = nullptr;
  lua_State* L = nullptr;
};

// ---------------------------------------------------------------------------------------------
// cc.DrawNode
// ---------------------------------------------------------------------------------------------

TEST_F(GLClassPatchesTest, DrawNodeMethodsAddTheirShapes) {
  // One node serves all the cases, so its buffers keep growing and only the change made by each
  // call is compared.
  gx::DrawNode* node = gx::DrawNode::create();
  setGlobal("node", node, "cc.DrawNode");
  ASSERT_EQ(run("P = { {x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10} }\n"
                "C = { r = 1, g = 0, b = 0, a = 1 }"),
            "");

  struct Case {
    const char* call;
    std::function<int()> count;  // the vertices of the buffer the shape goes to
    bool adds;
  };
  const Case cases[] = {
      {"node:drawPolygon(P, 3, C, 1, C)", [&] { return node->getTriangleVertexCount(); }, true},
      {"node:drawSolidPoly(P, 3, C)", [&] { return node->getTriangleVertexCount(); }, true},
      {"node:drawPoly(P, 3, true, C)", [&] { return node->getLineVertexCount(); }, true},
      {"node:drawPoints(P, 2, C)", [&] { return node->getPointVertexCount(); }, true},
      {"node:drawCardinalSpline(P, 0.5, 8, C)", [&] { return node->getLineVertexCount(); }, true},
      {"node:drawCatmullRom(P, 8, C)", [&] { return node->getLineVertexCount(); }, true},
      // Quiet refusals: a list shorter than its count (also a count far beyond memory), an entry
      // that is no table, a colour that does not convert.
      {"node:drawPolygon(P, 4, C, 1, C)", [&] { return node->getTriangleVertexCount(); }, false},
      {"node:drawSolidPoly(P, 4294967295, C)", [&] { return node->getTriangleVertexCount(); }, false},
      {"node:drawPoints({ {x = 1, y = 1}, 5 }, 2, C)", [&] { return node->getPointVertexCount(); }, false},
      {"node:drawPoly(P, 3, true, 5)", [&] { return node->getLineVertexCount(); }, false},
      {"node:drawCatmullRom({ P[1], 'x' }, 8, C)", [&] { return node->getLineVertexCount(); }, false},
      {"node:drawCardinalSpline(P, 'tense', 8, C)", [&] { return node->getLineVertexCount(); }, false},
  };
  for (const Case& entry : cases) {
    // The count is taken right before the call because earlier cases have already filled the same
    // buffers. A refusal has to pass both checks: no error raised and no vertex added.
    const int before = entry.count();
    EXPECT_EQ(run(entry.call), "") << entry.call;
    EXPECT_EQ(entry.count() > before, entry.adds) << entry.call;
  }
}

TEST_F(GLClassPatchesTest, DrawNodeCountErrorsNameTheMethod) {
  setGlobal("node", gx::DrawNode::create(), "cc.DrawNode");
  ASSERT_EQ(run("P = { {x = 0, y = 0} }\nC = { r = 1, g = 0, b = 0, a = 1 }"), "");
  // The argument counts leave out self. A count argument that is zero, negative or not a number is
  // reported through the same message, which is why some texts read "3, was expecting 3". The
  // comparison is exact, down to the space before the newline, which drawPolygon's text does not
  // have. The last case calls with a dot to pass a plain table as self.
  const std::pair<const char*, const char*> cases[] = {
      {"node:drawSolidPoly(P, 0, C)",
       "cc.DrawNode:drawSolidPoly has wrong number of arguments: 3, was expecting 3 \n"},
      {"node:drawSolidPoly(P, -2, C)",
       "cc.DrawNode:drawSolidPoly has wrong number of arguments: 3, was expecting 3 \n"},
      {"node:drawPolygon(P, 'many', C, 1, C)",
       "cc.DrawNode:drawPolygon has wrong number of arguments: 5, was expecting 5\n"},
      {"node:drawPolygon(P, -1, C, 1, C)",
       "cc.DrawNode:drawPolygon has wrong number of arguments: 5, was expecting 5\n"},
      {"node:drawPolygon(P, 1, C)",
       "cc.DrawNode:drawPolygon has wrong number of arguments: 3, was expecting 5\n"},
      {"node:drawPoly(P, 1, true)",
       "cc.DrawNode:drawPoly has wrong number of arguments: 3, was expecting 4 \n"},
      {"node:drawPoints(P, 0, C)",
       "cc.DrawNode:drawPoints has wrong number of arguments: 3, was expecting 3 \n"},
      {"node:drawCardinalSpline(P, 1, C)",
       "cc.DrawNode:drawCardinalSpline has wrong number of arguments: 3, was expecting 4 \n"},
      {"node:drawCatmullRom(P)",
       "cc.DrawNode:drawCatmullRom has wrong number of arguments: 1, was expecting 3 \n"},
      {"cc.DrawNode.drawPoints({}, P, 1, C)", "invalid 'self' in function 'drawPoints'"},
  };
  for (const auto& [call, message] : cases) EXPECT_EQ(run(call), message) << call;
}

// ---------------------------------------------------------------------------------------------
// setBlendFunc
// ---------------------------------------------------------------------------------------------

TEST_F(GLClassPatchesTest, BlendFuncTakesTwoNumbersAndHandsOtherFormsToTheGeneratedMethod) {
  gx::Texture2D* image = texture();
  ASSERT_NE(image, nullptr);
  // Each subject pairs a Lua class name with a factory and a getter. The getter casts back to the
  // concrete type because `make` returns a plain Node pointer.
  struct Subject {
    const char* luaType;
    std::function<gx::Node*()> make;
    std::function<gx::BlendFunc(gx::Node*)> blend;
  };
  // Generic, so one lambda serves classes that are treated here as having only Node in common.
  auto blendOf = [](auto* object) { return object->getBlendFunc(); };
  const Subject subjects[] = {
      {"cc.DrawNode", [] { return gx::DrawNode::create(); },
       [&](gx::Node* n) { return blendOf(static_cast<gx::DrawNode*>(n)); }},
      {"cc.Sprite", [&] { return gx::Sprite::createWithTexture(image); },
       [&](gx::Node* n) { return blendOf(static_cast<gx::Sprite*>(n)); }},
      {"cc.LayerColor", [] { return gx::LayerColor::create(); },
       [&](gx::Node* n) { return blendOf(static_cast<gx::LayerColor*>(n)); }},
      {"cc.ParticleSystem", [] { return gx::ParticleSystemQuad::createWithTotalParticles(4); },
       [&](gx::Node* n) { return blendOf(static_cast<gx::ParticleSystem*>(n)); }},
      {"cc.SpriteBatchNode", [&] { return gx::SpriteBatchNode::createWithTexture(image); },
       [&](gx::Node* n) { return blendOf(static_cast<gx::SpriteBatchNode*>(n)); }},
      {"cc.MotionStreak", [&] { return gx::MotionStreak::create(1, 1, 4, gx::Color3B::WHITE, image); },
       [&](gx::Node* n) { return blendOf(static_cast<gx::MotionStreak*>(n)); }},
      {"cc.AtlasNode", [] { return gx::AtlasNode::create(gxtest::dataPath("image/rgba.png"), 1, 1, 1); },
       [&](gx::Node* n) { return blendOf(static_cast<gx::AtlasNode*>(n)); }},
      {"cc.ParticleBatchNode", [&] { return gx::ParticleBatchNode::createWithTexture(image); },
       [&](gx::Node* n) { return blendOf(static_cast<gx::ParticleBatchNode*>(n)); }},
  };
  for (const Subject& subject : subjects) {
    // Adds the class name to failures inside the loop, whose checks are otherwise the same for
    // each subject.
    SCOPED_TRACE(subject.luaType);
    gx::Node* object = subject.make();
    ASSERT_NE(object, nullptr);
    // Replaces the global of the previous pass, so the same snippets run against each class.
    setGlobal("object", object, subject.luaType);
    // select('#', ...) counts the returned values, which tells returning nothing apart from
    // returning nil. The two factors differ, so swapping source and destination would be noticed.
    EXPECT_EQ(run("results = select('#', object:setBlendFunc(770, 772))"), "");
    lua_getglobal(L, "results");
    EXPECT_EQ(lua_tointeger(L, -1), 0) << "the two-number form returns nothing";
    lua_pop(L, 1);
    EXPECT_EQ(subject.blend(object), (gx::BlendFunc{770, 772}));
    // One table goes to the generated method, which returns its receiver.
    EXPECT_EQ(run("assert(rawequal(object:setBlendFunc({ src = 1, dst = 0 }), object))"), "");
    EXPECT_EQ(subject.blend(object), (gx::BlendFunc{1, 0}));
    // Two values that do not convert change nothing and raise nothing.
    EXPECT_EQ(run("object:setBlendFunc({}, 1)"), "");
    // The expected value is the one left by the table form above, so these steps depend on their
    // order.
    EXPECT_EQ(subject.blend(object), (gx::BlendFunc{1, 0}));
  }
  EXPECT_EQ(run("cc.Sprite.setBlendFunc(5, 1, 1)"), "invalid 'self' in function 'setBlendFunc'");
}

// ---------------------------------------------------------------------------------------------
// cc.GLProgramState
// ---------------------------------------------------------------------------------------------

class VertexAttribPointerTest : public GLClassPatchesTest {
 protected:
  // Builds a program that paints red whatever its one attribute, a_position, covers. A red channel
  // of 255 at a probe therefore means that the triangle was read correctly, and 0 means the
  // cleared background.
  void SetUp() override {
    GLClassPatchesTest::SetUp();
    program = gx::GLProgram::createWithByteArrays(
        "attribute vec4 a_position;\n"
        "void main() { gl_Position = a_position; }\n",
        "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n");
    ASSERT_NE(program, nullptr);
    state = gx::GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    state->retain();  // it outlives the frames drawn here
    setGlobal("state", state, "cc.GLProgramState");
    scene.drawFrame();
  }

  // Applies the state and draws a triangle from its attribute, as a command would, with the
  // array buffer `bound` at that time; answers the red channel at the probe (x, y).
  int drawAndProbe(GLuint bound, int x, int y) {
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Source times one plus destination times zero: the fragment replaces the background, so the
    // probe reads a pure colour.
    gx::GL::blendFunc(GL_ONE, GL_ZERO);
    // The binding has to be in place before apply, since the tests check how the state treats the
    // buffer it finds bound.
    glBindBuffer(GL_ARRAY_BUFFER, bound);
    state->apply(gx::Mat4::IDENTITY);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    GLint stillBound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &stillBound);
    EXPECT_EQ(stillBound, static_cast<GLint>(bound)) << "the state leaves the binding as it found it";
    // Leaves no buffer bound for the next call, whatever this one was given.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    uint8_t pixel[4] = {};
    // Window coordinates start at the lower left. For kTriangle, (10, 10) maps to about (-0.67,
    // -0.67), inside the half where x + y is below 0, while (50, 50) maps to about (0.58, 0.58),
    // outside it.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0];
  }

  // Uploads the floats into a new buffer and leaves none bound, so a test chooses the binding only
  // through drawAndProbe. TearDown deletes the buffer.
  GLuint bufferOf(const std::vector<float>& values) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(values.size() * sizeof(float)), values.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    buffers.push_back(buffer);
    return buffer;
  }

  void TearDown() override {
    // `state` is still null if SetUp stopped early. This release matches the retain made there.
    if (state != nullptr) state->release();
    // Runs before the base TearDown; with an empty list the count is 0 and GL deletes nothing.
    glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    GLClassPatchesTest::TearDown();
  }

  // Used only in SetUp to create the state; the fixture takes no reference of its own.
  gx::GLProgram* program = nullptr;
  gx::GLProgramState* state = nullptr;
  std::vector<GLuint> buffers;
};

// The lower-left half of clip space.
constexpr const char* kTriangle = "{ -1, -1, 1, -1, -1, 1 }";

TEST_F(VertexAttribPointerTest, TheArrayFormKeepsItsOwnCopy) {
  // Six values at two per vertex make the three corners. Overwriting the first three and then
  // collecting the table would spoil the drawing if the state still read from Lua's memory.
  ASSERT_EQ(run(std::string("values = ") + kTriangle +
                "\n"
                "result = state:setVertexAttribPointer('a_position', 2, 0x1406, false, 0, values, 6)\n"
                "values[1], values[2], values[3] = 9, 9, 9\n"
                "values = nil\n"
                "collectgarbage()"),
            "");
  lua_getglobal(L, "result");
  EXPECT_EQ(gx::lua_detail::liveRefAt(L, -1), state) << "returns the state";
  lua_pop(L, 1);
  EXPECT_EQ(drawAndProbe(0, 10, 10), 255) << "drawn from the copy, after the table changed and went";
  EXPECT_EQ(drawAndProbe(0, 50, 50), 0);
  // In this buffer all the corners lie at (9, 9), so reading from it would draw nothing; red
  // proves that the copy was used.
  EXPECT_EQ(drawAndProbe(bufferOf({9, 9, 9, 9, 9, 9}), 10, 10), 255) << "a bound buffer does not capture it";
}

TEST_F(VertexAttribPointerTest, TheOffsetFormReadsTheBoundBufferAndNothingWithoutOne) {
  // Without a table the last argument is a byte offset: 8 bytes skip two 4-byte floats, the
  // leading pair 5, 5 in the buffer below.
  ASSERT_EQ(run("result = state:setVertexAttribPointer('a_position', 2, 0x1406, false, 0, 8)"), "");
  const GLuint buffer = bufferOf({5, 5, -1, -1, 1, -1, -1, 1});
  EXPECT_EQ(drawAndProbe(buffer, 10, 10), 255) << "the triangle 8 bytes into the buffer";

  // Created only now, so it covers the draw without a buffer and not the successful one before it.
  gxtest::LogCapture log;
  EXPECT_EQ(drawAndProbe(0, 10, 10), 0) << "nothing read without a buffer";
  // Starts at 1 so that the expected 0 has to come from the query.
  GLint enabled = 1;
  glGetVertexAttribiv(gx::GLProgram::VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0) << "the array is switched off";
  EXPECT_TRUE(log.contains("no array buffer is bound"));
  // The pointer is not set again from Lua, so the refused draw must not have discarded it.
  EXPECT_EQ(drawAndProbe(buffer, 10, 10), 255) << "and back on when a buffer is bound again";
}

TEST_F(VertexAttribPointerTest, Errors) {
  // The value count has to equal the table's length, so 4 and -6 both fail against 6 entries, and
  // an empty table is refused even though its count of 0 matches. Argument #7 counts self as the
  // first, unlike the "wrong number of arguments" text, where the same call has 6.
  const std::pair<std::string, std::string> cases[] = {
      {std::string("state:setVertexAttribPointer('a_position', 2, 0x1406, false, 0, ") + kTriangle + ", 4)",
       "table size is  6,but input size is 4 \n"},
      {std::string("state:setVertexAttribPointer('a_position', 2, 0x1406, false, 0, ") + kTriangle + ", -6)",
       "table size is  6,but input size is -6 \n"},
      {"state:setVertexAttribPointer('a_position', 2, 0x1406, false, 0, {}, 0)",
       "error in function 'setVertexAttribPointer': the array of values is empty"},
      {"state:setVertexAttribPointer('a_position', 2, 0x1406, false, 0, -4)",
       "error in function 'setVertexAttribPointer': argument #7 (offset) is negative"},
      {"state:setVertexAttribPointer('a_position', 2, 0x1406, false)",
       "cc.GLProgramState:setVertexAttribPointer has wrong number of arguments: 4, was expecting 6 \n"},
      {"cc.GLProgramState.setVertexAttribPointer(1, 'a', 2, 0x1406, false, 0, 0)",
       "invalid 'self' in function 'setVertexAttribPointer'"},
  };
  for (const auto& [call, message] : cases) EXPECT_EQ(run(call), message) << call;
}

}  // namespace
