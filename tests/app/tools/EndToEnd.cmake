# The end-to-end test of the program itself (tests/app/e2e): the program
# target is made after the tests, so the test is registered once the whole
# project has been read.
function(_wb_add_end_to_end_test)
  if(NOT TARGET workbench)
    return()
  endif()
  find_program(WB_XVFB_RUN xvfb-run REQUIRED)
  find_program(WB_XDOTOOL xdotool REQUIRED)
  # Debian's own interpreter; the script needs nothing beyond its library.
  find_program(WB_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  add_test(NAME WorkbenchEndToEnd
           COMMAND ${WB_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                   ${WB_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/app/e2e/workbench_e2e.py $<TARGET_FILE:workbench>)
  # The OpenGL driver unloads its modules when the program closes its
  # display, so its leaks cannot be told apart from the program's there: the
  # leak check is the unit tests' (which keep the driver loaded), not this one.
  # It starts the program about a dozen times: on a busy machine that took
  # over five minutes.
  set_tests_properties(WorkbenchEndToEnd PROPERTIES TIMEOUT 900 ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0:strict_string_checks=0")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_end_to_end_test)
