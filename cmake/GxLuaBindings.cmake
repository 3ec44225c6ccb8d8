# Generates the Lua bindings from the binding tables at build time, into the build folder.
#
# gx_lua_bindings(<target> <tables dir> [OUTPUT_DIR <dir>] [CONTEXT <tables dir>]) adds to <target>:
#   - one source per table file (<stem>.toml -> lua_gx_<stem>.cpp), regenerated when that table
#     or the generator changes, so editing one table recompiles only what it emits;
#   - the module functions (register_all_gx and its kin), regenerated from all tables but
#     rewritten only when their text changes (a table edit that adds no class leaves them);
#   - a Lua manifest of every generated entry for the script tests (not compiled);
#   - the fragments lua-libraries/<stem>.inc, the registrations of the library functions that
#     the source <stem>.cpp defines and includes them at its end.
# A new table file is picked up at the next configure, which the glob triggers by itself.
find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter)
# Test peers and fixture makers run under the interpreter itself, not through whatever launcher
# the PATH finds first: a version manager's shim starts tens of processes for every peer.
execute_process(COMMAND "${Python3_EXECUTABLE}" -c "import sys; print(sys.executable)"
                OUTPUT_VARIABLE GX_PYTHON3 OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE found)
if(NOT found EQUAL 0 OR NOT EXISTS "${GX_PYTHON3}")
  set(GX_PYTHON3 "${Python3_EXECUTABLE}")
endif()

set(GX_BINDGEN "${CMAKE_SOURCE_DIR}/tools/bindgen/bindgen.py")
set(GX_LUA_BINDINGS_DIR "${CMAKE_BINARY_DIR}/generated/lua-bindings")
set(GX_LUA_BINDINGS_MANIFEST "${GX_LUA_BINDINGS_DIR}/bindings_manifest.lua")

function(gx_lua_bindings target tables_dir)
  # OUTPUT_DIR: where the sources and the manifest go (the engine's folder by default);
  # CONTEXT: a folder of tables whose classes these tables name (parents, arguments) but
  # whose bindings are generated elsewhere (a test module over the engine's classes).
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "OUTPUT_DIR;CONTEXT" "")
  set(out_dir "${GX_LUA_BINDINGS_DIR}")
  if(arg_OUTPUT_DIR)
    set(out_dir "${arg_OUTPUT_DIR}")
  endif()
  set(context "")
  if(arg_CONTEXT)
    file(GLOB context_tables CONFIGURE_DEPENDS "${arg_CONTEXT}/*.toml")
    set(context --with ${context_tables})
  endif()
  file(GLOB tables CONFIGURE_DEPENDS "${tables_dir}/*.toml")
  set(sources "")
  foreach(table ${tables})
    get_filename_component(stem "${table}" NAME_WE)
    set(out "${out_dir}/lua_gx_${stem}.cpp")
    add_custom_command(
      OUTPUT "${out}"
      COMMAND Python3::Interpreter "${GX_BINDGEN}" table "${table}" "${out}"
      DEPENDS "${table}" "${GX_BINDGEN}"
      COMMENT "Generating Lua bindings from ${stem}.toml"
      VERBATIM)
    list(APPEND sources "${out}")
  endforeach()
  # The fragments that the sources defining library functions include at their end (their
  # registration arrays); which sources those are, the tables holding libraries say, so they
  # are read here, and an edit of one of those tables configures again.
  set(library_tables "")
  foreach(table ${tables})
    file(STRINGS "${table}" library_marks REGEX "^\\[\\[library\\]\\]")
    if(library_marks)
      list(APPEND library_tables "${table}")
    endif()
  endforeach()
  set(library_lines "")
  if(library_tables)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${library_tables})
    execute_process(
      COMMAND "${Python3_EXECUTABLE}" "${GX_BINDGEN}" library-sources ${library_tables}
      OUTPUT_VARIABLE library_lines
      RESULT_VARIABLE library_result
      ERROR_VARIABLE library_error)
    if(NOT library_result EQUAL 0)
      message(FATAL_ERROR "${library_error}")
    endif()
  endif()
  string(REPLACE "\n" ";" library_sources "${library_lines}")
  set(fragments "")
  foreach(source ${library_sources})
    get_filename_component(stem "${source}" NAME_WE)
    set(out "${out_dir}/lua-libraries/${stem}.inc")
    add_custom_command(
      OUTPUT "${out}"
      COMMAND Python3::Interpreter "${GX_BINDGEN}" library "${source}" "${out}" ${tables}
      DEPENDS ${tables} "${GX_BINDGEN}"
      COMMENT "Generating the Lua library registrations of ${stem}"
      VERBATIM)
    list(APPEND fragments "${out}")
  endforeach()
  if(fragments)
    # Built before the script host and the bindings, whose sources include them.
    add_custom_target(${target}_libraries DEPENDS ${fragments})
    foreach(consumer gx_lua gx_lua_bindings)
      add_dependencies(${consumer} ${target}_libraries)
      target_include_directories(${consumer} PRIVATE "${out_dir}")
    endforeach()
  endif()
  set(registry "${out_dir}/lua_gx_registry.cpp")
  set(manifest "${out_dir}/bindings_manifest.lua")
  # The enumerations' declared values, which every source includes.
  set(enums "${out_dir}/lua_gx_enums.h")
  add_custom_command(
    OUTPUT "${registry}" "${manifest}" "${enums}"
    COMMAND Python3::Interpreter "${GX_BINDGEN}" registry "${registry}" "${manifest}" ${tables} ${context}
    DEPENDS ${tables} ${context_tables} "${GX_BINDGEN}"
    COMMENT "Generating the Lua binding modules of ${tables_dir}"
    VERBATIM)
  target_sources(${target} PRIVATE ${sources} "${registry}" "${enums}")
endfunction()
