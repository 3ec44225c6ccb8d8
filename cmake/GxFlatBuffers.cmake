# FlatBuffers schemas of ours, compiled by Debian's flatc at build time into the build folder
# (never into the tree).
#
#   gx_flatbuffers_schema(<target> <schema.fbs>)
#
# generates <name>_generated.h under <build>/generated/flatbuffers/ and makes it a public
# include of the target, which is built after the header.

find_program(GX_FLATC flatc REQUIRED)

function(gx_flatbuffers_schema target schema)
  set(outputDir "${CMAKE_BINARY_DIR}/generated/flatbuffers")
  get_filename_component(name "${schema}" NAME_WE)
  set(header "${outputDir}/${name}_generated.h")
  add_custom_command(
    OUTPUT "${header}"
    COMMAND "${GX_FLATC}" --cpp --no-warnings --scoped-enums -o "${outputDir}" "${schema}"
    DEPENDS "${schema}"
    COMMENT "Compiling the FlatBuffers schema ${name}.fbs"
    VERBATIM)
  target_sources(${target} PRIVATE "${header}")
  target_include_directories(${target} PUBLIC "${outputDir}")
endfunction()
