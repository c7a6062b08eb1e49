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
