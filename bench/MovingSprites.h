// The sprite scene of the whole-frame benchmarks: N sprites that all circle and turn every
// frame, so every transform changes every frame, drawn as plain sprites (the renderer batches
// their quads) or under sprite batch nodes (one batch command per node; an atlas holds at
// most 16,384 quads, so 50,000 sprites take four nodes). The motion is shared with the raw
// GLES2 program of the sprite-limit benchmark, so both draw the same quads.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "HeadlessFrame.h"
#include "base/Scheduler.h"
#include "renderer/Renderer.h"

namespace gxbench {

constexpr int kSceneWidth = 960;
constexpr int kSceneHeight = 640;
constexpr int kSpritesPerBatchNode = 12500;

// Where sprite i circles, how fast it turns, and where it is at a tick: one definition for
// the engine's scene and the raw program.
struct Motion {
  float centreX;
  float centreY;
  float spin;  // degrees per tick

  static Motion of(int i) {
    return {static_cast<float>((i * 37) % kSceneWidth), static_cast<float>((i * 53) % kSceneHeight),
            static_cast<float>(i % 7) - 3.0f};
  }
  // The offset of every sprite from its centre at `tick`.
  static void circle(int tick, float* dx, float* dy) {
    const float angle = static_cast<float>(tick) * 0.05f;
    *dx = 20.0f * std::cos(angle);
    *dy = 20.0f * std::sin(angle);
  }
  float rotationAt(int tick) const { return spin * static_cast<float>(tick); }
};

class MovingSprites {
 public:
  // Makes sprite i (autoreleased), or null.
  using SpriteFactory = std::function<gx::Sprite*(int index)>;

  // Builds the scene on a started session, schedules the motion and runs `warmUpFrames`.
  bool setUp(DirectorSession& session, int count, bool batched, const SpriteFactory& makeSprite,
             int warmUpFrames) {
    session_ = &session;
    gx::Director* director = session.director();
    gx::Scene* scene = gx::Scene::create();
    director->runWithScene(scene);
    gx::SpriteBatchNode* batch = nullptr;
    movers_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      gx::Sprite* sprite = makeSprite(i);
      if (sprite == nullptr) return false;
      if (batched && i % kSpritesPerBatchNode == 0) {
        batch = gx::SpriteBatchNode::createWithTexture(sprite->getTexture(), kSpritesPerBatchNode);
        if (batch == nullptr) return false;
        scene->addChild(batch);
      }
      (batched ? static_cast<gx::Node*>(batch) : scene)->addChild(sprite);
      movers_.push_back({sprite, Motion::of(i)});
    }
    director->getScheduler()->schedulePerFrame([this](float) { move(); }, this, 0, false);
    for (int i = 0; i < warmUpFrames; ++i) session.frame();
    return true;
  }

  ~MovingSprites() {
    if (session_ != nullptr) session_->director()->getScheduler()->unscheduleUpdate(this);
  }

  gx::Renderer* renderer() const { return session_->director()->getRenderer(); }

 private:
  struct Mover {
    gx::Sprite* sprite;  // held by the scene tree
    Motion motion;
  };

  void move() {
    ++tick_;
    float dx = 0;
    float dy = 0;
    Motion::circle(tick_, &dx, &dy);
    for (Mover& mover : movers_) {
      mover.sprite->setPosition(mover.motion.centreX + dx, mover.motion.centreY + dy);
      mover.sprite->setRotation(mover.motion.rotationAt(tick_));
    }
  }

  DirectorSession* session_ = nullptr;  // not owned
  std::vector<Mover> movers_;
  int tick_ = 0;
};

}  // namespace gxbench
