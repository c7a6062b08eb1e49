# The cross section and the 3-D distance in the real program
# (tests/inspection/e2e). Registered once the whole project has been read,
# since the program is made after the tests.
function(_wb_add_inspection_objects_end_to_end_test)
  if(NOT TARGET workbench)
    return()
  endif()
  wb_add_end_to_end_test(InspectionObjectsEndToEnd tests/inspection/e2e/inspection_objects_e2e.py 600)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_inspection_objects_end_to_end_test)
