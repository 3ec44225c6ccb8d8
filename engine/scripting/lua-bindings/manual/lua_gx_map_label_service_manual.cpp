#include "scripting/lua-bindings/manual/lua_gx_map_label_service_manual.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "2d/Label.h"
#include "2d/TMXLayer.h"
#include "2d/TMXTiledMap.h"
#include "base/String.h"
#include "base/UserDefault.h"
#include "platform/FileUtils.h"
#include "scripting/lua-bindings/manual/LuaGLArguments.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "math/NumberCasts.h"

namespace gx::lua_manual {

namespace {

size_t cellCount(const TMXLayer* layer) {
  const Size& size = layer->getLayerSize();
  return static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
}

bool insideLayer(const TMXLayer* layer, const Vec2& position) {
  const Size& size = layer->getLayerSize();
  return position.x >= 0 && position.x < size.width && position.y >= 0 && position.y < size.height;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tile maps
// ---------------------------------------------------------------------------------------------

// The second argument only asks for the flags; its value is never read.
int lua_gx_TMXLayer_getTileGIDAt(lua_State* L) {
  static const char* const kName = "cc.TMXLayer:getTileGIDAt";
  const int argc = requireArgumentCount(L, kWrongCountBlank, kName, {1, 2}, 1);
  TMXLayer* layer = self<TMXLayer>(L, "cc.TMXLayer", kName);
  Vec2 position;
  int ignored = 0;
  if (!luaval_to_vec2(L, 2, &position, kName) || (argc == 2 && !luaval_to_int32(L, 3, &ignored, kName))) {
    return 0;
  }
  if (!insideLayer(layer, position)) return 0;
  TMXTileFlags flags = static_cast<TMXTileFlags>(0);
  const uint32_t gid = layer->getTileGIDAt(position, argc == 2 ? &flags : nullptr);
  lua_pushnumber(L, gid);
  lua_pushnumber(L, static_cast<int32_t>(flags));
  return 2;
}

// One number per cell of the layer, no more and no fewer: the layer reads its cells by index.
int lua_gx_TMXLayer_setTiles(lua_State* L) {
  static const char* const kName = "cc.TMXLayer:setTiles";
  requireArgumentCount(L, kWrongCountBlank, kName, {1}, 1);
  TMXLayer* layer = self<TMXLayer>(L, "cc.TMXLayer", kName);
  const size_t length = lua_istable(L, 2) ? lua_objlen(L, 2) : 0;
  if (length == 0) luaL_error(L, "Table's len equal 0");
  const size_t cells = cellCount(layer);
  if (length != cells) {
    luaL_error(L, "%s: %d tiles for a layer of %d cells", kName, static_cast<int>(length),
               static_cast<int>(cells));
  }
  auto* tiles = static_cast<uint32_t*>(std::malloc(length * sizeof(uint32_t)));
  if (tiles == nullptr) luaL_error(L, "%s: no memory for %d tiles", kName, static_cast<int>(length));
  for (size_t i = 0; i < length; ++i) {
    lua_rawgeti(L, 2, static_cast<int>(i + 1));
    tiles[i] = lua_isnumber(L, -1) ? lua_gl::saturate<uint32_t>(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
  }
  layer->setTiles(tiles);  // the layer owns the array from here and frees the one it held
  lua_settop(L, 1);
  return 1;
}

// A GID without properties gives nil rather than nothing, so a caller never mistakes its own
// argument for the result.
int lua_gx_TMXTiledMap_getPropertiesForGID(lua_State* L) {
  static const char* const kName = "cc.TMXTiledMap:getPropertiesForGID";
  requireArgumentCount(L, kWrongCountBlank, kName, {1}, 1);
  TMXTiledMap* map = self<TMXTiledMap>(L, "cc.TMXTiledMap", kName);
  int gid = 0;
  if (!luaval_to_int32(L, 2, &gid, kName)) return 0;
  const Value properties = map->getPropertiesForGID(gid);
  if (properties.isNull()) {
    lua_pushnil(L);
  } else {
    ccvalue_to_luaval(L, properties);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Labels
// ---------------------------------------------------------------------------------------------

namespace {

int isTable(lua_State* L, int index) {
  return lua_istable(L, index);
}

// Whether argument `index` is absent or passes `check`.
bool absentOr(lua_State* L, int index, int (*check)(lua_State*, int)) {
  return lua_isnone(L, index) || check(L, index) != 0;
}

// Given 3 to 6 arguments: whether they are (class, text, fontFile, size [, dimensions [, h
// [, v]]]); any other call is not this form.
bool isPositionalTTF(lua_State* L) {
  tolua_Error err;
  return tolua_isusertable(L, 1, "cc.Label", 0, &err) && lua_isstring(L, 2) && lua_isstring(L, 3) &&
         lua_isnumber(L, 4) && absentOr(L, 5, isTable) && absentOr(L, 6, lua_isnumber) &&
         absentOr(L, 7, lua_isnumber);
}

template <class Alignment>
Alignment alignmentArgument(lua_State* L, int index, Alignment absent) {
  return lua_isnone(L, index) ? absent : static_cast<Alignment>(gx::saturatingCast<int>(lua_tonumber(L, index)));
}

void pushLabel(lua_State* L, Label* label) {
  object_to_luaval<Label>(L, "cc.Label", label);
}

}  // namespace

// The configuration form: (class, ttfConfig, text [, alignment [, maxLineWidth]]), centred
// unless told otherwise.
int lua_gx_Label_createWithTTF00(lua_State* L) {
  static const char* const kName = "cc.Label:createWithTTF";
  return bind<void>(L, manualEntry(kName, 2, lua::CountEnding::LineFeedBlank),
                    [&](Arg configuration, Arg string, Span<0, 2>) {
                      TTFConfig config;
                      std::string text;
                      if (!luaval_to_ttfconfig(L, configuration.index, &config, kName) ||
                          !luaval_to_std_string(L, string.index, &text, kName)) {
                        return Pushed{0};
                      }
                      const auto alignment = alignmentArgument(L, 4, TextHAlignment::CENTER);
                      const int maxLineWidth = lua_isnone(L, 5) ? 0 : gx::saturatingCast<int>(lua_tonumber(L, 5));
                      pushLabel(L, Label::createWithTTF(config, text, alignment, maxLineWidth));
                      return Pushed{1};
                    });
}

// The positional form, aligned left and top unless told otherwise; a call of another shape
// goes to the configuration form.
int lua_gx_Label_createWithTTF01(lua_State* L) {
  auto configurationForm = [&] { return Pushed{lua_gx_Label_createWithTTF00(L)}; };
  // Counts the positional form cannot take are the configuration form's, or its count error.
  return bind<void>(
      L, manualEntry("cc.Label:createWithTTF", 2, lua::CountEnding::LineFeedBlank),
      [&](Arg, Arg) { return configurationForm(); },
      [&](Arg, Arg, Arg, Span<0, 3>) {
        if (!isPositionalTTF(L)) return configurationForm();
        Size dimensions = Size::ZERO;
        if (lua_istable(L, 5)) luaval_to_size(L, 5, &dimensions, "cc.Label:createWithTTF");
        const std::string text = lua_tostring(L, 2);
        const std::string fontFile = lua_tostring(L, 3);
        const auto fontSize = static_cast<float>(lua_tonumber(L, 4));
        pushLabel(L, Label::createWithTTF(text, fontFile, fontSize, dimensions,
                                          alignmentArgument(L, 6, TextHAlignment::LEFT),
                                          alignmentArgument(L, 7, TextVAlignment::TOP)));
        return Pushed{1};
      });
}

// ---------------------------------------------------------------------------------------------
// Services
// ---------------------------------------------------------------------------------------------

// Plain userdata: the user-defaults object is not reference counted.
int tolua_gx_UserDefault_getInstance(lua_State* L) {
  requireArgumentCount(L, kWrongCount, "cc.UserDefault:getInstance", {0}, 0);
  tolua_pushusertype(L, UserDefault::getInstance(), "cc.UserDefault");
  return 1;
}

// The name is resolved through the search paths first; a name that is no text is reported
// as a wrong count, as it always was.
int tolua_gx_FileUtils_getStringFromFile(lua_State* L) {
  static const char* const kName = "cc.FileUtils:getStringFromFile";
  return bind<void>(L, manualEntry(kName, 1, kWrongCount), [&](Arg file) {
    std::string name;
    if (!luaval_to_std_string(L, file.index, &name, kName)) raiseWrongCount(L, kWrongCount, kName, 1, 1);
    FileUtils* files = FileUtils::getInstance();
    __String* text = __String::createWithContentsOfFile(files->fullPathForFilename(name));
    lua_pushstring(L, text != nullptr ? text->getCString() : "");
    return Pushed{1};
  });
}

int lua_gx_Application_isIOS64bit(lua_State* L) {
  requireArgumentCount(L, kWrongCountBlank, "cc.Application:isIOS64bit", {0}, 0);
  lua_pushboolean(L, 0);
  return 1;
}

}  // namespace gx::lua_manual
