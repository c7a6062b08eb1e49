# The built-in test suite's data, made at build time below the build tree
# (selftest-data/UnitTest/...), where a data root pointed at
# build/<preset>/selftest-data finds it.
add_executable(selftest-data-maker ${CMAKE_SOURCE_DIR}/app/program/SelfTestDataMaker.cpp)
target_link_libraries(selftest-data-maker PRIVATE selftest)
set(WB_SELFTEST_DATA_ROOT ${CMAKE_BINARY_DIR}/selftest-data)
set(_wb_selftest_stamp ${WB_SELFTEST_DATA_ROOT}/UnitTest/TestData/ply/test.ply)
add_custom_command(
  OUTPUT ${_wb_selftest_stamp}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:selftest-data-maker> ${WB_SELFTEST_DATA_ROOT}
  DEPENDS selftest-data-maker
  COMMENT "Making the test suite's data")
add_custom_target(selftest_data ALL DEPENDS ${_wb_selftest_stamp})
add_dependencies(workbench selftest_data)
# The tree unit's trees, made from the listings in selftest/cavitytrees by
# the program's own insertion and saving, with their input models and the
# stored references of tests/data/selftest/cavity.
add_executable(cavity-tree-maker ${CMAKE_SOURCE_DIR}/app/program/CavityTreeMaker.cpp ${_wb_program_objects})
target_link_libraries(cavity-tree-maker PRIVATE ${_wb_program_libs})
file(GLOB _wb_cavity_listings CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/selftest/cavitytrees/*.txt)
file(GLOB _wb_cavity_references CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/data/selftest/cavity/*.stl)
set(_wb_cavity_stamp ${WB_SELFTEST_DATA_ROOT}/UnitTest/CavityTrees/test24.qvm)
add_custom_command(
  OUTPUT ${_wb_cavity_stamp}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:cavity-tree-maker> ${CMAKE_SOURCE_DIR}/selftest/cavitytrees
          ${CMAKE_SOURCE_DIR}/tests/data/selftest/cavity ${WB_SELFTEST_DATA_ROOT}/UnitTest/CavityTrees
  DEPENDS cavity-tree-maker ${_wb_cavity_listings} ${_wb_cavity_references} ${_wb_selftest_stamp}
  COMMENT "Making the test suite's cavity trees")
add_custom_target(selftest_cavity_trees ALL DEPENDS ${_wb_cavity_stamp})
add_dependencies(workbench selftest_cavity_trees)
