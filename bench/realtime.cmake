# bench_realtime [connections] [frame MiB] [at a time] [--server <exe>]: the dev server's
# memory and /health answer times while clients flood its real-time endpoint with huge frames.
add_executable(bench_realtime ${CMAKE_CURRENT_LIST_DIR}/bench_realtime.cpp)
target_link_libraries(bench_realtime PRIVATE Qt6::Core Qt6::Network)
target_compile_definitions(bench_realtime PRIVATE NIVRA_DEVSERVER_EXE="$<TARGET_FILE:nivra-devserver>")
add_dependencies(bench_realtime nivra-devserver)
