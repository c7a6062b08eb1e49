# The save-model tests read IGES files back with the formats tests' OCCT
# reference program.
add_dependencies(editing_tests occt_iges)

# The save-model feature in the real program (tests/editing/e2e), registered
# once the whole project has been read, since the program is made after the
# tests.
function(_wb_add_save_model_end_to_end_test)
  if(NOT TARGET workbench)
    return()
  endif()
  find_program(WB_XVFB_RUN xvfb-run REQUIRED)
  find_program(WB_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  add_test(NAME SaveModelEndToEnd
           COMMAND ${WB_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                   ${WB_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/editing/e2e/save_model_e2e.py $<TARGET_FILE:workbench>)
  set_tests_properties(SaveModelEndToEnd PROPERTIES TIMEOUT 600 ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0:strict_string_checks=0")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_save_model_end_to_end_test)
