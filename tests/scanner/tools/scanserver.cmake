# The scanner tests talk to our own scan server, and an independent client
# in Debian's python3 (socket and struct, Open3D for the distances) scans
# through it.
add_dependencies(scanner_tests scanserver-sim)
find_program(WB_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_test(NAME ScanServerSim.PythonClient
         COMMAND ${WB_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/scanner/scanserver/scanserver_client.py
                 $<TARGET_FILE:scanserver-sim> ${CMAKE_BINARY_DIR}/test-output/scanserver-python)
set_tests_properties(ScanServerSim.PythonClient PROPERTIES TIMEOUT 300)
