# The bundle is loaded with dlopen from the build tree.
target_compile_definitions(olvenna_test_host PRIVATE OLVENNA_VST3_MODULE="$<TARGET_FILE:olvenna_vst3_bundle>")
