# The scanning edition in the real program (tests/skins/e2e): its start for
# each application type and a run behind agent-sim. Registered once the
# whole project has been read, as the program target is made after the
# tests.
function(_wb_add_skin_end_to_end_test)
  if(NOT TARGET workbench OR NOT TARGET agent-sim)
    return()
  endif()
  wb_add_end_to_end_test(ScanningSkinEndToEnd tests/skins/e2e/skin_e2e.py 600 $<TARGET_FILE:agent-sim>)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_skin_end_to_end_test)
