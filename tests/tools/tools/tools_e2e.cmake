# The square-selection and selection features in the real program
# (tests/tools/e2e), their marks made with real X input. Registered once the
# whole project has been read, since the program is made after the tests.
function(_wb_add_tools_end_to_end_tests)
  if(NOT TARGET workbench)
    return()
  endif()
  find_program(WB_XDOTOOL xdotool REQUIRED)
  wb_add_end_to_end_test(SquareSelectionEndToEnd tests/tools/e2e/square_selection_e2e.py 600)
  wb_add_end_to_end_test(SelectionFeatureEndToEnd tests/tools/e2e/selection_feature_e2e.py 600)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_tools_end_to_end_tests)
