# build/Olvenna.vst3/Contents/x86_64-linux/Olvenna.so, exporting only the
# module entry points (the version script hides everything the static
# libraries bring along).
set_target_properties(olvenna_vst3_bundle PROPERTIES
  SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${OLVENNA_VST3_BUNDLE_DIR}/Contents/x86_64-linux
  LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/linux/exports.map)
# Never unmapped once loaded (-z nodelete): the editor's font lives in the
# module and stays in the process's cairo caches, which a host may share, so
# unloading the module would leave those caches pointing into nothing.
target_link_options(olvenna_vst3_bundle PRIVATE
  -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/linux/exports.map
  -Wl,--no-undefined
  -Wl,-z,nodelete)
