# The shape source's tests check its solids for self-intersections with the
# CGAL program of the meshops tests (defined later; dependencies are
# resolved when the build is generated).
if(TARGET features_tests)
  add_dependencies(features_tests cgal_surface_check)
endif()
