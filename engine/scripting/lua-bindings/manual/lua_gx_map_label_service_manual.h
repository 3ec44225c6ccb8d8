// Hand-written methods whose engine calls the generator cannot express: out-parameters, raw
// arrays, overloaded creators and singletons that are not reference counted. The binding
// tables register them (the `manual` rows of their classes).
//
//   cc.TMXLayer      getTileGIDAt(pos [, any])   GID and flags (the flags only when asked;
//                                                signed, so a horizontal flip is negative);
//                                                nothing for a cell outside the layer
//   cc.TMXLayer      setTiles(array)             the layer's whole tile array, exactly one
//                                                number per cell; returns the layer
//   cc.TMXTiledMap   getPropertiesForGID(gid)    the tile's properties; nil when it has none
//   cc.Label         createWithTTF(...)          (text, fontFile, size [, dims [, h [, v]]]) or
//                                                (ttfConfig, text [, h [, maxLineWidth]])
//   cc.UserDefault   getInstance()               the one user-defaults object
//   cc.FileUtils     getStringFromFile(name)     the file's text by its full path ("" unreadable)
//   cc.Application   isIOS64bit()                false: no build of this engine is one
#pragma once

#include <lua.hpp>

namespace gx::lua_manual {

int lua_gx_TMXLayer_getTileGIDAt(lua_State* L);
int lua_gx_TMXLayer_setTiles(lua_State* L);
int lua_gx_TMXTiledMap_getPropertiesForGID(lua_State* L);
int lua_gx_Label_createWithTTF00(lua_State* L);
int lua_gx_Label_createWithTTF01(lua_State* L);
int tolua_gx_UserDefault_getInstance(lua_State* L);
int tolua_gx_FileUtils_getStringFromFile(lua_State* L);
int lua_gx_Application_isIOS64bit(lua_State* L);

}  // namespace gx::lua_manual
