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

# Contents/Resources: moduleinfo.json, which hosts read to list the module's
# class without loading it, written from the built module's factory, and
# the editor's snapshots for their browsers (bundle_resources.sh). The
# Windows bundle takes the same files (vst3/win/bundle.cmake).
add_executable(olvenna_vst3_moduleinfo moduleinfo/moduleinfo_main.cpp moduleinfo/module_info_json.cpp
               moduleinfo/linux/module_library.cpp)
target_link_libraries(olvenna_vst3_moduleinfo PRIVATE olvenna_vst3_sdk ${CMAKE_DL_LIBS})
set(OLVENNA_VST3_RESOURCES_DIR ${OLVENNA_VST3_BUNDLE_DIR}/Contents/Resources CACHE INTERNAL "")
add_custom_command(OUTPUT ${OLVENNA_VST3_RESOURCES_DIR}/moduleinfo.json
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/linux/bundle_resources.sh $<TARGET_FILE:olvenna_vst3_moduleinfo>
          $<TARGET_FILE:olvenna_vst3_bundle> $<TARGET_FILE:olvenna> ${OLVENNA_VST3_RESOURCES_DIR}
  DEPENDS olvenna_vst3_moduleinfo olvenna_vst3_bundle olvenna ${CMAKE_CURRENT_SOURCE_DIR}/linux/bundle_resources.sh
  COMMENT "Writing the VST3 bundle's moduleinfo.json and snapshots" VERBATIM)
add_custom_target(olvenna_vst3_resources ALL DEPENDS ${OLVENNA_VST3_RESOURCES_DIR}/moduleinfo.json)
