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
