# The end-to-end test of the program itself (tests/app/e2e): the program
# target is made after the tests, so the test is registered once the whole
# project has been read.
function(_wb_add_end_to_end_test)
  if(NOT TARGET workbench)
    return()
  endif()
  find_program(WB_XDOTOOL xdotool REQUIRED)
  # It starts the program about a dozen times: on a busy machine that took
  # over five minutes.
  wb_add_end_to_end_test(WorkbenchEndToEnd tests/app/e2e/workbench_e2e.py 900)
  # What a new user meets first: the options, a hand-written settings file,
  # the toolbars, the help and the editions this build lacks.
  wb_add_end_to_end_test(FirstLookEndToEnd tests/app/e2e/first_look_e2e.py 600)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_end_to_end_test)
