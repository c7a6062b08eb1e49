# The shell feature in the real program (tests/tools/e2e): strokes painted
# by real X input, the wall checked with admesh. Registered once the whole
# project has been read, since the program is made after the tests.
function(_wb_add_shell_end_to_end_test)
  if(NOT TARGET workbench)
    return()
  endif()
  wb_add_end_to_end_test(ShellEndToEnd tests/tools/e2e/shell_e2e.py 900)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_shell_end_to_end_test)
