# The scan form's tests scan on our own scan server too.
if(TARGET scanner_qt_tests)
  add_dependencies(scanner_qt_tests scanserver-sim)
endif()
