# Finds Debian's static tolua++ for Lua 5.1 (libtolua++5.1-dev ships no pkg-config file).
# It is linked against LuaJIT by the gx target; no second Lua is ever linked.
find_path(TOLUAPP_INCLUDE_DIR tolua++.h)
find_library(TOLUAPP_LIBRARY NAMES libtolua++5.1.a tolua++5.1 PATHS /usr/lib)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Toluapp DEFAULT_MSG TOLUAPP_LIBRARY TOLUAPP_INCLUDE_DIR)
if(Toluapp_FOUND AND NOT TARGET Toluapp::Toluapp)
  add_library(Toluapp::Toluapp STATIC IMPORTED)
  set_target_properties(Toluapp::Toluapp PROPERTIES
    IMPORTED_LOCATION "${TOLUAPP_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${TOLUAPP_INCLUDE_DIR}")
endif()
