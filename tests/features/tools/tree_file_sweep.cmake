# The feature-tree file against every cut and every changed byte of the
# shipped trees and of a tree holding every kind (tests/features/sweep),
# read with the program's real feature kinds: a test binary built from the
# program's objects, as the tree maker is. Registered once the whole project
# has been read, since the program's object lists are made after the tests.
function(_wb_add_tree_file_sweep)
  if(NOT TARGET scanning-tree-maker)
    return()
  endif()
  file(GLOB _support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  add_executable(tree_file_sweep_tests ${CMAKE_SOURCE_DIR}/tests/features/sweep/TreeFileSweep.cpp ${_support}
                                       ${_wb_program_objects})
  target_include_directories(tree_file_sweep_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(tree_file_sweep_tests PRIVATE ${_wb_program_libs} GTest::gtest GTest::gtest_main
                                                      wb_test_paths)
  target_compile_options(tree_file_sweep_tests PRIVATE ${WB_TEST_COMPILE_OPTIONS})
  add_dependencies(tree_file_sweep_tests scanning-tree-maker)
  # A deferred call does not see the module's variables of the scope that
  # included it first.
  include(GoogleTest)
  gtest_discover_tests(tree_file_sweep_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 900 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_tree_file_sweep)
