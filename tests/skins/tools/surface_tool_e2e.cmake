# The surface tool edition on a scan of our scan-server simulator in the real
# program (tests/skins/e2e/surface_tool_e2e.py). Registered once the whole
# project has been read, as the program target is made after the tests.
function(_wb_add_surface_tool_end_to_end_test)
  if(TARGET workbench AND TARGET scanserver-sim)
    wb_add_end_to_end_test(SurfaceToolEndToEnd tests/skins/e2e/surface_tool_e2e.py 900
                           $<TARGET_FILE:scanserver-sim>)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_surface_tool_end_to_end_test)
