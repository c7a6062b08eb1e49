# The last-scan edition in the real program (tests/lasts/e2e): the start
# with the template tree and batch runs that open a mesh, a mesh with its
# bottom curve and a point cloud. Registered once the whole project has been
# read, as the program target is made after the tests.
function(_wb_add_last_scan_end_to_end_test)
  if(NOT TARGET workbench OR NOT TARGET last_fixture_maker)
    return()
  endif()
  wb_add_end_to_end_test(LastScanEndToEnd tests/lasts/e2e/last_scan_e2e.py 600 $<TARGET_FILE:last_fixture_maker>)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_last_scan_end_to_end_test)
