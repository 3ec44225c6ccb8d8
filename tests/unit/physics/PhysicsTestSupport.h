// Shared set-up of the physics tests: a scene made with physics (no GL, no director frame: the
// tests step the world themselves), nodes that carry bodies, and a listener registered for the
// scene that records the contact events it receives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsWorld.h"

namespace gxtest {

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = gx::Scene::createWithPhysics();
    ASSERT_NE(scene, nullptr);
    scene->retain();
    world = scene->getPhysicsWorld();
    ASSERT_NE(world, nullptr);
    // The director turns its dispatcher on with its view; these tests have none.
    dispatcherWasEnabled = scene->getEventDispatcher()->isEnabled();
    scene->getEventDispatcher()->setEnabled(true);
  }
  void TearDown() override {
    for (gx::EventListener* listener : listeners) scene->getEventDispatcher()->removeEventListener(listener);
    scene->getEventDispatcher()->setEnabled(dispatcherWasEnabled);
    scene->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }

  // A node at `position` carrying `body`, added to the scene.
  gx::Node* addBody(gx::PhysicsBody* body, const gx::Vec2& position) {
    gx::Node* node = gx::Node::create();
    node->setPosition(position);
    node->setPhysicsBody(body);
    scene->addChild(node);
    return node;
  }

  // Steps of 1/60 s, the node tree synchronised as the director does around its visits.
  void step(int count, float dt = 1.0f / 60) {
    for (int i = 0; i < count; ++i) {
      world->update(dt, false);
      syncNodes(scene);
      world->setBodyTransformsDirty(false);
    }
  }

  void syncNodes(gx::Node* node) {
    for (gx::Node* child : node->getChildren()) {
      if (child->getPhysicsBody() != nullptr) child->updateTransformFromPhysics(scene->getNodeToParentTransform(), 0);
      syncNodes(child);
    }
  }

  void listen(gx::EventListenerPhysicsContact* listener) {
    scene->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    listeners.push_back(listener);
  }

  gx::Scene* scene = nullptr;
  gx::PhysicsWorld* world = nullptr;
  std::vector<gx::EventListener*> listeners;
  bool dispatcherWasEnabled = false;
};

}  // namespace gxtest
