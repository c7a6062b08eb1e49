# OCCT's surface approximation and projection (Debian's packages; their
# package configuration asks for every module, so the headers and
# libraries are found directly, as the IGES tests' tool does).
find_path(WB_BENCH_OCCT_INCLUDE GeomAPI_PointsToBSplineSurface.hxx PATH_SUFFIXES opencascade REQUIRED)
foreach(_lib TKGeomAlgo TKGeomBase TKG3d TKG2d TKMath TKernel)
  find_library(WB_BENCH_OCCT_${_lib} ${_lib} REQUIRED)
  target_link_libraries(bench_nurbs_fit PRIVATE ${WB_BENCH_OCCT_${_lib}})
endforeach()
target_include_directories(bench_nurbs_fit SYSTEM PRIVATE ${WB_BENCH_OCCT_INCLUDE})
