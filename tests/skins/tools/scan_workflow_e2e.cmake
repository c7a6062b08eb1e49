# The scanning workflow in the real program (tests/skins/e2e): a scan of an
# ear impression by our scan-server simulator through post-processing to the
# saved model, the two-ear order, an agent's run and the workflow's edge
# cases. Registered once the whole project has been read, as the program
# target is made after the tests.
function(_wb_add_scan_workflow_end_to_end_test)
  if(NOT TARGET workbench OR NOT TARGET scanserver-sim OR NOT TARGET agent-sim)
    return()
  endif()
  find_program(WB_XVFB_RUN xvfb-run REQUIRED)
  find_program(WB_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  add_test(NAME ScanWorkflowEndToEnd
           COMMAND ${WB_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                   ${WB_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/skins/e2e/scan_workflow_e2e.py
                   $<TARGET_FILE:workbench> $<TARGET_FILE:scanserver-sim> $<TARGET_FILE:agent-sim>)
  set_tests_properties(ScanWorkflowEndToEnd PROPERTIES TIMEOUT 1800 ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0:strict_string_checks=0")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_scan_workflow_end_to_end_test)
