/*
 * Redirects drawing into a texture and shows that texture through a sprite. The work has two
 * phases: begin, the clears and end run while the scene is visited, where they move the matrix
 * stacks and queue commands in a group; onBegin, onClear and onEnd run later, when the renderer
 * reaches those commands, and switch framebuffer, viewport and matrices. Members carry the
 * matrices and clear values from the first phase to the second. A successful init must come first,
 * and each begin that found a target needs its end.
 */
#include "2d/RenderTexture.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>

#include "2d/Sprite.h"
#include "base/Configuration.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "base/Utils.h"
#include "host/ImageWriter.h"
#include "math/NumberCasts.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"

namespace gx {

namespace {

constexpr GLenum kDepth24Stencil8 = 0x88F0;  // GL_DEPTH24_STENCIL8_OES

bool hasQCOMExtension() {
  return Configuration::getInstance()->checkForGLExtension("GL_QCOM");
}

// Saves the clear values that `flags` touch, sets the given ones, and puts the saved ones
// back when destroyed.
class ClearValues {
 public:
  ClearValues(GLbitfield flags, const Color4F& color, float depth, int stencil) : _flags(flags) {
    // Only the values named in the flags are read and changed; the destructor tests the same
    // flags, so it never writes back a value that was not saved.
    if (flags & GL_COLOR_BUFFER_BIT) {
      glGetFloatv(GL_COLOR_CLEAR_VALUE, _color);
      glClearColor(color.r, color.g, color.b, color.a);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
      glGetFloatv(GL_DEPTH_CLEAR_VALUE, &_depth);
      glClearDepthf(depth);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
      glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &_stencil);
      glClearStencil(stencil);
    }
  }
  ~ClearValues() {
    if (_flags & GL_COLOR_BUFFER_BIT) glClearColor(_color[0], _color[1], _color[2], _color[3]);
    if (_flags & GL_DEPTH_BUFFER_BIT) glClearDepthf(_depth);
    if (_flags & GL_STENCIL_BUFFER_BIT) glClearStencil(_stencil);
  }
  // A copy would put the saved values back a second time, at some later moment.
  ClearValues(const ClearValues&) = delete;
  ClearValues& operator=(const ClearValues&) = delete;

 private:
  GLbitfield _flags;
  GLfloat _color[4] = {0, 0, 0, 0};
  GLfloat _depth = 1.0f;
  GLint _stencil = 0;
};

// The caller owns the one reference of the returned texture. The content size may be smaller than
// the pixel size, when the latter was rounded up to powers of two.
Texture2D* makeTexture(const std::vector<uint8_t>& zeros, Texture2D::PixelFormat format, int pixelsWide,
                       int pixelsHigh, const Size& contentSize) {
  auto* texture = new (std::nothrow) Texture2D();
  if (texture == nullptr) return nullptr;
  if (!texture->initWithData(zeros.data(), static_cast<ssize_t>(zeros.size()), format, pixelsWide, pixelsHigh,
                             contentSize)) {
    texture->release();
    return nullptr;
  }
  return texture;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat) {
  return createFrom(new (std::nothrow) RenderTexture(), [&](RenderTexture* target) {
    return target->initWithWidthAndHeight(w, h, format, depthStencilFormat);
  });
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format) {
  return create(w, h, format, 0);
}

RenderTexture* RenderTexture::create(int w, int h) {
  return create(w, h, Texture2D::PixelFormat::RGBA8888, 0);
}

RenderTexture::~RenderTexture() {
  _sprite.reset();
  // An init that stopped partway leaves some of these null or 0, so each is given back only if it
  // was made.
  if (_texture != nullptr) _texture->release();
  if (_textureCopy != nullptr) _textureCopy->release();
  if (_FBO != 0) glDeleteFramebuffers(1, &_FBO);
  if (_depthRenderBufffer != 0) glDeleteRenderbuffers(1, &_depthRenderBufffer);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format) {
  return initWithWidthAndHeight(w, h, format, 0);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format,
                                           GLuint depthStencilFormat) {
  // A second init would overwrite the texture and framebuffer names this node still has to free.
  if (_texture != nullptr) {
    log("RenderTexture: the render texture has a target already");
    return false;
  }
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // The pixel size is checked before it becomes an int: a large size times the content
  // scale leaves the int range.
  const double scale = _director->getContentScaleFactor();
  const double pixelsWide = w * scale;
  const double pixelsHigh = h * scale;
  // For example, a width of 3000 at a content scale of 2 needs 6000 pixels and is refused where
  // the GL allows 4096.
  if (!isSizeWithin(pixelsWide, maxSize) || !isSizeWithin(pixelsHigh, maxSize)) {
    log("RenderTexture: no %gx%g target (the GL allows up to %d)", pixelsWide, pixelsHigh, maxSize);
    return false;
  }
  const int pixelsW = saturatingCast<int>(pixelsWide);
  const int pixelsH = saturatingCast<int>(pixelsHigh);
  const bool npot = Configuration::getInstance()->supportsNPOT();
  // Without support for other sizes, a 300x200 target gets a 512x256 texture; its content size
  // stays 300x200.
  const int powW = npot ? pixelsW : ccNextPOT(pixelsW);
  const int powH = npot ? pixelsH : ccNextPOT(pixelsH);
  // Checked again because rounding up can pass the limit and the cast can turn a fraction of a
  // pixel into 0.
  if (powW <= 0 || powH <= 0 || powW > maxSize || powH > maxSize) {
    log("RenderTexture: no %dx%d target (the GL allows up to %d)", pixelsW, pixelsH, maxSize);
    return false;
  }
  // These two rects are in points, the viewport in pixels: a 100x50 target at scale 2 has 100x50
  // rects and a 200x100 viewport.
  _rtTextureRect = Rect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
  _fullRect = _rtTextureRect;
  _fullviewPort = Rect(0.0f, 0.0f, static_cast<float>(pixelsW), static_cast<float>(pixelsH));

  std::vector<uint8_t> zeros;
  try {
    // Four bytes a pixel, as RGBA8888 needs: a 256x128 texture takes 131072 bytes. The texture
    // thus starts out with all bytes zero.
    zeros.assign(static_cast<size_t>(powW) * powH * 4, 0);
  } catch (const std::exception&) {
    log("RenderTexture: no memory for a %dx%d target", powW, powH);
    return false;
  }

  GLint oldRBO = 0;
  // Both bindings are noted before they change, so the caller gets its own framebuffer and
  // renderbuffer back below.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);

  _pixelFormat = format;
  const Size contentSize(static_cast<float>(pixelsW), static_cast<float>(pixelsH));
  _texture = makeTexture(zeros, format, powW, powH, contentSize);
  if (_texture == nullptr) {
    log("RenderTexture: the target texture cannot be made");
    return false;
  }
  if (hasQCOMExtension()) {
    // A stand-by colour attachment of the same size, used only by prepareQCOMRead.
    _textureCopy = makeTexture(zeros, format, powW, powH, contentSize);
    if (_textureCopy == nullptr) return false;
  }

  glGenFramebuffers(1, &_FBO);
  glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);

  // A format of 0 means a target with neither depth nor stencil.
  if (depthStencilFormat != 0) {
    glGenRenderbuffers(1, &_depthRenderBufffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderBufffer);
    // Uses the rounded texture size, not the content size: OpenGL ES 2 calls a framebuffer
    // incomplete when its attachments differ in size.
    glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, powW, powH);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBufffer);
    // The packed format holds depth and stencil together, so one buffer is attached at both
    // points.
    if (depthStencilFormat == kDepth24Stencil8) {
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBufffer);
    }
  }

  // A target GL cannot draw into would swallow every frame silently.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // The old bindings return before the status is judged, so a failure leaves them in place as
  // well.
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    log("RenderTexture: the target framebuffer is incomplete (0x%x)", status);
    return false;
  }

  _texture->setAliasTexParameters();
  _sprite = Sprite::createWithTexture(_texture);
  if (_sprite == nullptr) return false;
  // GL stores the target's rows bottom-up, while a sprite expects its texture top-down.
  _sprite->setFlippedY(true);
  // The colours in the target are already weighted by alpha; an ordinary blend would multiply them
  // once more and darken soft edges.
  _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);

  _autoDraw = false;
  addChild(_sprite);
  return true;
}

void RenderTexture::setSprite(Sprite* sprite) {
  // The sprite is drawn from this node's own visit: one that leads back here never ends it.
  if (!canLink(sprite, "RenderTexture::setSprite: the sprite")) return;
  _sprite = sprite;
}

void RenderTexture::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  if (_sprite != nullptr) nodes.push_back(_sprite);
}

void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport) {
  // Only the origin changes and the size stays. onBegin turns the three values into the GL
  // viewport, so a call takes effect when the next begin command runs.
  _rtTextureRect.origin = rtBegin;
  _fullRect = fullRect;
  _fullviewPort = fullViewport;
}

// ---------------------------------------------------------------------------
// Begin and end
// ---------------------------------------------------------------------------

bool RenderTexture::hasTarget() const {
  // Both are needed: an init that fails while making the QCOM copy leaves a texture but no
  // framebuffer.
  return _texture != nullptr && _FBO != 0;
}

Vec2 RenderTexture::getProjectionBounds() const {
  if (_texture == nullptr) return Vec2::ZERO;
  const Size& texSize = _texture->getContentSizeInPixels();
  const Size window = _director->getWinSizeInPixels();
  const float widthRatio = window.width / texSize.width;
  const float heightRatio = window.height / texSize.height;
  // The inverse ratio is target over window: a 512x384 target in a 1024x768 window gives 2 and 2,
  // and so bounds of 0.5 and 0.5.
  return Vec2(1.0f / widthRatio, 1.0f / heightRatio);
}

void RenderTexture::applyTargetProjection() {
  // Reloads the director's plain projection first. This method runs in begin and again in onBegin,
  // and without the reset the scale could be applied twice.
  _director->setProjection(_director->getProjection());
  const Vec2 bounds = getProjectionBounds();
  Mat4 orthoMatrix;
  // Bounds of 0.5 scale x and y by 1 / 0.5 = 2, which makes up for a viewport half the window's
  // size, so nodes keep their pixel size in the target.
  Mat4::createOrthographicOffCenter(-bounds.x, bounds.x, -bounds.y, bounds.y, -1, 1, &orthoMatrix);
  _director->multiplyMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK, orthoMatrix);
}

GroupCommand& RenderTexture::nextGroupCommand() {
  const unsigned int frame = _director->getTotalFrames();
  // The renderer holds the address of each group until it has run, so every begin of a frame takes
  // its own slot: three begins use slots 0, 1 and 2. The first begin of another frame starts again
  // at slot 0.
  if (frame != _groupCommandsFrame) {
    _groupCommandsFrame = frame;
    _groupCommandsUsed = 0;
  }
  if (_groupCommandsUsed == _groupCommands.size()) _groupCommands.emplace_back();
  return _groupCommands[_groupCommandsUsed++];
}

void RenderTexture::begin() {
  if (!hasTarget()) return;
  _director->pushMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);
  // Copied before the target's scale is applied. By the time onBegin runs, the stack has moved on,
  // so it loads this copy instead.
  _projectionMatrix = _director->getMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);
  _director->pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _transformMatrix = _director->getMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);

  // Applied now for nodes that read the stack while they are visited; onBegin repeats it for the
  // time the commands run. With _keepMatrix set, the caller's projection stays.
  if (!_keepMatrix) applyTargetProjection();

  Renderer* renderer = _director->getRenderer();
  GroupCommand& group = nextGroupCommand();
  group.init(_globalZOrder);
  // The group joins the current queue before its own queue is pushed; the other way round it would
  // be queued inside itself. From pushGroup until end pops it, new commands land in the group.
  renderer->addCommand(&group);
  renderer->pushGroup(group.getRenderQueueID());

  _beginCommand.init(_globalZOrder);
  // The callback holds a bare `this`, so the node must live until the renderer has run the
  // command.
  _beginCommand.func = [this] { onBegin(); };
  renderer->addCommand(&_beginCommand);
  ++_beginDepth;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
  // Depth and stencil are stored as 0 but not cleared, since only the colour bit is set.
  beginWithClear(r, g, b, a, 0.0f, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
  beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
  beginWithClear(r, g, b, a, depthValue, stencilValue,
                 GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   GLbitfield flags) {
  if (!hasTarget()) return;
  // onClear reads these members when its command runs, not now; they also stay in force for the
  // automatic redraw in draw().
  setClearColor(Color4F(r, g, b, a));
  setClearDepth(depthValue);
  setClearStencil(stencilValue);
  setClearFlags(flags);

  // Comes before the clear is queued, so onClear runs after onBegin and reaches the target, not
  // the framebuffer bound before it.
  begin();

  _beginWithClearCommand.init(_globalZOrder);
  _beginWithClearCommand.func = [this] { onClear(); };
  _director->getRenderer()->addCommand(&_beginWithClearCommand);
}

void RenderTexture::end() {
  // An unmatched end would pop matrices and a group that belong to someone else. A begin without a
  // target does not raise the depth, so its end stops here too.
  if (_beginDepth == 0) {
    log("RenderTexture: end without begin");
    return;
  }
  --_beginDepth;

  Renderer* renderer = _director->getRenderer();
  _endCommand.init(_globalZOrder);
  _endCommand.func = [this] { onEnd(); };
  // Queued before popGroup, so it is the last command inside the group and runs after everything
  // drawn into the target.
  renderer->addCommand(&_endCommand);
  renderer->popGroup();

  _director->popMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);
  _director->popMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

void RenderTexture::clear(float r, float g, float b, float a) {
  if (!hasTarget()) return;
  // A pass with nothing between begin and end: the clear is all it does.
  beginWithClear(r, g, b, a);
  end();
}

void RenderTexture::clearDepth(float depthValue) {
  if (!hasTarget()) return;
  setClearDepth(depthValue);
  // The depth clear is queued between begin and end, so it runs while the target is bound.
  begin();
  _clearDepthCommand.init(_globalZOrder);
  _clearDepthCommand.func = [this] { onClearDepth(); };
  _director->getRenderer()->addCommand(&_clearDepthCommand);
  end();
}

void RenderTexture::clearStencil(int stencilValue) {
  if (!hasTarget()) return;
  GLint oldStencil = 0;
  glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
  glClearStencil(stencilValue);
  glClear(GL_STENCIL_BUFFER_BIT);
  glClearStencil(oldStencil);
}

// ---------------------------------------------------------------------------
// The commands (run by the renderer)
// ---------------------------------------------------------------------------

void RenderTexture::prepareQCOMRead() {
  if (!hasQCOMExtension() || _textureCopy == nullptr) return;
  // Some tiled GPUs keep stale tiles unless the target is cleared once after a switch.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(), 0);
  // The copy takes this colour clear in the target's place, so what was drawn there survives the
  // switch.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
}

void RenderTexture::onBegin() {
  // The stack tops of the moment the command runs, kept for onEnd; begin's copies are from the
  // visit and serve another purpose.
  _oldProjMatrix = _director->getMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);
  _director->loadMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK, _projectionMatrix);
  _oldTransMatrix = _director->getMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _director->loadMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK, _transformMatrix);

  if (!_keepMatrix) applyTargetProjection();

  // After init both origins are 0, so the viewport starts at 0. With a virtual viewport beginning
  // at x = 100, a full rect 1000 wide from 0 and a viewport 2000 wide, it starts at (0 - 100) *
  // 2000 / 1000 = -200, which brings that part of the view into the target.
  const float viewportX =
      (_fullRect.origin.x - _rtTextureRect.origin.x) * _fullviewPort.size.width / _fullRect.size.width;
  const float viewportY =
      (_fullRect.origin.y - _rtTextureRect.origin.y) * _fullviewPort.size.height / _fullRect.size.height;
  glViewport(static_cast<GLint>(viewportX), static_cast<GLint>(viewportY),
             static_cast<GLsizei>(_fullviewPort.size.width), static_cast<GLsizei>(_fullviewPort.size.height));

  // Asked for at run time because the framebuffer in use may be another target or one the platform
  // made, not 0.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
  glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
  prepareQCOMRead();
}

void RenderTexture::onEnd() {
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
  // Undoes the glViewport of onBegin, which would otherwise go on to shape the rest of the scene.
  _director->setViewport();
  _director->loadMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK, _oldProjMatrix);
  _director->loadMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK, _oldTransMatrix);
}

void RenderTexture::onClear() {
  const GLbitfield flags = _clearFlags & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (flags == 0) return;
  // Must be a named local: its destructor puts the old clear values back at the end of the
  // function, after glClear has used the new ones.
  ClearValues values(flags, _clearColor, _clearDepth, _clearStencil);
  glClear(flags);
}

void RenderTexture::onClearDepth() {
  // Colour and stencil are passed along but ignored, as only the depth bit is given.
  ClearValues values(GL_DEPTH_BUFFER_BIT, _clearColor, _clearDepth, _clearStencil);
  glClear(GL_DEPTH_BUFFER_BIT);
}

// ---------------------------------------------------------------------------
// Drawing in the scene
// ---------------------------------------------------------------------------

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  if (!_visible || !isVisitableByVisitingCamera()) return;

  const uint32_t flags = processParentFlags(parentTransform, parentFlags);

  _director->pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _director->loadMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK, _modelViewTransform);

  // The redraw is queued before the sprite, so the sprite shows this frame's drawing.
  draw(renderer, _modelViewTransform, flags);
  // Only the sprite is visited here. The other children appear through draw(), inside the texture,
  // and only with _autoDraw on.
  if (_sprite != nullptr) _sprite->visit(renderer, _modelViewTransform, flags);

  _director->popMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  // Without _autoDraw the target keeps what the caller's own begin and end put there.
  if (!_autoDraw || !hasTarget()) return;

  begin();
  _clearCommand.init(_globalZOrder);
  // With no clear flags set, onClear does nothing and the new drawing goes on top of the last.
  _clearCommand.func = [this] { onClear(); };
  renderer->addCommand(&_clearCommand);

  sortAllChildren();
  for (Node* child : _children) {
    // The sprite shows the target's own texture; drawing it here would read the texture while
    // writing to it.
    if (child != _sprite) child->visit(renderer, transform, flags);
  }
  end();
}

// ---------------------------------------------------------------------------
// Reading back and saving
// ---------------------------------------------------------------------------

Image* RenderTexture::newImage(bool flipImage) {
  if (_texture == nullptr) return nullptr;
  // The content size leaves out the padding: of a 512x256 texture made for 300x200, only 300x200
  // pixels are read.
  const Size& size = _texture->getContentSizeInPixels();
  const int width = static_cast<int>(size.width);
  const int height = static_cast<int>(size.height);

  auto* image = new (std::nothrow) Image();
  if (image == nullptr) return nullptr;

  std::vector<uint8_t> pixels;
  try {
    pixels.resize(static_cast<size_t>(width) * height * 4);
  } catch (const std::exception&) {
    log("RenderTexture: no memory to read %dx%d pixels", width, height);
    // The caller owns the image in this case as well, but it holds no pixels.
    return image;
  }

  GLint oldFBO = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
  glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
  prepareQCOMRead();
  // Rows are packed without gaps, as the buffer size assumes. An alignment of 8 would pad a row of
  // 3 pixels from 12 to 16 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFBO));

  if (flipImage) {
    // GL reads bottom-up; images run top-down.
    const std::vector<uint8_t> flipped = host::flipRowsVertically(pixels.data(), width, height, 4);
    image->initWithRawData(flipped.data(), static_cast<ssize_t>(flipped.size()), width, height, 8, false);
  } else {
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8, false);
  }
  return image;
}

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA, SaveCallback callback) {
  // Lower case serves the test only: "Shot.PNG" is taken as PNG, and the file keeps the name as
  // given.
  std::string lower = fileName;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find(".png") != std::string::npos) {
    return saveToFile(fileName, Image::Format::PNG, isRGBA, std::move(callback));
  }
  // JPEG has no alpha.
  return saveToFile(fileName, Image::Format::JPG, false, std::move(callback));
}

bool RenderTexture::saveToFile(const std::string& fileName, Image::Format, bool isRGBA,
                               SaveCallback callback) {
  if (!hasTarget()) return false;
  // Returning true means the request is queued, not that a file exists; the pixels are read when
  // the renderer reaches the command, after the drawing queued ahead of it.
  _pendingSaves.push_back(
      {FileUtils::getInstance()->getWritablePath() + fileName, isRGBA, std::move(callback)});
  _saveToFileCommand.init(_globalZOrder);
  _saveToFileCommand.func = [this] { onSaveToFile(); };
  _director->getRenderer()->addCommand(&_saveToFileCommand);
  return true;
}

void RenderTexture::onSaveToFile() {
  // Every request made before this pass is served once; a second run of the command in the
  // same pass finds nothing left.
  std::vector<PendingSave> saves;
  // The swap empties the member first, so a callback that asks for another save adds to a fresh
  // list and not to the one being looped over.
  saves.swap(_pendingSaves);
  for (PendingSave& save : saves) {
    Image* image = newImage(true);
    if (image != nullptr) {
      // The flag is turned round: the image is asked to drop alpha when RGBA was not wanted.
      image->saveToFile(save.path, !save.isRGBA);
      image->release();
    }
    // Called for each request, with or without an image, so it tells that the request was served.
    if (save.callback) save.callback(this, save.path);
  }
}

}  // namespace gx
