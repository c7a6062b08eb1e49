# The box comes from the tests' mesh fixtures, which include each other
# from the tests folder.
target_include_directories(bench_edge_fillets PRIVATE ${CMAKE_SOURCE_DIR}/tests)
