# Windows (cross-built with mingw-w64, cmake/toolchain-mingw-w64.cmake):
# FFTW for the transforms, as on Linux (built for Windows by
# scripts/build-fftw); the editor drawn with GDI+ in a Win32 window.

# mingw-w64's GCC spills AVX registers with aligned moves as if the stack
# were 32-byte aligned, which the Windows x64 ABI does not promise (16):
# the assembler turns aligned vector moves into unaligned ones, which cost
# the same on aligned data.
add_compile_options(-Wa,-muse-unaligned-vector-move)
# Self-contained: libgcc, libstdc++ and winpthreads inside every binary, so
# the module needs nothing beside Windows' own DLLs.
add_link_options(-static)

include(${CMAKE_SOURCE_DIR}/cmake/fft_fftw.cmake)
# The engine's platform parts (memory from the system).
file(GLOB engine_platform_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/win/*.cpp)
target_sources(olvenna_engine PRIVATE ${engine_platform_srcs})

# The editor. GDI+ draws, decodes the PNG images and renders text
# (graphics/gdiplus/); the window is a Win32 child of the host's window
# (graphics/win32/); web links, the module's handle and its resources are
# the system's part (graphics/win/). The font is embedded and loaded from
# memory; the images are the module's resources of type "PNG" by ID,
# compiled in with windres from the table in editor/editor_images.h.
enable_language(RC)
olvenna_graphics_layer(FOLDERS gdiplus win32 win LIBS gdiplus shlwapi gdi32 user32 ole32 shell32
                       EMBED ${OLVENNA_FONT_FILE})
file(STRINGS ${CMAKE_SOURCE_DIR}/editor/editor_images.h image_rows REGEX "^ *\\{[0-9]+, \"resources/img/[^\"]+\"")
set(image_resources "// Generated from editor/editor_images.h; do not edit.\n")
foreach(row IN LISTS image_rows)
  string(REGEX MATCH "\\{([0-9]+), \"([^\"]+)\"" _ "${row}")
  string(APPEND image_resources "${CMAKE_MATCH_1} PNG \"${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_2}\"\n")
endforeach()
set(OLVENNA_RESOURCES ${CMAKE_BINARY_DIR}/generated/olvenna_images.rc)
file(WRITE ${OLVENNA_RESOURCES}.new "${image_resources}")
file(COPY_FILE ${OLVENNA_RESOURCES}.new ${OLVENNA_RESOURCES} ONLY_IF_DIFFERENT)

# Where programs of ours find the module under Wine, which maps the Linux
# file system to drive Z:.
string(REPLACE "/" "\\\\" OLVENNA_WIN_MODULE_PATH "Z:${CMAKE_BINARY_DIR}/Olvenna.vst3/Contents/x86_64-win/Olvenna.vst3")

# The benchmarks of Windows beyond the engine's cost, called from bench/ so
# that they are built there: the editor's window, loaded from the bundle as
# hosts load it.
function(olvenna_platform_benches)
  if(BUILD_TESTING)
    add_executable(olvenna_view_bench_win win/view_bench_win.cpp)
    target_link_libraries(olvenna_view_bench_win PRIVATE olvenna_test_host)
  endif()
endfunction()
