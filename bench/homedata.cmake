add_executable(bench_home_rows ${CMAKE_CURRENT_LIST_DIR}/bench_home_rows.cpp)
target_link_libraries(bench_home_rows PRIVATE nivra_core)
