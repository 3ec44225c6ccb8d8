// The whole public engine, as a game or a test uses it: include this one header.
#pragma once

// base: objects, containers, values
#include "base/AutoreleasePool.h"
#include "base/Console.h"
#include "base/Data.h"
#include "base/Macros.h"
#include "base/Map.h"
#include "base/ObjectFactory.h"
#include "base/Ref.h"
#include "base/ScriptSupport.h"
#include "base/StringUtils.h"
#include "base/Types.h"
#include "base/Utils.h"
#include "base/Value.h"
#include "base/Vector.h"

// base: deprecated collections and boxed values
#include "base/Array.h"
#include "base/BoxedValues.h"
#include "base/DataVisitor.h"
#include "base/Dictionary.h"
#include "base/Set.h"
#include "base/String.h"

// math
#include "math/Frustum.h"
#include "math/Geometry.h"
#include "math/Mat4.h"
#include "math/MathBase.h"
#include "math/MathUtil.h"
#include "math/Quaternion.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

// files, search paths, compressed data, user defaults
#include "base/Base64.h"
#include "base/UserDefault.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"

// images, compressed texture formats, textures and the texture cache
#include "base/ByteReader.h"
#include "platform/Image.h"
#include "platform/TGAReader.h"
#include "platform/TextureDecoders.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

// renderer: configuration, programs, state cache, commands, renderer, atlas, GPU buffers
#include "base/Configuration.h"
#include "renderer/BatchCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/Primitive.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/RenderCommand.h"
#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"
#include "renderer/Shaders.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"
#include "renderer/VertexTypes.h"

// scheduler, events, background tasks, text input
#include "base/AsyncTaskPool.h"
#include "base/Event.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/IMEDispatcher.h"
#include "base/Scheduler.h"
#include "base/Touch.h"

// node tree, scenes, cameras, actions, director and view
#include "2d/Action.h"
#include "2d/ActionBlinkFadeTint.h"
#include "2d/ActionCatmullRom.h"
#include "2d/ActionEase.h"
#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/ActionManager.h"
#include "2d/ActionTransform.h"
#include "2d/Animate.h"
#include "2d/TweenFunction.h"
#include "2d/Camera.h"
#include "2d/Component.h"
#include "2d/Light.h"
#include "2d/Node.h"
#include "2d/ProtectedNode.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "math/TransformUtils.h"
#include "platform/GLView.h"

// device services, the application and the platform's view: screen density, system-font
// text, the application's life cycle, the GL view over the platform's drawing surface
#include "base/FontDefinition.h"
#include "platform/Application.h"
#include "platform/Device.h"
#include "platform/ios/GLViewImpl.h"

// sprites, sprite frames, batch nodes, animations, parallax
#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/AtlasNode.h"
#include "2d/ParallaxNode.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Protocols.h"
#include "base/ValueReader.h"

// layers, drawing, clipping, grids, render targets, streaks, progress timers
#include "2d/ClippingNode.h"
#include "2d/ClippingRectangleNode.h"
#include "2d/DrawNode.h"
#include "2d/DrawPrimitives.h"
#include "2d/Grabber.h"
#include "2d/Grid.h"
#include "2d/Layer.h"
#include "2d/MotionStreak.h"
#include "2d/NodeGrid.h"
#include "2d/ProgressTimer.h"
#include "2d/RenderTexture.h"

// particle systems, their batch node and the presets
#include "2d/ParticleBatchNode.h"
#include "2d/ParticleExamples.h"
#include "2d/ParticleSystem.h"
#include "2d/ParticleSystemQuad.h"

// tile maps: the TMX reader, both TMX renderers, the TGA-driven tile map
#include "2d/FastTMXLayer.h"
#include "2d/FastTMXTiledMap.h"
#include "2d/SAXParser.h"
#include "2d/TMXLayer.h"
#include "2d/TMXObjectGroup.h"
#include "2d/TMXTiledMap.h"
#include "2d/TMXXMLParser.h"
#include "2d/TileMapAtlas.h"

// Text: fonts, atlases and labels
#include "2d/Font.h"
#include "2d/FontAtlas.h"
#include "2d/FontAtlasCache.h"
#include "2d/FontCharMap.h"
#include "2d/FontFNT.h"
#include "2d/FontFreeType.h"
#include "2d/Label.h"
#include "2d/LabelAtlas.h"
#include "2d/LabelBMFont.h"
#include "2d/LabelTTF.h"
#include "2d/TextFieldTTF.h"

// the script host: the Lua engine and its stack, handlers, values and conversions
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaBridge.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaMathBindings.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/LuaValue.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

// scene transitions, menus and menu items
#include "2d/Menu.h"
#include "2d/MenuItem.h"
#include "2d/Transition.h"
