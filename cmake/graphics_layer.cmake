# The drawing layer's platform parts: the platform's file names its drawing,
# window and system folders and libraries and the files the module carries
# inside it.
#   olvenna_graphics_layer(FOLDERS cairo x11 linux LIBS ... EMBED file|file...)
# Embedded files become byte arrays (cmake/embed_files.cmake, found by name
# through graphics/embedded_files.h), so the bundle works when copied alone.

set(OLVENNA_FONT_FILE /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH "Font built into the editor")

function(olvenna_graphics_layer)
  cmake_parse_arguments(ARG "" "" "FOLDERS;LIBS;EMBED" ${ARGN})
  set(embedded ${CMAKE_BINARY_DIR}/generated/embedded_files.cpp)
  list(JOIN ARG_EMBED "|" files)
  add_custom_command(OUTPUT ${embedded}
    COMMAND ${CMAKE_COMMAND} -DOUT=${embedded} "-DFILES=${files}" -P ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
    DEPENDS ${ARG_EMBED} ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
    COMMENT "Embedding the editor's files" VERBATIM)
  target_link_libraries(olvenna_graphics PUBLIC ${ARG_LIBS})
  set(platform_srcs "")
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/graphics/${folder}/*.cpp)
    list(APPEND platform_srcs ${srcs})
  endforeach()
  target_sources(olvenna_graphics PRIVATE ${platform_srcs} ${embedded})
endfunction()
