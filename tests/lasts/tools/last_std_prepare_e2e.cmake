# The prepare-standard edition in the real program (tests/lasts/e2e): batch
# runs answered Yes (the standard saved, COMPLETED written) and No.
# Registered once the whole project has been read, as the program target is
# made after the tests.
function(_wb_add_last_std_prepare_end_to_end_test)
  if(NOT TARGET workbench OR NOT TARGET last_fixture_maker OR NOT TARGET scanning-tree-maker)
    return()
  endif()
  wb_add_end_to_end_test(LastStdPrepareEndToEnd tests/lasts/e2e/last_std_prepare_e2e.py 900
                         $<TARGET_FILE:last_fixture_maker>)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_last_std_prepare_end_to_end_test)
