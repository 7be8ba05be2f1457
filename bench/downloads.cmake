# bench_downloads [size in MiB, default 1024]: the engine against `curl -o` on the same file
# from the dev server over loopback, and the longest stall of the event loop meanwhile.
add_executable(bench_downloads ${CMAKE_CURRENT_LIST_DIR}/bench_downloads.cpp)
target_link_libraries(bench_downloads PRIVATE nivra_core)
target_compile_definitions(bench_downloads PRIVATE NIVRA_DEVSERVER_EXE="$<TARGET_FILE:nivra-devserver>")
add_dependencies(bench_downloads nivra-devserver)
