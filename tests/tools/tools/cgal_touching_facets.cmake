# The CGAL reference program of the collision tests (which facets of one
# mesh meet another mesh), built optimised and without the sanitizers: it
# is an outside tool, not our code.
if(TARGET tools_tests)
  set(_module_path ${CMAKE_MODULE_PATH})
  find_package(CGAL REQUIRED)
  set(CMAKE_MODULE_PATH ${_module_path})
  add_executable(cgal_touching_facets ${CMAKE_CURRENT_LIST_DIR}/cgal_touching_facets.cpp)
  set_property(TARGET cgal_touching_facets PROPERTY COMPILE_OPTIONS -O2)
  set_property(TARGET cgal_touching_facets PROPERTY LINK_OPTIONS "")
  target_link_libraries(cgal_touching_facets PRIVATE CGAL::CGAL)
  add_dependencies(tools_tests cgal_touching_facets)
  set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS cgal_touching_facets)
endif()
