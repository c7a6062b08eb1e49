# The OCCT reference program of the IGES tests (reads and writes IGES files
# with OCCT's data exchange), built optimised and without the sanitizers: it
# is an outside tool, not our code. Debian's package configuration of OCCT
# asks for every module, so the headers and libraries are found directly.
find_path(WB_OCCT_INCLUDE IGESControl_Reader.hxx PATH_SUFFIXES opencascade REQUIRED)
set(_occt_libraries "")
foreach(_lib TKIGES TKXSBase TKBRep TKTopAlgo TKGeomAlgo TKGeomBase TKG3d TKG2d TKMath TKernel)
  find_library(WB_OCCT_${_lib} ${_lib} REQUIRED)
  list(APPEND _occt_libraries ${WB_OCCT_${_lib}})
endforeach()
add_executable(occt_iges ${CMAKE_CURRENT_LIST_DIR}/occt_iges.cpp)
set_property(TARGET occt_iges PROPERTY COMPILE_OPTIONS -O2 -w)
set_property(TARGET occt_iges PROPERTY LINK_OPTIONS "")
target_include_directories(occt_iges SYSTEM PRIVATE ${WB_OCCT_INCLUDE})
target_link_libraries(occt_iges PRIVATE ${_occt_libraries})
add_dependencies(formats_tests occt_iges)
set_property(GLOBAL APPEND PROPERTY WB_TEST_TOOLS occt_iges)
add_dependencies(lasts_tests occt_iges)
