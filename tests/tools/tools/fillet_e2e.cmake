# The fillet feature in the real program (tests/tools/e2e): the plane placed
# and tilted by real X input, the result checked with admesh, Open3D and the
# meshops tests' CGAL program. Registered once the whole project has been
# read, since the program is made after the tests.
function(_wb_add_fillet_end_to_end_test)
  if(NOT TARGET workbench)
    return()
  endif()
  find_program(WB_XVFB_RUN xvfb-run REQUIRED)
  find_program(WB_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  set(_cgal "")
  if(TARGET cgal_surface_check)
    set(_cgal $<TARGET_FILE:cgal_surface_check>)
  endif()
  add_test(NAME FilletEndToEnd
           COMMAND ${WB_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                   ${WB_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/e2e/fillet_e2e.py $<TARGET_FILE:workbench> ${_cgal})
  set_tests_properties(FilletEndToEnd PROPERTIES TIMEOUT 900 ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0:strict_string_checks=0")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_fillet_end_to_end_test)
