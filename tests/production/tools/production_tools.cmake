# The motion-planning form plans on a prescan of our scan server.
add_dependencies(production_gl_tests scanserver-sim)
# The scanner service tools run on a scan of our scan server.
add_dependencies(production_tests scanserver-sim)
# Printer supports, the Set Texture and the Calibrate Light forms in the real program (tests/production/e2e), with the
# calibration of our scan-server simulator. Registered once the whole
# project has been read, since the program is made after the tests.
function(_wb_add_production_end_to_end_tests)
  if(TARGET workbench)
    wb_add_end_to_end_test(PrinterSupportsEndToEnd tests/production/e2e/printer_supports_e2e.py 900)
    wb_add_end_to_end_test(MillingPreviewEndToEnd tests/production/e2e/milling_preview_e2e.py 900)
    wb_add_end_to_end_test(SimpleOperationEndToEnd tests/production/e2e/simple_operation_e2e.py 900)
    wb_add_end_to_end_test(DiffMapEndToEnd tests/production/e2e/diff_map_e2e.py 600)
    wb_add_end_to_end_test(GenerateReportOperationEndToEnd tests/production/e2e/generate_report_e2e.py 600)
    wb_add_end_to_end_test(MillingEditionEndToEnd tests/production/e2e/milling_e2e.py 900)
  endif()
  if(NOT TARGET workbench OR NOT TARGET scanserver-sim)
    return()
  endif()
  wb_add_end_to_end_test(SetTextureEndToEnd tests/production/e2e/set_texture_e2e.py 600 $<TARGET_FILE:scanserver-sim>)
  wb_add_end_to_end_test(CalibrateLightEndToEnd tests/production/e2e/calibrate_light_e2e.py 600
                         $<TARGET_FILE:scanserver-sim>)
  wb_add_end_to_end_test(CalculateBRDFEndToEnd tests/production/e2e/calculate_brdf_e2e.py 600
                         $<TARGET_FILE:scanserver-sim>)
  wb_add_end_to_end_test(SimpleOperationScanEndToEnd tests/production/e2e/simple_operation_scan_e2e.py 900
                         $<TARGET_FILE:scanserver-sim>)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_production_end_to_end_tests)
