// Pictures laid over a surface's frame as it is presented. They are drawn with a GL context of
// their own (made on the first overlay drawn, sharing the frame's texture with the engine's),
// so nothing of the engine's GL state or of its state cache changes under it; the engine's
// context is current again after.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>

#include "host/GLES.h"
#include "host/GLSurface.h"
#include "host/Log.h"

#ifndef EGL_NO_CONFIG_KHR
#define EGL_NO_CONFIG_KHR static_cast<EGLConfig>(nullptr)
#endif

namespace host {

namespace {

const char* const kVertexShader =
    "attribute vec2 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "varying vec2 v_texCoord;\n"
    "void main() { gl_Position = vec4(a_position, 0.0, 1.0); v_texCoord = a_texCoord; }\n";
const char* const kFragmentShader =
    "precision mediump float;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }\n";

// The program of the overlay's quads; 0 (logged) when it does not build.
GLuint buildProgram() {
  const GLuint program = glCreateProgram();
  for (const auto& [type, source] : {std::pair{GL_VERTEX_SHADER, kVertexShader}, {GL_FRAGMENT_SHADER, kFragmentShader}}) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    glDeleteShader(shader);  // freed with the program
  }
  glBindAttribLocation(program, 0, "a_position");
  glBindAttribLocation(program, 1, "a_texCoord");
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked) return program;
  glDeleteProgram(program);
  log("GLSurface: the overlay program does not build");
  return 0;
}

}  // namespace

struct GLSurface::OverlayPainter {
  struct Texture {
    const SurfaceOverlay* overlay;
    GLuint name;
    uint64_t revision;
    int width, height;
  };

  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint program = 0;
  GLuint framebuffer = 0;  // the painter's own, onto the frame's texture
  std::vector<Texture> textures;  // one per overlay drawn
  uint64_t uploads = 0;

  ~OverlayPainter() {
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);  // its objects go with it
  }

  Texture& textureOf(const SurfaceOverlay* overlay) {
    for (Texture& texture : textures) {
      if (texture.overlay == overlay) return texture;
    }
    // Smooth where a picture is stretched, and no wrapping at its edges.
    static constexpr GLenum kParameters[][2] = {{GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                                                {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                                {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                                                {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}};
    Texture made{overlay, 0, 0, 0, 0};
    glGenTextures(1, &made.name);
    glBindTexture(GL_TEXTURE_2D, made.name);
    for (const auto& parameter : kParameters) {
      glTexParameteri(GL_TEXTURE_2D, parameter[0], static_cast<GLint>(parameter[1]));
    }
    textures.push_back(made);
    return textures.back();
  }

  // Textures of overlays that left the surface.
  void dropStale(const std::vector<SurfaceOverlay*>& live) {
    for (auto it = textures.begin(); it != textures.end();) {
      if (std::find(live.begin(), live.end(), it->overlay) != live.end()) {
        ++it;
        continue;
      }
      glDeleteTextures(1, &it->name);
      it = textures.erase(it);
    }
  }

  void draw(const SurfaceOverlay* overlay, const OverlayPicture& picture, int surfaceWidth, int surfaceHeight) {
    Texture& texture = textureOf(overlay);
    glBindTexture(GL_TEXTURE_2D, texture.name);
    if (texture.revision != picture.revision || texture.width != picture.width ||
        texture.height != picture.height) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   picture.pixels);
      texture.revision = picture.revision;
      texture.width = picture.width;
      texture.height = picture.height;
      ++uploads;
    }
    const float x0 = picture.x / static_cast<float>(surfaceWidth) * 2 - 1;
    const float x1 = (picture.x + picture.frameWidth) / static_cast<float>(surfaceWidth) * 2 - 1;
    const float y0 = 1 - picture.y / static_cast<float>(surfaceHeight) * 2;
    const float y1 = 1 - (picture.y + picture.frameHeight) / static_cast<float>(surfaceHeight) * 2;
    const GLfloat positions[] = {x0, y0, x1, y0, x0, y1, x1, y1};
    const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};  // rows run top-down
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
};

void GLSurface::OverlayPainterDeleter::operator()(OverlayPainter* painter) const {
  delete painter;
}

void GLSurface::addOverlay(SurfaceOverlay* overlay) {
  if (std::find(overlays_.begin(), overlays_.end(), overlay) == overlays_.end()) overlays_.push_back(overlay);
}

void GLSurface::removeOverlay(SurfaceOverlay* overlay) {
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), overlay), overlays_.end());
}

void GLSurface::addObserver(SurfaceObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void GLSurface::removeObserver(SurfaceObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

uint64_t GLSurface::overlayUploads() const {
  return overlayPainter_ ? overlayPainter_->uploads : 0;
}

void GLSurface::drawOverlays() {
  if (!overlayPainter_) {
    overlayPainter_.reset(new OverlayPainter());
    overlayPainter_->display = display_;
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    overlayPainter_->context = eglCreateContext(display_, config_, context_, attributes);
    // A library that shares the process's EGL display (the browser's) may have terminated it
    // and so dropped our config; the engine's current context lives on, and the display,
    // initialized again, gives ours a context that takes any surface.
    if (overlayPainter_->context == EGL_NO_CONTEXT && eglInitialize(display_, nullptr, nullptr)) {
      overlayPainter_->context = eglCreateContext(display_, EGL_NO_CONFIG_KHR, context_, attributes);
    }
    if (overlayPainter_->context == EGL_NO_CONTEXT) log("GLSurface: no context for overlays (0x%x)", eglGetError());
  }
  OverlayPainter& painter = *overlayPainter_;
  if (painter.context == EGL_NO_CONTEXT) return;
  const EGLContext engineContext = eglGetCurrentContext();
  // Each context draws on its own: the frame is whole before the pictures go over it.
  glFinish();
  if (!eglMakeCurrent(display_, surface_, surface_, painter.context)) {
    overlayPainter_.reset();  // its context is gone with a terminated display: made again next frame
    return;
  }
  if (painter.program == 0) painter.program = buildProgram();
  if (colorTexture_ != 0) {
    // Attached again every frame: the engine's drawing into the texture is only sure to be
    // seen by this context where it is attached after that drawing.
    if (painter.framebuffer == 0) glGenFramebuffers(1, &painter.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, painter.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
  }
  painter.dropStale(overlays_);
  if (painter.program != 0) {
    glViewport(0, 0, width_, height_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the pictures are premultiplied
    glUseProgram(painter.program);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    for (SurfaceOverlay* overlay : overlays_) {
      OverlayPicture picture;
      if (overlay->overlayPicture(picture) && picture.pixels != nullptr && picture.width > 0 && picture.height > 0) {
        painter.draw(overlay, picture, width_, height_);
      }
    }
  }
  // The engine's context reads the frame back or swaps it next: the overlays must be in it.
  glFinish();
  eglMakeCurrent(display_, surface_, surface_, engineContext != EGL_NO_CONTEXT ? engineContext : context_);
}

}  // namespace host
