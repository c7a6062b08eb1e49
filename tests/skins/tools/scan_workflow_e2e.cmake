# The scanning workflow in the real program (tests/skins/e2e): a scan of an
# ear impression by our scan-server simulator through post-processing to the
# saved model, the two-ear order, an agent's run and the workflow's edge
# cases. Registered once the whole project has been read, as the program
# target is made after the tests.
function(_wb_add_scan_workflow_end_to_end_test)
  if(NOT TARGET workbench OR NOT TARGET scanserver-sim OR NOT TARGET agent-sim)
    return()
  endif()
  wb_add_end_to_end_test(ScanWorkflowEndToEnd tests/skins/e2e/scan_workflow_e2e.py 1800
                         $<TARGET_FILE:scanserver-sim> $<TARGET_FILE:agent-sim>)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_scan_workflow_end_to_end_test)
