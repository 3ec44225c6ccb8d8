// One nesting level of stencil clipping, as clipping nodes and clipping layouts run it from
// their render commands: level L owns stencil bit 1 << L. The levels are counted across both
// kinds, so a clipping layout inside a clipping node (or the other way round) takes the next
// bit instead of reusing its ancestor's. `begin` saves the GL stencil and
// depth-write state, clears the level's bit over the whole surface and lets the stencil shape
// drawn next set it (or clear it, inverted) without touching the colour buffer;
// `afterDrawStencil` then lets content through only where this level's bit and every
// enclosing level's are set; `end` restores what `begin` saved. A level beyond the surface's
// stencil bits gets no bit of its own: its stencil shape reaches no buffer and its content
// is clipped by the enclosing levels only, said once in the log.
#pragma once

#include "host/GLES.h"

namespace gx {

class CustomCommand;
class Director;
class GroupCommand;
class Mat4;
class Renderer;

class StencilLayer {
 public:
  // `owner` names the kind of node in the log line.
  explicit StencilLayer(const char* owner) : _owner(owner) {}

  // Takes the next nesting level.
  void begin(bool inverted);
  void afterDrawStencil();
  // Gives the level back.
  void end();

  // The nesting level whose commands are running: -1 outside every stencil-clipped node.
  static int currentLevel();

  // Draws one quad over the whole surface with the uniform-colour program, under identity
  // matrices; the renderer counts it as one draw call of 4 vertices.
  static void drawFullScreenQuad();

 private:
  const char* _owner;
  GLboolean _stencilEnabled = GL_FALSE;
  GLuint _stencilWriteMask = ~0u;
  GLenum _stencilFunc = GL_ALWAYS;
  GLint _stencilRef = 0;
  GLuint _stencilValueMask = ~0u;
  GLenum _stencilFail = GL_KEEP;
  GLenum _stencilPassDepthFail = GL_KEEP;
  GLenum _stencilPassDepthPass = GL_KEEP;
  GLboolean _depthWriteMask = GL_TRUE;
  GLint _maskLayerLE = 0;        // this level's bit and every bit below it
  bool _unavailable = false;     // no bit for this level
  bool _reportedUnavailable = false;
};

// The commands of one stencil-clipped visit, queued in this order: `before` (the level
// begins), the stencil shape, `afterStencil`, the content and `after` (the level ends). Their
// functions are the owner's, set once.
struct StencilVisitCommands {
  GroupCommand& group;
  CustomCommand& before;
  CustomCommand& afterStencil;
  CustomCommand& after;
};

// The steps of queueStencilClippedVisit around the node's own visits.
void beginStencilClippedVisit(Renderer* renderer, Director* director, const Mat4& modelView, float globalZOrder,
                              const StencilVisitCommands& commands);
void queueStencilClippedContent(Renderer* renderer, float globalZOrder, const StencilVisitCommands& commands);
void endStencilClippedVisit(Renderer* renderer, Director* director, float globalZOrder,
                            const StencilVisitCommands& commands);

// Queues a stencil-clipped visit at `globalZOrder` under the node's model-view matrix, all of
// it in a render queue of its own so that nothing else sorts in between; `visitStencil` and
// `visitContent` queue the stencil shape's and the content's commands. They are called in
// place (no std::function), so a visit every frame allocates nothing.
template <class VisitStencil, class VisitContent>
void queueStencilClippedVisit(Renderer* renderer, Director* director, const Mat4& modelView, float globalZOrder,
                              const StencilVisitCommands& commands, VisitStencil&& visitStencil,
                              VisitContent&& visitContent) {
  beginStencilClippedVisit(renderer, director, modelView, globalZOrder, commands);
  visitStencil();
  queueStencilClippedContent(renderer, globalZOrder, commands);
  visitContent();
  endStencilClippedVisit(renderer, director, globalZOrder, commands);
}

}  // namespace gx
