# The last measurement edition in the real program (tests/lasts/e2e): a
# batch run from its parameter file to the measures written back, an
# interactive start and the trees it refuses. Registered once the whole
# project has been read, as the program target is made after the tests.
function(_wb_add_last_measurement_end_to_end_test)
  if(NOT TARGET workbench OR NOT TARGET last_fixture_maker OR NOT TARGET last_measures
     OR NOT TARGET scanning-tree-maker)
    return()
  endif()
  wb_add_end_to_end_test(LastMeasurementEndToEnd tests/lasts/e2e/last_measurement_e2e.py 900
                         $<TARGET_FILE:last_fixture_maker> $<TARGET_FILE:last_measures>
                         $<TARGET_FILE:scanning-tree-maker>)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_last_measurement_end_to_end_test)
