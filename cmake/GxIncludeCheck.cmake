# The layering of the tree, checked on every build: a file may include headers of its own
# layer and of the layers below it, never of one above. The layers, bottom up:
#
#   0 host/                      the platform layer: nothing of the engine
#   1 engine/math/               nothing but math
#   2 engine/base/
#   3 engine/platform/ (with platform/ios/)
#   4 engine/renderer/
#   5 engine/2d/
#   6 the other engine areas (ui, extensions, network, audio, physics, editor-support)
#   7 engine/scripting/ (the script host, which registers the bindings when it opens, and the
#     bindings over the whole engine) and engine/gx.h, which see everything
#   8 app/
#
# The few files that reach up are listed in GX_INCLUDE_EXCEPTIONS with the reason: the
# director and the console live in base/ but drive the whole engine.
#
# Run as a script: cmake -DROOT=<source dir> [-DSTAMP=<file>] -P GxIncludeCheck.cmake
# It prints every offending include and fails when there is one.

# <file, relative to the root>  <the folder it may include although it lies above>
set(GX_INCLUDE_EXCEPTIONS
  # The director owns the scene, the renderer, the texture cache and the GL view.
  "engine/base/Director.cpp|*"
  "engine/base/Director.h|2d"
  # The console's commands inspect and steer the scene, the files, the textures, the view.
  "engine/base/Console.cpp|*"
  # Screen capture and child search are engine utilities over the node tree and the renderer.
  "engine/base/Utils.cpp|*"
  # The deprecated collections and user defaults read their files through the file utilities.
  "engine/base/Array.cpp|platform"
  "engine/base/String.cpp|platform"
  "engine/base/UserDefault.cpp|platform"
  # A decoded image names its pixel format by the texture's enumeration.
  "engine/platform/Image.h|renderer")

# The layer of a file or include path (relative), or "" for what is not ours.
function(gx_layer_of path out)
  set(layer "")
  if(path MATCHES "^host/")
    set(layer 0)
  elseif(path MATCHES "^(engine/)?math/")
    set(layer 1)
  elseif(path MATCHES "^(engine/)?base/")
    set(layer 2)
  elseif(path MATCHES "^(engine/)?platform/")
    set(layer 3)
  elseif(path MATCHES "^(engine/)?renderer/")
    set(layer 4)
  elseif(path MATCHES "^(engine/)?2d/")
    set(layer 5)
  elseif(path MATCHES "^(engine/)?scripting/" OR path MATCHES "^engine/[^/]+$" OR path STREQUAL "gx.h")
    set(layer 7)
  elseif(path MATCHES "^(engine/)?(ui|extensions|network|audio|physics|editor-support)/")
    set(layer 6)
  elseif(path MATCHES "^app/" OR path MATCHES "^(shell|ios)/")
    set(layer 8)
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

function(gx_area_of path out)
  string(REGEX REPLACE "^engine/" "" path "${path}")
  string(REGEX MATCH "^[^/]+" area "${path}")
  set(${out} "${area}" PARENT_SCOPE)
endfunction()

# Whether the file may include the path although it lies above.
function(gx_is_exception file included out)
  gx_area_of("${included}" area)
  set(allowed FALSE)
  foreach(entry ${GX_INCLUDE_EXCEPTIONS})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 exceptionFile)
    list(GET parts 1 exceptionArea)
    if(file STREQUAL exceptionFile AND (exceptionArea STREQUAL "*" OR exceptionArea STREQUAL area))
      set(allowed TRUE)
    endif()
  endforeach()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

if(NOT ROOT)
  message(FATAL_ERROR "GxIncludeCheck: pass -DROOT=<source dir>")
endif()

file(GLOB_RECURSE files RELATIVE "${ROOT}"
  "${ROOT}/host/*.h" "${ROOT}/host/*.cpp" "${ROOT}/host/*.c"
  "${ROOT}/engine/*.h" "${ROOT}/engine/*.cpp" "${ROOT}/engine/*.c"
  "${ROOT}/app/*.h" "${ROOT}/app/*.cpp")

set(problems "")
foreach(file ${files})
  gx_layer_of("${file}" fileLayer)
  if(fileLayer STREQUAL "")
    continue()
  endif()
  gx_area_of("${file}" fileArea)
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
    gx_layer_of("${included}" includedLayer)
    if(includedLayer STREQUAL "")
      continue()  # a header of the same folder, or of a dependency
    endif()
    gx_area_of("${included}" includedArea)
    set(wrong FALSE)
    if(includedLayer GREATER fileLayer)
      set(wrong TRUE)
    elseif(fileArea STREQUAL "math" AND NOT includedArea STREQUAL "math")
      set(wrong TRUE)
    endif()
    if(wrong)
      gx_is_exception("${file}" "${included}" allowed)
      if(NOT allowed)
        string(APPEND problems "  ${file} includes \"${included}\"\n")
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes that reach up a layer (see cmake/GxIncludeCheck.cmake):\n${problems}")
endif()
if(STAMP)
  file(WRITE "${STAMP}" "")
endif()
