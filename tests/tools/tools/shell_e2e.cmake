# The shell feature in the real program (tests/tools/e2e): strokes painted
# by real X input, the wall checked with admesh. Registered once the whole
# project has been read, since the program is made after the tests.
function(_wb_add_shell_end_to_end_test)
  if(NOT TARGET workbench)
    return()
  endif()
  find_program(WB_XVFB_RUN xvfb-run REQUIRED)
  find_program(WB_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  add_test(NAME ShellEndToEnd
           COMMAND ${WB_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                   ${WB_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/e2e/shell_e2e.py $<TARGET_FILE:workbench>)
  set_tests_properties(ShellEndToEnd PROPERTIES TIMEOUT 900 ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0:strict_string_checks=0")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_shell_end_to_end_test)
