# The scan containers in the real program, from a simulator scan to a closed
# mesh, and notes pinned on a model in its annotations editor by real X input
# (tests/scanproc/e2e): registered once the whole project has been read, as
# the program target is made after the tests.
function(_wb_add_containers_end_to_end_test)
  if(NOT TARGET workbench)
    return()
  endif()
  find_program(WB_XVFB_RUN xvfb-run REQUIRED)
  find_program(WB_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  set(_environment "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0:strict_string_checks=0")
  add_test(NAME AnnotationsEndToEnd
           COMMAND ${WB_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                   ${WB_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/scanproc/e2e/annotations_e2e.py
                   $<TARGET_FILE:workbench>)
  set_tests_properties(AnnotationsEndToEnd PROPERTIES TIMEOUT 300 ENVIRONMENT "${_environment}")
  if(NOT TARGET scanserver-sim OR NOT TARGET cgal_holes)
    return()
  endif()
  add_test(NAME ScanContainersEndToEnd
           COMMAND ${WB_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                   ${WB_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/scanproc/e2e/containers_e2e.py
                   $<TARGET_FILE:workbench> $<TARGET_FILE:scanserver-sim> $<TARGET_FILE:cgal_holes>)
  set_tests_properties(ScanContainersEndToEnd PROPERTIES TIMEOUT 900 ENVIRONMENT "${_environment}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_containers_end_to_end_test)
