# FFTPlan on FFTW, single precision (engine/fftw/).
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
find_library(FFTW3F_THREADS fftw3f_threads REQUIRED)
target_sources(olvenna_engine PRIVATE ${CMAKE_SOURCE_DIR}/engine/fftw/fft_plan_fftw.cpp)
target_link_libraries(olvenna_engine PUBLIC PkgConfig::FFTW3F ${FFTW3F_THREADS})
