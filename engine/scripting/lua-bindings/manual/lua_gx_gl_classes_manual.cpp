#include "scripting/lua-bindings/manual/lua_gx_gl_classes_manual.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "2d/AtlasNode.h"
#include "2d/DrawNode.h"
#include "2d/Layer.h"
#include "2d/MotionStreak.h"
#include "2d/ParticleBatchNode.h"
#include "2d/ParticleSystem.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "base/Console.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "scripting/lua-bindings/LuaBindingTemplates.h"
#include "scripting/lua-bindings/manual/LuaGLArguments.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace gx::lua_gl {

namespace {

// The endings of the count texts; they differ in a blank, and scripts compare them exactly.
constexpr lua::CountEnding kCountError = lua::CountEnding::LineFeed;
constexpr lua::CountEnding kCountErrorBlank = lua::CountEnding::BlankLineFeed;

using lua::Arg;
using lua::Pushed;
using lua::Span;

const char* entryName(lua_State* L) {
  return lua::manualEntryName(L);
}

const char* entryClass(lua_State* L) {
  return lua::manualEntryClass(L);
}

// "cc.DrawNode:drawPolygon": the name the count errors carry, in a buffer that needs no
// destruction when the error leaves the function.
struct DisplayName {
  char text[128];
};

DisplayName displayName(lua_State* L) {
  DisplayName name;
  std::snprintf(name.text, sizeof name.text, "%s:%s", entryClass(L), entryName(L));
  return name;
}

// Raises the count error with `ending`, naming `display` (does not return).
[[noreturn]] void raiseCountError(lua_State* L, lua::CountEnding ending, const char* display, int argc,
                                  int expected) {
  lua::raiseWrongCount(L, ending, display, argc, expected, lua::ErrorPosition::Nowhere);
}

void requireCount(lua_State* L, lua::CountEnding ending, const char* display, int expected) {
  lua::requireArgumentCount(L, ending, display, {expected}, expected, lua::ErrorPosition::Nowhere);
}

void requireCount(lua_State* L, lua::CountEnding ending, int expected) {
  requireCount(L, ending, displayName(L).text, expected);
}

// An entry of several counts: its wrong-count error, worded by `format`, carries no position.
lua::Entry entryOf(const char* display, int expected, const char* format) {
  return lua::manualEntry(display, expected, format, lua::ErrorPosition::Nowhere);
}
lua::Entry entryOf(const char* display, int expected, lua::CountEnding ending) {
  return entryOf(display, expected, lua::wrongCountFormat(ending));
}

// The receiver: a live object of the row's class, else "invalid 'self' in function ...".
template <class Object>
Object* self(lua_State* L) {
  return luaval_to_self<Object>(L, 1, entryClass(L), entryName(L));
}

int returnSelf(lua_State* L) {
  lua_settop(L, 1);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// cc.DrawNode
// ---------------------------------------------------------------------------------------------

// The count of a counted list: 0, no number or a negative number is the method's count
// error, as if the number of arguments were wrong (the method was given its `expected` count).
unsigned int requirePointCount(lua_State* L, unsigned int count, lua::CountEnding ending, int expected) {
  if (count == 0) raiseCountError(L, ending, displayName(L).text, expected, expected);
  return count;
}

// The points of a counted list, or false (quietly) when the list has fewer table entries
// than the count; nothing is allocated before that is known.
bool countedPoints(lua_State* L, unsigned int count, std::vector<Vec2>* points) {
  if (!entriesAreTables(L, 2, count)) return false;
  *points = readPoints(L, 2, count);
  return true;
}

}  // namespace

int drawPolygon(lua_State* L) {
  requireCount(L, kCountError, 5);
  DrawNode* node = self<DrawNode>(L);
  const unsigned int count =
      requirePointCount(L, saturate<unsigned int>(tolua_tonumber(L, 3, 0)), kCountError, 5);
  std::vector<Vec2> points;
  Color4F fill;
  Color4F border;
  if (!countedPoints(L, count, &points) || !luaval_to_color4f(L, 4, &fill) ||
      !luaval_to_color4f(L, 6, &border)) {
    return 0;
  }
  node->drawPolygon(points.data(), static_cast<int>(count), fill, static_cast<float>(tolua_tonumber(L, 5, 0)),
                    border);
  return 0;
}

namespace {

unsigned int uint32Count(lua_State* L, int index, int expected) {
  unsigned int count = 0;
  luaval_to_uint32(L, index, &count);
  return requirePointCount(L, count, kCountErrorBlank, expected);
}

// drawSolidPoly and drawPoints: point list, count, colour.
}  // namespace

template <void (DrawNode::*Draw)(const Vec2*, unsigned int, const Color4F&)>
int drawCountedWithColor(lua_State* L) {
  requireCount(L, kCountErrorBlank, 3);
  DrawNode* node = self<DrawNode>(L);
  const unsigned int count = uint32Count(L, 3, 3);
  std::vector<Vec2> points;
  Color4F color;
  if (!countedPoints(L, count, &points) || !luaval_to_color4f(L, 4, &color)) return 0;
  (node->*Draw)(points.data(), count, color);
  return 0;
}

int drawPoly(lua_State* L) {
  requireCount(L, kCountErrorBlank, 4);
  DrawNode* node = self<DrawNode>(L);
  const unsigned int count = uint32Count(L, 3, 4);
  std::vector<Vec2> points;
  bool closed = false;
  Color4F color;
  if (!countedPoints(L, count, &points) || !luaval_to_boolean(L, 4, &closed) ||
      !luaval_to_color4f(L, 5, &color)) {
    return 0;
  }
  node->drawPoly(points.data(), count, closed, color);
  return 0;
}

int drawCardinalSpline(lua_State* L) {
  requireCount(L, kCountErrorBlank, 4);
  DrawNode* node = self<DrawNode>(L);
  PointArray* points = readPointArray(L, 2);
  double tension = 0;
  unsigned int segments = 0;
  Color4F color;
  if (points == nullptr || !luaval_to_number(L, 3, &tension) || !luaval_to_uint32(L, 4, &segments) ||
      !luaval_to_color4f(L, 5, &color)) {
    return 0;
  }
  node->drawCardinalSpline(points, static_cast<float>(tension), segments, color);
  return 0;
}

int drawCatmullRom(lua_State* L) {
  requireCount(L, kCountErrorBlank, 3);
  DrawNode* node = self<DrawNode>(L);
  PointArray* points = readPointArray(L, 2);
  unsigned int segments = 0;
  Color4F color;
  if (points == nullptr || !luaval_to_uint32(L, 3, &segments) || !luaval_to_color4f(L, 4, &color)) return 0;
  node->drawCatmullRom(points, segments, color);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// setBlendFunc: two numbers here, every other form in the generated method it replaced
// ---------------------------------------------------------------------------------------------

template <class Object, lua_CFunction Replaced>
int setBlendFunc(lua_State* L) {
  // Every count is taken: the generated wrapper words the errors of the counts it refuses.
  return lua::bind<void>(
      L, entryOf(entryName(L), 1, kCountErrorBlank),
      [&](Arg sourceArg, Arg destinationArg) {
        Object* object = self<Object>(L);
        int source = 0;
        int destination = 0;
        if (!luaval_to_int32(L, sourceArg.index, &source) ||
            !luaval_to_int32(L, destinationArg.index, &destination)) {
          return Pushed{0};
        }
        object->setBlendFunc(BlendFunc{static_cast<GLenum>(source), static_cast<GLenum>(destination)});
        return Pushed{0};
      },
      [&](lua::AnyCount) { return Pushed{Replaced(L)}; });
}

// ---------------------------------------------------------------------------------------------
// cc.GLProgram
// ---------------------------------------------------------------------------------------------

// Called on the class. The program is left unlinked: scripts link it and read its uniforms
// with the generated "link" and "updateUniforms".
int createProgram(lua_State* L) {
  const DisplayName name = displayName(L);
  return lua::bind<void>(L, entryOf(name.text, 2, "%s wrong number of arguments: %d, was expecting %d\n"),
                         [&](Arg vertex, Arg fragment) {
                           std::string vertexFile;
                           std::string fragmentFile;
                           if (!luaval_to_std_string(L, vertex.index, &vertexFile) ||
                               !luaval_to_std_string(L, fragment.index, &fragmentFile)) {
                             return Pushed{0};
                           }
                           auto* program = new (std::nothrow) GLProgram();
                           if (program == nullptr) return Pushed{0};
                           program->autorelease();
                           program->initWithFilenames(vertexFile, fragmentFile);
                           object_to_luaval<GLProgram>(L, "cc.GLProgram", program);
                           return Pushed{1};
                         });
}

int getProgram(lua_State* L) {
  requireCount(L, kCountError, 0);
  lua_pushnumber(L, self<GLProgram>(L)->getProgram());
  return 1;
}

int setUniformLocationF32(lua_State* L) {
  const DisplayName name = displayName(L);
  // The location, then one to four floats: the setter of that many.
  return lua::bind<void>(
      L, entryOf(name.text, 2, " %s has wrong number of arguments: %d, was expecting %d\n"),
      [&](Arg locationArg, Span<1, 4> floats) {
        GLProgram* program = self<GLProgram>(L);
        const GLint location = saturate<GLint>(tolua_tonumber(L, locationArg.index, 0));
        float values[4] = {};
        for (int i = 0; i < floats.count; ++i) {
          values[i] = static_cast<float>(tolua_tonumber(L, floats.first + i, 0));
        }
        switch (floats.count) {
          case 1:
            program->setUniformLocationWith1f(location, values[0]);
            break;
          case 2:
            program->setUniformLocationWith2f(location, values[0], values[1]);
            break;
          case 3:
            program->setUniformLocationWith3f(location, values[0], values[1], values[2]);
            break;
          default:
            program->setUniformLocationWith4f(location, values[0], values[1], values[2], values[3]);
            break;
        }
        return Pushed{0};
      });
}

// The matrix and integer-vector setters: location, values table, count of elements of
// `PerElement` values each. The program remembers the bytes it sent, whose length is an
// unsigned int: larger arrays are refused as allocation failures.
template <class Value, void (GLProgram::*Setter)(GLint, const Value*, unsigned int), int PerElement>
int setUniformArray(lua_State* L) {
  requireCount(L, kCountErrorBlank, 3);
  GLProgram* program = self<GLProgram>(L);
  int location = 0;
  unsigned int count = 0;
  if (!luaval_to_int32(L, 2, &location) || !luaval_to_uint32(L, 4, &count)) {
    raiseMessage(L, "Parse params error in the lua_gx_GLProgram_%s", entryName(L));
  }
  constexpr bool isMatrix = std::is_same_v<Value, GLfloat>;
  const uint64_t total = static_cast<uint64_t>(count) * PerElement;
  std::vector<Value> values;
  bool allocated = total * sizeof(Value) <= UINT32_MAX;
  if (allocated) {
    try {
      values.resize(static_cast<size_t>(total));
    } catch (const std::exception&) {
      allocated = false;
    }
  }
  if (!allocated) {
    raiseMessage(L, "Allocate %s in the lua_gx_GLProgram_%s failed!", isMatrix ? "matrixArry" : "intArray",
                 entryName(L));
  }
  for (size_t i = 0; i < values.size(); ++i) {
    const double number = tolua_tofieldnumber(L, 3, static_cast<int>(i + 1), 0);
    values[i] = isMatrix ? static_cast<Value>(number) : static_cast<Value>(saturate<GLint>(number));
  }
  (program->*Setter)(location, values.data(), count);
  return returnSelf(L);
}

namespace {

// A uniform or attribute record by name; nil when the program has none, nothing when the
// name is not a string.
template <class Record, Record* (GLProgram::*Find)(const std::string&),
          void (*Push)(lua_State*, const Record&)>
int findRecord(lua_State* L, const char* display) {
  requireCount(L, kCountErrorBlank, display, 1);
  GLProgram* program = self<GLProgram>(L);
  if (lua_type(L, 2) != LUA_TSTRING) return 0;
  if (Record* record = (program->*Find)(lua_tostring(L, 2))) {
    Push(L, *record);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

}  // namespace

int getUniform(lua_State* L) {
  return findRecord<Uniform, &GLProgram::getUniform, uniform_to_luaval>(L,
                                                                        "cc.GLProgram:getUniform:getUniform");
}

int getVertexAttrib(lua_State* L) {
  return findRecord<VertexAttrib, &GLProgram::getVertexAttrib, vertexattrib_to_luaval>(
      L, "cc.GLProgram:getVertexAttrib");
}

namespace {

// ---------------------------------------------------------------------------------------------
// cc.GLProgramState
// ---------------------------------------------------------------------------------------------

struct AttribLayout {
  GLint size = 0;
  GLenum type = 0;
  GLboolean normalized = GL_FALSE;
  GLsizei stride = 0;
};

// Reads name, size, type, normalized and stride (arguments 2 to 6); true when all convert.
bool readAttribLayout(lua_State* L, std::string* name, AttribLayout* layout) {
  int size = 0;
  unsigned int type = 0;
  bool normalized = false;
  int stride = 0;
  const bool converted = luaval_to_std_string(L, 2, name) && luaval_to_int32(L, 3, &size) &&
                         luaval_to_uint32(L, 4, &type) && luaval_to_boolean(L, 5, &normalized) &&
                         luaval_to_int32(L, 6, &stride);
  *layout = {size, type, static_cast<GLboolean>(normalized ? GL_TRUE : GL_FALSE), stride};
  return converted;
}

// An offset into the array buffer bound when the state applies its attributes. With no
// buffer bound GL would take the offset for a client address: the attribute array is then
// switched off for that draw (through the state cache, which stays right) and reads nothing.
void pointAtOffset(const AttribLayout& layout, long offset, bool* warned, VertexAttrib* attrib) {
  GLint arrayBuffer = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  if (arrayBuffer != 0) {
    glVertexAttribPointer(attrib->index, layout.size, layout.type, layout.normalized, layout.stride,
                          reinterpret_cast<const GLvoid*>(static_cast<intptr_t>(offset)));
    return;
  }
  if (!*warned) {
    log("GLProgramState: attribute '%s' has an offset but no array buffer is bound; it is not read",
        attrib->name.c_str());
    *warned = true;
  }
  uint32_t enabled = 0;
  for (GLuint index = 0; index < static_cast<GLuint>(GL::MAX_VERTEX_ATTRIBUTES); ++index) {
    GLint isEnabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &isEnabled);
    if (isEnabled != 0) enabled |= 1u << index;
  }
  GL::enableVertexAttribs(enabled & ~(1u << attrib->index));
}

// The script's values, copied: the state reads them at every draw, long after this call.
// They are a client array, so no array buffer may be bound while GL takes the pointer.
void pointAtCopy(const AttribLayout& layout, const std::vector<GLfloat>& values, VertexAttrib* attrib) {
  GLint arrayBuffer = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  if (arrayBuffer != 0) glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(attrib->index, layout.size, layout.type, layout.normalized, layout.stride,
                        values.data());
  if (arrayBuffer != 0) glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
}

int setOffsetPointer(lua_State* L, GLProgramState* state) {
  std::string name;
  AttribLayout layout;
  long offset = 0;
  if (!readAttribLayout(L, &name, &layout) || !luaval_to_long(L, 7, &offset)) return 0;
  if (offset < 0) raiseError(L, "argument #7 (offset) is negative");
  state->setVertexAttribCallback(name, [layout, offset, warned = false](VertexAttrib* attrib) mutable {
    pointAtOffset(layout, offset, &warned, attrib);
  });
  return returnSelf(L);
}

int setArrayPointer(lua_State* L, GLProgramState* state) {
  std::string name;
  AttribLayout layout;
  readAttribLayout(L, &name, &layout);
  int count = 0;
  luaval_to_int32(L, 8, &count);
  const size_t length = lua_objlen(L, 7);
  if (count < 0 || length != static_cast<size_t>(count)) {
    raiseMessage(L, "table size is  %zu,but input size is %d \n", length, count);
  }
  if (count == 0) raiseError(L, "the array of values is empty");
  auto values = std::make_shared<const std::vector<GLfloat>>(readFloats(L, 7, static_cast<size_t>(count)));
  state->setVertexAttribCallback(
      name, [layout, values](VertexAttrib* attrib) { pointAtCopy(layout, *values, attrib); });
  return returnSelf(L);
}

}  // namespace

int setVertexAttribPointer(lua_State* L) {
  const DisplayName name = displayName(L);
  // Name, size, type, normalized, stride, then an offset into the bound array buffer, or the
  // values and their count.
  return lua::bind<void>(
      L, entryOf(name.text, 6, kCountErrorBlank),
      [&](Arg, Arg, Arg, Arg, Arg, Arg) { return Pushed{setOffsetPointer(L, self<GLProgramState>(L))}; },
      [&](Arg, Arg, Arg, Arg, Arg, Arg, Arg) { return Pushed{setArrayPointer(L, self<GLProgramState>(L))}; });
}

// ---------------------------------------------------------------------------------------------
// cc.Texture2D
// ---------------------------------------------------------------------------------------------

int setTexParameters(lua_State* L) {
  // The text names no entry.
  return lua::bind<void>(
      L,
      entryOf(nullptr, 4,
              "'setTexParameters' function of Texture2D wrong number of arguments: %d, was expecting %d\n"),
      [&](Arg minFilter, Arg magFilter, Arg wrapS, Arg wrapT) {
        Texture2D* texture = self<Texture2D>(L);
        auto read = [&](Arg value) { return saturate<GLuint>(tolua_tonumber(L, value.index, 0)); };
        texture->setTexParameters(
            Texture2D::TexParams{read(minFilter), read(magFilter), read(wrapS), read(wrapT)});
        return Pushed{0};
      });
}

}  // namespace gx::lua_gl

// The generated setBlendFunc wrappers that the two-number forms hand other calls to.
int lua_gx_DrawNode_setBlendFunc(lua_State* L);
int lua_gx_Sprite_setBlendFunc(lua_State* L);
int lua_gx_LayerColor_setBlendFunc(lua_State* L);
int lua_gx_ParticleSystem_setBlendFunc(lua_State* L);
int lua_gx_SpriteBatchNode_setBlendFunc(lua_State* L);
int lua_gx_MotionStreak_setBlendFunc(lua_State* L);
int lua_gx_AtlasNode_setBlendFunc(lua_State* L);
int lua_gx_ParticleBatchNode_setBlendFunc(lua_State* L);

// The forms the binding tables name.
namespace gx::lua_gl {

template int drawCountedWithColor<&DrawNode::drawSolidPoly>(lua_State*);
template int drawCountedWithColor<&DrawNode::drawPoints>(lua_State*);
template int setBlendFunc<DrawNode, lua_gx_DrawNode_setBlendFunc>(lua_State*);
template int setBlendFunc<Sprite, lua_gx_Sprite_setBlendFunc>(lua_State*);
template int setBlendFunc<LayerColor, lua_gx_LayerColor_setBlendFunc>(lua_State*);
template int setBlendFunc<ParticleSystem, lua_gx_ParticleSystem_setBlendFunc>(lua_State*);
template int setBlendFunc<SpriteBatchNode, lua_gx_SpriteBatchNode_setBlendFunc>(lua_State*);
template int setBlendFunc<MotionStreak, lua_gx_MotionStreak_setBlendFunc>(lua_State*);
template int setBlendFunc<AtlasNode, lua_gx_AtlasNode_setBlendFunc>(lua_State*);
template int setBlendFunc<ParticleBatchNode, lua_gx_ParticleBatchNode_setBlendFunc>(lua_State*);
template int setUniformArray<GLfloat, &GLProgram::setUniformLocationWithMatrix2fv, 4>(lua_State*);
template int setUniformArray<GLfloat, &GLProgram::setUniformLocationWithMatrix3fv, 9>(lua_State*);
template int setUniformArray<GLfloat, &GLProgram::setUniformLocationWithMatrix4fv, 16>(lua_State*);
template int setUniformArray<GLint, &GLProgram::setUniformLocationWith2iv, 2>(lua_State*);
template int setUniformArray<GLint, &GLProgram::setUniformLocationWith3iv, 3>(lua_State*);
template int setUniformArray<GLint, &GLProgram::setUniformLocationWith4iv, 4>(lua_State*);

}  // namespace gx::lua_gl
