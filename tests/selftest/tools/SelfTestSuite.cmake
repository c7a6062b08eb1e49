# The built-in test suite run through the program's command line on the data
# the build made, with the known failures of tests/data/selftest. The program
# target is made after the tests, so the tests are registered once the whole
# project has been read. The cavity-tree unit opens its trees in document
# windows of a main window, so the run has an X server of its own.
function(_wb_add_selftest_suite_tests)
  if(NOT TARGET workbench OR NOT TARGET selftest_data)
    return()
  endif()
  find_program(WB_XVFB_RUN xvfb-run REQUIRED)
  set(_out ${CMAKE_BINARY_DIR}/test-output/selftest)
  set(_expected ${CMAKE_SOURCE_DIR}/tests/data/selftest/expected-failures.txt)
  add_test(NAME SelfTestSuiteRun COMMAND ${WB_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:workbench>
                                         --test-suite --expected-failures ${_expected})
  set_tests_properties(SelfTestSuiteRun PROPERTIES TIMEOUT 600 ENVIRONMENT
    "WB_DATA_ROOT=${WB_SELFTEST_DATA_ROOT};WB_MACHINE_CONFIG_DIR=${_out}/machine;XDG_CONFIG_HOME=${_out}/config;QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;LP_NUM_THREADS=0;ASAN_OPTIONS=detect_leaks=0")
  # Without its data the suite fails in lines the file does not list: the
  # run must name them (its exit status is the unit tests' to check).
  add_test(NAME SelfTestSuiteNewFailure COMMAND $<TARGET_FILE:workbench> --test-suite --expected-failures ${_expected})
  set_tests_properties(SelfTestSuiteNewFailure PROPERTIES TIMEOUT 600
    PASS_REGULAR_EXPRESSION "Unexpected failure: FAILED: TMatrix test Etc \\[TMatrix test covar 6\\]" ENVIRONMENT
    "WB_DATA_ROOT=${_out}/no-data;WB_MACHINE_CONFIG_DIR=${_out}/machine-2;XDG_CONFIG_HOME=${_out}/config-2")
  # The tree unit's stored references, checked apart from the program
  # against the input models the build made.
  find_program(WB_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  add_test(NAME CavityReferencesCheck
           COMMAND ${WB_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/selftest/tools/cavity_refs_check.py
                   ${CMAKE_SOURCE_DIR}/tests/data/selftest/cavity ${WB_SELFTEST_DATA_ROOT}/UnitTest/CavityTrees/models)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_selftest_suite_tests)
