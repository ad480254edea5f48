# FFTPlan on Eigen's FFT module, header-only (engine/eigen/).
find_path(EIGEN3_INCLUDE_DIR unsupported/Eigen/FFT PATHS /usr/include/eigen3 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT EIGEN3_INCLUDE_DIR)
  message(FATAL_ERROR "Eigen's FFT module not found: install libeigen3-dev (scripts/install-deps does)")
endif()
set_source_files_properties(${CMAKE_SOURCE_DIR}/engine/eigen/fft_plan_eigen.cpp PROPERTIES
  INCLUDE_DIRECTORIES ${EIGEN3_INCLUDE_DIR})
target_sources(olvenna_engine PRIVATE ${CMAKE_SOURCE_DIR}/engine/eigen/fft_plan_eigen.cpp)
