# The last combine edition in the real program (tests/lasts/e2e): a batch
# run from the job file with two test lasts to the combined last's STL file.
# Registered once the whole project has been read, as the program target is
# made after the tests.
function(_wb_add_last_combine_end_to_end_test)
  if(NOT TARGET workbench OR NOT TARGET last_fixture_maker)
    return()
  endif()
  wb_add_end_to_end_test(LastCombineEndToEnd tests/lasts/e2e/last_combine_e2e.py 1200
                         $<TARGET_FILE:last_fixture_maker>)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_last_combine_end_to_end_test)
