// The particle system that draws: each live particle becomes one textured, coloured square
// quad, optionally rotated. On its own the system keeps one quad per pool record and submits
// the live ones with one quad command a frame (the renderer transforms them and batches them
// with neighbouring quads of the same material). Inside a ParticleBatchNode it owns no quads:
// it writes its particles into its range of the batch's shared atlas and draws nothing.
// Texture coordinates are written only when the texture, the pool or the batch changes.
#pragma once

#include <string>
#include <vector>

#include "2d/ParticleSystem.h"
#include "renderer/QuadCommand.h"
#include "renderer/VertexTypes.h"

namespace gx {

class EventCustom;
class SpriteFrame;

class ParticleSystemQuad : public ParticleSystem {
 public:
  static ParticleSystemQuad* create();
  static ParticleSystemQuad* create(const std::string& plistFile);
  static ParticleSystemQuad* create(ValueMap& dictionary);
  static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

  bool initWithTotalParticles(int numberOfParticles) override;

  // Texture coordinates of every quad of the system from a rectangle of the texture, in
  // points (the whole rectangle without a texture).
  void initTexCoordsWithRect(const Rect& rect);
  // Texture coordinates from the whole texture; nothing without one.
  void updateTexCoords();
  // Shows `rect` of `texture`. A null texture drops the current one and keeps the
  // coordinates.
  void setTextureWithRect(Texture2D* texture, const Rect& rect);
  void setTexture(Texture2D* texture) override;
  // Takes the frame's texture when it is another one; the whole texture is shown.
  void setDisplayFrame(SpriteFrame* spriteFrame);

  void updateQuadWithParticle(sParticle* particle, const Vec2& newPosition) override;
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

  // Grows the pool (and the quads) when asked for more than it holds, then restarts the
  // emitter with a rate of total / life. Inside a batch node the system's atlas range
  // follows; growth the atlas has no room for is refused (logged) and changes nothing.
  void setTotalParticles(int totalParticles) override;
  void setBatchNode(ParticleBatchNode* batchNode) override;

  // The system keeps no GL objects of its own, so a recreated renderer leaves nothing to do.
  void listenRendererRecreated(EventCustom* event);

  std::string getDescription() const override;

  // The system's own quads (none while it belongs to a batch node).
  const V3F_C4B_T2F_Quad* getQuads() const { return _quads.empty() ? nullptr : _quads.data(); }

 protected:
  ParticleSystemQuad() = default;
  ~ParticleSystemQuad() override = default;

  // Makes total-particles zeroed quads; false (no quads) without memory.
  bool allocMemory();
  // The quads to write [first, first + count) of this system: its own, or its range of the
  // batch atlas; null when that range does not lie inside the atlas.
  V3F_C4B_T2F_Quad* quadRange(ssize_t first, ssize_t count);
  // Grows the pool and the own quads to `count` zeroed records; false (total unchanged)
  // without memory.
  bool growPool(int count);

  std::vector<V3F_C4B_T2F_Quad> _quads;  // one per pool record; empty while batched
  QuadCommand _quadCommand;              // reused every frame
};

}  // namespace gx
