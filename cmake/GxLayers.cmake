# The layers of the tree, bottom up. A file may include what lies in its own layer or in a
# layer listed before it, never in one listed after it; a sealed layer includes only itself.
# The build's areas are these layers (cmake/GxAreas.cmake), and the include check reads the
# same map (cmake/GxIncludeCheck.cmake), so what compiles together and what may be seen agree.
#
# A layer holds folders (ending in "/": the files directly in them, not in their subfolders)
# and single files; a file named by a layer belongs to it rather than to its folder's layer.
# That is how one folder serves two layers where the engine's layout keeps files together
# that sit at different heights:
# - base/ is the core every layer uses (references, values, events, the scheduler, the
#   director's and the console's interfaces);
# - the director and the console drive the whole engine (the scene, the renderer, the
#   caches, the view): their sources form the top engine layer, above 2d and the areas built
#   on it.
# HTTP and the simple audio engine need only the core and the platform; physics, the widgets
# and the skeletons are nodes, so they sit on 2d; the extension controls build on the widgets'
# nine-slice sprite; the single-package updater is a node, above 2d, though it sits in the
# network folder with the other hot updater; the editor's node files (studio) build widgets
# and their layout; the CCB reader's loaders make sprites, labels, particles, nine-slice
# sprites and controls, and its timelines play sounds.
# The web view's browser module sits just above host/, whose interface it implements.
# The script host sits below the bindings, which give it its module list; the shell sits
# below the iOS-shaped entry, which gives the shell its native functions; the native classes
# of the shell's test builds sit between them, for the entry of those builds to register.

set(GX_LAYERS host webview math base platform network audio renderer 2d physics ui skel extensions
  hot_update studio ccb director
  lua lua_bindings engine shell probes ios)
set(GX_SEALED_LAYERS host math)

set(GX_LAYER_host host/)
# The web view's browser engine: a module of its own over host/'s interface, never in libgx.
set(GX_LAYER_webview host/WebViewGtk.cpp)
set(GX_LAYER_math engine/math/)
set(GX_LAYER_base engine/base/)
set(GX_LAYER_platform engine/platform/ engine/platform/ios/)
set(GX_LAYER_network engine/network/)
set(GX_LAYER_audio engine/audio/ engine/audio/ios/)
set(GX_LAYER_renderer engine/renderer/)
set(GX_LAYER_2d engine/2d/)
set(GX_LAYER_physics engine/physics/)
set(GX_LAYER_ui engine/ui/ engine/ui/ios/)
set(GX_LAYER_skel engine/editor-support/skel/)
set(GX_LAYER_extensions engine/extensions/)
set(GX_LAYER_hot_update engine/network/AssetsManager.h engine/network/AssetsManager.cpp)
set(GX_LAYER_studio engine/editor-support/studio/ engine/editor-support/studio/loader/
  engine/editor-support/studio/widget-readers/
  engine/editor-support/studio/timeline/ engine/editor-support/studio/armature/
  engine/editor-support/studio/components/)
set(GX_LAYER_ccb engine/editor-support/ccb/)
set(GX_LAYER_director engine/base/Director.cpp engine/base/Console.cpp engine/base/ConsoleDirectorCommands.cpp)
set(GX_LAYER_lua engine/scripting/lua/)
set(GX_LAYER_lua_bindings engine/scripting/lua-bindings/ engine/scripting/lua-bindings/manual/)
set(GX_LAYER_engine engine/gx.h)
set(GX_LAYER_shell app/shell/)
set(GX_LAYER_ios app/ios/)
# Native classes of the shell's test builds only (gx-app-probes, tests/CMakeLists.txt).
set(GX_LAYER_probes app/test/)

# Indexes the map: GX_PLACE_<folder or file> is the layer, GX_RANK_<layer> its height.
macro(gx_index_layers)
  set(_gx_rank 0)
  foreach(_gx_layer ${GX_LAYERS})
    set(GX_RANK_${_gx_layer} ${_gx_rank})
    math(EXPR _gx_rank "${_gx_rank} + 1")
    foreach(_gx_entry ${GX_LAYER_${_gx_layer}})
      if(DEFINED GX_PLACE_${_gx_entry})
        message(FATAL_ERROR "GxLayers: ${_gx_entry} is in two layers (${GX_PLACE_${_gx_entry}}, ${_gx_layer})")
      endif()
      set(GX_PLACE_${_gx_entry} ${_gx_layer})
    endforeach()
  endforeach()
endmacro()
gx_index_layers()

# The layer of a path relative to the root (a file that need not exist), or "".
function(gx_layer_of path out)
  set(layer "")
  if(DEFINED GX_PLACE_${path})
    set(layer ${GX_PLACE_${path}})
  else()
    get_filename_component(folder "${path}" DIRECTORY)
    if(DEFINED GX_PLACE_${folder}/)
      set(layer ${GX_PLACE_${folder}/})
    endif()
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# Whether a file of layer `from` may include one of layer `to`.
function(gx_layer_may_include from to out)
  set(allowed TRUE)
  if(from STREQUAL "" OR to STREQUAL "")
    # A file the map does not place is reported as such.
  elseif(from IN_LIST GX_SEALED_LAYERS AND NOT to STREQUAL from)
    set(allowed FALSE)
  elseif(GX_RANK_${to} GREATER GX_RANK_${from})
    set(allowed FALSE)
  endif()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# The C and C++ sources of a layer under `root`, absolute.
function(gx_layer_sources layer root out)
  set(sources "")
  foreach(entry ${GX_LAYER_${layer}})
    if(entry MATCHES "/$")
      file(GLOB found CONFIGURE_DEPENDS "${root}/${entry}*.cpp" "${root}/${entry}*.c")
      foreach(source ${found})
        file(RELATIVE_PATH relative "${root}" "${source}")
        gx_layer_of("${relative}" owner)
        if(owner STREQUAL layer)
          list(APPEND sources "${source}")
        endif()
      endforeach()
    elseif(entry MATCHES "\\.(cpp|c)$")
      list(APPEND sources "${root}/${entry}")
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
