#include "renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/Configuration.h"
#include "base/Console.h"
#include "base/ScopedFlag.h"
#include "renderer/CustomCommand.h"
#include "renderer/BatchCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/RenderContext.h"
#include "renderer/TrianglesCommand.h"

namespace gx {

namespace {

// Moves `count` vertices into world space with `m` (x, y, z of m · (x, y, z, 1)).
void transformVertices(V3F_C4B_T2F* vertices, ssize_t count, const Mat4& transform) {
  const float* m = transform.m;
  for (ssize_t i = 0; i < count; ++i) {
    Vec3& p = vertices[i].vertices;
    float x = p.x, y = p.y, z = p.z;
    p.x = m[0] * x + m[4] * y + m[8] * z + m[12];
    p.y = m[1] * x + m[5] * y + m[9] * z + m[13];
    p.z = m[2] * x + m[6] * y + m[10] * z + m[14];
  }
}

// Copies a vertex moved into world space with `transform` (x, y, z of m · (x, y, z, 1)).
inline void placeVertex(const V3F_C4B_T2F& from, const float* m, V3F_C4B_T2F& to) {
  const float x = from.vertices.x, y = from.vertices.y, z = from.vertices.z;
  to.vertices.x = m[0] * x + m[4] * y + m[8] * z + m[12];
  to.vertices.y = m[1] * x + m[5] * y + m[9] * z + m[13];
  to.vertices.z = m[2] * x + m[6] * y + m[10] * z + m[14];
  to.colors = from.colors;
  to.texCoords = from.texCoords;
}

// Copies `count` quads moved into world space with `transform`.
void placeQuads(const V3F_C4B_T2F_Quad* from, size_t count, const Mat4& transform, V3F_C4B_T2F_Quad* to) {
  const float* m = transform.m;
  for (size_t q = 0; q < count; ++q) {
    placeVertex(from[q].tl, m, to[q].tl);
    placeVertex(from[q].bl, m, to[q].bl);
    placeVertex(from[q].tr, m, to[q].tr);
    placeVertex(from[q].br, m, to[q].br);
  }
}

// How far ahead of the command being processed its successors are fetched into the cache.
constexpr size_t kCommandsAhead = 8;

}  // namespace

// ---------------------------------------------------------------------------
// RenderQueue
// ---------------------------------------------------------------------------

RenderQueue::QueuedQuad RenderQueue::describe(const RenderCommand* command) {
  QueuedQuad quad;
  if (command->getType() != RenderCommand::Type::QUAD) return quad;
  const auto* quadCommand = static_cast<const QuadCommand*>(command);
  quad.worldQuadIndex = quadCommand->getWorldQuadIndex();
  quad.materialID = quadCommand->getMaterialID();
  quad.skipBatching = quadCommand->isSkipBatching();
  return quad;
}

RenderQueue::QUEUE_GROUP RenderQueue::bucketOf(const RenderCommand* command) {
  const float z = command->getGlobalOrder();
  if (z < 0) return GLOBALZ_NEG;
  if (z > 0) return GLOBALZ_POS;
  if (command->is3D()) return command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D;
  return GLOBALZ_ZERO;
}

void RenderQueue::push_back(RenderCommand* command) {
  push_back(command, describe(command));
}

void RenderQueue::push_back(RenderCommand* command, const QueuedQuad& quad) {
  const QUEUE_GROUP group = bucketOf(command);
  _commands[group].push_back(command);
  _quads[group].push_back(quad);
}

bool RenderQueue::extendWorldRun(size_t entry, ssize_t worldQuadIndex) {
  std::vector<QueuedQuad>& quads = _quads[GLOBALZ_ZERO];
  if (entry + 1 != quads.size()) return false;  // something was queued after the run
  QueuedQuad& run = quads[entry];
  if (run.worldQuadIndex + run.quadCount != worldQuadIndex ||
      run.quadCount == std::numeric_limits<int32_t>::max())
    return false;
  ++run.quadCount;
  return true;
}

ssize_t RenderQueue::size() const {
  size_t total = 0;
  for (const auto& bucket : _commands) total += bucket.size();
  return static_cast<ssize_t>(total);
}

template <class Before>
void RenderQueue::sortBucket(QUEUE_GROUP group, Before before) {
  std::vector<RenderCommand*>& commands = _commands[group];
  if (commands.size() < 2) return;
  // The entry goes with its command: it names where the command's quads were copied, which the
  // command itself no longer says (it may have been queued again since).
  std::vector<QueuedQuad>& quads = _quads[group];
  _sorting.clear();
  for (size_t k = 0; k < commands.size(); ++k) _sorting.push_back({commands[k], quads[k]});
  std::stable_sort(_sorting.begin(), _sorting.end(),
                   [&before](const SortedEntry& a, const SortedEntry& b) { return before(a.command, b.command); });
  for (size_t k = 0; k < commands.size(); ++k) {
    commands[k] = _sorting[k].command;
    quads[k] = _sorting[k].quad;
  }
}

void RenderQueue::sort() {
  // Stable, so commands of equal order keep the order in which they were visited.
  auto byGlobalOrder = [](const RenderCommand* a, const RenderCommand* b) {
    return a->getGlobalOrder() < b->getGlobalOrder();
  };
  sortBucket(GLOBALZ_NEG, byGlobalOrder);
  sortBucket(GLOBALZ_POS, byGlobalOrder);
  sortBucket(TRANSPARENT_3D, [](const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); });
}

void RenderQueue::clear() {
  for (auto& bucket : _commands) bucket.clear();
  for (auto& bucket : _quads) bucket.clear();
}

void RenderQueue::saveRenderState() {
  _isCullEnabled = glIsEnabled(GL_CULL_FACE) != GL_FALSE;
  _isDepthEnabled = glIsEnabled(GL_DEPTH_TEST) != GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &_isDepthWrite);
}

void RenderQueue::restoreRenderState() {
  if (_isCullEnabled) {
    glEnable(GL_CULL_FACE);
  } else {
    glDisable(GL_CULL_FACE);
  }
  if (_isDepthEnabled) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(_isDepthWrite);
}

// ---------------------------------------------------------------------------
// Renderer: set-up
// ---------------------------------------------------------------------------

Renderer::Renderer()
    : _commandGroupStack{DEFAULT_RENDER_QUEUE},
      _renderGroups(1),
      _queueBeingVisited(1, false),
      _triangleVerts(makeStagingArray<V3F_C4B_T2F>(VBO_SIZE)),
      _triangleIndices(makeStagingArray<GLushort>(INDEX_VBO_SIZE)),
      _quadVerts(makeStagingArray<V3F_C4B_T2F>(VBO_SIZE)),
      _quadIndices(INDEX_VBO_SIZE),
      _groupCommandManager(new GroupCommandManager(this)) {
  _batchedTriangles.reserve(BATCH_TRIAGCOMMAND_RESERVED_SIZE);
  _batchedQuads.reserve(BATCH_TRIAGCOMMAND_RESERVED_SIZE);
}

Renderer::~Renderer() {
  _renderGroups.clear();
  _groupCommandManager->detachRenderer();  // group commands may still hold it
  _groupCommandManager->release();
  if (_glViewAssigned) {
    glDeleteBuffers(2, _triangleBuffers.vbo);
    glDeleteBuffers(2, _quadBuffers.vbo);
    if (_usesVAO) {
      glDeleteVertexArraysOES(1, &_triangleBuffers.vao);
      glDeleteVertexArraysOES(1, &_quadBuffers.vao);
      GL::bindVAO(0);
    }
  }
}

void Renderer::initGLView() {
  if (_glViewAssigned) return;  // buffers exist already
  setupIndices();
  setupBuffer();
  _glViewAssigned = true;
}

void Renderer::setupIndices() {
  fillQuadIndices(_quadIndices.data(), MAX_QUADS_PER_BATCH);
}

void Renderer::setupBuffer() {
  _usesVAO = Configuration::getInstance()->supportsShareableVAO();
  if (_usesVAO) {
    setupVBOAndVAO();
  } else {
    setupVBO();
  }
}

void Renderer::setupVAO(BatchBuffers& buffers, const void* indices, GLsizeiptr indexBytes) {
  glGenVertexArraysOES(1, &buffers.vao);
  GL::bindVAO(buffers.vao);
  glGenBuffers(2, buffers.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo[0]);  // given its store by every batch's upload
  for (GLuint attribute : {GLProgram::VERTEX_ATTRIB_POSITION, GLProgram::VERTEX_ATTRIB_COLOR,
                           GLProgram::VERTEX_ATTRIB_TEX_COORD}) {
    glEnableVertexAttribArray(attribute);
  }
  setV3F_C4B_T2FPointers();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.vbo[1]);
  if (indices) glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, indices, GL_STATIC_DRAW);
  GL::bindVAO(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::setupVBOAndVAO() {
  constexpr GLsizeiptr indexBytes = sizeof(GLushort) * INDEX_VBO_SIZE;
  // Vertices and the triangles' indices are uploaded, each store sized to the batch, with
  // every batch drawn: a store made here would only be replaced, after the driver had
  // allocated and cleared megabytes for it at start-up.
  setupVAO(_triangleBuffers, nullptr, indexBytes);
  setupVAO(_quadBuffers, _quadIndices.data(), indexBytes);
}

void Renderer::setupVBO() {
  glGenBuffers(2, _triangleBuffers.vbo);
  glGenBuffers(2, _quadBuffers.vbo);
  mapBuffers();
}

void Renderer::mapBuffers() {
  GL::bindVAO(0);
  constexpr GLsizeiptr indexBytes = sizeof(GLushort) * INDEX_VBO_SIZE;
  // Only the static quad indices get their store here: the vertex buffers and the triangles'
  // indices are given one, sized to the batch, by every batch drawn.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadBuffers.vbo[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, _quadIndices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// ---------------------------------------------------------------------------
// Renderer: queues
// ---------------------------------------------------------------------------

void Renderer::addCommand(RenderCommand* command) {
  addCommand(command, _commandGroupStack.back());
}

void Renderer::addCommand(RenderCommand* command, int renderQueue) {
  // A group that got no queue (-1) draws nothing.
  if (!command || renderQueue < 0 || renderQueue >= static_cast<int>(_renderGroups.size())) return;
  RenderQueue& queue = _renderGroups[static_cast<size_t>(renderQueue)];
  if (command->getType() != RenderCommand::Type::QUAD) {
    queue.push_back(command);
    return;
  }
  auto* quad = static_cast<QuadCommand*>(command);
  if (quad->getWorldQuadIndex() < 0) {
    queueNodeQuads(queue, quad);
    return;
  }
  queue.push_back(command);
  openWorldRun(command, renderQueue);
}

// What a command reads must last until the render that draws it, which may come a frame later
// (a visit after the frame's render). A node's own quads do not: it writes them again, and a
// longer text or a larger particle pool moves or frees them, possibly before that render. So
// they are copied here, already in world space, as a sprite writes its world quad; the render
// reads only the copy, and draws the quads as they were when queued.
void Renderer::queueNodeQuads(RenderQueue& queue, QuadCommand* command) {
  const ssize_t count = command->getQuadCount();
  if (count <= 0 || command->getQuads() == nullptr) return;  // nothing to draw
  if (count > std::numeric_limits<int32_t>::max()) {
    log("Renderer: a quad command of %zd quads is more than one entry holds; not drawn", static_cast<size_t>(count));
    return;
  }
  const auto first = static_cast<size_t>(_worldQuadCount);
  const size_t needed = first + static_cast<size_t>(count);
  if (needed > _worldQuads.capacity()) _worldQuads.reserve(std::max<size_t>(1024, needed));
  placeQuads(command->getQuads(), static_cast<size_t>(count), command->getModelView(), &_worldQuads[first]);
  _worldQuadCount = static_cast<ssize_t>(needed);
  RenderQueue::QueuedQuad entry;
  entry.worldQuadIndex = static_cast<ssize_t>(first);
  entry.materialID = command->getMaterialID();
  entry.quadCount = static_cast<int32_t>(count);
  entry.skipBatching = command->isSkipBatching();
  queue.push_back(command, entry);
}

void Renderer::openWorldRun(const RenderCommand* command, int renderQueue) {
  const auto* quad = static_cast<const QuadCommand*>(command);
  // Only a run in the 2D bucket at order 0, which is never sorted, stays in the order written.
  if (quad->getWorldQuadIndex() < 0 || quad->getGlobalOrder() != 0 || quad->is3D() ||
      quad->getMaterialID() == 0 || quad->isSkipBatching()) {
    return;
  }
  const RenderQueue& queue = _renderGroups[static_cast<size_t>(renderQueue)];
  _worldRun = {renderQueue, static_cast<size_t>(queue.getSubQueueSize(RenderQueue::GLOBALZ_ZERO)) - 1,
               quad->getTextureID(), quad->getGLProgramState(), quad->getBlendType()};
}

bool Renderer::extendWorldRun(ssize_t worldQuadIndex, float globalOrder, GLuint textureID,
                              GLProgramState* glProgramState, const BlendFunc& blend, uint32_t flags) {
  if (_worldRun.queue != _commandGroupStack.back() || globalOrder != 0 ||
      (flags & RenderCommand::FLAGS_RENDER_AS_3D) != 0) {
    return false;
  }
  if (textureID != _worldRun.textureID || glProgramState != _worldRun.glProgramState ||
      blend != _worldRun.blend) {
    return false;
  }
  return _renderGroups[static_cast<size_t>(_worldRun.queue)].extendWorldRun(_worldRun.entry, worldQuadIndex);
}

void Renderer::pushGroup(int renderQueueID) {
  _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup() {
  if (_commandGroupStack.size() > 1) _commandGroupStack.pop_back();  // the frame's queue stays
}

int Renderer::createRenderQueue() {
  _renderGroups.emplace_back();
  _queueBeingVisited.push_back(false);
  return static_cast<int>(_renderGroups.size()) - 1;
}

// ---------------------------------------------------------------------------
// Renderer: drawing
// ---------------------------------------------------------------------------

bool Renderer::hasQueuedCommands() const {
  return std::any_of(_renderGroups.begin(), _renderGroups.end(),
                     [](const RenderQueue& queue) { return queue.size() > 0; });
}

void Renderer::render() {
  const ScopedFlag rendering(_isRendering);
  if (_glViewAssigned) {
    for (RenderQueue& queue : _renderGroups) queue.sort();
    visitRenderQueue(DEFAULT_RENDER_QUEUE);
  }
  clean();
}

void Renderer::prepareBucketState(RenderQueue::QUEUE_GROUP group) {
  switch (group) {
    case RenderQueue::GLOBALZ_NEG:
    case RenderQueue::GLOBALZ_ZERO:
      if (_isDepthTestFor2D) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
      } else {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
      }
      break;
    case RenderQueue::OPAQUE_3D:
      glDepthMask(GL_TRUE);
      glEnable(GL_DEPTH_TEST);
      break;
    case RenderQueue::TRANSPARENT_3D:
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      break;
    default:
      break;
  }
}

void Renderer::visitRenderQueue(int queueID) {
  // Queues are addressed by index: a command may create a queue while this one is drawn.
  const auto id = static_cast<size_t>(queueID);
  _queueBeingVisited[id] = true;
  _renderGroups[id].saveRenderState();
  for (int group = 0; group < RenderQueue::QUEUE_COUNT; ++group) {
    auto bucket = static_cast<RenderQueue::QUEUE_GROUP>(group);
    if (_renderGroups[id].getSubQueueSize(bucket) == 0) continue;
    prepareBucketState(bucket);
    for (size_t i = 0; i < _renderGroups[id].getSubQueue(bucket).size();) {
      // Fetched again each time: a command may add a queue, which moves the queues.
      const RenderQueue& queue = _renderGroups[id];
      const std::vector<RenderCommand*>& commands = queue.getSubQueue(bucket);
      const std::vector<RenderQueue::QueuedQuad>& quads = queue.getQueuedQuads(bucket);
      if (quads[i].worldQuadIndex >= 0) {
        i += processWorldQuads(static_cast<const QuadCommand*>(commands[i]), &quads[i], quads.size() - i);
        continue;
      }
      // Commands live inside their nodes, all over the heap: ask for the next ones early.
      if (i + kCommandsAhead < commands.size()) __builtin_prefetch(commands[i + kCommandsAhead]);
      processRenderCommand(commands[i]);
      ++i;
    }
    flush();
  }
  _renderGroups[id].restoreRenderState();
  _queueBeingVisited[id] = false;
}

void Renderer::processRenderCommand(RenderCommand* command) {
  switch (command->getType()) {
    case RenderCommand::Type::QUAD:
      // Its entry names its world quads, which visitRenderQueue draws.
      break;
    case RenderCommand::Type::CUSTOM:
      flush();
      static_cast<CustomCommand*>(command)->execute();
      break;
    case RenderCommand::Type::BATCH:
      flush();
      static_cast<BatchCommand*>(command)->execute();
      break;
    case RenderCommand::Type::GROUP: {
      flush();
      int queueID = static_cast<GroupCommand*>(command)->getRenderQueueID();
      // A group without a queue, or one that would draw itself again, draws nothing.
      if (queueID >= 0 && queueID < static_cast<int>(_renderGroups.size()) &&
          !_queueBeingVisited[static_cast<size_t>(queueID)]) {
        visitRenderQueue(queueID);
      }
      break;
    }
    case RenderCommand::Type::MESH:
      processMeshCommand(static_cast<MeshCommand*>(command));
      break;
    case RenderCommand::Type::PRIMITIVE:
      flush();
      static_cast<PrimitiveCommand*>(command)->execute();
      break;
    case RenderCommand::Type::TRIANGLES:
      processTrianglesCommand(static_cast<TrianglesCommand*>(command));
      break;
    default:
      break;
  }
}

// World quads join the pending batch as quad commands would: when they follow the pending run
// of world quads they are drawn from the world quads in place; otherwise the batch continues in the
// batch array and they are copied there, already in world space. The queued entries after them
// that continue them (the next quads written, of the same shared material) join with them: one
// step for a whole run of sprites rather than one per sprite, and the same batches and draws.
size_t Renderer::processWorldQuads(const QuadCommand* command, const RenderQueue::QueuedQuad* quads,
                                   size_t available) {
  endMeshBatch();
  if (_filledIndex > 0) {
    drawBatchedTriangles();
    _lastMaterialID = 0;
  }
  const RenderQueue::QueuedQuad& first = quads[0];
  // Quads not written in this frame's visit are not drawn.
  auto written = [this](const RenderQueue::QueuedQuad& quad) {
    return std::min<ssize_t>(quad.quadCount, _worldQuadCount - quad.worldQuadIndex);
  };
  if (first.worldQuadIndex >= _worldQuadCount) return 1;
  ssize_t total = written(first);
  size_t entries = 1;
  // Material 0 is never shared, and a command that skips batching draws alone.
  if (first.materialID != 0 && !first.skipBatching) {
    for (; entries < available; ++entries) {
      const RenderQueue::QueuedQuad& next = quads[entries];
      if (next.worldQuadIndex != first.worldQuadIndex + total || next.worldQuadIndex >= _worldQuadCount ||
          next.materialID != first.materialID || next.skipBatching) {
        break;
      }
      total += written(next);
    }
  }
  // A run larger than the room in the batch fills it and goes on in the next.
  for (ssize_t index = first.worldQuadIndex; total > 0;) {
    if (first.skipBatching || _numberQuads == MAX_QUADS_PER_BATCH) drawBatchedQuads();
    const ssize_t count = std::min<ssize_t>(total, MAX_QUADS_PER_BATCH - _numberQuads);
    batchWorldQuads(command, index, count, first.materialID);
    index += count;
    total -= count;
  }
  if (first.skipBatching) drawBatchedQuads();
  return entries;
}

void Renderer::batchWorldQuads(const QuadCommand* command, ssize_t index, ssize_t count,
                               uint32_t materialID) {
  if (_numberQuads == 0) {
    _worldRunStart = index;
  } else if (_worldRunStart < 0 || _worldRunStart + _numberQuads != index) {
    copyWorldRun();
    std::memcpy(static_cast<void*>(&_quadVerts[static_cast<size_t>(_numberQuads) * 4]),
                &_worldQuads[static_cast<size_t>(index)],
                sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(count));
  }
  _batchedQuads.push_back({command, count, materialID});
  _numberQuads += static_cast<int>(count);
}

void Renderer::copyWorldRun() {
  if (_worldRunStart < 0) return;
  if (_numberQuads > 0) {
    std::memcpy(static_cast<void*>(_quadVerts.get()), &_worldQuads[static_cast<size_t>(_worldRunStart)],
                sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(_numberQuads));
  }
  _worldRunStart = -1;
}

void Renderer::growWorldQuads() {
  // Never shrunk, so the steady state allocates nothing.
  _worldQuads.reserve(std::max<size_t>(1024, _worldQuads.capacity() + 1));
}

ssize_t Renderer::addWorldQuad(const V3F_C4B_T2F_Quad& worldQuad) {
  *nextWorldQuad() = worldQuad;
  return addWorldQuad();
}

void Renderer::bindWorldRun() {
  // Drawn from the world quads where the visit wrote them: a driver that reads client arrays
  // in place needs no copy of the frame's quads, and any other copies only the run it draws.
  // Client arrays belong to the default vertex state: no other array object may take them.
  GL::bindVAO(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
  // The static quad indices address the run from its first quad.
  setV3F_C4B_T2FPointers(&_worldQuads[static_cast<size_t>(_worldRunStart)].tl);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadBuffers.vbo[1]);
}

void Renderer::processTrianglesCommand(TrianglesCommand* command) {
  endMeshBatch();
  if (_numberQuads > 0) {
    drawBatchedQuads();
    _lastMaterialID = 0;
  }
  const ssize_t vertexCount = command->getVertexCount();
  const ssize_t indexCount = command->getIndexCount();
  if (vertexCount <= 0 || indexCount <= 0 || !command->getVertices() || !command->getIndices()) return;
  if (vertexCount > VBO_SIZE || indexCount > INDEX_VBO_SIZE) {
    // 16-bit indices cannot address it in one batch, and triangles cannot be split safely.
    log("Renderer: triangles command of %zd vertices and %zd indices exceeds one batch; not drawn",
        static_cast<size_t>(vertexCount), static_cast<size_t>(indexCount));
    return;
  }
  if (command->isSkipBatching() || _filledVertex + vertexCount > VBO_SIZE ||
      _filledIndex + indexCount > INDEX_VBO_SIZE) {
    drawBatchedTriangles();
  }
  _batchedTriangles.push_back(command);
  fillVerticesAndIndices(command);
  if (command->isSkipBatching()) drawBatchedTriangles();
}

void Renderer::processMeshCommand(MeshCommand* command) {
  flush2D();
  if (command->isSkipBatching()) {
    endMeshBatch();
    command->execute();
  } else if (_lastBatchedMeshCommand &&
             _lastBatchedMeshCommand->getMaterialID() == command->getMaterialID()) {
    command->batchDraw();
  } else {
    endMeshBatch();
    command->preBatchDraw();
    command->batchDraw();
    _lastBatchedMeshCommand = command;
  }
}

void Renderer::fillVerticesAndIndices(const TrianglesCommand* command) {
  const auto vertexCount = static_cast<size_t>(command->getVertexCount());
  const auto indexCount = static_cast<size_t>(command->getIndexCount());
  V3F_C4B_T2F* destination = &_triangleVerts[static_cast<size_t>(_filledVertex)];
  std::memcpy(static_cast<void*>(destination), command->getVertices(), sizeof(V3F_C4B_T2F) * vertexCount);
  transformVertices(destination, static_cast<ssize_t>(vertexCount), command->getModelView());
  const GLushort* indices = command->getIndices();
  GLushort* indexDestination = &_triangleIndices[static_cast<size_t>(_filledIndex)];
  const auto offset = static_cast<GLushort>(_filledVertex);
  for (size_t i = 0; i < indexCount; ++i) indexDestination[i] = static_cast<GLushort>(indices[i] + offset);
  _filledVertex += static_cast<int>(vertexCount);
  _filledIndex += static_cast<int>(indexCount);
}

void Renderer::uploadVertices(BatchBuffers& buffers, const void* vertices, GLsizeiptr bytes) {
  if (_usesVAO) {
    GL::bindVAO(buffers.vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo[0]);
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);  // orphan: no wait on the last draw
    void* mapped = glMapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
    if (mapped) {
      std::memcpy(mapped, vertices, static_cast<size_t>(bytes));
      glUnmapBufferOES(GL_ARRAY_BUFFER);
    } else {
      glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  } else {
    glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo[0]);
    glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_DYNAMIC_DRAW);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    setV3F_C4B_T2FPointers();
  }
}

void Renderer::drawElements(GLsizei indexCount, GLsizei startIndex) {
  glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT,
                 reinterpret_cast<const GLvoid*>(static_cast<uintptr_t>(startIndex) * sizeof(GLushort)));
  addDrawnBatches(1);
  addDrawnVertices(indexCount);
  _trianglesSinceFlush += indexCount / 3;
}

template <typename Command>
void Renderer::addMaterialRun(MaterialRuns& runs, uint32_t materialID, const Command& command,
                              GLsizei indexCount) {
  if (materialID != _lastMaterialID || materialID == 0) {
    if (runs.pending > 0) {
      drawElements(runs.pending, runs.start);
      runs.start += runs.pending;
      runs.pending = 0;
    }
    command.useMaterial();
    _lastMaterialID = materialID;
  }
  runs.pending += indexCount;
}

void Renderer::finishBatchDraw(const MaterialRuns& runs) {
  if (runs.pending > 0) drawElements(runs.pending, runs.start);

  // Nothing stays bound to the default array state: a run of world quads binds the quad
  // indices there, and a later draw from client indices would read them instead.
  if (_usesVAO) GL::bindVAO(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  if (_trianglesSinceFlush >= TRIANGLES_PER_FLUSH) {
    glFlush();
    _trianglesSinceFlush = 0;
  }
}

void Renderer::drawBatchedQuads() {
  if (_numberQuads < 1 || _batchedQuads.empty()) return;
  if (_worldRunStart >= 0) {
    bindWorldRun();
  } else {
    uploadVertices(_quadBuffers, _quadVerts.get(),
                   static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)) * _numberQuads);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadBuffers.vbo[1]);
  }

  MaterialRuns runs;
  for (const QuadRun& run : _batchedQuads) {
    addMaterialRun(runs, run.materialID, *run.command, static_cast<GLsizei>(run.quadCount * 6));
  }
  finishBatchDraw(runs);
  _batchedQuads.clear();
  _numberQuads = 0;
  _worldRunStart = -1;
}

void Renderer::drawBatchedTriangles() {
  if (_filledVertex < 1 || _filledIndex < 1 || _batchedTriangles.empty()) return;
  uploadVertices(_triangleBuffers, _triangleVerts.get(),
                 static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F)) * _filledVertex);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _triangleBuffers.vbo[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort)) * _filledIndex,
               _triangleIndices.get(), GL_STATIC_DRAW);

  MaterialRuns runs;
  for (const TrianglesCommand* command : _batchedTriangles) {
    addMaterialRun(runs, command->getMaterialID(), *command, static_cast<GLsizei>(command->getIndexCount()));
  }
  finishBatchDraw(runs);
  _batchedTriangles.clear();
  _filledVertex = 0;
  _filledIndex = 0;
}

void Renderer::endMeshBatch() {
  if (_lastBatchedMeshCommand) {
    _lastBatchedMeshCommand->postBatchDraw();
    _lastBatchedMeshCommand = nullptr;
  }
}

void Renderer::flush2D() {
  if (_numberQuads > 0) {
    drawBatchedQuads();
    _lastMaterialID = 0;
  }
  if (_filledIndex > 0) {
    drawBatchedTriangles();
    _lastMaterialID = 0;
  }
}

void Renderer::flush() {
  flush2D();
  endMeshBatch();
}

void Renderer::clean() {
  for (RenderQueue& queue : _renderGroups) queue.clear();
  _batchedQuads.clear();
  _batchedTriangles.clear();
  _filledVertex = 0;
  _filledIndex = 0;
  _numberQuads = 0;
  _worldRunStart = -1;
  _worldQuadCount = 0;
  _worldRun.queue = -1;
  _lastMaterialID = 0;
  _trianglesSinceFlush = 0;  // the frame's end hands the rest over
  _lastBatchedMeshCommand = nullptr;
}

// ---------------------------------------------------------------------------
// Renderer: frame state
// ---------------------------------------------------------------------------

void Renderer::clear() {
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDepthMask(GL_FALSE);
}

void Renderer::setDepthTest(bool enable) {
  if (enable) {
    glClearDepthf(1.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  _isDepthTestFor2D = enable;
}

void Renderer::setClearColor(const Color4F& clearColor) {
  _clearColor = clearColor;
  glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size) {
  const RenderContext& context = RenderContext::get();
  if (context.isVisitingNonDefaultCamera()) return true;
  float halfWinWidth = context.getWinWidth() * 0.5f;
  float halfWinHeight = context.getWinHeight() * 0.5f;
  if (halfWinWidth <= 0.0f || halfWinHeight <= 0.0f) return true;  // no window known yet

  float hSizeX = size.width * 0.5f;
  float hSizeY = size.height * 0.5f;
  Vec3 centre(hSizeX, hSizeY, 0.0f);
  transform.transformPoint(&centre);
  float dx = centre.x - halfWinWidth;
  float dy = centre.y - halfWinHeight;

  const float* m = transform.m;
  float wx = std::max(std::fabs(hSizeX * m[0] + hSizeY * m[4]), std::fabs(hSizeX * m[0] - hSizeY * m[4]));
  float wy = std::max(std::fabs(hSizeX * m[1] + hSizeY * m[5]), std::fabs(hSizeX * m[1] - hSizeY * m[5]));
  return std::fabs(dx) - wx < halfWinWidth && std::fabs(dy) - wy < halfWinHeight;
}

bool Renderer::checkVisibility(const V3F_C4B_T2F_Quad& worldQuad) {
  const RenderContext& context = RenderContext::get();
  const float winWidth = context.getWinWidth();
  const float winHeight = context.getWinHeight();
  if (winWidth <= 0.0f || winHeight <= 0.0f) return true;  // no window known yet
  const Vec3& tl = worldQuad.tl.vertices;
  const Vec3& bl = worldQuad.bl.vertices;
  const Vec3& tr = worldQuad.tr.vertices;
  const Vec3& br = worldQuad.br.vertices;
  const float minX = std::min(std::min(tl.x, bl.x), std::min(tr.x, br.x));
  const float maxX = std::max(std::max(tl.x, bl.x), std::max(tr.x, br.x));
  const float minY = std::min(std::min(tl.y, bl.y), std::min(tr.y, br.y));
  const float maxY = std::max(std::max(tl.y, bl.y), std::max(tr.y, br.y));
  // The same overlap as above: a box that reaches into the window on both axes. The camera
  // is asked last, as most quads are in the window, where every camera sees them.
  return (minX < winWidth && maxX > 0 && minY < winHeight && maxY > 0) ||
         context.isVisitingNonDefaultCamera();
}

}  // namespace gx
