# The text mesher's and the solid generators' tests check for
# self-intersections with the CGAL program of the meshops tests.
if(TARGET tools_tests AND TARGET cgal_surface_check)
  add_dependencies(tools_tests cgal_surface_check)
endif()
