# The last-compare edition in the real program (tests/lasts/e2e): a batch
# run through both alignments, the difference map and the report to Exit.
# Registered once the whole project has been read, as the program target is
# made after the tests.
function(_wb_add_last_compare_end_to_end_test)
  if(NOT TARGET workbench OR NOT TARGET last_fixture_maker OR NOT TARGET scanning-tree-maker)
    return()
  endif()
  wb_add_end_to_end_test(LastCompareEndToEnd tests/lasts/e2e/last_compare_e2e.py 900
                         $<TARGET_FILE:last_fixture_maker>)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_last_compare_end_to_end_test)
