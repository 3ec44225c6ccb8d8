// Helpers for the particle tests: a system that records what it would draw, a replay of the
// random terms a seeded system draws, and small textures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "2d/ParticleSystem.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

namespace gxtest {

// A simulating system that keeps every drawing call of the last update and lets a test
// reach its pool.
class ProbeSystem : public gx::ParticleSystem {
 public:
  struct Drawn {
    gx::sParticle particle;
    gx::Vec2 position;
  };

  static ProbeSystem* create(int totalParticles) {
    auto* system = new ProbeSystem();
    EXPECT_TRUE(system->initWithTotalParticles(totalParticles));
    system->autorelease();
    return system;
  }

  void update(float dt) override {
    drawn.clear();
    gx::ParticleSystem::update(dt);
  }
  void updateQuadWithParticle(gx::sParticle* particle, const gx::Vec2& position) override {
    drawn.push_back({*particle, position});
  }
  void postStep() override { ++postSteps; }

  gx::sParticle& record(int index) { return _particles[static_cast<size_t>(index)]; }

  std::vector<Drawn> drawn;  // the last update's drawing calls, in pool order
  int postSteps = 0;
};

// The random terms a system seeded with `seed` draws, in order.
class RandomReplay {
 public:
  explicit RandomReplay(unsigned seed) { std::srand(seed); }
  float next() { return 2.0f * (static_cast<float>(std::rand()) * 4.656612873077393e-10f) - 1.0f; }
};

// A texture of one colour; straight alpha unless `premultiplied`.
inline gx::Texture2D* solidTexture(int width, int height, bool premultiplied) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 255);
  auto* image = new gx::Image();
  EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8,
                                     premultiplied));
  auto* texture = new gx::Texture2D();
  EXPECT_TRUE(texture->initWithImage(image));
  image->release();
  texture->autorelease();
  return texture;
}

}  // namespace gxtest
