// Hand-written physics bindings: the node's and the scene's physics entry points, the world's
// scene and queries with Lua functions, the debug-draw constants and PHYSICS_INFINITY.
#pragma once

struct lua_State;

namespace gx::lua_physics {
int EventListenerPhysicsContact_registerScriptHandler(lua_State* L);
int Node_setPhysicsBody(lua_State* L);
int Node_getPhysicsBody(lua_State* L);
int Node_removeFromPhysicsWorld(lua_State* L);
int Scene_createWithPhysics(lua_State* L);
int Scene_getPhysicsWorld(lua_State* L);
int PhysicsWorld_getScene(lua_State* L);
int PhysicsWorld_queryPoint(lua_State* L);
int PhysicsWorld_rayCast(lua_State* L);
int PhysicsWorld_queryRect(lua_State* L);
int PhysicsBody_getJoints(lua_State* L);
int PhysicsBody_createPolygon(lua_State* L);
int PhysicsBody_createEdgeChain(lua_State* L);
int PhysicsBody_createEdgePolygon(lua_State* L);
int PhysicsShape_recenterPoints(lua_State* L);
int PhysicsShape_getPolyonCenter(lua_State* L);
int PhysicsShapePolygon_create(lua_State* L);
int PhysicsShapePolygon_calculateArea(lua_State* L);
int PhysicsShapePolygon_calculateMoment(lua_State* L);
int PhysicsShapePolygon_getPoints(lua_State* L);
int PhysicsShapeBox_getPoints(lua_State* L);
int PhysicsShapeEdgePolygon_create(lua_State* L);
int PhysicsShapeEdgePolygon_getPoints(lua_State* L);
int PhysicsShapeEdgeBox_getPoints(lua_State* L);
int PhysicsShapeEdgeChain_create(lua_State* L);
int PhysicsShapeEdgeChain_getPoints(lua_State* L);
}  // namespace gx::lua_physics

// The world's debug-draw constants and PHYSICS_INFINITY; returns 0.
int register_all_gx_physics_manual(lua_State* L);
