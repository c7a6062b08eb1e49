# The scanner verification edition's self test against our scan-server
# simulator in the real program (tests/skins/e2e/scanner_verification_e2e.py).
# Registered once the whole project has been read, as the program target is
# made after the tests.
function(_wb_add_scanner_verification_end_to_end_test)
  if(TARGET workbench AND TARGET scanserver-sim)
    wb_add_end_to_end_test(ScannerVerificationEndToEnd tests/skins/e2e/scanner_verification_e2e.py 900
                           $<TARGET_FILE:scanserver-sim>)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _wb_add_scanner_verification_end_to_end_test)
