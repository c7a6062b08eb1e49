# A scan in the real program against our scan server (tests/scanner/e2e):
# registered once the whole project has been read, as the program target
# is made after the tests.
function(_wb_add_scan_end_to_end_test)
  if(NOT TARGET workbench OR NOT TARGET scanserver-sim)
    return()
  endif()
  # A script of tests/scanner/e2e run against the program and the simulator.
  function(_wb_scan_e2e name script timeout)
    wb_add_end_to_end_test(${name} tests/scanner/e2e/${script} ${timeout} $<TARGET_FILE:scanserver-sim>)
  endfunction()
  _wb_scan_e2e(ScanEndToEnd scan_e2e.py 300)
  # The dental selection step and the second prescan it sends.
  _wb_scan_e2e(DentalSelectionEndToEnd dental_selection_e2e.py 300)
  # A hostile scan server beside the simulator: each fault ends the scan as
  # it should, and Start scans again.
  _wb_scan_e2e(HostileScanEndToEnd hostile_scan_e2e.py 900)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_scan_end_to_end_test)
