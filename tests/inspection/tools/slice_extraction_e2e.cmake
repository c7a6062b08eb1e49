# The 2-D slice extraction in the real program (tests/inspection/e2e): three
# clicks on a bowl, the disc and the 2-D window with both sections, two
# measuring clicks in the window. Registered once the whole project has been
# read, since the program is made after the tests.
function(_wb_add_slice_extraction_end_to_end_test)
  if(NOT TARGET workbench)
    return()
  endif()
  wb_add_end_to_end_test(SliceExtractionEndToEnd tests/inspection/e2e/slice_extraction_e2e.py 600)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_slice_extraction_end_to_end_test)
