# A new operator's first scans in the scanning edition (tests/skins/e2e): the
# points and the progress while a scan runs, Exit after an unsaved scan, the
# scan settings' choices over a restart. Registered once the whole project
# has been read, as the program target is made after the tests.
function(_wb_add_scanning_daily_end_to_end_test)
  if(NOT TARGET workbench OR NOT TARGET scanserver-sim)
    return()
  endif()
  wb_add_end_to_end_test(ScanningDailyEndToEnd tests/skins/e2e/scanning_daily_e2e.py 600
                         $<TARGET_FILE:scanserver-sim>)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_scanning_daily_end_to_end_test)
