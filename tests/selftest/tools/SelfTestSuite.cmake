# The built-in test suite run through the program's command line on the data
# the build made, with the known failures of tests/data/selftest. The program
# target is made after the tests, so the tests are registered once the whole
# project has been read. No unit of this build opens a window, so no X
# server is needed.
function(_wb_add_selftest_suite_tests)
  if(NOT TARGET workbench OR NOT TARGET selftest_data)
    return()
  endif()
  set(_out ${CMAKE_BINARY_DIR}/test-output/selftest)
  set(_expected ${CMAKE_SOURCE_DIR}/tests/data/selftest/expected-failures.txt)
  add_test(NAME SelfTestSuiteRun COMMAND $<TARGET_FILE:workbench> --test-suite --expected-failures ${_expected})
  set_tests_properties(SelfTestSuiteRun PROPERTIES TIMEOUT 600 ENVIRONMENT
    "WB_DATA_ROOT=${WB_SELFTEST_DATA_ROOT};WB_MACHINE_CONFIG_DIR=${_out}/machine;XDG_CONFIG_HOME=${_out}/config")
  # Without its data the suite fails in lines the file does not list: the
  # run must name them (its exit status is the unit tests' to check).
  add_test(NAME SelfTestSuiteNewFailure COMMAND $<TARGET_FILE:workbench> --test-suite --expected-failures ${_expected})
  set_tests_properties(SelfTestSuiteNewFailure PROPERTIES TIMEOUT 600
    PASS_REGULAR_EXPRESSION "Unexpected failure: FAILED: TMatrix test Etc \\[TMatrix test covar 6\\]" ENVIRONMENT
    "WB_DATA_ROOT=${_out}/no-data;WB_MACHINE_CONFIG_DIR=${_out}/machine-2;XDG_CONFIG_HOME=${_out}/config-2")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_selftest_suite_tests)
