# The Windows test programs run under Wine (tests/win/with_wine.sh, started
# by `make test-windows`); the test host finds the module by its Windows
# path.

# Our own Windows host that plays an impulse through the bundle, for the
# comparison with the Linux build (render_compare/compare.sh).
add_executable(olvenna_render_host render_compare/render_host.cpp)
target_link_libraries(olvenna_render_host PRIVATE olvenna_test_host)

# The editor in a Windows window under Wine (and Xvfb): the view opened as
# Windows hosts open it, pictures read back from the screen, input as
# window messages.
file(GLOB win_view_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/vst3_win/*.cpp
                                         ${CMAKE_CURRENT_SOURCE_DIR}/view_support/*.cpp)
add_executable(test_vst3_win_view ${win_view_srcs})
target_link_libraries(test_vst3_win_view PRIVATE olvenna_test_host olvenna_editor GTest::gtest_main)
