// Eleven ready-made emitters that need no property list: fire, fireworks, sun, galaxy,
// flower, meteor, spiral, explosion, smoke, snow and rain. Each is a quad particle system
// whose init sets a fixed parameter set (placed on the window size at the time of the init)
// and gives it the built-in default texture, a soft white spot.
#pragma once

#include <new>

#include "2d/ParticleSystemQuad.h"

namespace gx {

// The built-in 32 x 32 spot texture, made once and kept in the texture cache under
// "/__firePngData"; null when it cannot be decoded or uploaded.
Texture2D* getDefaultTexture();

// The members every preset has: two creation functions, and the init pair that applies the
// preset's parameter set (`init` with its default particle count).
#define GX_PARTICLE_PRESET(TYPE)                                                                            \
 public:                                                                                                    \
  static TYPE* create() {                                                                                   \
    return gx::createFrom(new (std::nothrow) TYPE(), [](TYPE* preset) { return preset->init(); });          \
  }                                                                                                         \
  static TYPE* createWithTotalParticles(int numberOfParticles) {                                            \
    return gx::createFrom(new (std::nothrow) TYPE(),                                                        \
                          [&](TYPE* preset) { return preset->initWithTotalParticles(numberOfParticles); }); \
  }                                                                                                         \
  bool init() override;                                                                                     \
  bool initWithTotalParticles(int numberOfParticles) override;                                              \
                                                                                                            \
 protected:                                                                                                 \
  TYPE() = default;                                                                                         \
  ~TYPE() override = default;

class ParticleFire : public ParticleSystemQuad {
  GX_PARTICLE_PRESET(ParticleFire)
};

class ParticleFireworks : public ParticleSystemQuad {
  GX_PARTICLE_PRESET(ParticleFireworks)
};

class ParticleSun : public ParticleSystemQuad {
  GX_PARTICLE_PRESET(ParticleSun)
};

class ParticleGalaxy : public ParticleSystemQuad {
  GX_PARTICLE_PRESET(ParticleGalaxy)
};

class ParticleFlower : public ParticleSystemQuad {
  GX_PARTICLE_PRESET(ParticleFlower)
};

class ParticleMeteor : public ParticleSystemQuad {
  GX_PARTICLE_PRESET(ParticleMeteor)
};

class ParticleSpiral : public ParticleSystemQuad {
  GX_PARTICLE_PRESET(ParticleSpiral)
};

class ParticleExplosion : public ParticleSystemQuad {
  GX_PARTICLE_PRESET(ParticleExplosion)
};

class ParticleSmoke : public ParticleSystemQuad {
  GX_PARTICLE_PRESET(ParticleSmoke)
};

class ParticleSnow : public ParticleSystemQuad {
  GX_PARTICLE_PRESET(ParticleSnow)
};

class ParticleRain : public ParticleSystemQuad {
  GX_PARTICLE_PRESET(ParticleRain)
};

#undef GX_PARTICLE_PRESET

}  // namespace gx
