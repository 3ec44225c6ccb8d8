/*
 * Looks up extension functions through EGL and defines the C symbols that forward to them.
 * loadGLExtensions fills one process-wide table of pointers, and each forwarder fetches its slot
 * from that table on every call and tests it before use. Calls made before the load therefore find
 * null slots, and a repeated load replaces the pointers for all later calls.
 */
#include "host/GLES.h"

#include <EGL/egl.h>

namespace host {
namespace {

// Entry points resolved from the driver; null until loadGLExtensions ran.
struct ExtensionTable {
  PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
  PFNGLBINDVERTEXARRAYOESPROC bindVertexArray = nullptr;
  PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;
  PFNGLISVERTEXARRAYOESPROC isVertexArray = nullptr;
  PFNGLMAPBUFFEROESPROC mapBuffer = nullptr;
  PFNGLUNMAPBUFFEROESPROC unmapBuffer = nullptr;
  PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebuffer = nullptr;
};

ExtensionTable& table() {
  static ExtensionTable extensions;
  return extensions;
}

// Function is deduced from the slot, so the cast always yields that slot's own pointer type. A
// name EGL does not know stores null.
template <typename Function>
void resolve(Function& slot, const char* name) {
  slot = reinterpret_cast<Function>(eglGetProcAddress(name));
}

}  // namespace

bool loadGLExtensions() {
  ExtensionTable& t = table();
  resolve(t.genVertexArrays, "glGenVertexArraysOES");
  resolve(t.bindVertexArray, "glBindVertexArrayOES");
  resolve(t.deleteVertexArrays, "glDeleteVertexArraysOES");
  resolve(t.isVertexArray, "glIsVertexArrayOES");
  resolve(t.mapBuffer, "glMapBufferOES");
  resolve(t.unmapBuffer, "glUnmapBufferOES");
  resolve(t.discardFramebuffer, "glDiscardFramebufferEXT");
  return hasVertexArrayObjects();
}

bool hasVertexArrayObjects() {
  const ExtensionTable& t = table();
  // Only generating, binding and deleting are required; a missing glIsVertexArrayOES does not
  // change the answer.
  return t.genVertexArrays && t.bindVertexArray && t.deleteVertexArrays;
}

}  // namespace host

// The forwarders. Calling one whose entry point did not resolve is a no-op (and
// glMapBufferOES returns null), so a driver without the extension degrades instead of crashing.
extern "C" {

GL_APICALL void GL_APIENTRY glGenVertexArraysOES(GLsizei n, GLuint* arrays) {
  if (auto f = host::table().genVertexArrays) f(n, arrays);
}

GL_APICALL void GL_APIENTRY glBindVertexArrayOES(GLuint array) {
  if (auto f = host::table().bindVertexArray) f(array);
}

GL_APICALL void GL_APIENTRY glDeleteVertexArraysOES(GLsizei n, const GLuint* arrays) {
  if (auto f = host::table().deleteVertexArrays) f(n, arrays);
}

GL_APICALL GLboolean GL_APIENTRY glIsVertexArrayOES(GLuint array) {
  auto f = host::table().isVertexArray;
  // Without the entry point no name counts as a vertex array.
  return f ? f(array) : GL_FALSE;
}

GL_APICALL void* GL_APIENTRY glMapBufferOES(GLenum target, GLenum access) {
  auto f = host::table().mapBuffer;
  return f ? f(target, access) : nullptr;
}

GL_APICALL GLboolean GL_APIENTRY glUnmapBufferOES(GLenum target) {
  auto f = host::table().unmapBuffer;
  // GL_FALSE is also GL's own answer when a buffer's contents were lost while mapped.
  return f ? f(target) : GL_FALSE;
}

GL_APICALL void GL_APIENTRY glDiscardFramebufferEXT(GLenum target, GLsizei numAttachments,
                                                    const GLenum* attachments) {
  // Discarding is only a hint, so skipping it leaves the attachments' contents as they were.
  if (auto f = host::table().discardFramebuffer) f(target, numAttachments, attachments);
}

}  // extern "C"
