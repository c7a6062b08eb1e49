# The inspection folders, a plane extraction, the plane operation and the
# feature alignment in the real program (tests/inspection/e2e).
# Registered once the whole project has been read, since the program is made
# after the tests.
function(_wb_add_inspection_end_to_end_tests)
  if(NOT TARGET workbench)
    return()
  endif()
  wb_add_end_to_end_test(InspectionFoldersEndToEnd tests/inspection/e2e/inspection_folders_e2e.py 600)
  wb_add_end_to_end_test(PlaneExtractionEndToEnd tests/inspection/e2e/plane_extraction_e2e.py 600)
  wb_add_end_to_end_test(PlaneExtractionOperationEndToEnd tests/inspection/e2e/plane_extraction_operation_e2e.py 600)
  wb_add_end_to_end_test(MeasureScaleEndToEnd tests/inspection/e2e/measure_scale_e2e.py 600)
  wb_add_end_to_end_test(SplineMeasureEndToEnd tests/inspection/e2e/spline_measure_e2e.py 600)
  wb_add_end_to_end_test(AngleMeasureEndToEnd tests/inspection/e2e/angle_measure_e2e.py 600)
  wb_add_end_to_end_test(DifferenceMapEndToEnd tests/inspection/e2e/difference_map_e2e.py 600)
  wb_add_end_to_end_test(GenerateReportEndToEnd tests/inspection/e2e/generate_report_e2e.py 600)
  wb_add_end_to_end_test(FeatureAlignmentEndToEnd tests/inspection/e2e/feature_alignment_e2e.py 600)
  wb_add_end_to_end_test(TeethSetupEndToEnd tests/inspection/e2e/teeth_setup_e2e.py 600)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_inspection_end_to_end_tests)
