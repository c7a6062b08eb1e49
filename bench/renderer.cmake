# The off-screen view and its OpenGL context.
target_link_libraries(bench_renderer PRIVATE view_qt)
