# Finds Debian's Chipmunk 7 (libchipmunk-dev ships no pkg-config file).
find_path(CHIPMUNK_INCLUDE_DIR chipmunk/chipmunk.h)
find_library(CHIPMUNK_LIBRARY NAMES chipmunk)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Chipmunk DEFAULT_MSG CHIPMUNK_LIBRARY CHIPMUNK_INCLUDE_DIR)
if(Chipmunk_FOUND AND NOT TARGET Chipmunk::Chipmunk)
  add_library(Chipmunk::Chipmunk UNKNOWN IMPORTED)
  set_target_properties(Chipmunk::Chipmunk PROPERTIES
    IMPORTED_LOCATION "${CHIPMUNK_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${CHIPMUNK_INCLUDE_DIR}")
endif()
