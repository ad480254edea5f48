# The Linux test programs beyond the shared ones: the command line, graphics
# and editor, the bundle's exports, the fuzz replays and the editor in a real
# X server.
add_test(NAME vst3_exports
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/vst3/exports_test.sh $<TARGET_FILE:olvenna_vst3_bundle>)

olvenna_tests(test_tools tools olvenna_cli)
olvenna_tests(test_graphics graphics olvenna_graphics)
olvenna_tests(test_editor editor olvenna_editor)
add_test(NAME snapshot_cli COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/editor/snapshot_cli_test.sh $<TARGET_FILE:olvenna>)

# The sources laid out as .clang-format says.
add_test(NAME format COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/format_check.sh ${CMAKE_SOURCE_DIR})

# The layers' arrows, and platform headers only in platform folders.
add_test(NAME layering COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/layering_test.sh ${CMAKE_SOURCE_DIR})

# The command line is tested as users run it.
add_test(NAME tools_cli COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/cli_test.sh $<TARGET_FILE:olvenna>)

# The Linux half of the comparison with the Windows build
# (render_compare/compare.sh, run by `make test-windows`).
add_executable(olvenna_render_compare render_compare/compare.cpp)
target_link_libraries(olvenna_render_compare PRIVATE PkgConfig::SNDFILE)

# Fuzz targets and the replay of their corpus.
add_subdirectory(fuzz)

# The editor in a real X server: the view opened as Linux hosts open it,
# pictures read back from the server, pointer input made by the server
# (XTest). `make test` runs it under Xvfb; without Xvfb the build stops here
# rather than leave the editor untested.
pkg_check_modules(XTEST REQUIRED IMPORTED_TARGET x11 xtst)
find_program(XVFB_PROGRAM Xvfb REQUIRED)
file(GLOB view_test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/vst3_x11/*.cpp
                                            ${CMAKE_CURRENT_SOURCE_DIR}/view_support/*.cpp)
add_executable(test_vst3_view ${view_test_srcs})
target_link_libraries(test_vst3_view PRIVATE olvenna_test_host olvenna_editor PkgConfig::XTEST GTest::gtest_main)
add_test(NAME vst3_view
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/vst3_x11/with_xvfb.sh $<TARGET_FILE:test_vst3_view> --gtest_brief=1)
set_tests_properties(vst3_view PROPERTIES TIMEOUT 600)

# The LV2 bundle: its Turtle checked by lv2_validate against the LV2 vocabularies, and
# the plug-ins in a test host on lilv, loaded from the build's LV2 folder by
# URI.
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)
add_test(NAME lv2_validate COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/lv2/validate_test.sh ${OLVENNA_LV2_BUNDLE_DIR})
olvenna_tests(test_lv2_host lv2 olvenna_plugin PkgConfig::LILV)
target_compile_definitions(test_lv2_host PRIVATE OLVENNA_LV2_DIR="${OLVENNA_LV2_DIR}")
add_dependencies(test_lv2_host olvenna_lv2_bundle)

# The LV2 UI in a real X server, hosted as suil-based hosts host it, against
# `olvenna snapshot` of the same state.
file(GLOB lv2_ui_test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/lv2_x11/*.cpp)
add_executable(test_lv2_ui ${lv2_ui_test_srcs} lv2/lilv_host.cpp vst3_x11/x_test_display.cpp
               view_support/offscreen_editor.cpp)
target_include_directories(test_lv2_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_lv2_ui PRIVATE olvenna_editor olvenna_lv2 PkgConfig::LILV PkgConfig::XTEST PkgConfig::CAIRO
                      ${CMAKE_DL_LIBS} GTest::gtest_main)
target_compile_definitions(test_lv2_ui PRIVATE OLVENNA_LV2_DIR="${OLVENNA_LV2_DIR}" OLVENNA_CLI="$<TARGET_FILE:olvenna>")
add_dependencies(test_lv2_ui olvenna_lv2_bundle olvenna)
add_test(NAME lv2_ui COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/vst3_x11/with_xvfb.sh $<TARGET_FILE:test_lv2_ui> --gtest_brief=1)
set_tests_properties(lv2_ui PROPERTIES TIMEOUT 600)

# The bundle in real hosts, against `olvenna render` (olvenna_render_compare
# makes the impulse; the audio tool reads the latency the plug-in reports
# and compares).
add_executable(olvenna_lv2_audio_tool lv2_hosts/lv2_audio_tool.cpp)
target_link_libraries(olvenna_lv2_audio_tool PRIVATE PkgConfig::SNDFILE PkgConfig::LILV)
target_include_directories(olvenna_lv2_audio_tool SYSTEM PRIVATE ${LV2_INCLUDE_DIR})
add_test(NAME lv2file
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/lv2_hosts/lv2file_test.sh $<TARGET_FILE:olvenna>
          $<TARGET_FILE:olvenna_lv2_audio_tool>
          $<TARGET_FILE:olvenna_render_compare> ${OLVENNA_LV2_DIR})
add_test(NAME lv2_ardour
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/lv2_hosts/ardour_test.sh $<TARGET_FILE:olvenna>
          $<TARGET_FILE:olvenna_lv2_audio_tool>
          $<TARGET_FILE:olvenna_render_compare> ${OLVENNA_LV2_DIR})
set_tests_properties(lv2_ardour PROPERTIES TIMEOUT 300)
add_test(NAME lv2_pipewire
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/lv2_hosts/pipewire_test.sh $<TARGET_FILE:olvenna>
          $<TARGET_FILE:olvenna_lv2_audio_tool>
          $<TARGET_FILE:olvenna_render_compare> ${OLVENNA_LV2_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(lv2_pipewire PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
