// Grids: the mesh and render-to-texture machinery of grid effects. While a grid is active,
// the node grid that owns it draws its subtree into the grid's texture (through the
// grabber, under a pixel-exact 2D projection) and the grid then draws that texture back
// through a mesh whose vertices the grid actions move.
//
// `GridBase` holds the texture, the grabber, the grid size and cell step and the state;
// its blit hooks do nothing, so a plain grid grabs and restores but draws nothing.
// `Grid3D` has one vertex per grid point, shared by the cells around it; `TiledGrid3D` has
// four vertices of its own per cell, so tiles can move apart. Meshes use 16-bit indices:
// a grid whose vertices do not fit is refused (logged) and draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "2d/Grabber.h"
#include "base/Director.h"
#include "base/Ref.h"
#include "base/RefPtr.h"
#include "host/GLES.h"
#include "math/Geometry.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "renderer/Texture2D.h"

namespace gx {

class GLProgram;
class Grabber;
class Node;
class Texture2D;

// One tile of a tiled grid: corners bottom-left, bottom-right, top-left, top-right.
struct Quad3 {
  Vec3 bl;
  Vec3 br;
  Vec3 tl;
  Vec3 tr;
};

class GridBase : public Ref {
 public:
  // A grid over a texture of its own, the window's size in pixels (rounded up to powers of
  // two), or over the given texture. Null when the grid cannot be made.
  static GridBase* create(const Size& gridSize);
  static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);

  GridBase() = default;
  ~GridBase() override;

  bool initWithSize(const Size& gridSize);
  // False for a null texture, a grid size below 1 x 1 or a grabber that cannot be made.
  bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);

  bool isActive() const { return _active; }
  // Deactivating re-applies the director's projection, replacing what set2DProjection left.
  void setActive(bool active);
  // How many more grid actions start from this grid's present shape.
  int getReuseGrid() const { return _reuseGrid; }
  void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }
  const Size& getGridSize() const { return _gridSize; }
  // Stores only; the mesh is not rebuilt.
  void setGridSize(const Size& gridSize) { _gridSize = gridSize; }
  const Vec2& getStep() const { return _step; }
  void setStep(const Vec2& step) { _step = step; }
  bool isTextureFlipped() const { return _isTextureFlipped; }
  // A change rebuilds the mesh (flat again).
  void setTextureFlipped(bool flipped);
  Texture2D* getTexture() const { return _texture; }

  // One pixel per unit over the window: viewport, projection and model-view.
  void set2DProjection();
  // Starts grabbing: everything drawn until afterDraw lands in the texture.
  void beforeDraw();
  // Stops grabbing, restores the projection and draws the texture through the mesh.
  void afterDraw(Node* target);

  virtual void beforeBlit() {}
  virtual void afterBlit() {}
  virtual void blit() {}
  virtual void reuse() {}
  virtual void calculateVertexPoints() {}

 protected:
  // The grid over `texture` whose picture covers `contentSizeInPixels` of it.
  bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Size& contentSizeInPixels);

  // Columns and rows as whole numbers, 0 when the stored size is below 1.
  int columns() const;
  int rows() const;
  // Sets up the program and the two client arrays and draws `indexCount` indices.
  void drawMesh(const float* vertices, const float* texCoords, const GLushort* indices, GLsizei indexCount);

  bool _active = false;
  int _reuseGrid = 0;
  Size _gridSize;              // columns and rows, whole numbers held as floats
  RefPtr<Texture2D> _texture;  // the grab target
  // The part of the texture the picture covers, in pixels: the window for a texture of the
  // grid's own (a texture's own content size is its whole power-of-two size).
  Size _contentSizeInPixels;
  Vec2 _step;  // one cell in points
  RefPtr<Grabber> _grabber;
  bool _isTextureFlipped = false;       // texture coordinates mirrored vertically
  GLProgram* _shaderProgram = nullptr;  // the program cache's; not retained
  Director::Projection _directorProjection = Director::PROJECTION_3D;  // saved by beforeDraw
};

class Grid3D : public GridBase {
 public:
  // The largest number of grid points 16-bit indices can address.
  static constexpr int MAX_POINTS = 65536;

  static Grid3D* create(const Size& gridSize);
  static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);

  Grid3D() = default;
  ~Grid3D() override = default;

  // Grid point (column, row); positions outside the grid are refused (zero, nothing written).
  Vec3 getVertex(const Vec2& pos) const;
  Vec3 getOriginalVertex(const Vec2& pos) const;
  void setVertex(const Vec2& pos, const Vec3& vertex);

  bool getNeedDepthTestForBlit() const { return _needDepthTestForBlit; }
  void setNeedDepthTestForBlit(bool neededDepthTest) { _needDepthTestForBlit = neededDepthTest; }

  void beforeBlit() override;
  void afterBlit() override;
  void blit() override;
  void reuse() override;
  void calculateVertexPoints() override;

  const std::vector<GLushort>& getIndices() const { return _indices; }
  const std::vector<float>& getTexCoordinates() const { return _texCoordinates; }

 protected:
  // The float offset of point (column, row), or -1 outside the grid.
  int vertexOffset(const Vec2& pos) const;

  std::vector<float> _texCoordinates;    // u, v per point
  std::vector<float> _vertices;          // x, y, z per point: the drawn shape
  std::vector<float> _originalVertices;  // x, y, z per point: the shape effects start from
  std::vector<GLushort> _indices;        // six per cell
  bool _needDepthTestForBlit = false;
  GLboolean _oldDepthTestValue = GL_FALSE;   // between beforeBlit and afterBlit only
  GLboolean _oldDepthWriteValue = GL_FALSE;  // likewise
};

class TiledGrid3D : public GridBase {
 public:
  // The largest number of tiles 16-bit indices can address (four vertices each).
  static constexpr int MAX_TILES = 16384;

  static TiledGrid3D* create(const Size& gridSize);
  static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);

  TiledGrid3D() = default;
  ~TiledGrid3D() override = default;

  // Tile (column, row); positions outside the grid are refused (zero, nothing written).
  Quad3 getTile(const Vec2& pos) const;
  Quad3 getOriginalTile(const Vec2& pos) const;
  void setTile(const Vec2& pos, const Quad3& coords);

  void blit() override;
  void reuse() override;
  void calculateVertexPoints() override;

  const std::vector<GLushort>& getIndices() const { return _indices; }

 protected:
  // The tile index of (column, row), or -1 outside the grid.
  int tileIndex(const Vec2& pos) const;

  std::vector<float> _texCoordinates;    // eight per tile
  std::vector<Quad3> _vertices;          // the drawn tiles
  std::vector<Quad3> _originalVertices;  // the tiles effects start from
  std::vector<GLushort> _indices;        // six per tile
};

}  // namespace gx
