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

# Contents/Resources: the Linux build's, whose moduleinfo.json comes from
# the same factory and whose snapshots `olvenna snapshot` draws, given as
# -DOLVENNA_VST3_RESOURCES=<Linux build>/Olvenna.vst3/Contents/Resources
# (`make windows` builds them first and passes them).
set(OLVENNA_VST3_RESOURCES "" CACHE PATH "The Linux build's Olvenna.vst3/Contents/Resources, copied into this bundle")
set(resources ${OLVENNA_VST3_BUNDLE_DIR}/Contents/Resources)
if(OLVENNA_VST3_RESOURCES)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/resources.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${resources}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${OLVENNA_VST3_RESOURCES} ${resources}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/resources.stamp
    DEPENDS ${OLVENNA_VST3_RESOURCES}/moduleinfo.json
    COMMENT "Copying the VST3 bundle's resources from the Linux build" VERBATIM)
  add_custom_target(olvenna_vst3_resources ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/resources.stamp)
else()
  message(WARNING "OLVENNA_VST3_RESOURCES not set: the bundle gets no moduleinfo.json and no snapshots "
                  "(build the Linux tree first and pass its Olvenna.vst3/Contents/Resources)")
  add_custom_target(olvenna_vst3_resources)
endif()
