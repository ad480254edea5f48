# Linux: FFTW for the transforms; the editor drawn with Cairo in an X11
# window; the command line and the tools that need libsndfile.

include(${CMAKE_SOURCE_DIR}/cmake/fft_fftw.cmake)
# The engine's platform parts (memory from the system).
file(GLOB engine_platform_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/linux/*.cpp)
target_sources(olvenna_engine PRIVATE ${engine_platform_srcs})

pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# What we ship (the plug-in modules and the command) carries its C++
# runtime: libstdc++ and libgcc linked in, so that it loads beside any
# host's and on systems with an older libstdc++ than the build machine's.
# Unused sections go: the runtime's std::random_device, which nothing of
# ours calls, alone would need glibc 2.36 (arc4random) instead of 2.35
# (the unwinder's _dl_find_object), and the module shrinks from 5.2 to
# 4.6 MB. Every module of the build is a plug-in bundle (VST3, LV2), so the
# modules' link flags carry it; the command asks for it by name. (Not in
# sanitizer and fuzz builds, whose runtimes stand in for parts of the C++
# library.)
set(OLVENNA_SELF_CONTAINED -static-libstdc++ -static-libgcc -Wl,--gc-sections)
if(OLVENNA_SANITIZE OR OLVENNA_FUZZ)
  set(OLVENNA_SELF_CONTAINED "")
endif()
list(JOIN OLVENNA_SELF_CONTAINED " " self_contained)
string(APPEND CMAKE_MODULE_LINKER_FLAGS " ${self_contained}")
function(olvenna_self_contained target)
  target_link_options(${target} PRIVATE ${OLVENNA_SELF_CONTAINED})
endfunction()

# The editor. Cairo draws and decodes the PNG images, FreeType (through
# Cairo) renders text (graphics/cairo/); the window is an X11 child of the
# host's window (graphics/x11/); web links and the images, embedded with
# the font, are the system's part (graphics/linux/).
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft freetype2)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
file(GLOB OLVENNA_IMAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/img/*.png)
olvenna_graphics_layer(FOLDERS cairo x11 linux LIBS PkgConfig::CAIRO PkgConfig::X11
                       EMBED ${OLVENNA_FONT_FILE} ${OLVENNA_IMAGES})
# The program that redraws those images (`make artwork`), not built by default.
add_subdirectory(resources/img)

add_subdirectory(tools)
# The soak drives the plug-in through the test host, which comes with the
# tests.
if(BUILD_TESTING)
  add_subdirectory(tools/soak)
endif()

# The benchmarks of Linux (bench/, `make bench`), called from bench/ so that
# they are built there.
function(olvenna_platform_benches)
  # zita-convolver is the reference engine and a benchmark-only dependency:
  # without it the benchmark is not built.
  find_path(ZITA_INCLUDE zita-convolver.h)
  find_library(ZITA_LIBRARY zita-convolver)
  if(ZITA_INCLUDE AND ZITA_LIBRARY)
    add_executable(olvenna_bench main.cpp convolution_bench.cpp engine_cost.cpp platform_bench.cpp stereo_convolvers.cpp callback_bench.cpp synth_bench.cpp editor_bench.cpp
                   display_bench.cpp handover_bench.cpp host_lock_bench.cpp memory_bench.cpp loading_bench.cpp response_bench.cpp
                   zero_latency_bench.cpp)
    target_include_directories(olvenna_bench PRIVATE ${ZITA_INCLUDE})
    target_link_libraries(olvenna_bench PRIVATE olvenna_plugin olvenna_editor ${ZITA_LIBRARY})
  else()
    message(STATUS "zita-convolver not found: olvenna_bench is not built (make bench installs it)")
  endif()

  # Impulse-response synthesis per factory preset (stage times, decay-only reruns).
  add_executable(olvenna_synth_bench synth_bench_main.cpp synth_bench.cpp)
  target_link_libraries(olvenna_synth_bench PRIVATE olvenna_plugin)

  # The editor's window against an X server (make bench runs it under Xvfb).
  add_executable(olvenna_view_bench view_bench_main.cpp view_bench.cpp)
  target_link_libraries(olvenna_view_bench PRIVATE olvenna_vst3 olvenna_editor)
endfunction()

# LV2, Linux's own plug-in format (lv2/).
add_subdirectory(${CMAKE_SOURCE_DIR}/lv2 ${CMAKE_BINARY_DIR}/lv2-build)
