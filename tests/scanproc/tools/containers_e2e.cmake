# The scan containers in the real program, from a simulator scan to a closed
# mesh, and notes pinned on a model in its annotations editor by real X input
# (tests/scanproc/e2e): registered once the whole project has been read, as
# the program target is made after the tests.
function(_wb_add_containers_end_to_end_test)
  if(NOT TARGET workbench)
    return()
  endif()
  wb_add_end_to_end_test(AnnotationsEndToEnd tests/scanproc/e2e/annotations_e2e.py 300)
  if(NOT TARGET scanserver-sim OR NOT TARGET cgal_holes)
    return()
  endif()
  wb_add_end_to_end_test(ScanContainersEndToEnd tests/scanproc/e2e/containers_e2e.py 900
                         $<TARGET_FILE:scanserver-sim> $<TARGET_FILE:cgal_holes>)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_containers_end_to_end_test)
