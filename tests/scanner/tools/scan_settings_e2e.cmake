# The scan settings in the real program (tests/scanner/e2e): the scanner
# chosen there is the one the scan reaches, and OK writes the scanner list.
# Registered once the whole project has been read, as the program target is
# made after the tests.
function(_wb_add_scan_settings_end_to_end_test)
  if(NOT TARGET workbench OR NOT TARGET scanserver-sim)
    return()
  endif()
  wb_add_end_to_end_test(ScanSettingsEndToEnd tests/scanner/e2e/scan_settings_e2e.py 300
                         $<TARGET_FILE:scanserver-sim>)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_scan_settings_end_to_end_test)
