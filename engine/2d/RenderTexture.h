// A node that owns an off-screen render target: a framebuffer whose colour attachment is a
// texture, with an optional depth or depth-stencil render buffer. Between `begin` and `end`
// whatever the caller visits is drawn into the texture instead of the screen. The texture is
// shown through a child sprite, so the render texture also sits in the scene like an image.
// It can clear itself, redraw its other children every frame (auto draw), read its pixels
// back into an Image and save them to a file.
//
// Every GL operation is queued as a render command and runs when the renderer executes the
// frame, in the order the commands were added; the matrix-stack changes of begin and end
// happen at once, on the director's stacks.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/NodeLink.h"
#include "base/Types.h"
#include "host/GLES.h"
#include "math/Geometry.h"
#include "math/Mat4.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/Texture2D.h"

namespace gx {

class Renderer;
class Sprite;

class RenderTexture : public Node {
 public:
  using SaveCallback = std::function<void(RenderTexture*, const std::string&)>;

  // A w x h target (points) without depth buffer, RGBA8888 unless given; null on failure.
  static RenderTexture* create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat);
  static RenderTexture* create(int w, int h, Texture2D::PixelFormat format);
  static RenderTexture* create(int w, int h);
  // Uninitialised until initWithWidthAndHeight: it has no target of its own.
  RenderTexture() = default;

  // False (logged) for an empty or oversized target, when memory or a GL object cannot be
  // had, or when the framebuffer is incomplete.
  bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format);
  bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat);

  // Starts drawing into the texture; pairs with end.
  virtual void begin();
  virtual void beginWithClear(float r, float g, float b, float a);
  virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
  virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
  // Drawing goes back to the framebuffer bound before; an end without begin is refused.
  virtual void end();
  virtual void clearDepth(float depthValue);
  // At once, on whatever framebuffer is bound.
  virtual void clearStencil(int stencilValue);
  virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                              GLbitfield flags);

  // beginWithClear and end.
  void clear(float r, float g, float b, float a);

  // The pixels as an Image owned by the caller (rows top-down when flipped); null without a
  // texture, an image without pixels when their memory cannot be had.
  Image* newImage(bool flipImage = true);

  // Queue a save to the writable path + fileName; it happens, and the callback runs, when the
  // renderer executes the frame. PNG when the name contains ".png" (alpha kept when isRGBA),
  // JPEG otherwise. Every request is carried out once, with its own callback.
  bool saveToFile(const std::string& fileName, bool isRGBA = true, SaveCallback callback = nullptr);
  bool saveToFile(const std::string& fileName, Image::Format format, bool isRGBA = true,
                  SaveCallback callback = nullptr);

  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

  void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
  void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);

  const Color4F& getClearColor() const { return _clearColor; }
  void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
  float getClearDepth() const { return _clearDepth; }
  void setClearDepth(float clearDepth) { _clearDepth = clearDepth; }
  int getClearStencil() const { return _clearStencil; }
  void setClearStencil(int clearStencil) { _clearStencil = clearStencil; }
  GLbitfield getClearFlags() const { return _clearFlags; }
  void setClearFlags(GLbitfield clearFlags) { _clearFlags = clearFlags; }
  bool isAutoDraw() const { return _autoDraw; }
  void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
  Sprite* getSprite() const { return _sprite; }
  // The sprite the visit shows; refused, with a logged reason and the sprite before kept, when
  // drawing it would come back to this node or one of its ancestors.
  void setSprite(Sprite* sprite);

  // The target in points, and its viewport in pixels.
  const Rect& getTargetRect() const { return _rtTextureRect; }
  const Rect& getFullViewport() const { return _fullviewPort; }
  Texture2D* getTexture() const { return _texture; }
  GLuint getFramebuffer() const { return _FBO; }
  GLuint getDepthRenderBuffer() const { return _depthRenderBufffer; }
  // The orthographic bounds begin multiplies onto the projection: ±1/wr and ±1/hr.
  Vec2 getProjectionBounds() const;

 protected:
  ~RenderTexture() override;

  void onBegin();
  void onEnd();
  void onClear();
  void onClearDepth();
  void onSaveToFile();
  // Whether the render texture was made with a target; one made by `new` alone has none,
  // and then every operation does nothing.
  bool hasTarget() const;
  // The projection that maps the texture's points onto the whole target.
  void applyTargetProjection();
  // Reads the target with the "GL_QCOM" workaround; the target framebuffer must be bound.
  void prepareQCOMRead();

  struct PendingSave {
    std::string path;
    bool isRGBA;
    SaveCallback callback;
  };

  bool _keepMatrix = false;           // begin keeps the current projection
  Rect _rtTextureRect;                // the target in points; setVirtualViewport moves its origin
  Rect _fullRect;                     // points
  Rect _fullviewPort;                 // pixels
  GLuint _FBO = 0;                    // owned
  GLuint _depthRenderBufffer = 0;     // owned; 0 when none
  GLint _oldFBO = 0;                  // bound before onBegin (and during initialisation)
  Texture2D* _texture = nullptr;      // the colour attachment; retained (the sprite holds it too)
  Texture2D* _textureCopy = nullptr;  // retained; only on GPUs that report "GL_QCOM"
  Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::RGBA8888;

  GLbitfield _clearFlags = 0;
  Color4F _clearColor;
  float _clearDepth = 0.0f;
  int _clearStencil = 0;
  bool _autoDraw = false;

  NodeLink<Sprite> _sprite{this};  // a child after initialisation; setSprite may link another

  // One group per begin in a frame, so that a target begun twice in one frame (cleared, then
  // drawn) keeps two queues instead of one queue drawn twice.
  GroupCommand& nextGroupCommand();
  std::deque<GroupCommand> _groupCommands;  // grows to the most begins of one frame
  size_t _groupCommandsUsed = 0;            // in the frame below
  unsigned int _groupCommandsFrame = 0;     // the director's frame count of that frame
  CustomCommand _beginWithClearCommand;
  CustomCommand _clearDepthCommand;
  CustomCommand _clearCommand;
  CustomCommand _beginCommand;
  CustomCommand _endCommand;
  CustomCommand _saveToFileCommand;
  std::vector<PendingSave> _pendingSaves;  // carried out by the save command

  int _beginDepth = 0;  // begins without their end yet

  Mat4 _oldTransMatrix;  // saved by onBegin for onEnd
  Mat4 _oldProjMatrix;
  Mat4 _transformMatrix;  // captured by begin
  Mat4 _projectionMatrix;
};

}  // namespace gx
