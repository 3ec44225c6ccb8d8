/*
 * Keeps one framebuffer for the object's lifetime and brackets drawing with two calls that must
 * come in pairs: beforeRender saves the GL binding and clear colour in members and afterRender
 * puts them back, so a nested beforeRender would overwrite what has to be restored.
 */
#include "2d/Grabber.h"

#include "base/Console.h"
#include "renderer/Texture2D.h"

namespace gx {

Grabber::Grabber() {
  glGenFramebuffers(1, &_FBO);
}

Grabber::~Grabber() {
  if (_FBO != 0) glDeleteFramebuffers(1, &_FBO);
}

void Grabber::grab(Texture2D* texture) {
  if (texture == nullptr) return;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
  glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // An incomplete framebuffer is only logged; the previous binding is restored either way.
  if (status != GL_FRAMEBUFFER_COMPLETE) log("Grabber: the grab framebuffer is incomplete (0x%x)", status);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
}

void Grabber::beforeRender(Texture2D*) {
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
  glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, _oldClearColor);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Grabber::afterRender(Texture2D*) {
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
  glClearColor(_oldClearColor[0], _oldClearColor[1], _oldClearColor[2], _oldClearColor[3]);
}

}  // namespace gx
