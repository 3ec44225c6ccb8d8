// Counts the GL calls that get through the state cache: while one of these lives, the cache's
// entry points are wrapped by counting forwarders to the real GL.
#pragma once

#include "renderer/GLStateCache.h"

namespace gxtest {

// Tallies, one field per wrapped entry point. The zero initialisers matter: the constructor and
// reset() clear the counts by assigning a fresh object.
struct GLCallCounts {
  int useProgram = 0;
  int enable = 0;
  int disable = 0;
  int blendFunc = 0;
  int activeTexture = 0;
  int bindTexture = 0;
  int bindVertexArray = 0;
  int enableVertexAttribArray = 0;
  int disableVertexAttribArray = 0;
  int scissor = 0;
  int isEnabled = 0;
  int getIntegerv = 0;
};

// Keep one alive at a time. The function table and the tallies are shared, so a second counter
// zeroes the first one's counts, and whichever dies first stops the counting for both.
class GLCallCounter {
 public:
  GLCallCounter() {
    counts() = GLCallCounts();
    gx::GL::Functions& table = gx::GL::functions();
    // Each wrapper forwards through defaultFunctions(), not functions(): the latter now holds the
    // wrapper itself, so the call would recurse without end.
    table.useProgram = [](GLuint program) {
      ++counts().useProgram;
      gx::GL::defaultFunctions().useProgram(program);
    };
    table.enable = [](GLenum capability) {
      ++counts().enable;
      gx::GL::defaultFunctions().enable(capability);
    };
    table.disable = [](GLenum capability) {
      ++counts().disable;
      gx::GL::defaultFunctions().disable(capability);
    };
    table.blendFunc = [](GLenum source, GLenum destination) {
      ++counts().blendFunc;
      gx::GL::defaultFunctions().blendFunc(source, destination);
    };
    table.activeTexture = [](GLenum unit) {
      ++counts().activeTexture;
      gx::GL::defaultFunctions().activeTexture(unit);
    };
    table.bindTexture = [](GLenum target, GLuint texture) {
      ++counts().bindTexture;
      gx::GL::defaultFunctions().bindTexture(target, texture);
    };
    table.bindVertexArray = [](GLuint vao) {
      ++counts().bindVertexArray;
      gx::GL::defaultFunctions().bindVertexArray(vao);
    };
    table.enableVertexAttribArray = [](GLuint index) {
      ++counts().enableVertexAttribArray;
      gx::GL::defaultFunctions().enableVertexAttribArray(index);
    };
    table.disableVertexAttribArray = [](GLuint index) {
      ++counts().disableVertexAttribArray;
      gx::GL::defaultFunctions().disableVertexAttribArray(index);
    };
    table.scissor = [](GLint x, GLint y, GLsizei width, GLsizei height) {
      ++counts().scissor;
      gx::GL::defaultFunctions().scissor(x, y, width, height);
    };
    table.isEnabled = [](GLenum capability) {
      ++counts().isEnabled;
      // The answer has to be passed on, because the caller acts on it.
      return gx::GL::defaultFunctions().isEnabled(capability);
    };
    table.getIntegerv = [](GLenum name, GLint* values) {
      ++counts().getIntegerv;
      gx::GL::defaultFunctions().getIntegerv(name, values);
    };
  }
  // Puts back the defaults, not what the table held before the constructor ran.
  ~GLCallCounter() { gx::GL::functions() = gx::GL::defaultFunctions(); }

  GLCallCounter(const GLCallCounter&) = delete;
  GLCallCounter& operator=(const GLCallCounter&) = delete;

  // The reference is live: later GL calls change what it shows, so copy the struct to compare
  // before and after.
  const GLCallCounts& get() const { return counts(); }
  void reset() { counts() = GLCallCounts(); }

 private:
  // A function-local static gives one set of tallies for the process, which the wrappers can reach
  // without capturing a counter. It outlives the counter, so the constructor has to clear it.
  static GLCallCounts& counts() {
    static GLCallCounts calls;
    return calls;
  }
};

}  // namespace gxtest
