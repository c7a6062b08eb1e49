# A scan in the real program against our scan server (tests/scanner/e2e):
# registered once the whole project has been read, as the program target
# is made after the tests.
function(_wb_add_scan_end_to_end_test)
  if(NOT TARGET workbench OR NOT TARGET scanserver-sim)
    return()
  endif()
  find_program(WB_XVFB_RUN xvfb-run REQUIRED)
  find_program(WB_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  # A script of tests/scanner/e2e run against the program and the simulator.
  function(_wb_scan_e2e name script timeout)
    add_test(NAME ${name}
             COMMAND ${WB_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                     ${WB_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/scanner/e2e/${script}
                     $<TARGET_FILE:workbench> $<TARGET_FILE:scanserver-sim>)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT
      "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0:strict_string_checks=0")
  endfunction()
  _wb_scan_e2e(ScanEndToEnd scan_e2e.py 300)
  # The dental selection step and the second prescan it sends.
  _wb_scan_e2e(DentalSelectionEndToEnd dental_selection_e2e.py 300)
  # A hostile scan server beside the simulator: each fault ends the scan as
  # it should, and Start scans again.
  _wb_scan_e2e(HostileScanEndToEnd hostile_scan_e2e.py 900)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_scan_end_to_end_test)
