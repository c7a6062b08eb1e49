# Every header compiles on its own: each gets a source of its own that
# includes it and nothing else, compiled with the include paths and options
# of the library it belongs to. A header that leans on what its includers
# happened to include before it fails here, not in the next unit that
# includes it first. The check objects are never linked. CI builds them
# (the ci preset turns WB_HEADER_CHECK on); a development build leaves them
# out, since a touched core header would recompile hundreds of them.
option(WB_HEADER_CHECK "Compile every header on its own" OFF)

# The check target of one library: <lib>_header_check, built with the
# library's usage requirements, over the headers in Headers (full paths).
function(_wb_header_check lib headers extra_libs)
  if(NOT headers OR NOT TARGET ${lib})
    return()
  endif()
  set(_sources "")
  foreach(_h IN LISTS headers)
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_h})
    set(_src ${CMAKE_BINARY_DIR}/header_check/${_rel}.cpp)
    # Written only when it changes, so that a configure run rebuilds nothing.
    file(CONFIGURE OUTPUT ${_src} CONTENT "#include \"${_rel}\"\n" @ONLY)
    list(APPEND _sources ${_src})
  endforeach()
  add_library(${lib}_header_check OBJECT ${_sources})
  target_link_libraries(${lib}_header_check PRIVATE ${lib} ${extra_libs})
  target_include_directories(${lib}_header_check PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  # Nothing of these objects is debugged or run.
  target_compile_options(${lib}_header_check PRIVATE -g0)
  # A header's Q_OBJECT needs the meta-object compiler's output only where
  # the class is linked, which these objects never are.
  set_target_properties(${lib}_header_check PROPERTIES AUTOMOC OFF)
  add_dependencies(wb_header_check ${lib}_header_check)
endfunction()

# Headers whose path matches Pattern (the window code's folders) to
# OutWindow, the rest to OutPlain.
function(_wb_split_window_headers headers pattern out_plain out_window)
  set(_window ${headers})
  list(FILTER _window INCLUDE REGEX "${pattern}")
  set(_plain ${headers})
  list(FILTER _plain EXCLUDE REGEX "${pattern}")
  set(${out_plain} ${_plain} PARENT_SCOPE)
  set(${out_window} ${_window} PARENT_SCOPE)
endfunction()

function(wb_add_header_checks)
  if(NOT WB_HEADER_CHECK)
    return()
  endif()
  add_custom_target(wb_header_check ALL)
  foreach(_folder IN LISTS WB_FOLDERS)
    wb_layer_files(${_folder} ${CMAKE_SOURCE_DIR} _all *.h)
    _wb_split_window_headers("${_all}" "/qt/" _plain _qt)
    _wb_header_check(${_folder} "${_plain}" "")
    _wb_header_check(${_folder}_qt "${_qt}" "")
  endforeach()
  # The tests' shared headers and fixtures, with GoogleTest and the library
  # of the folder they test (its window code for those under qt/ or gl/).
  if(WB_BUILD_TESTS)
    file(GLOB_RECURSE _support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.h)
    set(_gtest GTest::gtest GTest::gmock)
    foreach(_folder IN LISTS WB_FOLDERS)
      file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${_folder}/*.h)
      # The outside reference programs under tools/ build with their own
      # libraries' include paths (tests/<folder>/tools/*.cmake).
      list(FILTER _all EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/tests/${_folder}/tools/")
      _wb_split_window_headers("${_all}" "/(qt|gl)/" _plain _qt)
      if(_plain)
        _wb_test_header_check(${_folder}_tests_headers ${_folder} "${_plain}" "${_gtest}")
      endif()
      if(_qt)
        set(_lib ${_folder})
        if(TARGET ${_folder}_qt)
          set(_lib ${_folder}_qt)
        endif()
        _wb_test_header_check(${_folder}_qt_tests_headers ${_lib} "${_qt}" "${_gtest};view_qt")
      endif()
    endforeach()
    _wb_test_header_check(support_tests_headers app_qt "${_support}" "${_gtest}")
  endif()
endfunction()

# Test headers are checked under a name of their own, since the folder's
# library already has a check target.
function(_wb_test_header_check name lib headers extra_libs)
  if(NOT TARGET ${lib})
    return()
  endif()
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${lib} ${extra_libs})
  _wb_header_check(${name} "${headers}" "")
  # A fixture header may declare classes that its including test registers
  # (the property fixtures): alone, the compiler warns that their class
  # records are never defined. Only errors fail a test header's check.
  if(TARGET ${name}_header_check)
    target_compile_options(${name}_header_check PRIVATE -Wno-error)
  endif()
endfunction()
