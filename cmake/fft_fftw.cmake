# FFTPlan on FFTW, single precision (engine/fftw/), on every platform: the
# static library scripts/build-fftw makes for this platform (the Makefile runs
# it before configuring), linked into each program and module, so none needs
# FFTW on the user's machine.
set(OLVENNA_FFTW_PREFIX ${CMAKE_SOURCE_DIR}/build-fftw/${OLVENNA_PLATFORM} CACHE PATH
    "Where scripts/build-fftw put FFTW for this platform")
if(NOT EXISTS ${OLVENNA_FFTW_PREFIX}/lib/libfftw3f.a OR NOT EXISTS ${OLVENNA_FFTW_PREFIX}/include/fftw3.h)
  message(FATAL_ERROR "FFTW for ${OLVENNA_PLATFORM} not found in ${OLVENNA_FFTW_PREFIX}: build it with "
                      "`scripts/build-fftw ${OLVENNA_PLATFORM} ${OLVENNA_FFTW_PREFIX}` (make does)")
endif()
add_library(olvenna_fftw3f STATIC IMPORTED)
set_target_properties(olvenna_fftw3f PROPERTIES
  IMPORTED_LOCATION ${OLVENNA_FFTW_PREFIX}/lib/libfftw3f.a
  INTERFACE_INCLUDE_DIRECTORIES ${OLVENNA_FFTW_PREFIX}/include)
if(NOT WIN32)
  # Its symbols stay inside each binary, so a shared FFTW that another
  # library brings into the same process (zita-convolver's, in the benchmark)
  # is a library of its own, with its own planner.
  set_target_properties(olvenna_fftw3f PROPERTIES
    INTERFACE_LINK_LIBRARIES m
    INTERFACE_LINK_OPTIONS -Wl,--exclude-libs,libfftw3f.a)
endif()
target_sources(olvenna_engine PRIVATE ${CMAKE_SOURCE_DIR}/engine/fftw/fft_plan_fftw.cpp)
target_link_libraries(olvenna_engine PUBLIC olvenna_fftw3f)
