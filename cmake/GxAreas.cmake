# Engine areas: one object library per layer of the engine (cmake/GxLayers.cmake), gathered
# by the static library `gx`, which every executable links.
#
#   gx_add_area(<area> [LEAF] [DEPS <package>...] [PUBLIC_DEPS <package>...] [LOADED <package>...])
#
# makes `gx_<area>` from the .cpp and .c files that the layer map places in the layer of the
# same name (a folder's files alone, not its subfolders', less those placed elsewhere). DEPS are the packages the area's
# sources use (cmake/GxPackages.cmake) and the areas whose public packages it needs too;
# PUBLIC_DEPS those its headers show, which every user of `gx` then compiles against; LOADED
# those whose headers it compiles against but whose library it opens on first use
# (host/LoadedLibrary.h), so that linking `gx` maps none of it. A LEAF area compiles with its own include root only: the
# compiler itself refuses an include of the engine there.

# The include roots: engine/ for the engine's folders, and a root of the build folder that
# holds host/ alone (a link), so that neither the repository root nor app/ or tests/ leak
# into what `gx` exports.
set(GX_HOST_INCLUDE_ROOT "${CMAKE_BINARY_DIR}/include")
file(MAKE_DIRECTORY "${GX_HOST_INCLUDE_ROOT}")
file(CREATE_LINK "${CMAKE_SOURCE_DIR}/host" "${GX_HOST_INCLUDE_ROOT}/host" SYMBOLIC)

add_library(gx_host_includes INTERFACE)
target_include_directories(gx_host_includes INTERFACE "${GX_HOST_INCLUDE_ROOT}")
add_library(gx_engine_includes INTERFACE)
target_include_directories(gx_engine_includes INTERFACE "${CMAKE_SOURCE_DIR}/engine")
target_link_libraries(gx_engine_includes INTERFACE gx_host_includes)

function(gx_add_area area)
  cmake_parse_arguments(PARSE_ARGV 1 AREA "LEAF" "" "DEPS;PUBLIC_DEPS;LOADED")
  if(NOT area IN_LIST GX_LAYERS)
    message(FATAL_ERROR "gx_add_area: ${area} is no layer of cmake/GxLayers.cmake")
  endif()
  gx_layer_sources(${area} "${CMAKE_SOURCE_DIR}" sources)
  add_library(gx_${area} OBJECT ${sources})
  if(AREA_LEAF)
    target_link_libraries(gx_${area} PUBLIC gx_host_includes)
  else()
    target_link_libraries(gx_${area} PUBLIC gx_engine_includes)
  endif()
  foreach(scope PRIVATE PUBLIC)
    set(names ${AREA_DEPS})
    if(scope STREQUAL "PUBLIC")
      set(names ${AREA_PUBLIC_DEPS})
    endif()
    foreach(name ${names})
      if(TARGET gx_${name})
        set(dependency gx_${name})  # another area: its usage requirements, not its objects
      else()
        gx_package_target(${name} dependency)
      endif()
      target_link_libraries(gx_${area} ${scope} ${dependency})
    endforeach()
  endforeach()
  foreach(name ${AREA_LOADED})
    gx_loaded_package_target(${name} dependency)
    target_link_libraries(gx_${area} PRIVATE ${dependency})
  endforeach()
  gx_warnings(gx_${area})
  gx_unity_build(gx_${area} BATCH 8)
  # Linked directly, the area's objects go into the archive; users of `gx` see the area as
  # its usage requirements only.
  target_link_libraries(gx PUBLIC gx_${area})
  # For builds that instrument every engine source (the fuzz targets' coverage).
  set_property(GLOBAL APPEND PROPERTY GX_AREA_TARGETS gx_${area})
endfunction()
