// The renderer collects the render commands of a frame while the scene is visited and draws
// them afterwards. Each render queue sorts its commands into five buckets (negative global
// order, opaque 3D, transparent 3D, 2D at zero, positive global order); consecutive quad and
// triangle commands of one material are transformed into one large shared vertex array and
// drawn with one call; everything else is bracketed by flushes. Queue 0 is the frame's; group
// commands draw further queues at their place. It also keeps the frame's draw statistics.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sys/types.h>
#include <vector>

#include "base/Types.h"
#include "host/GLES.h"
#include "math/Geometry.h"
#include "math/Mat4.h"
#include "renderer/MappedArray.h"
#include "renderer/VertexTypes.h"

namespace gx {

class RenderCommand;
class GLProgramState;
class QuadCommand;
class TrianglesCommand;
class MeshCommand;
class GroupCommandManager;

// One queue of commands in five buckets, with the GL flags saved around its drawing.
class RenderQueue {
 public:
  enum QUEUE_GROUP {
    GLOBALZ_NEG = 0,     // global order below 0
    OPAQUE_3D = 1,       // global order 0, 3D, opaque
    TRANSPARENT_3D = 2,  // global order 0, 3D, transparent
    GLOBALZ_ZERO = 3,    // global order 0, 2D
    GLOBALZ_POS = 4,     // global order above 0
    QUEUE_COUNT = 5,
  };

  // What the renderer needs of a world quad's command (QuadCommand::initWorldQuad), noted when
  // the command is queued, while its node is still in the cache: drawing then need not read
  // tens of thousands of commands scattered over the heap a second time.
  struct QueuedQuad {
    ssize_t worldQuadIndex = -1;  // -1: not a world quad; the command is processed as it is
    uint32_t materialID = 0;
    // World quads from worldQuadIndex that the entry draws: the command's own, and those of
    // the sprites after it that joined its run (Renderer::extendWorldRun).
    int32_t quadCount = 1;
    bool skipBatching = false;
  };

  // Files the command into its bucket; an order neither below nor above 0 (NaN too) is 0.
  void push_back(RenderCommand* command);
  // The same with the command's quads described by `quad` (the renderer's copy of them).
  void push_back(RenderCommand* command, const QueuedQuad& quad);
  ssize_t size() const;
  // Buckets 0 and 4 by global order, bucket 2 by depth (farthest first); 1 and 3 stay in order.
  // Each command keeps its entry.
  void sort();
  // Empties the buckets; their storage stays for the next frame.
  void clear();
  const std::vector<RenderCommand*>& getSubQueue(QUEUE_GROUP group) const { return _commands[group]; }
  // Entry i describes command i of the bucket.
  const std::vector<QueuedQuad>& getQueuedQuads(QUEUE_GROUP group) const { return _quads[group]; }
  ssize_t getSubQueueSize(QUEUE_GROUP group) const { return static_cast<ssize_t>(_commands[group].size()); }

  // Lengthens the world-quad run at `entry` of the 2D bucket by the quad at `worldQuadIndex`
  // when the entry is still the bucket's last and the quad comes right after its quads.
  bool extendWorldRun(size_t entry, ssize_t worldQuadIndex);

  void saveRenderState();
  void restoreRenderState();

 private:
  static QueuedQuad describe(const RenderCommand* command);
  static QUEUE_GROUP bucketOf(const RenderCommand* command);
  // Stable-sorts a bucket's commands, each with its entry, by `before` of the commands.
  template <class Before>
  void sortBucket(QUEUE_GROUP group, Before before);

  // A command with its entry, while a bucket is sorted.
  struct SortedEntry {
    RenderCommand* command;
    QueuedQuad quad;
  };

  std::vector<RenderCommand*> _commands[QUEUE_COUNT];
  std::vector<QueuedQuad> _quads[QUEUE_COUNT];  // beside _commands
  std::vector<SortedEntry> _sorting;            // sort's room, kept for the next frame
  bool _isCullEnabled = false;                  // GL state saved while the queue draws
  bool _isDepthEnabled = false;
  GLboolean _isDepthWrite = GL_FALSE;
};

class Renderer {
 public:
  // Vertices in each batch array, and indices of the triangle batch.
  static constexpr int VBO_SIZE = 65536;
  static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
  // Quads one batch holds (16-bit indices address 65,536 vertices).
  static constexpr int MAX_QUADS_PER_BATCH = VBO_SIZE / 4;
  static constexpr int BATCH_TRIAGCOMMAND_RESERVED_SIZE = 64;
  // Triangles the batches hand the driver before it is told to start on them (glFlush). A
  // driver that bins a whole frame before drawing any of it (the software rasteriser) holds
  // every triangle's binned data until the frame ends, some 375 bytes a triangle; handing a
  // large frame over in parts bounds that to about this many triangles a part (13 MB fewer at
  // 50,000 sprites). Each part costs the driver a pass of its own over the tiles, so frames
  // below it (two full quad batches) never flush early.
  static constexpr ssize_t TRIANGLES_PER_FLUSH = 4 * MAX_QUADS_PER_BATCH;
  static constexpr int DEFAULT_RENDER_QUEUE = 0;

  // Creates no GL objects; initGLView does, once a context exists.
  Renderer();
  ~Renderer();

  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Builds the static quad indices and the batch buffers.
  void initGLView();

  // Files the command into the queue on top of the group stack.
  void addCommand(RenderCommand* command);
  void addCommand(RenderCommand* command, int renderQueue);
  void pushGroup(int renderQueueID);
  void popGroup();
  // Appends an empty queue and returns its id (for the group command manager).
  int createRenderQueue();

  // Draws every queued command, then empties the queues.
  void render();
  // Whether commands wait for the next render: those queued since the last one (after the
  // frame's render, by an after-draw listener's visit, which the director then draws at once).
  bool hasQueuedCommands() const;
  // Empties the queues without drawing, for commands whose render would read what is being
  // freed (the director's reset, a draw queued while the frame's pool is cleared).
  void discardQueuedCommands() { clean(); }
  // Clears the colour and depth buffers.
  void clear();
  void setDepthTest(bool enable);
  void setClearColor(const Color4F& clearColor);
  const Color4F& getClearColor() const { return _clearColor; }

  // Draw statistics: commands and nodes add to them, the frame loop reads and clears them.
  void addDrawnBatches(ssize_t number) { _drawnBatches += number; }
  ssize_t getDrawnBatches() const { return _drawnBatches; }
  void addDrawnVertices(ssize_t number) { _drawnVertices += number; }
  ssize_t getDrawnVertices() const { return _drawnVertices; }
  void clearDrawStats() { _drawnBatches = _drawnVertices = 0; }

  GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }
  bool isRendering() const { return _isRendering; }
  bool getDepthTest() const { return _isDepthTestFor2D; }

  // Whether a node of `size` under `transform` can be seen in the window (the default camera
  // only; other cameras see everything).
  bool checkVisibility(const Mat4& transform, const Size& size);
  // The same test for a quad already in world space, from its four corners.
  bool checkVisibility(const V3F_C4B_T2F_Quad& worldQuad);

  // Quads that nodes write in world space while the scene is visited (plain sprites do, for
  // their quad commands' initWorldQuad), and the copies that quad commands in node space are
  // queued with (addCommand). The visit fills them in its order; a run of them that
  // the queue draws in that same order is drawn from where they lie, as client vertex arrays,
  // with no copy into a buffer of the renderer's. Returns the quad's
  // index. Emptied with the queues after every render.
  ssize_t addWorldQuad(const V3F_C4B_T2F_Quad& worldQuad);
  // The same in two steps, so a node writes its quad in place: the slot of the next world quad
  // (valid until the next call to either), then its index once the node keeps it. A slot that
  // is not kept (the quad was culled) is the next one again.
  V3F_C4B_T2F_Quad* nextWorldQuad() {
    if (_worldQuadCount == static_cast<ssize_t>(_worldQuads.capacity())) growWorldQuads();
    return &_worldQuads[static_cast<size_t>(_worldQuadCount)];
  }
  ssize_t addWorldQuad() { return _worldQuadCount++; }
  // Draws the world quad just added at `worldQuadIndex` as one more quad of the run that the
  // last world-quad command queued in the current queue began, when it continues that run: a
  // 2D quad at global order 0, of the same texture, program state and blend function (a material
  // that batches), written right after the run's quads with nothing queued in between. The node
  // then queues no command of its own; false when it must.
  bool extendWorldRun(ssize_t worldQuadIndex, float globalOrder, GLuint textureID,
                      GLProgramState* glProgramState, const BlendFunc& blend, uint32_t flags);
  ssize_t getWorldQuadCount() const { return _worldQuadCount; }

 protected:
  // A run of quads of one command in the current batch (a command larger than a batch is
  // drawn in several runs).
  struct QuadRun {
    const QuadCommand* command;
    ssize_t quadCount;
    uint32_t materialID;  // the command's, kept here so the draw loop need not read it again
  };
  struct BatchBuffers {
    GLuint vao = 0;
    GLuint vbo[2] = {0, 0};  // vertices, indices
  };
  // The index ranges of one batch draw, in indices.
  struct MaterialRuns {
    GLsizei start = 0;    // the first index not drawn yet
    GLsizei pending = 0;  // indices from `start` that share the current material
  };

  void setupIndices();
  void setupBuffer();
  void setupVBOAndVAO();
  void setupVBO();
  void mapBuffers();
  void setupVAO(BatchBuffers& buffers, const void* indices, GLsizeiptr indexBytes);

  // Files a command whose quads are in node space: they are copied now, moved into world
  // space, to the world quads, and the entry names the copy.
  void queueNodeQuads(RenderQueue& queue, QuadCommand* command);
  void visitRenderQueue(int queueID);
  void processRenderCommand(RenderCommand* command);
  // Takes the world quads described by quads[0] and those of the following `available` - 1
  // entries that continue them; returns how many entries it took.
  size_t processWorldQuads(const QuadCommand* command, const RenderQueue::QueuedQuad* quads,
                           size_t available);
  // Adds `count` world quads from `index` to the pending batch, which has room for them.
  void batchWorldQuads(const QuadCommand* command, ssize_t index, ssize_t count, uint32_t materialID);
  // Notes the world-quad run a command just queued may begin (see extendWorldRun).
  void openWorldRun(const RenderCommand* command, int renderQueue);
  // Moves the pending run of world quads into the batch array, so that quads that do not
  // follow it in the world quads can join the same batch.
  void copyWorldRun();
  void growWorldQuads();
  void bindWorldRun();
  void processTrianglesCommand(TrianglesCommand* command);
  void processMeshCommand(MeshCommand* command);
  void prepareBucketState(RenderQueue::QUEUE_GROUP group);

  void fillVerticesAndIndices(const TrianglesCommand* command);
  void uploadVertices(BatchBuffers& buffers, const void* vertices, GLsizeiptr bytes);
  void drawBatchedQuads();
  void drawBatchedTriangles();
  void drawElements(GLsizei indexCount, GLsizei startIndex);
  // Adds a command's indices to the batch draw: consecutive commands that share a material go
  // out in one draw call; a new material, or ID 0 (never shared), first draws what is pending.
  template <typename Command>
  void addMaterialRun(MaterialRuns& runs, uint32_t materialID, const Command& command, GLsizei indexCount);
  // Draws what is still pending and unbinds the batch buffers.
  void finishBatchDraw(const MaterialRuns& runs);
  void endMeshBatch();
  void flush();
  void flush2D();
  void clean();

  Color4F _clearColor = Color4F::BLACK;
  std::vector<int> _commandGroupStack;     // queue ids; the top receives addCommand
  std::vector<RenderQueue> _renderGroups;  // queue 0 is the frame's; only ever appended
  std::vector<bool> _queueBeingVisited;    // guards against a group drawing itself
  uint32_t _lastMaterialID = 0;
  MeshCommand* _lastBatchedMeshCommand = nullptr;  // the open mesh batch; not owned
  std::vector<const TrianglesCommand*> _batchedTriangles;
  std::vector<QuadRun> _batchedQuads;

  // A batch's staging storage, always written before it is read: left unfilled (and its pages
  // untouched) until a frame draws that much, so start-up does not fault in megabytes a small
  // game never uses.
  struct FreeStorage {
    void operator()(void* storage) const { std::free(storage); }
  };
  template <class T>
  using StagingArray = std::unique_ptr<T[], FreeStorage>;
  template <class T>
  static StagingArray<T> makeStagingArray(size_t count) {
    return StagingArray<T>(static_cast<T*>(std::malloc(sizeof(T) * count)));
  }

  StagingArray<V3F_C4B_T2F> _triangleVerts;  // VBO_SIZE vertices
  StagingArray<GLushort> _triangleIndices;   // INDEX_VBO_SIZE indices, filled per frame
  BatchBuffers _triangleBuffers;
  int _filledVertex = 0;
  int _filledIndex = 0;

  StagingArray<V3F_C4B_T2F> _quadVerts;  // VBO_SIZE vertices
  std::vector<GLushort> _quadIndices;   // INDEX_VBO_SIZE indices, static
  BatchBuffers _quadBuffers;
  int _numberQuads = 0;
  // The pending quad batch is _numberQuads world quads from this index (drawn from the
  // world quads), or, at -1, _numberQuads quads in _quadVerts.
  ssize_t _worldRunStart = -1;

  // The run that extendWorldRun may lengthen: its queue (-1: none), its entry in that queue's 2D
  // bucket and its command's material.
  struct WorldRun {
    int queue = -1;
    size_t entry = 0;
    GLuint textureID = 0;
    GLProgramState* glProgramState = nullptr;
    BlendFunc blend;
  };
  WorldRun _worldRun;

  MappedArray<V3F_C4B_T2F_Quad> _worldQuads;  // resident up to the largest frame's count, kept
  ssize_t _worldQuadCount = 0;                // in use this frame

  bool _glViewAssigned = false;
  bool _usesVAO = false;  // whether initGLView built VAOs
  ssize_t _drawnBatches = 0;
  ssize_t _drawnVertices = 0;
  ssize_t _trianglesSinceFlush = 0;  // drawn by the batches since the last flush or frame
  bool _isRendering = false;
  bool _isDepthTestFor2D = false;
  GroupCommandManager* _groupCommandManager = nullptr;  // owned reference
};

}  // namespace gx
