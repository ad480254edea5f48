# GoogleTest, for the tests and for the programs that share the test host
# (tests/vst3_host): Debian's library on Linux; for the Windows build, built
# here from the sources Debian ships in `googletest` (its programs run under
# Wine, tests/win/with_wine.sh, not through CTest). Third-party code: our
# warnings are not its errors.
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gtest_main PRIVATE -w)
else()
  find_package(GTest REQUIRED)
endif()
