# Links a target to the Open CASCADE modelling libraries that build, round
# and tessellate simple solids. The package's own file wants every module's
# files, some of which the distribution ships without development links, so
# each library is found by name.
function(wb_link_occt_fillets _target)
  foreach(_lib TKFillet TKMesh TKBool TKBO TKPrim TKShHealing TKTopAlgo TKGeomAlgo TKBRep TKGeomBase TKG3d TKG2d
               TKMath TKernel)
    find_library(WB_OCCT_${_lib} ${_lib} REQUIRED)
    target_link_libraries(${_target} PRIVATE ${WB_OCCT_${_lib}})
  endforeach()
  find_path(WB_OCCT_INCLUDE BRepFilletAPI_MakeFillet.hxx PATH_SUFFIXES opencascade REQUIRED)
  target_include_directories(${_target} SYSTEM PRIVATE ${WB_OCCT_INCLUDE})
endfunction()
