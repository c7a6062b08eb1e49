# The fillet feature in the real program (tests/tools/e2e): the plane placed
# and tilted by real X input, the result checked with admesh, Open3D and the
# meshops tests' CGAL program. Registered once the whole project has been
# read, since the program is made after the tests.
function(_wb_add_fillet_end_to_end_test)
  if(NOT TARGET workbench)
    return()
  endif()
  set(_cgal "")
  if(TARGET cgal_surface_check)
    set(_cgal $<TARGET_FILE:cgal_surface_check>)
  endif()
  wb_add_end_to_end_test(FilletEndToEnd tests/tools/e2e/fillet_e2e.py 900 ${_cgal})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_fillet_end_to_end_test)
