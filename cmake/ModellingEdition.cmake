# The hearing-shell modelling edition's files beside the program, written at
# build time by the program's own writers so that they always read back.
add_executable(modelling-files-maker ${CMAKE_SOURCE_DIR}/app/program/ModellingFilesMaker.cpp ${_wb_program_objects})
target_link_libraries(modelling-files-maker PRIVATE ${_wb_program_libs})
set(_wb_modelling_files
    ${CMAKE_BINARY_DIR}/app/Primitives2D_Vent.xml ${CMAKE_BINARY_DIR}/app/TemplatePlacement.xml
    ${CMAKE_BINARY_DIR}/app/Settings/Materials.xml ${CMAKE_BINARY_DIR}/app/OstravaCustomization.xml
    ${CMAKE_BINARY_DIR}/app/OstravaDefaultOrder.xml ${CMAKE_BINARY_DIR}/app/CanalTemplate.wrl
    ${CMAKE_BINARY_DIR}/app/TemplateOffsetTemplate.wrl ${CMAKE_BINARY_DIR}/app/HeadTemplate_Left.wrl
    ${CMAKE_BINARY_DIR}/app/HeadTemplate_Right.wrl)
add_custom_command(
  OUTPUT ${_wb_modelling_files}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:modelling-files-maker>
          ${CMAKE_BINARY_DIR}/app
  DEPENDS modelling-files-maker
  COMMENT "Making the hearing-shell modelling files")
add_custom_target(modelling_edition_files ALL DEPENDS ${_wb_modelling_files})
add_dependencies(workbench modelling_edition_files)
# The edition's template tree, made by the tree maker from its listing and
# opened from the program folder itself.
set(_wb_modelling_tree_listing ${CMAKE_SOURCE_DIR}/hearing/skin/trees/ModellingTree.txt)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/app/ModellingTree.qvm
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:scanning-tree-maker> ${_wb_modelling_tree_listing} ${CMAKE_BINARY_DIR}/app
  DEPENDS scanning-tree-maker ${_wb_modelling_tree_listing}
  COMMENT "Making the hearing-shell modelling tree")
add_custom_target(modelling_edition_tree ALL DEPENDS ${CMAKE_BINARY_DIR}/app/ModellingTree.qvm)
add_dependencies(workbench modelling_edition_tree)
# The hearing tests open the shipped template from the program folder.
if(TARGET hearing_qt_tests)
  add_dependencies(hearing_qt_tests modelling_edition_tree)
endif()
