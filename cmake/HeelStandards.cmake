# The heel-standard model files of the last spring adjustment, written at
# build time into the program folder's "HeelStandards".
add_executable(heel-standard-maker ${CMAKE_SOURCE_DIR}/app/program/HeelStandardMaker.cpp ${_wb_program_objects})
target_link_libraries(heel-standard-maker PRIVATE ${_wb_program_libs})
set(_wb_heel_standard_stamp ${CMAKE_BINARY_DIR}/app/HeelStandards/heelstandard_qs37std_12mm.wrl)
add_custom_command(
  OUTPUT ${_wb_heel_standard_stamp}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:heel-standard-maker> ${CMAKE_BINARY_DIR}/app/HeelStandards
  DEPENDS heel-standard-maker
  COMMENT "Making the heel standards")
add_custom_target(heel_standard_files ALL DEPENDS ${_wb_heel_standard_stamp})
add_dependencies(workbench heel_standard_files)
