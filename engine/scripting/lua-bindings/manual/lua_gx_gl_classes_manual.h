// Hand-written methods of core classes whose engine calls take plain arrays with a count,
// pairs of GL enumerants or raw pointers: the polygon, point and spline methods of
// "cc.DrawNode", program creation from files, the program name, uniform setters from Lua
// arrays and the uniform and attribute look-ups of "cc.GLProgram", "setVertexAttribPointer"
// of "cc.GLProgramState", "setTexParameters" of "cc.Texture2D", and the two-number form of
// "setBlendFunc" for eight classes (other forms go to the generated method it replaces).
//
// The binding tables register them (their `manual` rows); the templates are instantiated in
// the source for the forms the tables name.
#pragma once

#include <lua.hpp>

#include "host/GLES.h"

namespace gx {
class DrawNode;
class GLProgram;
struct Color4F;
class Vec2;
}  // namespace gx

namespace gx::lua_gl {

// cc.DrawNode
int drawPolygon(lua_State* L);
int drawPoly(lua_State* L);
int drawCardinalSpline(lua_State* L);
int drawCatmullRom(lua_State* L);
// drawSolidPoly and drawPoints: point list, count, colour.
template <void (DrawNode::*Draw)(const Vec2*, unsigned int, const Color4F&)>
int drawCountedWithColor(lua_State* L);

// setBlendFunc(source, destination) on an `Object`; every other count goes to `Replaced`,
// the generated wrapper of the table entry.
template <class Object, lua_CFunction Replaced>
int setBlendFunc(lua_State* L);

// cc.GLProgram
int createProgram(lua_State* L);
int getProgram(lua_State* L);
int setUniformLocationF32(lua_State* L);
int getUniform(lua_State* L);
int getVertexAttrib(lua_State* L);
// The matrix and integer-vector setters: location, values table, count of elements of
// `PerElement` values each.
template <class Value, void (GLProgram::*Setter)(GLint, const Value*, unsigned int), int PerElement>
int setUniformArray(lua_State* L);

// cc.GLProgramState
int setVertexAttribPointer(lua_State* L);

// cc.Texture2D
int setTexParameters(lua_State* L);

}  // namespace gx::lua_gl
