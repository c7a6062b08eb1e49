# The scanning edition's files beside the program: its trees, made at build
# time from the listings in skins/trees by the program's own insertion and
# saving (so a shipped tree always fits the build's features), and its
# presets files from skins/shipped as they are.
add_executable(scanning-tree-maker ${CMAKE_SOURCE_DIR}/app/program/ScanningTreeMaker.cpp ${_wb_program_objects})
target_link_libraries(scanning-tree-maker PRIVATE ${_wb_program_libs})
file(GLOB _wb_tree_listings CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/skins/trees/*.txt
     ${CMAKE_SOURCE_DIR}/lasts/trees/*.txt ${CMAKE_SOURCE_DIR}/production/trees/*.txt)
set(_wb_trees "")
foreach(_listing IN LISTS _wb_tree_listings)
  get_filename_component(_name ${_listing} NAME_WE)
  list(APPEND _wb_trees ${CMAKE_BINARY_DIR}/app/Trees/${_name}.qvm)
endforeach()
add_custom_command(
  OUTPUT ${_wb_trees}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:scanning-tree-maker> ${_wb_tree_listings} ${CMAKE_BINARY_DIR}/app/Trees
  DEPENDS scanning-tree-maker ${_wb_tree_listings}
  COMMENT "Making the scanning trees")
add_custom_target(scanning_edition_files ALL
  DEPENDS ${_wb_trees}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/skins/shipped ${CMAKE_BINARY_DIR}/app
  # The milling edition opens its tree from the program folder itself.
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/app/Trees/MillingTree.qvm ${CMAKE_BINARY_DIR}/app/MillingTree.qvm)
add_dependencies(workbench scanning_edition_files)
# The verify-DMC, scanner verification, quick-shell, shell QA, quality-control
# package, surface tool, model-convert and demonstration editions open their
# trees from the program folder itself.
add_custom_command(TARGET scanning_edition_files POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/app/Trees/VerifyDMCTree.qvm ${CMAKE_BINARY_DIR}/app/VerifyDMCTree.qvm
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/app/Trees/QCPackageTree.qvm ${CMAKE_BINARY_DIR}/app/QCPackageTree.qvm
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/app/Trees/SurfaceToolTree.qvm ${CMAKE_BINARY_DIR}/app/SurfaceToolTree.qvm
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/app/Trees/OsmarConvert.qvm ${CMAKE_BINARY_DIR}/app/OsmarConvert.qvm
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/app/Trees/OsmarDemo.qvm ${CMAKE_BINARY_DIR}/app/OsmarDemo.qvm
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/app/Trees/ScannerSelfTestTree.qvm
          ${CMAKE_BINARY_DIR}/app/Trees/ScannerSelfTestSwingTree.qvm ${CMAKE_BINARY_DIR}/app
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/app/Trees/OstravaQCTree.qvm ${CMAKE_BINARY_DIR}/app
  # The hearing-shell modelling edition's template has the same name in the
  # program folder itself.
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/app/QuickShell
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/app/Trees/ModellingTree.qvm ${CMAKE_BINARY_DIR}/app/QuickShell)
