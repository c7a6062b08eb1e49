# The 2-D slice view in the real program (tests/inspection/e2e): Default,
# the picture of the view, the DXF read by ezdxf and the tree reopened.
# Registered once the whole project has been read, since the program is made
# after the tests.
function(_wb_add_p2dslice_end_to_end_test)
  if(NOT TARGET workbench)
    return()
  endif()
  wb_add_end_to_end_test(P2DSliceEndToEnd tests/inspection/e2e/p2dslice_e2e.py 600)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_p2dslice_end_to_end_test)
