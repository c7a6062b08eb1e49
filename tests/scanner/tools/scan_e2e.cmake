# A scan in the real program against our scan server (tests/scanner/e2e):
# registered once the whole project has been read, as the program target
# is made after the tests.
function(_wb_add_scan_end_to_end_test)
  if(NOT TARGET workbench OR NOT TARGET scanserver-sim)
    return()
  endif()
  find_program(WB_XVFB_RUN xvfb-run REQUIRED)
  find_program(WB_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  add_test(NAME ScanEndToEnd
           COMMAND ${WB_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                   ${WB_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/scanner/e2e/scan_e2e.py $<TARGET_FILE:workbench>
                   $<TARGET_FILE:scanserver-sim>)
  set_tests_properties(ScanEndToEnd PROPERTIES TIMEOUT 300 ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0:strict_string_checks=0")
  # The dental selection step and the second prescan it sends.
  add_test(NAME DentalSelectionEndToEnd
           COMMAND ${WB_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                   ${WB_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/scanner/e2e/dental_selection_e2e.py
                   $<TARGET_FILE:workbench> $<TARGET_FILE:scanserver-sim>)
  set_tests_properties(DentalSelectionEndToEnd PROPERTIES TIMEOUT 300 ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0:strict_string_checks=0")
  # A hostile scan server beside the simulator: each fault ends the scan as
  # it should, and Start scans again.
  add_test(NAME HostileScanEndToEnd
           COMMAND ${WB_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                   ${WB_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/scanner/e2e/hostile_scan_e2e.py
                   $<TARGET_FILE:workbench> $<TARGET_FILE:scanserver-sim>)
  set_tests_properties(HostileScanEndToEnd PROPERTIES TIMEOUT 900 ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0:strict_string_checks=0")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_scan_end_to_end_test)
