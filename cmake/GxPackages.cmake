# The packages an area may name in gx_add_area's DEPS, each found the first time an area
# names it: pkg-config where Debian ships a .pc file, a find module or a header otherwise.
# A package nobody names is never looked for, and never linked.
#
#   gx_package_target(<name> <out var>) sets <out var> to the target to link for <name>.

find_package(PkgConfig REQUIRED)

# name -> pkg-config module
set(GX_PKGCONFIG_MODULES
  avcodec=libavcodec
  avformat=libavformat
  avutil=libavutil
  crypto=libcrypto
  curl=libcurl
  egl=egl
  flatbuffers=flatbuffers
  fontconfig=fontconfig
  freetype=freetype2
  glesv2=glesv2
  jpeg=libjpeg
  luajit=luajit
  minizip=minizip
  openal=openal
  plist=libplist-2.0
  png=libpng
  rapidjson=RapidJSON
  sndfile=sndfile
  ssl=libssl
  swresample=libswresample
  swscale=libswscale
  tiff=libtiff-4
  tinyxml2=tinyxml2
  webp=libwebp
  websockets=libwebsockets
  x11=x11
  xext=xext
  xtst=xtst
  xxhash=libxxhash
  zlib=zlib)

function(gx_package_target name out)
  if(TARGET gx_package_${name})
    set(${out} gx_package_${name} PARENT_SCOPE)
    return()
  endif()
  set(module "")
  foreach(entry ${GX_PKGCONFIG_MODULES})
    if(entry MATCHES "^${name}=(.*)$")
      set(module "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  add_library(gx_package_${name} INTERFACE IMPORTED GLOBAL)
  if(module)
    pkg_check_modules(GX_PC_${name} REQUIRED IMPORTED_TARGET GLOBAL ${module})
    target_link_libraries(gx_package_${name} INTERFACE PkgConfig::GX_PC_${name})
  elseif(name STREQUAL "threads")
    find_package(Threads REQUIRED)
    target_link_libraries(gx_package_${name} INTERFACE Threads::Threads)
  elseif(name STREQUAL "tolua")
    # Debian's static tolua++ for Lua 5.1, linked against LuaJIT: never a second Lua.
    find_package(Toluapp REQUIRED)
    gx_package_target(luajit luajit)
    target_link_libraries(gx_package_${name} INTERFACE Toluapp::Toluapp ${luajit})
  elseif(name STREQUAL "chipmunk")
    find_package(Chipmunk REQUIRED)
    target_link_libraries(gx_package_${name} INTERFACE Chipmunk::Chipmunk)
  elseif(name STREQUAL "utf8cpp")
    find_package(utf8cpp REQUIRED)
    target_link_libraries(gx_package_${name} INTERFACE utf8cpp)
  elseif(name STREQUAL "uthash")
    # Header-only, no pkg-config file.
    find_path(GX_UTHASH_INCLUDE_DIR uthash.h REQUIRED)
    target_include_directories(gx_package_${name} INTERFACE "${GX_UTHASH_INCLUDE_DIR}")
  else()
    message(FATAL_ERROR "gx_package_target: no package \"${name}\" (see cmake/GxPackages.cmake)")
  endif()
  set(${out} gx_package_${name} PARENT_SCOPE)
endfunction()

# A package whose library the engine opens on first use (host/LoadedLibrary.h) rather than
# links: its headers and flags only, and GX_SONAME_<NAME> (the file to open, read from the
# library the build found) for the code that opens it.
#
#   gx_loaded_package_target(<name> <out var>)
function(gx_loaded_package_target name out)
  set(target gx_loaded_${name})
  if(NOT TARGET ${target})
    gx_package_target(${name} linked)  # finds it, and fails the configuration when it is missing
    get_target_property(libraries PkgConfig::GX_PC_${name} INTERFACE_LINK_LIBRARIES)
    get_target_property(includes PkgConfig::GX_PC_${name} INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(options PkgConfig::GX_PC_${name} INTERFACE_COMPILE_OPTIONS)
    list(GET libraries 0 library)
    execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${library}" OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
    if(failed OR NOT headers MATCHES "SONAME +([^ \n]+)")
      message(FATAL_ERROR "gx_loaded_package_target: no soname in ${library}")
    endif()
    string(TOUPPER "${name}" upper)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    if(includes)
      target_include_directories(${target} INTERFACE ${includes})
    endif()
    if(options)
      target_compile_options(${target} INTERFACE ${options})
    endif()
    target_compile_definitions(${target} INTERFACE "GX_SONAME_${upper}=\"${CMAKE_MATCH_1}\"")
    target_link_libraries(${target} INTERFACE ${CMAKE_DL_LIBS})
  endif()
  set(${out} ${target} PARENT_SCOPE)
endfunction()
