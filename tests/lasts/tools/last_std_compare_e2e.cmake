# The compare-with-standard edition in the real program (tests/lasts/e2e):
# a batch run with the test last and two standards through both alignments
# and the report to the tree written back and COMPLETED.
# Registered once the whole project has been read, as the program target is
# made after the tests.
function(_wb_add_last_std_compare_end_to_end_test)
  if(NOT TARGET workbench OR NOT TARGET last_fixture_maker OR NOT TARGET std_compare_standards)
    return()
  endif()
  wb_add_end_to_end_test(LastStdCompareEndToEnd tests/lasts/e2e/last_std_compare_e2e.py 900
                         $<TARGET_FILE:last_fixture_maker> $<TARGET_FILE:std_compare_standards>)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_last_std_compare_end_to_end_test)
