# The Lua libraries that ship inside gx: LuaSocket and lua-cjson from Debian's static archives
# (built for the Lua 5.1 interface, linked against LuaJIT only: never link liblua5.1), and
# LuaSocket's own Lua modules, embedded at build time from the files Debian installs, so the
# program carries the library whole.
#
# gx_lua_extensions(<target>) links the archives into <target> and adds the generated source
# that holds the embedded modules (kSocketLuaModules, read by luaopen_lua_extensions).
set(GX_LUASOCKET_LUA_DIR "/usr/share/lua/5.1" CACHE PATH "Where LuaSocket's Lua modules are installed")
# The modules in the order they are preloaded.
set(GX_LUASOCKET_MODULES ltn12 mime socket.ftp socket.headers socket.http socket.mbox socket.smtp socket.tp
    socket.url socket)

find_library(GX_LUASOCKET_LIBRARY NAMES liblua5.1-socket.a REQUIRED)
find_library(GX_LUAMIME_LIBRARY NAMES liblua5.1-mime.a REQUIRED)
find_library(GX_LUACJSON_LIBRARY NAMES liblua5.1-cjson.a REQUIRED)

function(gx_lua_extensions target)
  set(out "${CMAKE_BINARY_DIR}/generated/lua-extensions/socket_modules.cpp")
  set(files "")
  foreach(module ${GX_LUASOCKET_MODULES})
    string(REPLACE "." "/" relative "${module}")
    list(APPEND files "${GX_LUASOCKET_LUA_DIR}/${relative}.lua")
  endforeach()
  string(REPLACE ";" "," module_list "${GX_LUASOCKET_MODULES}")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${out}" "-DLUA_DIR=${GX_LUASOCKET_LUA_DIR}" "-DMODULES=${module_list}"
            -P "${CMAKE_SOURCE_DIR}/cmake/GxEmbedLua.cmake"
    DEPENDS ${files} "${CMAKE_SOURCE_DIR}/cmake/GxEmbedLua.cmake"
    COMMENT "Embedding LuaSocket's Lua modules"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  # The archives call the Lua interface, which LuaJIT (linked after them) provides.
  gx_package_target(luajit luajit)
  target_link_libraries(${target} PUBLIC "${GX_LUASOCKET_LIBRARY}" "${GX_LUAMIME_LIBRARY}" "${GX_LUACJSON_LIBRARY}"
    ${luajit})
endfunction()
