// OpenGL ES 2.0 for the engine, with the prototypes of the extension entry points the
// engine calls (vertex array objects, buffer mapping, framebuffer discard). Debian's
// libGLESv2 does not export those; host/GLExtensions.cpp defines them as forwarders to
// the pointers that eglGetProcAddress returns once a context exists.
#pragma once

#include <GLES2/gl2.h>
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GLES2/gl2ext.h>

namespace host {

// Resolves the extension entry points; called by GLSurface once its context is current.
// Returns false when the driver lacks vertex array objects (the engine then binds
// attributes itself).
bool loadGLExtensions();

// True when glGenVertexArraysOES and friends resolved to real driver functions.
bool hasVertexArrayObjects();

}  // namespace host
