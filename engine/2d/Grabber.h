// A framebuffer object whose colour attachment is a grid's texture. It redirects drawing
// into the texture (clearing it to transparent black first) and back to whatever framebuffer
// was bound before, restoring the clear colour it found.
#pragma once

#include "base/Ref.h"
#include "host/GLES.h"

namespace gx {

class Texture2D;

class Grabber : public Ref {
 public:
  Grabber();
  ~Grabber() override;

  // Attaches the texture as colour attachment 0; the framebuffer bound before stays bound.
  void grab(Texture2D* texture);
  // Draws into the texture from here on; the argument is not used.
  void beforeRender(Texture2D* texture);
  // Back to the framebuffer and clear colour found by beforeRender; the argument is not used.
  void afterRender(Texture2D* texture);

  GLuint getFBO() const { return _FBO; }

 protected:
  GLuint _FBO = 0;                                       // GL framebuffer name, owned
  GLint _oldFBO = 0;                                     // bound when grabbing began
  GLfloat _oldClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // clear colour when grabbing began
};

}  // namespace gx
