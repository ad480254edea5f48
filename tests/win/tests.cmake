# The Windows test programs run under Wine (tests/win/with_wine.sh, started
# by `make test-windows`). The module is found by its Windows path.
set(module_path ${OLVENNA_WIN_MODULE_PATH})
target_compile_definitions(test_vst3_host PRIVATE "OLVENNA_VST3_MODULE=\"${module_path}\"")

# Our own Windows host that plays an impulse through the bundle, for the
# comparison with the Linux build (render_compare/compare.sh).
add_executable(olvenna_render_host render_compare/render_host.cpp vst3/hosted_plugin.cpp vst3/host_objects.cpp
               vst3/win/module_loader.cpp)
target_include_directories(olvenna_render_host PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(olvenna_render_host PRIVATE olvenna_vst3_sdk GTest::gtest)
target_compile_definitions(olvenna_render_host PRIVATE "OLVENNA_VST3_MODULE=\"${module_path}\"")
add_dependencies(olvenna_render_host olvenna_vst3_bundle)

# The editor in a Windows window under Wine (and Xvfb): the view opened as
# Windows hosts open it, pictures read back from the screen, input as
# window messages.
file(GLOB win_view_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/vst3_win/*.cpp
                                         ${CMAKE_CURRENT_SOURCE_DIR}/view_support/*.cpp)
add_executable(test_vst3_win_view ${win_view_srcs} vst3/host_objects.cpp vst3/hosted_plugin.cpp
               vst3/host_editor_objects.cpp vst3/win/module_loader.cpp)
target_include_directories(test_vst3_win_view PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_vst3_win_view PRIVATE olvenna_vst3_sdk olvenna_editor GTest::gtest_main psapi)
target_compile_definitions(test_vst3_win_view PRIVATE "OLVENNA_VST3_MODULE=\"${module_path}\"")
add_dependencies(test_vst3_win_view olvenna_vst3_bundle)
