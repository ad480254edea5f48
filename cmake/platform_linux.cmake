# Linux: FFTW for the transforms; the editor drawn with Cairo in an X11
# window; the command line and the tools that need libsndfile.

# (The Windows back end builds here too, for measuring it natively:
# -DOLVENNA_FFT_BACKEND=eigen.)
set(OLVENNA_FFT_BACKEND fftw CACHE STRING "FFT back end: fftw or eigen")
include(${CMAKE_SOURCE_DIR}/cmake/fft_${OLVENNA_FFT_BACKEND}.cmake)

pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# The editor. Cairo draws and decodes the PNG images, FreeType (through
# Cairo) renders text (graphics/cairo/); the window is X11's (graphics/x11/). The images and the one font are built into the module
# as byte arrays, so the bundle works when copied alone.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft freetype2)
set(OLVENNA_FONT_FILE /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH "Font built into the editor")
file(GLOB OLVENNA_IMAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/img/*.png)
set(OLVENNA_EMBEDDED ${CMAKE_BINARY_DIR}/generated/embedded_files.cpp)
list(JOIN OLVENNA_IMAGES "|" embeddedImages)
add_custom_command(OUTPUT ${OLVENNA_EMBEDDED}
  COMMAND ${CMAKE_COMMAND} -DOUT=${OLVENNA_EMBEDDED} "-DFILES=${OLVENNA_FONT_FILE}|${embeddedImages}"
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
  DEPENDS ${OLVENNA_IMAGES} ${OLVENNA_FONT_FILE} ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
  COMMENT "Embedding the editor's images and font" VERBATIM)
# The editor's window in a Linux host: an X11 child of the host's window.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
olvenna_layer(olvenna_graphics graphics PkgConfig::CAIRO PkgConfig::X11)
file(GLOB graphics_platform_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/graphics/cairo/*.cpp
                                                   ${CMAKE_SOURCE_DIR}/graphics/x11/*.cpp)
target_sources(olvenna_graphics PRIVATE ${graphics_platform_srcs} ${OLVENNA_EMBEDDED})
olvenna_layer(olvenna_editor editor olvenna_graphics olvenna_plugin)
# The program that redraws those images (`make artwork`), not built by default.
add_subdirectory(resources/img)

add_subdirectory(tools)
add_subdirectory(tools/soak)
