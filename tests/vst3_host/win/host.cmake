# The bundle is loaded with LoadLibraryW by its path under Wine; the editor
# window's host (win_view_fixture) measures the process's memory (psapi).
target_compile_definitions(olvenna_test_host PRIVATE "OLVENNA_VST3_MODULE=\"${OLVENNA_WIN_MODULE_PATH}\"")
target_link_libraries(olvenna_test_host PUBLIC olvenna_editor psapi)
