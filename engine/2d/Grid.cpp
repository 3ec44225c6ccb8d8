/*
 * Renders a node subtree to a texture and lays it back on screen as a deformable triangle mesh.
 * Initialisation settles texture, cell step and grabber, then calls the virtual
 * calculateVertexPoints, where the mesh classes fill their arrays. Per frame, beforeDraw must be
 * followed by afterDraw, which ends the capture and runs beforeBlit, blit and afterBlit. A mesh
 * keeps two shapes: the drawn one, which the setters change, and the original, which reuse
 * overwrites with the drawn one. Points and tiles are numbered column by column, and the accessors
 * rely on that order.
 */
#include "2d/Grid.h"

#include <cmath>
#include <exception>
#include <new>

#include "2d/Grabber.h"
#include "base/Console.h"
#include "base/RefPtr.h"
#include "base/Utils.h"
#include "math/Mat4.h"
#include "math/NumberCasts.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace gx {

// TiledGrid3D::blit hands GL the address of the first tile's first float with stride 0; padding or
// an extra member in Quad3 would shift the corners after it.
static_assert(sizeof(Quad3) == 12 * sizeof(float), "tiles are handed to GL as packed floats");

namespace {

// The largest grab texture side; the window is never larger.
constexpr int kMaxGrabSide = 16384;
// The most cells along a side of any grid: 16-bit indices address no more points.
constexpr double kMaxGridSide = 65536;

template <typename T>
T* createGrid(const Size& gridSize) {
  return gx::create<T>([&](T* grid) { return grid->initWithSize(gridSize); });
}

template <typename T>
T* createGrid(const Size& gridSize, Texture2D* texture, bool flipped) {
  return gx::create<T>([&](T* grid) { return grid->initWithSize(gridSize, texture, flipped); });
}

template <typename... Vectors>
void clearAll(Vectors&... vectors) {
  (vectors.clear(), ...);
}

// Resizes every vector or none; false (logged) when memory runs out.
template <typename... Vectors>
bool resizeAll(std::initializer_list<size_t> sizes, Vectors&... vectors) {
  // Sizes are consumed left to right, one per vector, so the list must be as long as the vectors
  // passed. If a later resize throws, those already grown are emptied too, and the caller is left
  // with no mesh instead of half of one.
  try {
    auto size = sizes.begin();
    (vectors.resize(*size++), ...);
    return true;
  } catch (const std::exception&) {
    clearAll(vectors...);
    log("Grid: no memory for the mesh");
    return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// GridBase
// ---------------------------------------------------------------------------

GridBase* GridBase::create(const Size& gridSize) {
  return createGrid<GridBase>(gridSize);
}

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped) {
  return createGrid<GridBase>(gridSize, texture, flipped);
}

GridBase::~GridBase() {
  // The texture before its grabber.
  _texture.reset();
  _grabber.reset();
}

bool GridBase::initWithSize(const Size& gridSize) {
  // A 960 x 640 window gets a 1024 x 1024 texture, while the window's own size is passed on as the
  // picture's size, so that the step is worked out from the used part only.
  const Size window = Director::getInstance()->getWinSizeInPixels();
  const int width = ccNextPOT(static_cast<int>(window.width));
  const int height = ccNextPOT(static_cast<int>(window.height));
  if (width <= 0 || height <= 0 || width > kMaxGrabSide || height > kMaxGrabSide) {
    log("Grid: no grab texture for a window of %gx%g pixels", window.width, window.height);
    return false;
  }

  std::vector<uint8_t> zeros;
  try {
    zeros.assign(static_cast<size_t>(width) * height * 4, 0);
  } catch (const std::exception&) {
    log("Grid: no memory for a %dx%d grab texture", width, height);
    return false;
  }
  auto* texture = new (std::nothrow) Texture2D();
  if (texture == nullptr) return false;
  if (!texture->initWithData(zeros.data(), static_cast<ssize_t>(zeros.size()),
                             Texture2D::PixelFormat::RGBA8888, width, height, window)) {
    texture->release();
    return false;
  }
  const bool ok = initWithSize(gridSize, texture, false, window);
  texture->release();
  return ok;
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped) {
  return initWithSize(gridSize, texture, flipped,
                      texture != nullptr ? texture->getContentSizeInPixels() : Size::ZERO);
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped,
                            const Size& contentSizeInPixels) {
  if (texture == nullptr) {
    log("Grid: a grid needs a texture");
    return false;
  }
  // Written as a negated test so that NaN, which fails both comparisons, is refused along with
  // sizes below 1.
  if (!(gridSize.width >= 1.0f && gridSize.height >= 1.0f)) {
    log("Grid: a grid of %gx%g cells is empty", gridSize.width, gridSize.height);
    return false;
  }
  if (!isSizeWithin(gridSize.width, kMaxGridSide) || !isSizeWithin(gridSize.height, kMaxGridSide)) {
    log("Grid: a grid of %gx%g cells cannot be drawn", gridSize.width, gridSize.height);
    return false;
  }
  // The refusals above leave an already initialised grid as it was; from here on its state is
  // replaced.
  _active = false;
  _reuseGrid = 0;
  _gridSize = gridSize;
  _texture = texture;
  _isTextureFlipped = flipped;
  _contentSizeInPixels = contentSizeInPixels;

  const Size contentSize = contentSizeInPixels / Director::getInstance()->getContentScaleFactor();
  // Content pixels become points first: 960 pixels at a scale factor of 2 are 480 points, and 16
  // columns make a step of 30.
  _step = Vec2(contentSize.width / gridSize.width, contentSize.height / gridSize.height);

  _grabber.reset();  // the old grabber goes before the new one is made
  _grabber = RefPtr<Grabber>::adopt(new (std::nothrow) Grabber());
  // The texture is attached once, here; beforeRender only binds the framebuffer, so exchanging
  // _texture without another grab would leave drawing in the old one.
  if (_grabber != nullptr) _grabber->grab(_texture);

  _shaderProgram = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
  calculateVertexPoints();
  return _grabber != nullptr;
}

// setGridSize stores without checks, so the size is tested again: below 1 or NaN gives 0, and the
// layout then builds no mesh.
int GridBase::columns() const {
  return _gridSize.width >= 1.0f ? saturatingCast<int>(_gridSize.width) : 0;
}

int GridBase::rows() const {
  return _gridSize.height >= 1.0f ? saturatingCast<int>(_gridSize.height) : 0;
}

void GridBase::setActive(bool active) {
  _active = active;
  if (!active) {
    Director* director = Director::getInstance();
    director->setProjection(director->getProjection());
  }
}

void GridBase::setTextureFlipped(bool flipped) {
  // An unchanged flag must not rebuild, since that would throw away the shape the grid actions
  // have given the mesh.
  if (_isTextureFlipped == flipped) return;
  _isTextureFlipped = flipped;
  calculateVertexPoints();
}

void GridBase::set2DProjection() {
  Director* director = Director::getInstance();
  const Size size = director->getWinSizeInPixels();
  // The viewport has the window's size, not the texture's: a 960 x 640 window fills only that
  // corner of a 1024 x 1024 texture, and the remainder keeps the clear colour.
  glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
  director->loadIdentityMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);
  Mat4 orthoMatrix;
  Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthoMatrix);
  director->multiplyMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK, orthoMatrix);
  director->loadIdentityMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  GL::setProjectionMatrixDirty();
}

// The projection mode is saved before the 2D matrices go in, because afterDraw hands it back to
// the director. There is room for one saved mode, so the two calls must alternate.
void GridBase::beforeDraw() {
  Director* director = Director::getInstance();
  _directorProjection = director->getProjection();
  GridBase::set2DProjection();
  if (_grabber != nullptr) _grabber->beforeRender(_texture);
}

void GridBase::afterDraw(Node*) {
  // The framebuffer is left first: sampling a texture that is still the colour attachment gives
  // undefined results in GL. The director's projection must be back before blit, as mesh vertices
  // are in points, and the texture is bound here because drawMesh binds none.
  if (_grabber != nullptr) _grabber->afterRender(_texture);
  Director::getInstance()->setProjection(_directorProjection);
  if (_texture != nullptr) GL::bindTexture2D(_texture->getName());
  beforeBlit();
  blit();
  afterBlit();
}

void GridBase::drawMesh(const float* vertices, const float* texCoords, const GLushort* indices,
                        GLsizei indexCount) {
  if (_shaderProgram == nullptr || indexCount <= 0) return;
  _shaderProgram->use();
  _shaderProgram->setUniformsForBuiltins();
  // The grab holds what was drawn over transparent black: premultiplied colour, so the mesh
  // lays it over the frame the same way whatever blend the previous command left.
  GL::blendFunc(BlendFunc::ALPHA_PREMULTIPLIED.src, BlendFunc::ALPHA_PREMULTIPLIED.dst);
  GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
  // The mesh lives in client memory.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // With buffer 0 bound, these are addresses, not buffer offsets. Stride 0 means tightly packed,
  // and GL reads them during glDrawElements, so the vectors must stay unchanged until that call.
  glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, vertices);
  glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
  glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
}

// ---------------------------------------------------------------------------
// Grid3D
// ---------------------------------------------------------------------------

Grid3D* Grid3D::create(const Size& gridSize) {
  return createGrid<Grid3D>(gridSize);
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
  return createGrid<Grid3D>(gridSize, texture, flipped);
}

// Lays out a flat mesh and makes it both the drawn and the original shape. The arrays are emptied
// first, so an early return leaves a grid that draws nothing and whose accessors refuse any
// position.
void Grid3D::calculateVertexPoints() {
  clearAll(_vertices, _originalVertices, _texCoordinates, _indices);

  const int width = columns();
  const int height = rows();
  if (width == 0 || height == 0 || _texture == nullptr) return;
  // 255 x 255 cells need 256 * 256 = 65536 points and just fit; 256 x 255 do not. The bound also
  // keeps the point numbers computed below within a GLushort.
  if (static_cast<long long>(width + 1) * (height + 1) > MAX_POINTS) {
    log("Grid3D: %dx%d cells need more points than 16-bit indices address", width, height);
    return;
  }
  const size_t points = static_cast<size_t>(width + 1) * (height + 1);
  const size_t cells = static_cast<size_t>(width) * height;
  if (!resizeAll({points * 3, points * 3, points * 2, cells * 6}, _vertices, _originalVertices,
                 _texCoordinates, _indices)) {
    return;
  }

  const float pixelsWide = static_cast<float>(_texture->getPixelsWide());
  const float pixelsHigh = static_cast<float>(_texture->getPixelsHigh());
  const float imageH = _contentSizeInPixels.height;
  // Mirrors within the picture, not within the whole texture: for a 640-pixel picture in a
  // 1024-pixel texture, y = 0 gives 0 unflipped and 640 / 1024 = 0.625 flipped.
  auto v = [&](float y) { return (_isTextureFlipped ? imageH - y : y) / pixelsHigh; };

  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      const float x1 = x * _step.x;
      const float x2 = x1 + _step.x;
      const float y1 = y * _step.y;
      const float y2 = y1 + _step.y;

      // Corners a, b, c, d run bottom-left, bottom-right, top-right, top-left. With 10 rows a
      // column has 11 points, so cell (2, 3) has a = 2 * 11 + 3 = 25, b = 36, c = 37 and d = 26.
      // vertexOffset repeats this formula and must change with it.
      const auto a = static_cast<GLushort>(x * (height + 1) + y);
      const auto b = static_cast<GLushort>((x + 1) * (height + 1) + y);
      const auto c = static_cast<GLushort>((x + 1) * (height + 1) + (y + 1));
      const auto d = static_cast<GLushort>(x * (height + 1) + (y + 1));

      const size_t cell = static_cast<size_t>(y) * width + x;
      const GLushort cellIndices[6] = {a, b, d, b, c, d};
      for (int k = 0; k < 6; ++k) _indices[6 * cell + k] = cellIndices[k];

      const GLushort corners[4] = {a, b, c, d};
      const float xs[4] = {x1, x2, x2, x1};
      const float ys[4] = {y1, y1, y2, y2};
      for (int k = 0; k < 4; ++k) {
        _vertices[3 * corners[k]] = xs[k];
        _vertices[3 * corners[k] + 1] = ys[k];
        _vertices[3 * corners[k] + 2] = 0.0f;
        _texCoordinates[2 * corners[k]] = xs[k] / pixelsWide;
        _texCoordinates[2 * corners[k] + 1] = v(ys[k]);
      }
    }
  }
  _originalVertices = _vertices;
}

// With 10 rows, point (2, 3) is number 25 and starts at float 75; fractions in the position are
// dropped. A column or row equal to the cell count is accepted, since n cells have n + 1 points.
int Grid3D::vertexOffset(const Vec2& pos) const {
  const int column = static_cast<int>(pos.x);
  const int row = static_cast<int>(pos.y);
  const int height = rows();
  if (_vertices.empty() || !(pos.x >= 0.0f && pos.y >= 0.0f) || column > columns() || row > height) {
    log("Grid3D: no grid point at (%g, %g)", pos.x, pos.y);
    return -1;
  }
  // The grid size may have changed since the points were laid out (setGridSize): the point
  // must also lie in the points there are.
  const size_t offset = (static_cast<size_t>(column) * (height + 1) + row) * 3;
  if (offset + 3 > _vertices.size()) {
    log("Grid3D: no grid point at (%g, %g) until the points are laid out again", pos.x, pos.y);
    return -1;
  }
  return static_cast<int>(offset);
}

Vec3 Grid3D::getVertex(const Vec2& pos) const {
  const int offset = vertexOffset(pos);
  if (offset < 0) return Vec3::ZERO;
  return Vec3(_vertices[offset], _vertices[offset + 1], _vertices[offset + 2]);
}

Vec3 Grid3D::getOriginalVertex(const Vec2& pos) const {
  const int offset = vertexOffset(pos);
  if (offset < 0) return Vec3::ZERO;
  return Vec3(_originalVertices[offset], _originalVertices[offset + 1], _originalVertices[offset + 2]);
}

void Grid3D::setVertex(const Vec2& pos, const Vec3& vertex) {
  const int offset = vertexOffset(pos);
  if (offset < 0) return;
  _vertices[offset] = vertex.x;
  _vertices[offset + 1] = vertex.y;
  _vertices[offset + 2] = vertex.z;
}

// Saves the depth state and switches testing and writing on, so that parts of a mesh bent in z can
// hide one another. The flag must not change before afterBlit, which tests it again to decide
// whether to restore.
void Grid3D::beforeBlit() {
  if (!_needDepthTestForBlit) return;
  _oldDepthTestValue = glIsEnabled(GL_DEPTH_TEST);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &_oldDepthWriteValue);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

void Grid3D::afterBlit() {
  if (!_needDepthTestForBlit) return;
  if (_oldDepthTestValue) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(_oldDepthWriteValue);
}

void Grid3D::blit() {
  drawMesh(_vertices.data(), _texCoordinates.data(), _indices.data(), static_cast<GLsizei>(_indices.size()));
}

// One call uses up one pending reuse: the present shape becomes the one the next effect starts
// from. With a count of 0 the original shape is left alone.
void Grid3D::reuse() {
  if (_reuseGrid <= 0) return;
  _originalVertices = _vertices;
  --_reuseGrid;
}

// ---------------------------------------------------------------------------
// TiledGrid3D
// ---------------------------------------------------------------------------

TiledGrid3D* TiledGrid3D::create(const Size& gridSize) {
  return createGrid<TiledGrid3D>(gridSize);
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
  return createGrid<TiledGrid3D>(gridSize, texture, flipped);
}

void TiledGrid3D::calculateVertexPoints() {
  clearAll(_vertices, _originalVertices, _texCoordinates, _indices);

  const int width = columns();
  const int height = rows();
  if (width == 0 || height == 0 || _texture == nullptr) return;
  // At the limit, for example 128 x 128 tiles, the last tile starts at vertex 65532 and ends at
  // 65535, the highest value a GLushort holds.
  if (static_cast<long long>(width) * height > MAX_TILES) {
    log("TiledGrid3D: %dx%d tiles need more vertices than 16-bit indices address", width, height);
    return;
  }
  const size_t tiles = static_cast<size_t>(width) * height;
  if (!resizeAll({tiles, tiles, tiles * 8, tiles * 6}, _vertices, _originalVertices, _texCoordinates,
                 _indices)) {
    return;
  }

  const float pixelsWide = static_cast<float>(_texture->getPixelsWide());
  const float pixelsHigh = static_cast<float>(_texture->getPixelsHigh());
  const float imageH = _contentSizeInPixels.height;
  auto v = [&](float y) { return (_isTextureFlipped ? imageH - y : y) / pixelsHigh; };

  size_t tile = 0;
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y, ++tile) {
      const float x1 = _step.x * x;
      const float x2 = x1 + _step.x;
      const float y1 = y * _step.y;
      const float y2 = y1 + _step.y;
      _vertices[tile] = Quad3{Vec3(x1, y1, 0.0f), Vec3(x2, y1, 0.0f), Vec3(x1, y2, 0.0f), Vec3(x2, y2, 0.0f)};
      const float texCoords[8] = {x1 / pixelsWide, v(y1), x2 / pixelsWide, v(y1),
                                  x1 / pixelsWide, v(y2), x2 / pixelsWide, v(y2)};
      for (int k = 0; k < 8; ++k) _texCoordinates[8 * tile + k] = texCoords[k];
    }
  }
  for (size_t k = 0; k < tiles; ++k) {
    // The two triangles share the edge from bottom-right to top-left: tile 5 begins at vertex 20
    // and uses 20, 21, 22 and 21, 22, 23.
    const auto first = static_cast<GLushort>(4 * k);
    const GLushort tileIndices[6] = {first,
                                     static_cast<GLushort>(first + 1),
                                     static_cast<GLushort>(first + 2),
                                     static_cast<GLushort>(first + 1),
                                     static_cast<GLushort>(first + 2),
                                     static_cast<GLushort>(first + 3)};
    for (int i = 0; i < 6; ++i) _indices[6 * k + i] = tileIndices[i];
  }
  _originalVertices = _vertices;
}

// With 10 rows, tile (2, 3) is number 23, matching the layout loops, where the row runs fastest.
// Unlike grid points, a column or row equal to the cell count is already outside.
int TiledGrid3D::tileIndex(const Vec2& pos) const {
  const int column = static_cast<int>(pos.x);
  const int row = static_cast<int>(pos.y);
  if (_vertices.empty() || !(pos.x >= 0.0f && pos.y >= 0.0f) || column >= columns() || row >= rows()) {
    log("TiledGrid3D: no tile at (%g, %g)", pos.x, pos.y);
    return -1;
  }
  // As for the vertex grid: only tiles that were laid out.
  const size_t index = static_cast<size_t>(column) * rows() + row;
  if (index >= _vertices.size()) {
    log("TiledGrid3D: no tile at (%g, %g) until the tiles are laid out again", pos.x, pos.y);
    return -1;
  }
  return static_cast<int>(index);
}

Quad3 TiledGrid3D::getTile(const Vec2& pos) const {
  const int index = tileIndex(pos);
  return index < 0 ? Quad3{} : _vertices[index];
}

Quad3 TiledGrid3D::getOriginalTile(const Vec2& pos) const {
  const int index = tileIndex(pos);
  return index < 0 ? Quad3{} : _originalVertices[index];
}

void TiledGrid3D::setTile(const Vec2& pos, const Quad3& coords) {
  const int index = tileIndex(pos);
  if (index >= 0) _vertices[index] = coords;
}

void TiledGrid3D::blit() {
  // Returns before data() is dereferenced, which an empty vector would not allow, and before
  // anything is counted as drawn.
  if (_indices.empty()) return;
  drawMesh(&_vertices.data()->bl.x, _texCoordinates.data(), _indices.data(),
           static_cast<GLsizei>(_indices.size()));
  if (Renderer* renderer = Director::getInstance()->getRenderer()) {
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(static_cast<ssize_t>(_indices.size()));
  }
}

void TiledGrid3D::reuse() {
  if (_reuseGrid <= 0) return;
  _originalVertices = _vertices;
  --_reuseGrid;
}

}  // namespace gx
