# Unity builds: a target's C++ sources compiled in groups, each group one translation unit that
# includes its members. Most of what a source of ours costs to compile is the headers it
# shares with its neighbours (the engine's, the standard library's, GoogleTest's, the binding
# templates), and the sanitizer builds are compiled cold by CI on two cores.
#
#   gx_unity_build(<target> BATCH <n> [TESTS])
#
# groups <target>'s sources, folder by folder, <n> to a group, once the directory's CMakeLists
# has added all of them. GX_UNITY_BUILD turns it on (the sanitizer builds' default). TESTS: the
# sources are GoogleTest files, whose fixtures sit in anonymous namespaces. GCC takes every
# member of a group for a header, and warns of a class with external linkage (a TEST_F case)
# that derives from a type of the member's anonymous namespace: a header included by several
# sources would give the class a different base in each, but a member is included once, by its
# group only. The warning is off for such groups; it stays on for the engine's, where such a
# type in a real header is a fault.
#
# CMake's own UNITY_BUILD is not used: its group files include their members by absolute path,
# so a clone in another folder misses the compiler cache on every group. Ours name them by a
# path relative to the group file, the same in every clone whose build folder sits at the same
# place in the tree (build/test, build/tsan).
#
# A source stays a unit of its own when it has SKIP_UNITY_BUILD_INCLUSION (say why beside
# it) or compile settings of its own (options, definitions, include folders), which would
# otherwise reach the whole group. Groups are split by folder, so a new file regroups its
# folder only; a changed file recompiles its group only.
if(GX_SANITIZE OR GX_TSAN)
  set(GX_UNITY_BUILD_DEFAULT ON)
else()
  set(GX_UNITY_BUILD_DEFAULT OFF)
endif()
option(GX_UNITY_BUILD "Compile the sources in groups (unity build)" ${GX_UNITY_BUILD_DEFAULT})
# One group size for every target. A size larger than any folder compiles each folder as one
# unit: since a group keeps its folder's order, what compiles so compiles in any grouping,
# which makes it the check for names that two sources of one folder both define.
set(GX_UNITY_BATCH "" CACHE STRING "Group size for every target (empty: each target's own)")

function(gx_unity_build target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "TESTS" "BATCH" "")
  if(NOT GX_UNITY_BUILD)
    return()
  endif()
  if(NOT arg_BATCH)
    message(FATAL_ERROR "gx_unity_build(${target}): BATCH <n> is required")
  endif()
  if(GX_UNITY_BATCH)
    set(arg_BATCH ${GX_UNITY_BATCH})
  endif()
  # Sources come in after the target is made (the generated bindings, the embedded modules):
  # the grouping waits for the end of the directory.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL gx_unity_group [[${target}]] ${arg_BATCH} ${arg_TESTS})")
endfunction()

# Whether <source> of <target> may join a group: a C++ source without settings of its own.
function(gx_unity_member target source out)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
    return()
  endif()
  foreach(property SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY COMPILE_OPTIONS COMPILE_DEFINITIONS
                   COMPILE_FLAGS INCLUDE_DIRECTORIES)
    get_source_file_property(value "${source}" TARGET_DIRECTORY ${target} ${property})
    if(value)
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

function(gx_unity_group target batch tests)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(group_dir "${binary_dir}/unity/${target}")
  set(kept "")
  set(folders "")
  foreach(source ${sources})
    if(source MATCHES "\\$<")  # a generator expression: left as it is
      list(APPEND kept "${source}")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    gx_unity_member(${target} "${path}" member)
    if(NOT member)
      list(APPEND kept "${source}")
      continue()
    endif()
    # The group files are named after the folder, so that a new folder renames no other group.
    get_filename_component(folder "${path}" DIRECTORY)
    string(FIND "${folder}/" "${CMAKE_BINARY_DIR}/" in_build)
    if(in_build EQUAL 0)
      file(RELATIVE_PATH folder "${CMAKE_BINARY_DIR}" "${folder}")
    else()
      file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${folder}")
    endif()
    string(MAKE_C_IDENTIFIER "top/${folder}" key)
    if(NOT key IN_LIST folders)
      list(APPEND folders ${key})
      set(members_${key} "")
    endif()
    list(APPEND members_${key} "${path}")
    # A generated member stays a source of the target, so that its generation runs before the
    # groups compile; it is compiled through its group only.
    string(FIND "${path}" "${CMAKE_BINARY_DIR}/" generated)
    if(generated EQUAL 0)
      set_source_files_properties("${path}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
      list(APPEND kept "${source}")
    endif()
  endforeach()
  foreach(key ${folders})
    set(index 0)
    list(SORT members_${key})
    list(LENGTH members_${key} count)
    if(count EQUAL 1)
      # A group of one is the source itself.
      list(GET members_${key} 0 only)
      string(FIND "${only}" "${CMAKE_BINARY_DIR}/" generated)
      if(NOT generated EQUAL 0)
        list(APPEND kept "${only}")
        continue()
      endif()
    endif()
    set(text "")
    set(in_group 0)
    foreach(member ${members_${key}})
      file(RELATIVE_PATH relative "${group_dir}" "${member}")
      string(APPEND text "#include \"${relative}\"\n")
      math(EXPR in_group "${in_group} + 1")
      if(in_group EQUAL batch)
        gx_unity_write_group("${group_dir}/${key}_${index}.cpp" "${text}" ${tests})
        list(APPEND kept "${group_dir}/${key}_${index}.cpp")
        math(EXPR index "${index} + 1")
        set(text "")
        set(in_group 0)
      endif()
    endforeach()
    if(in_group GREATER 0)
      gx_unity_write_group("${group_dir}/${key}_${index}.cpp" "${text}" ${tests})
      list(APPEND kept "${group_dir}/${key}_${index}.cpp")
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
endfunction()

# Written only when its text changes, so that configuring again recompiles nothing. <tests>: a
# group of GoogleTest files (see TESTS above).
function(gx_unity_write_group file text tests)
  file(CONFIGURE OUTPUT "${file}" CONTENT "// Generated: sources compiled as one unit.\n${text}" @ONLY)
  if(tests AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties("${file}" PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
endfunction()
