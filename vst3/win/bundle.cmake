# build-win/Olvenna.vst3/Contents/x86_64-win/Olvenna.vst3: the DLL under the
# bundle's name, exporting exactly the entry points of Olvenna.def, linked
# statically (see cmake/platform_win.cmake), so it needs nothing beside
# Windows' own DLLs.
set_target_properties(olvenna_vst3_bundle PROPERTIES
  SUFFIX ".vst3"
  LIBRARY_OUTPUT_DIRECTORY ${OLVENNA_VST3_BUNDLE_DIR}/Contents/x86_64-win
  RUNTIME_OUTPUT_DIRECTORY ${OLVENNA_VST3_BUNDLE_DIR}/Contents/x86_64-win
  LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win/Olvenna.def)
target_link_options(olvenna_vst3_bundle PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/win/Olvenna.def
  -Wl,--no-undefined)
# The editor's images as the DLL's own resources.
target_sources(olvenna_vst3_bundle PRIVATE ${OLVENNA_RESOURCES})
