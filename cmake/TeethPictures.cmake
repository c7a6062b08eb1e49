# The dental pictures of the teeth setup forms (tooth glyphs, the tooth
# editor's pictures), drawn at build time into the program folder.
add_executable(teeth-pictures-maker ${CMAKE_SOURCE_DIR}/app/program/TeethPicturesMaker.cpp)
find_package(Qt6 REQUIRED COMPONENTS Gui)
target_link_libraries(teeth-pictures-maker PRIVATE Qt6::Gui)
set(_wb_teeth_stamp ${CMAKE_BINARY_DIR}/app/images/teeth/TeethExtra.bmp)
add_custom_command(
  OUTPUT ${_wb_teeth_stamp}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:teeth-pictures-maker> ${CMAKE_BINARY_DIR}/app
  DEPENDS teeth-pictures-maker
  COMMENT "Making the teeth pictures")
add_custom_target(teeth_pictures ALL DEPENDS ${_wb_teeth_stamp})
add_dependencies(workbench teeth_pictures)
