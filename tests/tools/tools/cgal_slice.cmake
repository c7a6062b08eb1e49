# The CGAL reference program of the section tests (the polylines where a plane
# cuts a mesh), built optimised and without the sanitizers: it
# is an outside tool, not our code.
if(TARGET tools_tests)
  set(_module_path ${CMAKE_MODULE_PATH})
  find_package(CGAL REQUIRED)
  set(CMAKE_MODULE_PATH ${_module_path})
  add_executable(cgal_slice ${CMAKE_CURRENT_LIST_DIR}/cgal_slice.cpp)
  set_property(TARGET cgal_slice PROPERTY COMPILE_OPTIONS -O2)
  set_property(TARGET cgal_slice PROPERTY LINK_OPTIONS "")
  target_link_libraries(cgal_slice PRIVATE CGAL::CGAL)
  add_dependencies(tools_tests cgal_slice)
  set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS cgal_slice)
endif()
