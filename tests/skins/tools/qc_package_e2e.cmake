# The quality-control package edition in the real program
# (tests/skins/e2e/qc_package_e2e.py). Registered once the whole project has
# been read, as the program target is made after the tests.
function(_wb_add_qc_package_end_to_end_test)
  if(TARGET workbench)
    wb_add_end_to_end_test(QCPackageEndToEnd tests/skins/e2e/qc_package_e2e.py 600)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_qc_package_end_to_end_test)
