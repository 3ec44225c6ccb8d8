# Generates the Lua bindings from the binding tables at build time, into the build folder.
#
# gx_lua_bindings(<target> <tables dir>) adds to <target>:
#   - one source per table file (<stem>.toml -> lua_gx_<stem>.cpp), regenerated when that table
#     or the generator changes, so editing one table recompiles only what it emits;
#   - the module functions (register_all_gx and its kin), regenerated from all tables but
#     rewritten only when their text changes (a table edit that adds no class leaves them);
#   - a Lua manifest of every generated entry for the script tests (not compiled).
# A new table file is picked up at the next configure, which the glob triggers by itself.
find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter)

set(GX_BINDGEN "${CMAKE_SOURCE_DIR}/tools/bindgen/bindgen.py")
set(GX_LUA_BINDINGS_DIR "${CMAKE_BINARY_DIR}/generated/lua-bindings")
set(GX_LUA_BINDINGS_MANIFEST "${GX_LUA_BINDINGS_DIR}/bindings_manifest.lua")

function(gx_lua_bindings target tables_dir)
  file(GLOB tables CONFIGURE_DEPENDS "${tables_dir}/*.toml")
  set(sources "")
  foreach(table ${tables})
    get_filename_component(stem "${table}" NAME_WE)
    set(out "${GX_LUA_BINDINGS_DIR}/lua_gx_${stem}.cpp")
    add_custom_command(
      OUTPUT "${out}"
      COMMAND Python3::Interpreter "${GX_BINDGEN}" table "${table}" "${out}"
      DEPENDS "${table}" "${GX_BINDGEN}"
      COMMENT "Generating Lua bindings from ${stem}.toml"
      VERBATIM)
    list(APPEND sources "${out}")
  endforeach()
  set(registry "${GX_LUA_BINDINGS_DIR}/lua_gx_registry.cpp")
  add_custom_command(
    OUTPUT "${registry}" "${GX_LUA_BINDINGS_MANIFEST}"
    COMMAND Python3::Interpreter "${GX_BINDGEN}" registry "${registry}" "${GX_LUA_BINDINGS_MANIFEST}" ${tables}
    DEPENDS ${tables} "${GX_BINDGEN}"
    COMMENT "Generating the Lua binding modules"
    VERBATIM)
  target_sources(${target} PRIVATE ${sources} "${registry}")
endfunction()
