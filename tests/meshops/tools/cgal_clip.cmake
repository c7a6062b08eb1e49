# The CGAL plane clip that the plane-cut tests compare volumes with, built
# optimised and without the sanitizers: it is an outside tool, not our code.
set(_module_path ${CMAKE_MODULE_PATH})
find_package(CGAL REQUIRED)
set(CMAKE_MODULE_PATH ${_module_path})
add_executable(cgal_clip ${CMAKE_CURRENT_LIST_DIR}/cgal_clip.cpp)
set_property(TARGET cgal_clip PROPERTY COMPILE_OPTIONS -O2)
set_property(TARGET cgal_clip PROPERTY LINK_OPTIONS "")
target_link_libraries(cgal_clip PRIVATE CGAL::CGAL)
add_dependencies(meshops_tests cgal_clip)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS cgal_clip)
