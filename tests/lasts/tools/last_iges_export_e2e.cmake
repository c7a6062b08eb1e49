# The IGES export edition in the real program (tests/lasts/e2e): batch runs
# from the job file to the IGES file that OCCT reads back. Registered once
# the whole project has been read, as the program target is made after the
# tests.
function(_wb_add_last_iges_export_end_to_end_test)
  if(NOT TARGET workbench OR NOT TARGET last_fixture_maker OR NOT TARGET scanning-tree-maker OR NOT TARGET occt_iges)
    return()
  endif()
  wb_add_end_to_end_test(LastIGESExportEndToEnd tests/lasts/e2e/last_iges_export_e2e.py 1200
                         $<TARGET_FILE:last_fixture_maker> $<TARGET_FILE:scanning-tree-maker>
                         $<TARGET_FILE:occt_iges>)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_last_iges_export_end_to_end_test)
